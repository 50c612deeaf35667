// What a level request can ask for: a run level, a re-read of the table (Q), a re-execution (U),
// or the entries on demand (A, B, C).
#pragma once

#include <cstdint>

// `level` is the request's field as it arrived. This stops what has to stop; the next start scan
// starts what has become due.
void obey_level_request(int32_t level);
