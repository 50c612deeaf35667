// Makes calls into the system library fail, through the linker's --wrap. intercept.cpp lists the
// calls; a test names one as the source code does ("open"), whatever symbol it compiles to.
#pragma once

#include <climits>
#include <functional>
#include <string>

// While it lives, `hook` runs before each such call and returns the error number that the call
// fails with, or 0 to let it through. The hook's own calls are not intercepted.
class intercepted_call {
public:
    intercepted_call(std::string name, std::function<int()> hook);
    intercepted_call(const intercepted_call&) = delete;
    intercepted_call& operator=(const intercepted_call&) = delete;
    ~intercepted_call();

    // How often the call has been made, failed or not.
    [[nodiscard]] int count() const { return count_; }

    // For wrappers: whether this call of `name` must fail, with errno set when it must.
    static bool fails(const char* name);

private:
    std::string name_;
    std::function<int()> hook_;
    int count_ = 0;
    intercepted_call* outer_;
};

struct failure_window {
    int after = 0;
    int times = INT_MAX;
};

// Fails the call with `error`: every time, or as in `{.after = 2, .times = 1}`.
[[nodiscard]] intercepted_call failing_call(std::string name, int error,
                                            failure_window window = {});

// Lets every call through, for the sake of `count`.
[[nodiscard]] intercepted_call counted_call(std::string name);
