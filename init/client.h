// init as any other process than the first: it sends one request to process 1.
#pragma once

// Returns the exit status: 0 once the FIFO has taken the request, 1 when it has not within three
// seconds. Ends the process itself, with status 1, over a bad command line.
[[nodiscard]] int run_client(const char* program_name, int argc, char** argv);
