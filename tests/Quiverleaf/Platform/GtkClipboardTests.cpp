#include "Quiverleaf/Platform/GtkClipboard.h"
#include "Quiverleaf/Support/MainLoopWait.h"

#include <gdkmm/contentprovider.h>
#include <gdkmm/display.h>
#include <gio/gio.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quiverleaf {
namespace GtkClipboardTests {

TEST(GtkClipboard, TextReplacesEverythingOnTheClipboardAndReadsBack) {
    auto clipboard = Gdk::Display::get_default()->get_clipboard();
    clipboard->set_content(Gdk::ContentProvider::create("text/html", Glib::Bytes::create("<b>old</b>", 10)));
    ASSERT_TRUE(clipboard->get_formats()->contain_mime_type("text/html"));

    const std::string text = "# Caf\u00e9\n\n- one line\n- \"two\" <three> & four\n";
    GtkClipboard().setText(text);

    const auto formats = clipboard->get_formats();
    EXPECT_FALSE(formats->contain_mime_type("text/html")) << "the earlier content is gone";
    EXPECT_TRUE(formats->contain_gtype(G_TYPE_STRING));
    std::optional<std::string> read;
    clipboard->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
        read = std::string(clipboard->read_text_finish(result));
    });
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return read.has_value(); }));
    EXPECT_EQ(*read, text);
}

// Beats on the main loop; a thread of its own ends the run when the beats stop, because a main loop blocked for
// good can neither fail a test nor stop a watchdog of its own.
class MainLoopHeartbeat {
public:
    explicit MainLoopHeartbeat(std::chrono::seconds patience) {
        beat_ = Glib::signal_timeout().connect(
            [this] {
                ++beats_;
                return true;
            },
            10);
        watchdog_ = std::thread([this, patience] {
            std::unique_lock lock(mutex_);
            auto seen = beats_.load();
            while (!wake_.wait_for(lock, patience, [this] { return stopping_; })) {
                if (beats_.load() == seen) {
                    std::fprintf(stderr, "The main loop stopped while another program read the clipboard.\n");
                    std::abort();
                }
                seen = beats_.load();
            }
        });
    }
    ~MainLoopHeartbeat() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        watchdog_.join();
        beat_.disconnect();
    }
    unsigned beats() const { return beats_.load(); }

private:
    sigc::connection beat_;
    std::atomic<unsigned> beats_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread watchdog_;
};

// Lines of numbered text with letters beyond ASCII, up to the given size in bytes.
std::string largeText(std::size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) text += "Line " + std::to_string(line) + " caf\u00e9 \"{}\" <tag> & more\n";
    text.resize(size);
    // Ends on a whole character, never inside one.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    return text;
}

// Large copies go to the X server in parts, while the reader asks for each; writing them must never hold the
// main loop, and the reader gets every byte, also of a copy larger than the server's largest request (16 MiB): the
// JSON of a 730 KB page is 19 MB.
TEST(GtkClipboard, AnotherProgramReadsALargeTextWhileTheMainLoopRuns) {
    const std::string xclip = Glib::find_program_in_path("xclip");
    ASSERT_FALSE(xclip.empty()) << "xclip is missing; tools/install-packages installs it";
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{5} << 20, std::size_t{20} << 20}) {
        SCOPED_TRACE(size);
        const std::string text = largeText(size);
        GtkClipboard().setText(text);

        MainLoopHeartbeat heartbeat(std::chrono::seconds(20));
        const char* const command[] = {xclip.c_str(), "-o", "-selection", "clipboard", nullptr};
        GSubprocess* reader = g_subprocess_newv(command, G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr);
        ASSERT_NE(reader, nullptr);
        // Shared with the callback, which may come after a failed test has returned.
        using Read = std::shared_ptr<std::optional<std::string>>;
        const auto read = std::make_shared<std::optional<std::string>>();
        g_subprocess_communicate_async(
            reader, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                GBytes* out = nullptr;
                g_subprocess_communicate_finish(G_SUBPROCESS(source), result, &out, nullptr, nullptr);
                gsize length = 0;
                const auto* bytes = out ? static_cast<const char*>(g_bytes_get_data(out, &length)) : nullptr;
                auto* target = static_cast<Read*>(data);
                **target = bytes ? std::string(bytes, length) : std::string();
                delete target;
                if (out) g_bytes_unref(out);
            },
            new Read(read));
        ASSERT_TRUE(testing::runMainLoopUntil([&] { return read->has_value(); }, std::chrono::seconds(60)));
        EXPECT_EQ((*read)->size(), text.size());
        EXPECT_TRUE(**read == text) << "the text arrives whole";
        g_object_unref(reader);

        // The main loop goes on after the reader has gone, when the stream is closed.
        const unsigned before = heartbeat.beats();
        EXPECT_TRUE(testing::runMainLoopUntil([&] { return heartbeat.beats() > before + 2; }));
    }
}

}  // namespace GtkClipboardTests
} // namespace quiverleaf
