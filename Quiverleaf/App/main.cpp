/*
 * Makes the process-wide settings before the application is created; the renderer choice comes
 * before the page engine's setting, which takes its result, and run's return value becomes the
 * exit status.
 */
#include "Quiverleaf/App/AllocatorPolicy.h"
#include "Quiverleaf/App/QuiverleafApp.h"
#include "Quiverleaf/App/RendererChoice.h"
#include "Quiverleaf/Platform/MainLoopHeartbeat.h"
#include "Quiverleaf/Platform/WebKitEngine.h"

int main(int argc, char* argv[]) {
    quiverleaf::keepFreedMemoryForReuse();
    const auto drawing = quiverleaf::RendererChoice::apply();
    quiverleaf::WebKitEngine::drawPagesOnProcessor(drawing.pagesOnProcessor);
    quiverleaf::MainLoopHeartbeat::startFromEnvironment();
    return quiverleaf::QuiverleafApp::create()->run(argc, argv);
}
