// The first report a process draws pays once for the analyser's set-up and for loading fonts, shaping text and
// rasterising its glyphs: on a common page that is most of the time from the address to the report's first frame.
// While the start screen waits for an address, this analyses a small built-in page on the worker and lays out and
// draws the report's kinds of text off the screen, with the window's own renderer, so that the reader's first
// page does not pay for them. Nothing of it is ever shown.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/iconpaintable.h>
#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Foundation/Scheduler.h"

namespace quiverleaf {

class ReaderPreferences;

class ReportWarmUp {
public:
    struct Services {
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<BackgroundWorker> worker;  // where the sample page is analysed
        ReaderPreferences& preferences;  // the window's, so that page text is drawn at the reader's size
    };

    // Warms up for `window`, which must outlive the warm-up; `finished` runs on the main loop once all is drawn
    // (or the window has no renderer), and the owner then lets the warm-up go.
    ReportWarmUp(Gtk::Widget& window, Services services, std::function<void()> finished);
    ~ReportWarmUp();
    ReportWarmUp(const ReportWarmUp&) = delete;
    ReportWarmUp& operator=(const ReportWarmUp&) = delete;

    // The built-in page, for tests.
    static const char* samplePage();

    struct TextStyle {
        double size;
        int weight;
        bool monospace;
    };

private:
    bool drawNextStep();
    bool drawNextSymbols(GskRenderer* renderer);
    static void renderAndDrop(GskRenderer* renderer, GtkSnapshot* snapshot, int width, int height);
    void finish();

    Gtk::Widget& window_;
    std::vector<TextStyle> styles_;
    std::size_t next_ = 0;
    // The symbols of one size looked up and not yet drawn.
    std::vector<Glib::RefPtr<Gtk::IconPaintable>> symbols_;
    int symbolSize_ = 0;
    std::size_t nextSymbolSize_ = 0;
    std::function<void()> finished_;
    // Lets the analysis's hand-back find out whether the warm-up is still there.
    std::shared_ptr<bool> alive_;
    sigc::connection step_;
    bool done_ = false;
};

}  // namespace quiverleaf
