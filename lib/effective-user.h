// Whose rights the process has.
#pragma once

// Whether the effective user was the super-user when this was first asked.
[[nodiscard]] bool euid_is_root_cached();
