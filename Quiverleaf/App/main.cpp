#include "Quiverleaf/App/QuiverleafApp.h"

int main(int argc, char* argv[]) { return quiverleaf::QuiverleafApp::create()->run(argc, argv); }
