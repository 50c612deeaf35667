/*
 * Gives destinations their SELinux context in two ways: a creation context set on the process
 * before a file is made, and a relabelling of a file that exists. The creation context outlives
 * the file it was set for, so setup_creation_context first notes what the program had, and falls
 * back to that when a later file yields none. The options and the errno of the failed call decide
 * together whether a failure is reported.
 */
#include "src/copy_context.h"

#include <cerrno>
#include <cstdlib>

#include <error.h>
#include <libintl.h>
#include <selinux/selinux.h>

#include "lib/file-context.h"
#include "lib/quote.h"
#include "src/copy_selinux.h"

namespace {

// The creation context that the program had before the engine set one; null for the default.
char* programs_context = nullptr;
// True while the creation context is one that setup_creation_context chose for a destination.
bool context_overridden = false;

void note_programs_context() {
    // Once overridden, the current context belongs to an earlier destination, and noting it would
    // lose the program's own.
    if (context_overridden) {
        return;
    }
    freecon(programs_context);
    if (getfscreatecon(&programs_context) != 0) {
        programs_context = nullptr;
    }
}

void restore_creation_context_or_die(const char* context) {
    if (setfscreatecon(context) != 0) {
        error(EXIT_FAILURE, errno, "%s",
              gettext("failed to restore the default file creation context"));
    }
    context_overridden = false;
}

bool means_no_context(int error_number) {
    return error_number == ENOTSUP || error_number == ENODATA;
}

bool worth_reporting(int error_number, const copy_options& options) {
    // With copy_data set and no fatal option, ENOTSUP stays silent, and EACCES is reported unless
    // fewer_diagnostics is set. Without copy_data, or where the failure is fatal, both are
    // reported.
    return !options.copy_data || options.keep_context_failure_fatal ||
           (!options.fewer_diagnostics && !means_no_context(error_number));
}

bool adopt_source_context(const char* src_name, const copy_options& options) {
    unique_context context;
    if (get_link_context(src_name, context) < 0) {
        if (worth_reporting(errno, options)) {
            error(0, errno, gettext("failed to get security context of %s"), quote_msg(src_name));
        }
        return false;
    }
    if (setfscreatecon(context.get()) != 0) {
        if (worth_reporting(errno, options)) {
            error(0, errno, gettext("failed to set default file creation context to %s"),
                  quote_msg(context.get()));
        }
        return false;
    }
    return true;
}

bool adopt_default_context(const char* dst_name, mode_t mode) {
    if (set_default_creation_context(dst_name, mode) == 0) {
        return true;
    }
    if (!means_no_context(errno)) {
        error(0, errno, gettext("failed to set default file creation context for %s"),
              quote_msg(dst_name));
    }
    return false;
}

} // namespace

bool setup_creation_context(const char* src_name, const char* dst_name, mode_t mode, bool new_dst,
                            const copy_options& options) {
    if (!options.keep_context && !options.set_default_context) {
        return true;
    }
    note_programs_context();
    // keep_context wins when both options are set. The default for a path is adopted only for a
    // new destination; an existing one takes the fallback below without a message.
    if (options.keep_context ? adopt_source_context(src_name, options)
                             : new_dst && adopt_default_context(dst_name, mode)) {
        context_overridden = true;
        return true;
    }
    // A failed adoption leaves the earlier file's context in force, so it must be undone here.
    if (context_overridden) {
        restore_creation_context_or_die(programs_context);
    }
    return !(options.keep_context && options.keep_context_failure_fatal);
}

void reset_creation_context_or_die() {
    // Null asks for the policy's default behaviour, whatever programs_context holds. The flag is
    // cleared too, so the next setup notes the context afresh.
    restore_creation_context_or_die(nullptr);
}

bool relabel_destination(const char* dst_name, bool keep_source_context, bool recurse,
                         const copy_options& options) {
    if (relabel_path(dst_name, recurse, keep_source_context)) {
        return true;
    }
    if (worth_reporting(errno, options)) {
        error(0, errno, gettext("failed to set the security context of %s"), quote_msg(dst_name));
    }
    return false;
}

bool relabel_existing(const char* dst_name, const copy_options& options) {
    if (!options.set_default_context && !options.keep_context) {
        return true;
    }
    return relabel_destination(dst_name, options.keep_context, false, options) ||
           !options.keep_context_failure_fatal;
}
