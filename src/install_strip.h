// Runs the strip program on a file that has just been installed.
#pragma once

// False after a failure, which has been reported and has removed the file, since it may be damaged.
// Ends the program when even that fails.
[[nodiscard]] bool strip_or_remove(const char* dest);
