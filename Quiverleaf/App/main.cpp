#include "Quiverleaf/App/AllocatorPolicy.h"
#include "Quiverleaf/App/QuiverleafApp.h"
#include "Quiverleaf/App/RendererChoice.h"
#include "Quiverleaf/Platform/MainLoopHeartbeat.h"

int main(int argc, char* argv[]) {
    quiverleaf::keepFreedMemoryForReuse();
    quiverleaf::RendererChoice::apply();
    quiverleaf::MainLoopHeartbeat::startFromEnvironment();
    return quiverleaf::QuiverleafApp::create()->run(argc, argv);
}
