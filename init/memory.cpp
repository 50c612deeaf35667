#include "init/memory.h"

#include <cstdlib>
#include <cstring>

#include "init/event_log.h"
#include "init/signals.h"

namespace {

constexpr int RETRY_SECONDS = 5;

} // namespace

void* alloc_zeroed(size_t size) {
    for (;;) {
        if (void* const block = calloc(1, size)) {
            return block;
        }
        log_event(TO_BOTH, "out of memory");
        pause_seconds(RETRY_SECONDS);
    }
}

char* dup_string(const char* text) {
    const size_t size = strlen(text) + 1;
    return static_cast<char*>(memcpy(alloc_zeroed(size), text, size));
}
