#include <cstdint>

#include <gtest/gtest.h>

#include "lib/alloc.h"
#include "lib/guards.h"
#include "lib/program-name.h"
#include "tests/support/intercept.h"
#include "tests/support/scratch.h"

namespace {

// Runs `allocate` with one call of the system's allocator failing.
void expect_exhaustion(const char* call, void* (*allocate)()) {
    EXPECT_EXIT(
        {
            failure_status = 7;
            const auto failure = failing_call(call, ENOMEM);
            free(allocate());
        },
        testing::ExitedWithCode(7), ": memory exhausted\n$");
}

TEST(alloc, exhaustion_ends_the_program_with_the_failure_status) {
    expect_exhaustion("malloc", [] { return alloc_or_die(1); });
    expect_exhaustion("calloc", [] { return calloc_or_die(1, 1); });
    expect_exhaustion("realloc", [] { return realloc_or_die(alloc_or_die(1), 2); });
}

TEST(alloc, a_size_that_would_wrap_round_is_exhaustion) {
    constexpr size_t WRAPS_TO_8 = SIZE_MAX / 8 + 2;
    expect_exhaustion("none", [] { return alloc_array_or_die(WRAPS_TO_8, 8); });
    expect_exhaustion("none", [] { return realloc_array_or_die(nullptr, WRAPS_TO_8, 8); });
    expect_exhaustion("none", [] {
        size_t count = WRAPS_TO_8;
        return grow_array_or_die(nullptr, count, 8);
    });
    expect_exhaustion("none", [] {
        size_t size = SIZE_MAX / 3 * 2;
        return grow_or_die(alloc_or_die(1), size);
    });
}

TEST(alloc, an_empty_request_never_ends_the_program) {
    EXPECT_EQ(realloc_or_die(alloc_chars_or_die(1), 0), nullptr);
    const auto failure = failing_call("malloc", ENOMEM);
    errno = EXDEV;
    EXPECT_EQ(alloc_or_die(0), nullptr);
    EXPECT_EQ(errno, EXDEV);
}

TEST(alloc, arrays_start_small_and_grow_by_half) {
    const struct {
        bool exists;
        size_t count, element_size, grown;
    } cases[] = {
        {false, 0, 8, 8}, {false, 0, 100, 1}, {false, 0, 1, 64},
        {false, 5, 8, 5}, {true, 10, 4, 16},  {true, 0, 4, 1},
    };
    for (auto [exists, count, element_size, grown] : cases) {
        const unique_malloc<void> array{
            grow_array_or_die(exists ? alloc_or_die(1) : nullptr, count, element_size)};
        EXPECT_EQ(count, grown);
    }
}

TEST(alloc, new_memory_has_the_promised_content) {
    EXPECT_EQ(take_string(strdup_or_die("text")), "text");
    const unique_malloc<char> zeroes{static_cast<char*>(alloc_zeroed_or_die(40))};
    EXPECT_EQ(std::string(zeroes.get(), 40), std::string(40, '\0'));
}

} // namespace
