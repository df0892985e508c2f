// The texts a window draws are readable against what they are drawn on: at least 4.5:1 between a text's
// strongest pixel and the background around it, measured on the drawn window, start screen and report panes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Model/Report/ReaderPane.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/MainWindow/MainWindow.h"

namespace quiverleaf::testing {
namespace TextContrastTests {

using namespace std::chrono_literals;

constexpr double kMinimumContrast = 4.5;

constexpr const char* kPage = R"(<!doctype html><html lang=en><head><title>Garden</title>
<meta name=description content="A small garden.">
</head><body><main><h1>Garden</h1><p>Tomatoes want <a href="/sun">sun</a> and <a href="https://water.example.org/">water</a>.</p>
<img src="/bed.png" alt="A raised bed"><h2>Watering</h2><ol><li>Water deeply.</li><li>Mulch.</li></ol></main></body></html>)";

struct Colour {
    double red, green, blue;
};

double luminance(const Colour& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

double contrast(const Colour& one, const Colour& other) {
    const double a = luminance(one), b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The pixel at x, y of a drawing in the toolkit's byte order (blue, green, red, alpha on this machine's end).
Colour pixel(const DrawnPixels& drawn, int x, int y) {
    const auto* at = &drawn.rgba[(static_cast<std::size_t>(y) * drawn.width + x) * 4];
    return Colour{at[2] / 255.0, at[1] / 255.0, at[0] / 255.0};
}

// The contrast of the label's text as drawn: its background is the commonest colour in its box, its text the
// pixel that stands out most from it.
std::optional<double> drawnContrast(const DrawnPixels& drawn, Gtk::Widget& window, Gtk::Label& label) {
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(GTK_WIDGET(label.gobj()), window.gobj(), &bounds)) return std::nullopt;
    const int left = std::max(0, static_cast<int>(bounds.origin.x));
    const int top = std::max(0, static_cast<int>(bounds.origin.y));
    const int right = std::min(drawn.width, static_cast<int>(bounds.origin.x + bounds.size.width));
    const int bottom = std::min(drawn.height, static_cast<int>(bounds.origin.y + bounds.size.height));
    if (right - left < 4 || bottom - top < 4) return std::nullopt;
    std::map<std::tuple<int, int, int>, int> counts;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const auto colour = pixel(drawn, x, y);
            ++counts[{std::lround(colour.red * 255), std::lround(colour.green * 255), std::lround(colour.blue * 255)}];
        }
    }
    const auto commonest = std::max_element(counts.begin(), counts.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto& [r, g, b] = commonest->first;
    const Colour background{r / 255.0, g / 255.0, b / 255.0};
    double strongest = 1;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) strongest = std::max(strongest, contrast(pixel(drawn, x, y), background));
    }
    return strongest;
}

// Whether the whole of the widget lies inside each of its ancestors, none of which clips it out of sight.
bool wholeInSight(Gtk::Widget& widget) {
    for (auto* ancestor = widget.get_parent(); ancestor; ancestor = ancestor->get_parent()) {
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(widget.gobj(), ancestor->gobj(), &bounds)) return false;
        if (bounds.origin.x < 0 || bounds.origin.y < 0 || bounds.origin.x + bounds.size.width > ancestor->get_width() ||
            bounds.origin.y + bounds.size.height > ancestor->get_height())
            return false;
    }
    return true;
}

// Every label shown whole and in use inside the root. The theme's accent, success and warning colours are the
// theme's own, and stay.
void collectLabels(Gtk::Widget& root, std::vector<Gtk::Label*>& labels) {
    const auto inUseInOurColours = [](Gtk::Widget& widget) {
        if (!widget.get_mapped() || !widget.is_sensitive()) return false;
        for (const char* themed : {"suggested-action", "quiverleaf-tint-green", "quiverleaf-tint-orange"}) {
            if (widget.has_css_class(themed)) return false;
        }
        return true;
    };
    for (auto* label : descendants<Gtk::Label>(root, inUseInOurColours)) {
        if (!label->get_text().empty() && wholeInSight(*label)) labels.push_back(label);
    }
}

void expectReadableTexts(MainWindow& window, const std::string& where) {
    ASSERT_TRUE(waitUntilDrawn(window));
    const auto drawn = drawPixels(window);
    std::vector<Gtk::Label*> labels;
    collectLabels(window, labels);
    ASSERT_FALSE(labels.empty());
    for (auto* label : labels) {
        const auto measured = drawnContrast(drawn, window, *label);
        if (!measured) continue;
        EXPECT_GE(*measured, kMinimumContrast) << where << ": \"" << label->get_text() << "\"";
    }
}

TEST(TextContrastTest, TheStartScreenAndTheReportsTextsAreReadable) {
    MemorySettingsStore settings;
    BookmarkStore bookmarks(settings);
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    auto window = std::make_unique<MainWindow>(MainWindow::Shared{
        bookmarks, settings, images, pool->lane({.running = 2}), {},
        [](const quiverbed::AbsoluteURL& url, std::stop_token) { return analysedSnapshot(kPage, url); }});
    window->set_default_size(1400, 900);
    window->present();
    ASSERT_TRUE(waitUntilDrawn(*window));
    expectReadableTexts(*window, "start screen");

    window->model().setJavaScriptEnabled(false);
    window->model().load(std::string("https://example.com/garden"));
    ASSERT_TRUE(runMainLoopUntil([&] { return window->mainArea().shownContent() == "report" &&
            !window->model().isBusy(); }));
    for (ReaderPane pane : kAllReaderPanes) {
        window->model().selectPane(pane);
        ASSERT_TRUE(runMainLoopUntil([&] { return !window->model().reportNavigation().has_value(); }));
        ASSERT_TRUE(waitUntilSettled(*window));
        expectReadableTexts(*window, std::string(rawValue(pane)));
    }
    window->close();
}

}  // namespace TextContrastTests
} // namespace quiverleaf::testing
