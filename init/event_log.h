// The one way out for the messages of process 1.
#pragma once

enum log_mask { TO_CONSOLE = 1, TO_SYSLOG = 2, TO_BOTH = TO_CONSOLE | TO_SYSLOG };

// The text is cut at 255 characters. A destination that cannot be reached is passed over.
[[gnu::format(printf, 2, 3)]] void log_event(log_mask mask, const char* format, ...);
