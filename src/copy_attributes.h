// Gives a destination its times, owner, extended attributes and mode, as far as the options ask.
#pragma once

#include "src/copy_job.h"

// Failures are reported; the result is false only for those that the options make fatal.
[[nodiscard]] bool set_attributes_of_open_file(copy_job& job);
[[nodiscard]] bool set_attributes_by_name(copy_job& job);

// Whether errno, after a refused change of owner, is no more than an ordinary user must expect.
[[nodiscard]] bool chown_failure_ignorable(const copy_options& options);
