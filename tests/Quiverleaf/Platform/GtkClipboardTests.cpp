#include "Quiverleaf/Platform/GtkClipboard.h"
#include "Quiverleaf/Support/MainContextWait.h"

#include <gdkmm/contentprovider.h>
#include <gdkmm/display.h>
#include <gtest/gtest.h>

#include <optional>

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
    ASSERT_TRUE(testing::runMainContextUntil([&] { return read.has_value(); }));
    EXPECT_EQ(*read, text);
}

}  // namespace GtkClipboardTests
} // namespace quiverleaf
