// A beat on the main loop every few milliseconds that writes to standard error each gap between beats longer than
// a threshold, with the monotonic time it ended, so that a driver of the real application can tell how long the
// window stood still during each load. Off unless QUIVERLEAF_MAIN_LOOP_GAPS names the threshold in milliseconds.
#pragma once

namespace quiverleaf::MainLoopHeartbeat {

// Starts the beat on the default main context when the environment asks for it.
void startFromEnvironment();

// Writes the moment of an event ("first-frame") with the processor time the whole process has used so far, when the
// beat runs.
void mark(const char* event);

} // namespace quiverleaf::MainLoopHeartbeat
