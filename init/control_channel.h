// The server side of the control FIFO, and the place where process 1 sleeps.
#pragma once

// Carries out requests until one of them may have made entries due, a signal is pending, or five
// seconds pass without a request. The FIFO is made and opened as needed; where that fails, only a
// signal ends the wait.
void serve_control_channel();

// The next call of serve_control_channel opens the FIFO anew.
void close_control_channel();
