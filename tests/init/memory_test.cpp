#include <string>

#include <gtest/gtest.h>

#include "init/event_log.h"
#include "init/memory.h"
#include "init/signals.h"
#include "tests/support/intercept.h"
#include "tests/support/scratch.h"

namespace {

std::string story;

} // namespace

// The real ones would write to this machine's console, and take their time.
void log_event(log_mask /*mask*/, const char* format, ...) {
    story += format;
}

void pause_seconds(int seconds) {
    story += ", " + std::to_string(seconds) + " s; ";
}

namespace {

TEST(memory, a_shortage_is_reported_and_waited_out) {
    const auto shortage = failing_call("calloc", ENOMEM, {.times = 2});
    EXPECT_EQ(take_string(dup_string("text")), "text");
    EXPECT_EQ(story, "out of memory, 5 s; out of memory, 5 s; ");
}

} // namespace
