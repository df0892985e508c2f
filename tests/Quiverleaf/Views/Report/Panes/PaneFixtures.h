// A rich page for the report panes' widget tests: review issues of every priority, links of several kinds,
// technology hints and robots.txt records, shown in a reader model over fakes.
#pragma once

#include <string>
#include <vector>

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf::testing {

inline constexpr const char* kRichPageURL = "https://shop.example.com/products/kettle";

// noindex (high), an image without alt (medium), no description and a skipped heading level (review).
inline const std::string kRichPage = R"HTML(<!doctype html>
<html lang="en"><head><title>Copper Kettle · Example Shop</title>
<meta name="robots" content="noindex">
<meta name="generator" content="WordPress 6.4">
<link rel="stylesheet" href="/wp-content/themes/shop/style.css">
</head><body><main>
<h1>Copper kettle</h1>
<h3>Details</h3>
<p>Hand made. See <a href="/about">about us</a>, <a href="/about">our story</a> and
<a href="https://other.org/review" rel="nofollow noopener">a review</a>.</p>
<p><a href="mailto:shop@example.com">Mail us</a> or <a href="/manual.pdf" download>get the manual</a>.</p>
<img src="/kettle.jpg">
<p><a href="/about">About again</a> · <a href="javascript:buy()">Buy</a></p>
</main></body></html>)HTML";

inline std::vector<std::string> visibleTexts(Gtk::Widget& widget) {
    std::vector<std::string> texts;
    // Only what is drawn: hidden widgets and collapsed disclosures' children are skipped.
    for (auto* label : descendants<Gtk::Label>(widget, isShown)) texts.push_back(label->get_text());
    return texts;
}

inline bool containsText(const std::vector<std::string>& texts, const std::string& text) {
    for (const auto& entry : texts) {
        if (entry == text) return true;
    }
    return false;
}

// Shows the widget in a window of the given width, scrolling when taller, and waits for its first frame.
class PaneWindow {
public:
    explicit PaneWindow(Gtk::Widget& pane, int width = 720, int height = 900) {
        pane.set_margin_start(20);
        pane.set_margin_end(20);
        pane.set_margin_top(20);
        pane.set_margin_bottom(20);
        scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroller_.set_propagate_natural_height(true);
        scroller_.set_child(pane);
        scroller_.add_css_class("quiverleaf-under-page");
        window_.set_child(scroller_);
        window_.set_default_size(width, height);
        window_.present();
    }
    ~PaneWindow() { window_.close(); }
    Gtk::Window& window() { return window_; }

private:
    Gtk::Window window_;
    Gtk::ScrolledWindow scroller_;
};

}  // namespace quiverleaf::testing
