#include "lib/file-name.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <error.h>
#include <sys/stat.h>

#include "lib/alloc.h"
#include "lib/file-status.h"
#include "lib/guards.h"

namespace {

size_t last_component_offset(std::string_view name) {
    const size_t last_letter = name.find_last_not_of('/');
    if (last_letter == std::string_view::npos) {
        return name.size();
    }
    const size_t slash = name.rfind('/', last_letter);
    return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string_view bare_last_component(const char* name) {
    const char* const component = last_component_of(name);
    return {component, base_length(component)};
}

char* or_die(char* allocated) {
    if (allocated == nullptr) {
        die_memory_exhausted();
    }
    return allocated;
}

struct stat parent_status_or_die(const char* name) {
    const unique_malloc<char> parent{parent_dir_or_die(name)};
    struct stat status {};
    if (stat(parent.get(), &status) != 0) {
        error(EXIT_FAILURE, errno, "%s", parent.get());
    }
    return status;
}

} // namespace

const char* last_component_of(const char* name) {
    return name + last_component_offset(name);
}

char* last_component_of(char* name) {
    return name + last_component_offset(name);
}

size_t base_length(const char* text) {
    size_t length = strlen(text);
    while (length > 1 && text[length - 1] == '/') {
        --length;
    }
    return length;
}

size_t parent_dir_len(const char* name) {
    const size_t root_length = name[0] == '/' ? 1 : 0;
    size_t length = last_component_offset(name);
    while (length > root_length && name[length - 1] == '/') {
        --length;
    }
    return length;
}

char* parent_dir_alloc(const char* name) {
    const size_t length = parent_dir_len(name);
    const std::string_view parent = length == 0 ? "." : std::string_view{name, length};
    auto* const copy = static_cast<char*>(malloc(parent.size() + 1));
    if (copy != nullptr) {
        *std::ranges::copy(parent, copy).out = '\0';
    }
    return copy;
}

char* parent_dir_or_die(const char* name) {
    return or_die(parent_dir_alloc(name));
}

char* path_join(const char* directory, const char* name, char** name_part) {
    const std::string_view component = bare_last_component(directory);
    const std::string_view head{directory, component.data() + component.size()};
    const std::string_view separator = component.empty() ? "" : "/";
    const char* const tail = name + strspn(name, "/");

    auto* const joined =
        static_cast<char*>(malloc(head.size() + separator.size() + strlen(tail) + 1));
    if (joined == nullptr) {
        return nullptr;
    }
    char* const tail_start = std::ranges::copy(separator, std::ranges::copy(head, joined).out).out;
    strcpy(tail_start, tail);
    if (name_part != nullptr) {
        *name_part = tail != name && tail_start != joined ? tail_start - 1 : tail_start;
    }
    return joined;
}

char* path_join_or_die(const char* directory, const char* name, char** name_part) {
    return or_die(path_join(directory, name, name_part));
}

bool same_entry_name(const char* first, const char* second) {
    if (bare_last_component(first) != bare_last_component(second)) {
        return false;
    }
    const struct stat first_parent = parent_status_or_die(first);
    const struct stat second_parent = parent_status_or_die(second);
    return same_inode(first_parent, second_parent);
}
