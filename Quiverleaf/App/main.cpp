#include "Quiverleaf/App/QuiverleafApp.h"
#include "QuiverbedCore/System/AllocatorPolicy.h"
#include "Quiverleaf/Platform/MainLoopHeartbeat.h"

int main(int argc, char* argv[]) {
    quiverbed::keepFreedMemoryForReuse();
    quiverleaf::MainLoopHeartbeat::startFromEnvironment();
    return quiverleaf::QuiverleafApp::create()->run(argc, argv);
}
