// A new label measured as a report row's first frame measures it: its widths, then its height at the row's width,
// for a wrapping text of a sentence, a paragraph and a long paragraph; the views' own text label against GTK's
// label in the same style. The texts are new each time, as a new page's are.
// Run under a display: xvfb-run -a build/bench/QuiverleafLabelMeasureBench
#include <benchmark/benchmark.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <string>

#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace LabelMeasureBench {

using namespace quiverleaf;

constexpr int kRowWidth = 900;

std::string text(int words, int seed) {
    static const char* const kWords[] = {"report", "crawler", "heading", "structured", "description", "the", "of",
                                         "canonical", "a", "indexing", "preview", "sitemap", "robots", "image"};
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i) text += ' ';
        text += kWords[(i * 7 + seed) % 14];
    }
    return text + " " + std::to_string(seed);
}

void measure(benchmark::State& state, bool textLabel) {
    Gtk::Window window;
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    window.set_child(box);
    const ViewStyle::LabelStyle style{.size = 13, .selectable = true};
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Gtk::Label* label = nullptr;
        if (textLabel) {
            label = ViewStyle::makeLabel(text(static_cast<int>(state.range(0)), ++seed), style);
        } else {
            label = Gtk::make_managed<Gtk::Label>();
            ViewStyle::apply(*label, style);
            ViewStyle::setText(*label, text(static_cast<int>(state.range(0)), ++seed));
        }
        box.append(*label);
        state.ResumeTiming();
        int minimum = 0, natural = 0, ignored = -1;
        label->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        label->measure(Gtk::Orientation::VERTICAL, kRowWidth, minimum, natural, ignored, ignored);
        benchmark::DoNotOptimize(natural);
        state.PauseTiming();
        box.remove(*label);
        state.ResumeTiming();
    }
}

void BM_TextLabel(benchmark::State& state) { measure(state, true); }
void BM_GtkLabel(benchmark::State& state) { measure(state, false); }

// Words: a sentence, a paragraph, a long paragraph.
BENCHMARK(BM_TextLabel)->Arg(12)->Arg(60)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GtkLabel)->Arg(12)->Arg(60)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace LabelMeasureBench
