// What the id-mapping library libquorvel provides to the plug-ins that it loads. These names are
// left undefined in static.so, and the dynamic linker finds them in the host's process.
#pragma once

extern "C" {

// The configuration text under `key` in `section`, or null. It stays the host's: do not free it.
[[gnu::visibility("default")]] const char* conf_get_str(const char* section, const char* key);

// How much the host wants logged: the higher, the more. It may change between calls.
[[gnu::visibility("default")]] extern int idmap_verbosity;

// The host's log function. Each line brings its own newline.
using log_function [[gnu::format(printf, 1, 2)]] = void (*)(const char* format, ...);
[[gnu::visibility("default")]] extern log_function idmap_log_func;
}
