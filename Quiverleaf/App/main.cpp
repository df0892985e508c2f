#include "Quiverleaf/App/QuiverleafApp.h"
#include "QuiverbedCore/System/AllocatorPolicy.h"

int main(int argc, char* argv[]) {
    quiverbed::keepFreedMemoryForReuse();
    return quiverleaf::QuiverleafApp::create()->run(argc, argv);
}
