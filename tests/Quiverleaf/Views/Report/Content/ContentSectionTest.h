// What the content section's widget tests share: a reader model over fakes with JavaScript off, the preferences and
// image services a section draws with, and a window to draw it in.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Platform/Images/ImageServices.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/Report/Content/ReaderDocumentSection.h"

namespace quiverleaf::testing {

class ContentSectionTest : public ::testing::Test {
protected:
    ContentSectionTest() : harness(JavaScript::off), preferences(settings), viewer(*harness.dialogs, images) {}
    ~ContentSectionTest() override { window.close(); }

    // Loads the page, one of `harness.pages`, as the report would.
    void visit(const std::string& url) {
        harness.visit(url);
        EXPECT_TRUE(harness.model->renderCache()) << url;
    }

    // The visited page's section: of one item, or of the whole page; with `headerOnly`, its header alone.
    ReaderDocumentSection* section(std::optional<ReaderContentItem> item = std::nullopt, bool headerOnly = false) {
        return Gtk::make_managed<ReaderDocumentSection>(*harness.model, harness.model->snapshot(), std::move(item),
                                                        preferences, viewer, headerOnly);
    }

    // The widget in the window, at the width, with a margin, drawn.
    void present(Gtk::Widget& content, int width) {
        window.set_default_size(width, -1);
        content.set_margin(16);
        window.set_child(content);
        window.present();
        EXPECT_TRUE(waitUntilDrawn(window));
    }

    // The page's whole content (not only its main part) in one section, drawn in the window at the width.
    ReaderDocumentSection& showWhole(const std::string& url, int width) {
        visit(url);
        harness.model->setMainOnly(false);
        auto* whole = section();
        present(*whole, width);
        return *whole;
    }

    ReaderModelHarness harness;
    MemorySettingsStore settings;
    ReaderPreferences preferences;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    ImageViewer viewer;
    Gtk::Window window;
};

}  // namespace quiverleaf::testing
