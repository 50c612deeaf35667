// Creates the destination in the way that the source's type and the options call for.
#pragma once

#include "src/copy_job.h"

[[nodiscard]] stage_result create_destination(copy_job& job);
