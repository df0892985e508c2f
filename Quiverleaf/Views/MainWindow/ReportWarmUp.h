// The first report a process draws pays once for loading fonts, shaping and drawing their glyphs, compiling the
// renderer's shaders and styling each kind of row: on a long page that is over 100 ms in one step of the main
// loop. While the start screen waits for an address, this draws a small built-in page of the common shapes once,
// out of sight beneath the start screen, so that the reader's first page does not pay for it.
#pragma once

#include <functional>
#include <memory>

#include <gtkmm/box.h>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Foundation/Clipboard.h"
#include "Quiverleaf/Model/Foundation/FileDialogs.h"
#include "Quiverleaf/Model/Foundation/Scheduler.h"

namespace quiverleaf {

class ReaderModel;
class ReaderPreferences;
class WebsiteReport;

class ReportWarmUp {
public:
    struct Services {
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<BackgroundWorker> worker;  // where the sample page is analysed
        std::shared_ptr<Clipboard> clipboard;
        std::shared_ptr<FileDialogs> fileDialogs;
        ReaderPreferences& preferences;  // the window's, so that text is drawn at the reader's size
    };

    // Draws into `slot`, which must lie beneath something opaque; `finished` runs on the main loop once the
    // sample has been drawn (or given up on), and the owner then lets the warm-up go.
    ReportWarmUp(Gtk::Box& slot, Services services, std::function<void()> finished);
    // Takes the sample out of the slot, whether or not it was drawn.
    ~ReportWarmUp();
    ReportWarmUp(const ReportWarmUp&) = delete;
    ReportWarmUp& operator=(const ReportWarmUp&) = delete;

    // The built-in page, for tests.
    static const char* samplePage();

private:
    void onFrame();
    void finish();

    Gtk::Box& slot_;
    std::shared_ptr<ReaderModel> model_;
    std::unique_ptr<WebsiteReport> report_;
    std::function<void()> finished_;
    guint tick_ = 0;
    int frames_ = 0;
    bool done_ = false;
    sigc::connection deadline_;
    sigc::connection idle_;
};

}  // namespace quiverleaf
