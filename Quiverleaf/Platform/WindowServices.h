// What one main window reaches the desktop through: a web engine, the main loop as its scheduler, the browser
// controller over both, the clipboard and the file dialogs. The application makes them where it makes the window
// and hands them in, so the window only uses them.
#pragma once

#include <memory>

#include "Quiverleaf/Model/Browser/BrowserController.h"
#include "Quiverleaf/Platform/GtkClipboard.h"
#include "Quiverleaf/Platform/GtkFileDialogs.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Platform/WebKitEngine.h"

namespace quiverleaf {

struct WindowServices {
    std::shared_ptr<WebKitEngine> engine;
    // Held weakly by whatever may answer after the window is gone.
    std::shared_ptr<MainLoopScheduler> scheduler;
    std::shared_ptr<BrowserController> browser;
    std::shared_ptr<GtkClipboard> clipboard;
    // Modal over the window once it gives itself as their parent.
    std::shared_ptr<GtkFileDialogs> fileDialogs;

    // A new set for one window, each window its own web view and dialogs; the browser analyses its captures on
    // the worker, which the application shares among its windows.
    static WindowServices forNewWindow(std::shared_ptr<BackgroundWorker> analysisWorker);
};

} // namespace quiverleaf
