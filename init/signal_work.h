// What the main loop does about the signals that the handlers have recorded.
#pragma once

// Acts on each pending signal. One that arrives again meanwhile is pending again afterwards.
void handle_recorded_signals();
