#include "Quiverleaf/Platform/WindowServices.h"

namespace quiverleaf {

WindowServices WindowServices::forNewWindow(std::shared_ptr<BackgroundWorker> analysisWorker) {
    WindowServices services;
    services.engine = std::make_shared<WebKitEngine>();
    services.scheduler = std::make_shared<MainLoopScheduler>();
    // The controller keeps the engine it drives, so the engine cannot go first.
    services.browser = std::shared_ptr<BrowserController>(
        new BrowserController(*services.engine, services.scheduler, std::move(analysisWorker)),
        [engine = services.engine](BrowserController* browser) { delete browser; });
    services.clipboard = std::make_shared<GtkClipboard>();
    services.fileDialogs = std::make_shared<GtkFileDialogs>();
    return services;
}

} // namespace quiverleaf
