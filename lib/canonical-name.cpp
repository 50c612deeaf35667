#include "lib/canonical-name.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <sys/stat.h>

#include "lib/alloc.h"
#include "lib/file-name.h"
#include "lib/file-set.h"
#include "lib/guards.h"
#include "lib/hash-table.h"
#include "lib/links.h"
#include "lib/working-directory.h"

namespace {

constexpr canon_mode EXISTENCE_BITS = 3;

// As many as the kernel follows. A link x to x/y never repeats itself, so only a count stops it.
constexpr int EXPANSION_LIMIT = 40;

constexpr size_t SEEN_LINKS_SIZE_HINT = 7;

// The working values of one call.
struct resolution {
    canon_mode existence;
    bool expands_links;
    unique_malloc<char> result; // Absolute, and ends in a slash only when it is the root.
    unique_malloc<char> text;   // The name given, or the latest expansion.
    const char* rest;           // What is left of `text`.
    unique_hash_table seen;     // Each link that was expanded, with the text that led to it.
    int expansions;
};

void extend(unique_malloc<char>& text, std::string_view more) {
    const size_t length = strlen(text.get());
    text.reset(static_cast<char*>(realloc_or_die(text.release(), length + more.size() + 1)));
    *std::ranges::copy(more, text.get() + length).out = '\0';
}

void descend(resolution& state, std::string_view component) {
    if (strcmp(state.result.get(), "/") != 0) {
        extend(state.result, "/");
    }
    extend(state.result, component);
}

void ascend(resolution& state) {
    state.result.get()[parent_dir_len(state.result.get())] = '\0';
}

void start_scanning(resolution& state, unique_malloc<char> text) {
    state.text = std::move(text);
    state.rest = state.text.get();
}

// Empty at the end of the text.
std::string_view next_component(resolution& state) {
    const char* const start = state.rest + strspn(state.rest, "/");
    state.rest = start + strcspn(start, "/");
    return {start, state.rest};
}

// Records the link, unless following it would go round in circles.
bool admit_link(resolution& state, const struct stat& link) {
    if (!state.seen) {
        state.seen.reset(
            file_set_create(SEEN_LINKS_SIZE_HINT, file_triple_hash, file_triple_equal_name));
    }
    if (state.expansions == EXPANSION_LIMIT ||
        file_set_contains(state.seen.get(), state.text.get(), link)) {
        return false;
    }
    file_set_record(state.seen.get(), state.text.get(), link);
    ++state.expansions;
    return true;
}

// Replaces the link that ends the result by its value. Where nothing need exist, a link that leads
// nowhere stays.
bool expand_link(resolution& state, const struct stat& link) {
    if (!admit_link(state, link)) {
        errno = ELOOP;
        return state.existence == CANON_NONE_EXIST;
    }
    unique_malloc<char> value{
        read_link_alloc(state.result.get(), static_cast<size_t>(link.st_size))};
    if (!value) {
        return state.existence == CANON_NONE_EXIST && errno != ENOMEM;
    }
    if (*value == '/') {
        state.result.get()[1] = '\0';
    } else {
        ascend(state);
    }
    extend(value, state.rest);
    start_scanning(state, std::move(value));
    return true;
}

// Whether the scan may go on although the last component could not be examined, with errno.
bool may_be_missing(const resolution& state) {
    const bool is_last = state.rest[strspn(state.rest, "/")] == '\0';
    return state.existence == CANON_NONE_EXIST ||
           (state.existence == CANON_PARENTS_EXIST && is_last && errno == ENOENT);
}

bool examine_last_component(resolution& state) {
    if (!state.expands_links && state.existence == CANON_NONE_EXIST) {
        return true;
    }
    const auto get_status = state.expands_links ? lstat : stat;
    struct stat status {};
    if (get_status(state.result.get(), &status) != 0) {
        return may_be_missing(state);
    }
    if (S_ISLNK(status.st_mode)) {
        return expand_link(state, status);
    }
    if (!S_ISDIR(status.st_mode) && *state.rest != '\0' && state.existence != CANON_NONE_EXIST) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool scan(resolution& state) {
    for (;;) {
        const std::string_view component = next_component(state);
        if (component.empty()) {
            return true;
        }
        if (component == "..") {
            ascend(state);
        } else if (component != ".") {
            descend(state, component);
            if (!examine_last_component(state)) {
                return false;
            }
        }
    }
}

} // namespace

char* canonical_file_name(const char* name, canon_mode mode) {
    resolution state{.existence = mode & EXISTENCE_BITS,
                     .expands_links = (mode & CANON_NO_LINKS) == 0};
    if (name == nullptr || state.existence > CANON_NONE_EXIST) {
        errno = EINVAL;
        return nullptr;
    }
    if (name[0] == '\0') {
        errno = ENOENT;
        return nullptr;
    }
    state.result.reset(name[0] == '/' ? strdup_or_die("/") : getcwd_or_die());
    start_scanning(state, unique_malloc<char>{strdup_or_die(name)});
    return state.result && scan(state) ? strdup_or_die(state.result.get()) : nullptr;
}
