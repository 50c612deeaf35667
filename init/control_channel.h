// The server side of the control FIFO, and the place where process 1 sleeps.
#pragma once

// Carries out requests until one of them may have made entries due, a signal is pending, or five
// seconds pass without a request. A request gives way to pending signals once, not twice. The FIFO
// is made and opened as needed; where that fails, only a signal ends the wait.
void serve_control_channel();

// A FIFO that nobody holds open forgets what is in it, and its writers have been told that their
// requests arrived. So process 1 does not let go in order to open it anew, which the first of
// these asks of the next wait, nor for a re-execution, after which the second takes it over.
void reopen_control_channel();
void inherit_control_channel();

// For a child, which must not keep the FIFO.
void close_control_channel();
