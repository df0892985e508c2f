#include "Quiverleaf/Views/MainWindow/MainWindows.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Support/ManualScheduler.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"

namespace quiverleaf::testing {
namespace MainWindowsTests {

using namespace std::chrono_literals;

constexpr const char* kPage = "https://example.com/page";

class MainWindowsTest : public ::testing::Test {
protected:
    MainWindowsTest() : bookmarks(settings) {
        // Registered once for the process: a registered application stays on the session bus while it lives.
        static const auto shared = [] {
            auto created =
                Gtk::Application::create("org.quiverleaf.MainWindowsTests", Gio::Application::Flags::NON_UNIQUE);
            created->register_application();
            return created;
        }();
        application = shared;
        windows = std::make_unique<MainWindows>(*application, clock, [this](const std::function<void()>& freeing) {
            releases.push_back(static_cast<bool>(freeing));
            freeing();
        });
    }

    // A window showing a page, with its history and render caches filled.
    MainWindow& openWithPage() {
        auto& window = windows->open(MainWindow::Shared{
            bookmarks, settings, images, worker, {}, [](const quiverbed::AbsoluteURL& url, std::stop_token) {
                return analysedSnapshot(simplePage(url), url);
            }});
        window.model().setJavaScriptEnabled(false);
        window.present();
        window.model().load(kPage);
        EXPECT_TRUE(runMainLoopUntil([&] { return window.model().snapshot() && !window.model().isBusy(); }));
        return window;
    }

    MemorySettingsStore settings;
    BookmarkStore bookmarks;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    std::shared_ptr<BackgroundWorker> worker = pool->lane({.running = 2});
    Glib::RefPtr<Gtk::Application> application;
    ManualScheduler clock;
    // Each release, and whether it was given a window to free (the late release frees nothing more).
    std::vector<bool> releases;
    std::unique_ptr<MainWindows> windows;
};

TEST_F(MainWindowsTest, AClosedWindowGoesWithItsModelAndTheOthersStay) {
    auto& closing = openWithPage();
    auto& staying = openWithPage();
    const std::weak_ptr<ReaderModel> closed = closing.model().shared_from_this();
    const std::weak_ptr<ReaderModel> open = staying.model().shared_from_this();

    // As the window's close button and the window manager close it.
    closing.close();
    EXPECT_TRUE(runMainLoopUntil([&] { return closed.expired(); })) << "the closed window's model is still alive";
    EXPECT_FALSE(open.expired());
    EXPECT_EQ(windows->size(), 1u);
    EXPECT_EQ(releases.size(), 1u);
    // Once more when the window's workers and web views have let go of what it held too.
    clock.advance(ClosedWindowRelease::kLateRelease - 1ms);
    EXPECT_EQ(releases.size(), 1u);
    clock.advance(1ms);
    EXPECT_EQ(releases.size(), 2u);

    // As the application quits.
    windows->closeAll();
    EXPECT_TRUE(open.expired());
}

} // namespace MainWindowsTests
} // namespace quiverleaf::testing
