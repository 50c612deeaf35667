#include "src/copy_xattrs.h"

#include <cerrno>
#include <cstdarg>
#include <string_view>

#include <attr/error_context.h>
#include <attr/libattr.h>

#include "lib/format.h"
#include "lib/quote.h"

namespace {

constexpr std::string_view SELINUX_ATTRIBUTE = "security.selinux";

[[gnu::format(printf, 2, 3)]] void xattr_error_all(error_context* /*context*/, const char* format,
                                                   ...) {
    va_list arguments;
    va_start(arguments, format);
    report_formatted(0, errno, format, arguments);
    va_end(arguments);
}

[[gnu::format(printf, 2, 3)]] void xattr_error_filtered(error_context* /*context*/,
                                                        const char* format, ...) {
    if (errno == ENOTSUP || errno == ENODATA) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    report_formatted(0, errno, format, arguments);
    va_end(arguments);
}

// A message may name both an attribute and a file, so the two slots take turns.
int latest_slot = 0;

const char* xattr_quote(error_context* /*context*/, const char* name) {
    latest_slot = 1 - latest_slot;
    return quote_msg_n(latest_slot, name);
}

// The text lives in its quoting slot.
void xattr_quote_free(error_context* /*context*/, const char* /*text*/) {}

// The source's label must not replace the one that the destination was created with.
int xattr_name_filter(const char* name, error_context* context) {
    return std::string_view{name}.starts_with(SELINUX_ATTRIBUTE)
               ? 0
               : attr_copy_check_permissions(name, context);
}

} // namespace

bool copy_xattrs(const char* src_name, int src_fd, const char* dst_name, int dst_fd,
                 const copy_options& options) {
    const bool all_errors = !options.copy_data || options.keep_xattrs_failure_fatal;
    error_context hooks{
        .error = all_errors ? xattr_error_all : xattr_error_filtered,
        .quote = xattr_quote,
        .quote_free = xattr_quote_free,
    };
    error_context* const context = all_errors || !options.fewer_diagnostics ? &hooks : nullptr;
    const auto filter =
        options.keep_context || options.set_default_context ? xattr_name_filter : nullptr;

    if (src_fd >= 0 && dst_fd >= 0) {
        return attr_copy_fd(src_name, src_fd, dst_name, dst_fd, filter, context) == 0;
    }
    return attr_copy_file(src_name, dst_name, filter, context) == 0;
}
