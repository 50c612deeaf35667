/*
 * Sets SELinux labels, on files that exist or as the creation context for files to come. Outside
 * the local form, the policy's rule for a path supplies only the type, which with_type_of puts
 * into a second context: the kernel's computed one for a new file, the present one for an existing
 * file. The local form uses the process's creation context as it stands. relabel_tree applies
 * either form to a whole hierarchy and goes on after a failure.
 */
#include "src/copy_selinux.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <type_traits>

#include <error.h>
#include <fcntl.h>
#include <libintl.h>
#include <selinux/context.h>
#include <selinux/selinux.h>
#include <sys/stat.h>

#include "lib/alloc.h"
#include "lib/canonical-name.h"
#include "lib/file-context.h"
#include "lib/file-name.h"
#include "lib/guards.h"
#include "lib/quote.h"
#include "lib/xfts.h"

// The replacement for matchpathcon leaves it to its caller to resolve the name first.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using context_parts = owned<std::remove_pointer_t<context_t>, context_free>;

// An absolute name is only duplicated, so symbolic links in it stay unresolved. For a relative
// one, missing components are allowed, since the destination may not exist yet.
unique_malloc<char> absolute_name_or_die(const char* name) {
    unique_malloc<char> absolute{*name == '/' ? strdup_or_die(name)
                                              : canonical_file_name(name, CANON_NONE_EXIST)};
    if (!absolute) {
        error(EXIT_FAILURE, errno, gettext("error canonicalizing %s"), quote_msg(name));
    }
    return absolute;
}

unique_context context_by_rule(const char* path, mode_t mode) {
    char* context = nullptr;
    if (matchpathcon(path, mode, &context) < 0) {
        // matchpathcon says ENOENT when no rule matches. ENODATA lets a caller tell that from a
        // missing file.
        errno = errno == ENOENT ? ENODATA : errno;
        return nullptr;
    }
    return unique_context{context};
}

// What the kernel would give a file of this mode if the process created it at `path`.
unique_context context_by_kernel(const char* path, mode_t mode) {
    char* context = nullptr;
    if (getcon(&context) < 0) {
        return nullptr;
    }
    // Ownership passes on at once, because the same pointer receives the computed context below.
    const unique_context process{context};
    const unique_malloc<char> directory_name{parent_dir_or_die(path)};
    unique_context directory;
    if (get_file_context(directory_name.get(), directory) < 0) {
        return nullptr;
    }
    const security_class_t file_class = mode_to_security_class(mode);
    // Class 0 means that the mode maps to no class known to the policy, so there is nothing to
    // compute.
    if (file_class == 0 ||
        security_compute_create(process.get(), directory.get(), file_class, &context) < 0) {
        return nullptr;
    }
    return unique_context{context};
}

// The text of `context` with the type of `rule`, or null.
unique_malloc<char> with_type_of(const char* rule, const char* context) {
    // From the rule system_u:object_r:etc_t:s0 and the context unconfined_u:object_r:tmp_t:s0
    // comes unconfined_u:object_r:etc_t:s0. User, role and range stay those of the context.
    const context_parts rule_parts{context_new(rule)};
    const context_parts parts{rule_parts ? context_new(context) : nullptr};
    const char* const type = parts ? context_type_get(rule_parts.get()) : nullptr;
    if (type == nullptr || context_type_set(parts.get(), type) != 0) {
        return nullptr;
    }
    const char* const text = context_str(parts.get());
    // context_str returns memory that belongs to the parsed context and goes with it on return, so
    // the text is duplicated.
    return unique_malloc<char>{text != nullptr ? strdup_or_die(text) : nullptr};
}

int relabel_with_creation_context(const char* name) {
    char* text = nullptr;
    if (getfscreatecon(&text) < 0) {
        return -1;
    }
    const unique_context context{text};
    // getfscreatecon succeeds with a null context when none has been set, and there is then
    // nothing to apply.
    if (!context) {
        errno = ENODATA;
        return -1;
    }
    return lsetfilecon(name, context.get());
}

// A symbolic link cannot be opened, and is the one kind of file that is reached by name.
int relabel_by_rule(const char* name) {
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. Working through the descriptor ties the status,
    // the old label and the new one to a single file, even if the name changes hands.
    const unique_fd file{open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    struct stat status {};
    // ELOOP is how O_NOFOLLOW reports a symbolic link. Only then does the work go on by name; any
    // other failure to open is final.
    if (file ? fstat(file.get(), &status) != 0 : errno != ELOOP || lstat(name, &status) != 0) {
        return -1;
    }
    const unique_context rule = context_by_rule(name, status.st_mode);
    unique_context present;
    if (!rule ||
        (file ? get_fd_context(file.get(), present) : get_link_context(name, present)) < 0) {
        return -1;
    }
    const unique_malloc<char> label = with_type_of(rule.get(), present.get());
    if (!label) {
        return -1;
    }
    return file ? fsetfilecon(file.get(), label.get()) : lsetfilecon(name, label.get());
}

bool relabel_tree(const char* name, bool local) {
    const std::array<const char*, 2> roots{name, nullptr};
    // FTS_PHYSICAL keeps the walk from following symbolic links out of the tree.
    FTS* const walk = xfts_open(roots.data(), FTS_PHYSICAL, nullptr);
    int failure = 0;
    while (fts_read(walk) != nullptr) {
        // A failure is remembered but does not stop the walk; of several, the last errno is the
        // one returned.
        if (relabel_file(walk->fts_path, local) != 0) {
            failure = errno;
        }
    }
    // fts_read returns null both at the end and on an error, and only errno tells the two apart:
    // it is 0 at the end.
    if (errno != 0) {
        failure = errno;
        error(0, failure, "%s", gettext("fts_read failed"));
    }
    if (fts_close(walk) != 0) {
        failure = errno;
        error(0, failure, "%s", gettext("fts_close failed"));
    }
    // Set last, because error and fts_close may have changed it.
    errno = failure;
    return failure == 0;
}

} // namespace

int set_default_creation_context(const char* dst_name, mode_t mode) {
    // Each step below runs only if the one before gave a result, so the single test at the end
    // covers a failure of any of them.
    const unique_malloc<char> path = absolute_name_or_die(dst_name);
    const unique_context rule = context_by_rule(path.get(), mode);
    const unique_context computed = rule ? context_by_kernel(path.get(), mode) : nullptr;
    const unique_malloc<char> label = computed ? with_type_of(rule.get(), computed.get()) : nullptr;
    return label ? setfscreatecon(label.get()) : -1;
}

int relabel_file(const char* name, bool local) {
    return local ? relabel_with_creation_context(name) : relabel_by_rule(name);
}

bool relabel_path(const char* name, bool recurse, bool local) {
    // Only the lookup of a rule needs an absolute name, so the local form takes the name as it is.
    const unique_malloc<char> absolute = local ? nullptr : absolute_name_or_die(name);
    const char* const path = local ? name : absolute.get();
    return recurse ? relabel_tree(path, local) : relabel_file(path, local) == 0;
}
