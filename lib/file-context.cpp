#include "lib/file-context.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr char PLACEHOLDER[] = "unlabeled";

// libselinux calls it a success when a file has no context, or only the placeholder.
int context_result_check(int size, unique_context& context) {
    if (size == 0) {
        errno = ENOTSUP;
    } else if (size == sizeof PLACEHOLDER && strcmp(context.get(), PLACEHOLDER) == 0) {
        errno = ENODATA;
    } else if (size > 0) {
        return size;
    }
    context.reset();
    return -1;
}

template <auto Getter, typename File>
int get_context(File file, unique_context& context) {
    char* text = nullptr;
    const int size = Getter(file, &text);
    context.reset(size > 0 ? text : nullptr);
    return context_result_check(size, context);
}

} // namespace

int get_file_context(const char* name, unique_context& context) {
    return get_context<getfilecon>(name, context);
}

int get_link_context(const char* name, unique_context& context) {
    return get_context<lgetfilecon>(name, context);
}

int get_fd_context(int fd, unique_context& context) {
    return get_context<fgetfilecon>(fd, context);
}
