// WebKit sets up OpenGL in this process for its first page, even when pages draw on the processor: without a graphics
// device that is the processor's rasteriser and its compiler, some 70 ms of dynamic linking on the main thread in the
// step that starts the first load. Loaded here first, on a thread of their own, they leave WebKit little to do.
#pragma once

namespace quiverleaf::GraphicsLibraries {

// Starts loading them on a thread, once for the process; later calls do nothing. The process waits for the thread
// at its end rather than unload libraries under it.
void loadInBackground();

// Waits for the load, when one was started; whether OpenGL's display came up. On the thread that started it.
bool waitUntilLoaded();

} // namespace quiverleaf::GraphicsLibraries
