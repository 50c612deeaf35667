#include "lib/backup-name.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "lib/alloc.h"
#include "lib/descriptors.h"
#include "lib/file-name.h"
#include "lib/guards.h"
#include "lib/program-name.h"

namespace {

constexpr std::array<const char*, 9> backup_keywords{
    "none", "off", "simple", "never", "existing", "nil", "numbered", "t", nullptr,
};
constexpr std::array backup_keyword_kinds{
    disabled_backups, disabled_backups, suffix_backups,   suffix_backups,
    adaptive_backups, adaptive_backups, numbered_backups, numbered_backups,
};

constexpr std::string_view BEFORE_NUMBER = ".~";
constexpr std::string_view AFTER_NUMBER = "~";

// The file whose backup is being named.
struct original {
    std::string_view stem;      // The whole name, less its trailing slashes.
    std::string_view component; // The last component of the stem.
    size_t length_when_cut;     // What a cut keeps of the component, if there is room.
    unique_malloc<char> directory;
};

[[noreturn]] void exit_with_failure_status() {
    exit(failure_status);
}

bool is_given(const char* text) {
    return text != nullptr && *text != '\0';
}

unique_malloc<char> concatenate(std::initializer_list<std::string_view> pieces) {
    size_t length = 0;
    for (const std::string_view piece : pieces) {
        length += piece.size();
    }
    unique_malloc<char> text{alloc_chars_or_die(length + 1)};
    char* end = text.get();
    for (const std::string_view piece : pieces) {
        end = std::ranges::copy(piece, end).out;
    }
    *end = '\0';
    return text;
}

original take_apart(const char* file) {
    const char* const component = last_component_of(file);
    const char* const end = component + base_length(component);
    return {.stem = {file, end},
            .component = {component, end},
            .length_when_cut = strlen(component),
            .directory = unique_malloc<char>{parent_dir_or_die(file)}};
}

// The digits of N when `entry` is component.~N~, and otherwise nothing.
std::string_view number_in(std::string_view entry, std::string_view component) {
    for (const std::string_view prefix : {component, BEFORE_NUMBER}) {
        if (!entry.starts_with(prefix)) {
            return {};
        }
        entry.remove_prefix(prefix.size());
    }
    if (!entry.ends_with(AFTER_NUMBER) || entry.starts_with('0')) {
        return {};
    }
    entry.remove_suffix(AFTER_NUMBER.size());
    return entry.find_first_not_of("0123456789") == std::string_view::npos ? entry : "";
}

// Numbers stay text, so that no length of them can overflow. None has a leading zero.
bool is_greater(std::string_view first, std::string_view second) {
    return first.size() != second.size() ? first.size() > second.size() : first > second;
}

unique_malloc<char> plus_one(std::string_view number) {
    const bool gains_a_digit = number.find_first_not_of('9') == std::string_view::npos;
    unique_malloc<char> sum = concatenate({gains_a_digit ? "0" : "", number});
    char* digit = sum.get() + strlen(sum.get()) - 1;
    for (; *digit == '9'; --digit) {
        *digit = '0';
    }
    ++*digit;
    return sum;
}

// The highest number among the backups that can be listed; empty when there are none.
unique_malloc<char> highest_number(const original& file) {
    unique_malloc<char> highest = concatenate({});
    const unique_dir stream{opendir_above_stdio(file.directory.get())};
    while (const dirent* const entry = stream ? readdir(stream.get()) : nullptr) {
        const std::string_view number = number_in(entry->d_name, file.component);
        if (entry->d_ino != 0 && is_greater(number, highest.get())) {
            highest = concatenate({number});
        }
    }
    return highest;
}

size_t name_limit(const char* directory) {
    errno = 0;
    const long limit = pathconf(directory, _PC_NAME_MAX);
    if (limit > 0) {
        return static_cast<size_t>(limit);
    }
    return errno != 0 ? NAME_MAX : SIZE_MAX;
}

void cut_to_fit(char* backup, const original& file) {
    char* const component = last_component_of(backup);
    const size_t length = base_length(component);
    if (length <= _POSIX_NAME_MAX) {
        return;
    }
    const size_t limit = name_limit(file.directory.get());
    if (length > limit) {
        strcpy(component + std::min(file.length_when_cut, limit - 1), "~");
    }
}

char* name_with_suffix(const original& file) {
    unique_malloc<char> backup = concatenate({file.stem, backup_suffix_text});
    cut_to_fit(backup.get(), file);
    // Renaming a file to itself succeeds, and would pass for a backup.
    if (file.stem == backup.get()) {
        errno = EEXIST;
        return nullptr;
    }
    return backup.release();
}

char* name_with_number(const original& file, std::string_view highest) {
    const unique_malloc<char> number = plus_one(highest);
    unique_malloc<char> backup =
        concatenate({file.stem, BEFORE_NUMBER, number.get(), AFTER_NUMBER});
    // A name no longer than one that is there already is known to fit.
    if (strlen(number.get()) > highest.size()) {
        cut_to_fit(backup.get(), file);
    }
    // The listing may have failed, and a cut name has lost its number.
    struct stat status {};
    if (lstat(backup.get(), &status) == 0) {
        errno = EEXIST;
    }
    return errno == ENOENT ? backup.release() : nullptr;
}

} // namespace

const char* backup_suffix_text = "~";
keyword_die_function keyword_die_hook = exit_with_failure_status;

backup_kind backup_type_lookup(const char* context, const char* keyword) {
    const ptrdiff_t index =
        keyword_match_or_die(context, keyword, backup_keywords.data(), backup_keyword_kinds.data(),
                             sizeof(backup_kind), keyword_die_hook);
    assert(index >= 0);
    return backup_keyword_kinds[static_cast<size_t>(index)];
}

backup_kind backup_type_of(const char* context, const char* keyword) {
    return is_given(keyword) ? backup_type_lookup(context, keyword) : adaptive_backups;
}

backup_kind backup_type_from_option(const char* context, const char* argument) {
    return is_given(argument) ? backup_type_lookup(context, argument)
                              : backup_type_of("$VERSION_CONTROL", getenv("VERSION_CONTROL"));
}

char* backup_name_for(const char* file, backup_kind kind) {
    assert(kind != disabled_backups);
    const original parts = take_apart(file);
    if (kind == suffix_backups) {
        return name_with_suffix(parts);
    }
    const unique_malloc<char> highest = highest_number(parts);
    if (kind == adaptive_backups && *highest == '\0') {
        return name_with_suffix(parts);
    }
    return name_with_number(parts, highest.get());
}
