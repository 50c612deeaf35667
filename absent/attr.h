// Stands in for libattr in a build without it: no file system supports extended attributes.
#pragma once

#include <cerrno>

struct error_context {
    void (*error)(error_context*, const char* format, ...);
    const char* (*quote)(error_context*, const char* name);
    void (*quote_free)(error_context*, const char* quoted);
};

using attribute_filter = int (*)(const char* attribute, error_context*);

inline int attr_copy_check_permissions(const char*, error_context*) {
    return 0;
}

// Callers print nothing themselves: they rely on hearing of a failure through `context`.
inline int attr_copy_file(const char*, const char* destination, attribute_filter,
                          error_context* context) {
    if (context != nullptr) {
        const char* const quoted = context->quote(context, destination);
        errno = ENOTSUP;
        context->error(context, "setting attributes for %s", quoted);
        context->quote_free(context, quoted);
    }
    errno = ENOTSUP;
    return -1;
}

inline int attr_copy_fd(const char* source, int, const char* destination, int,
                        attribute_filter filter, error_context* context) {
    return attr_copy_file(source, destination, filter, context);
}
