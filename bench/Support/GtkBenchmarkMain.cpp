// The main of the benches that draw: GTK on the display the bench runs under, then the benchmarks.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include "Quiverleaf/Views/Foundation/StyleSheet.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setenv("GSK_RENDERER", "cairo", 0);
#ifdef QUIVERLEAF_IMAGE_HELPER_PROGRAM
    setenv("QUIVERLEAF_IMAGE_HELPER", QUIVERLEAF_IMAGE_HELPER_PROGRAM, 0);
#endif
    if (!gtk_init_check()) {
        std::fprintf(stderr, "GTK could not open a display: run under xvfb-run -a\n");
        return 1;
    }
    Gtk::init_gtkmm_internals();
    quiverleaf::installStyleSheet();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
