// The report's widget tests' fixture: a page's report in a window of its own, over a reader model in virtual time.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Model/Report/ReaderPane.h"
#include "Quiverleaf/Model/Settings/ReaderPreferences.h"
#include "Quiverleaf/Platform/Images/ImageServices.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Report/WebsiteReport.h"

namespace quiverleaf::testing {

class ReportInAWindow : public ::testing::Test {
protected:
    // Visits the page, then shows its report in a window of the given size.
    ReportInAWindow(const std::string& url, std::string html, int width, int height) {
        harness.pages[url] = std::move(html);
        harness.visit(url);
        report = std::make_unique<WebsiteReport>(harness.model, scheduler, *harness.dialogs, images, preferences);
        window.set_default_size(width, height);
        window.set_child(*report);
        window.present();
    }
    ~ReportInAWindow() override { window.close(); }

    // Asks the model for a navigation, as a sidebar click or a revealed block does, and waits until it ends.
    bool navigate(const std::string& target, ReaderPane pane) {
        harness.model->requestReportNavigation(target, pane);
        return runMainLoopUntil([&] { return !harness.model->reportNavigation().has_value(); });
    }

    ReaderModelHarness harness;
    MainLoopScheduler scheduler;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    MemorySettingsStore settings;
    ReaderPreferences preferences{settings};
    Gtk::Window window;
    std::unique_ptr<WebsiteReport> report;
};

}  // namespace quiverleaf::testing
