// The thumbnail, the image viewer window and the image card, against images from a loopback server.
#include <gdk/gdkkeysyms.h>
#include <giomm/simpleaction.h>
#include <gtest/gtest.h>
#include <gtkmm/application.h>
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Support/AnalysedPage.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/SampleImages.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Images/ImageViewer.h"
#include "Quiverleaf/Views/Images/ResourceThumbnail.h"
#include "Quiverleaf/Views/Images/WebsiteImageCard.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"

namespace quiverleaf::testing {
namespace ImageViewsTests {

using quiverbed::testing::LocalHTTPServer;
using quiverbed::testing::Script;
using namespace std::chrono_literals;

// Answers each save dialog with the path the test chose, or with a cancellation.
class ScriptedFileDialogs : public FileDialogs {
public:
    // Read at each call, so a test can change it between two saves; without a value the dialog
    // counts as cancelled.
    std::optional<std::filesystem::path> answer;
    std::vector<SaveDialogRequest> requests;

    // Answers before it returns, where a real dialog would answer later. Tests can therefore look
    // at the outcome straight after asking for a save, without running the main loop.
    void chooseSaveLocation(SaveDialogRequest request, Chosen chosen) override {
        requests.push_back(std::move(request));
        chosen(answer);
    }
    // Opening a file is cancelled every time and not recorded.
    void chooseFileToOpen(OpenDialogRequest, Chosen chosen) override { chosen(std::nullopt); }
};

// Each test gets its own server, dialogs and pool. The members are destroyed in reverse order, so
// the image services go before the pool handle, the dialogs and the server they were used with.
class ImageViewsTest : public ::testing::Test {
protected:
    // Three answers for three outcomes: a picture that decodes, a 404, and bytes labelled as PNG
    // that are none, so that the download succeeds and only the decoding fails.
    void SetUp() override {
        picture = samplePicture("png", 640, 420);
        server.route("/cat.png", imageResponse("image/png", picture));
        server.route("/missing.png", Script::response(404, {"Content-Type: text/html"}, "gone"));
        server.route("/broken.png", imageResponse("image/png", "not really a PNG"));
    }

    // Counts the requests the server received for exactly this target; each comparison adds 0 or
    // 1.
    std::size_t requestsFor(std::string_view target) const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request.target == target;
        return count;
    }

    std::string url(std::string_view path) const { return server.url(path); }

    LocalHTTPServer server;
    std::string picture;
    ScriptedFileDialogs dialogs;
    // The test's own, so that nothing another test downloaded answers from the cache.
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    // Built from the pool above, so it has to be declared after it.
    ImageServices images{pool};
};

// Also true of a thumbnail that has not begun to load, which is why the waits ask for get_mapped()
// as well.
bool settled(const ResourceThumbnail& thumbnail) { return !thumbnail.state().loading; }

// Each row shows one configuration in a window of its own and compares the state it ends in:
// image, error, symbol and tooltip.
TEST_F(ImageViewsTest, ThumbnailStates) {
    struct Row {
        const char* name;
        ResourceThumbnail::Configuration configuration;
        bool image;
        std::optional<std::string> error;
        Symbol symbol;
        std::string tooltip;
    };
    // The expected texts come from the errors themselves, so rewording a message does not break
    // the rows; what is tested is which error is reported.
    const std::string notFound = ImageResourceError::httpStatus(404).message();
    const std::string invalid = ImageResourceError::invalidURL().message();
    // An error replaces the tooltip and turns the photo symbol into photoFailed, but a globe
    // placeholder stays a globe: the two rows for /missing.png differ in just that. The address
    // with a user and password must fail as an invalid URL, not as a failed connection. With no
    // source at all there is neither image nor error.
    const std::vector<Row> rows = {
        {"URL image", {url("/cat.png"), std::nullopt, 88, 64}, true, std::nullopt, Symbol::photo,
         "Image preview · anonymous request"},
        {"HTTP failure", {url("/missing.png"), std::nullopt, 88, 64}, false, notFound, Symbol::photoFailed, notFound},
        {"credentials refused", {"http://user:pw@127.0.0.1:1/x.png", std::nullopt, 88, 64}, false, invalid,
         Symbol::photoFailed, invalid},
        {"failed globe stays a globe", {url("/missing.png"), std::nullopt, 28, 28, false, false, Symbol::globe},
         false, notFound, Symbol::globe, notFound},
        {"inline SVG wins over the URL", {url("/never.png"), kSampleSVG, 88, 64}, true, std::nullopt, Symbol::photo,
         "Inline SVG preview · no request"},
        {"no source", {std::nullopt, std::nullopt, 88, 64}, false, std::nullopt, Symbol::photo,
         "Image preview · anonymous request"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Gtk::Window window;
        auto* thumbnail = Gtk::make_managed<ResourceThumbnail>(images, row.configuration);
        window.set_child(*thumbnail);
        window.present();
        // Being mapped comes first: before that, a thumbnail that is not loading may simply not
        // have started.
        ASSERT_TRUE(runMainLoopUntil([&] { return thumbnail->get_mapped() && settled(*thumbnail); }));
        EXPECT_EQ(thumbnail->state().hasImage, row.image);
        EXPECT_EQ(thumbnail->state().error, row.error);
        EXPECT_EQ(thumbnail->state().symbol(row.configuration.placeholderSymbol), row.symbol);
        EXPECT_EQ(thumbnail->get_tooltip_text().raw(), row.tooltip);
        window.close();
    }
    // Checked after all rows: the row with both an inline SVG and this URL must have drawn the SVG
    // without asking the server.
    EXPECT_EQ(requestsFor("/never.png"), 0u);
}

TEST_F(ImageViewsTest, ThumbnailReloadsOnlyWhenItsSourceChanges) {
    server.route("/second.png", imageResponse("image/png", samplePicture("png", 50, 50)));
    Gtk::Window window;
    auto* thumbnail = Gtk::make_managed<ResourceThumbnail>(images, ResourceThumbnail::Configuration{url("/cat.png")});
    window.set_child(*thumbnail);
    window.present();
    ASSERT_TRUE(runMainLoopUntil([&] { return thumbnail->state().hasImage; }));

    // A copy of the current configuration, so that only the fields changed below differ from what
    // the thumbnail already shows.
    auto resized = thumbnail->configuration();
    resized.width = 200;
    resized.framed = false;
    thumbnail->setConfiguration(resized);
    // Looked at before the main loop runs again, so even a reload that would soon bring the same
    // image back would be seen here.
    EXPECT_TRUE(thumbnail->state().hasImage) << "size and flags restart nothing";

    resized.url = url("/second.png");
    thumbnail->setConfiguration(resized);
    // A new URL drops the old image and starts loading within the call itself, so the old picture
    // is never shown for the new source.
    EXPECT_FALSE(thumbnail->state().hasImage);
    EXPECT_TRUE(thumbnail->state().loading);
    ASSERT_TRUE(runMainLoopUntil([&] { return thumbnail->state().hasImage; }));
    // One change of source costs one request.
    EXPECT_EQ(requestsFor("/second.png"), 1u);
    window.close();
}

TEST_F(ImageViewsTest, ThumbnailLeavingTheScreenWritesNothingAndStartsOverOnReturn) {
    // The answer is held back, so the thumbnail leaves while it still waits.
    server.route("/slow.png", Script{{{400ms, Script::head(200, {"Content-Type: image/png"}, picture.size()) +
                                                  picture}},
                                     false});
    Gtk::Window window;
    auto* thumbnail = Gtk::make_managed<ResourceThumbnail>(images, ResourceThumbnail::Configuration{url("/slow.png")});
    window.set_child(*thumbnail);
    window.present();
    ASSERT_TRUE(runMainLoopUntil([&] { return thumbnail->get_mapped(); }));
    // Makes sure that the thumbnail is hidden in the middle of a load; had the load already ended,
    // the rest would prove nothing.
    EXPECT_TRUE(thumbnail->state().loading);
    int changes = 0;
    // Connected once loading has begun, so the count holds only what happens from here on.
    thumbnail->signalStateChanged().connect([&] { ++changes; });
    // Hiding unmaps the thumbnail while the server still holds its answer back for 400 ms.
    thumbnail->set_visible(false);
    // Until the download has ended and its end has been taken up on the main loop.
    ASSERT_TRUE(runMainLoopUntil([&] { return images.client().activeRequests() == 0; }));
    EXPECT_EQ(changes, 0) << "neither the image nor a cancellation reached the hidden thumbnail";
    EXPECT_FALSE(thumbnail->state().error);

    // Shown again, the thumbnail must load from the start by itself, as nobody sets its
    // configuration a second time.
    thumbnail->set_visible(true);
    ASSERT_TRUE(runMainLoopUntil([&] { return thumbnail->state().hasImage; }));
    window.close();
}

// What the card asks of the reader model.
class RecordingReaderModel : public ImageCardReaderModel {
public:
    // Null until a test sets a cache, so the cards here are built without one.
    const ReaderRenderCache* renderCache() const override { return cache.get(); }
    const ParsedDocument* parsedDocument() const override { return document; }
    void inspectMarkup(const ReaderSelection& selection) override { inspected.push_back(selection); }

    std::unique_ptr<ReaderRenderCache> cache;
    // Not owned: the page it points into has to outlive the model, so tests declare the page
    // first.
    const ParsedDocument* document = nullptr;
    std::vector<ReaderSelection> inspected;
};

// Puts the label into the sample by replacing its first four characters with the same tag opening
// plus an aria-label. It relies on the sample beginning with that tag, and the label is inserted
// unescaped, so it must not contain a double quote.
std::string labelledSVG(const std::string& label) {
    std::string markup = kSampleSVG;
    return markup.replace(0, 4, "<svg aria-label=\"" + label + "\"");
}

TEST_F(ImageViewsTest, ImageCardsWithAThumbnailAFailureAndAnInlineSVG) {
    // Four images in document order, and the cards keep that order: 0 loads, 1 answers 404, 2 is
    // an inline SVG with a label, and 3 is an img with no source at all.
    AnalysedPage page("<body><img id=\"cat\" src=\"" + url("/cat.png") +
                      "\" alt=\"A cat on a hill\" title=\"Hillside\" srcset=\"/cat-2x.png 2x\">"
                      "<img src=\"" + url("/missing.png") + "\">" + labelledSVG("Company logo") + "<img></body>");
    // Marks the page as fetched over HTTP. LocalFileCardRequestsNothingYetOpensTheURL leaves the
    // origin as it is, and its card requests nothing.
    page.snapshot.provenance.origin = quiverbed::ResponseProvenance::Origin::http;
    RecordingReaderModel model;
    model.document = &page.document;
    ImageViewer viewer(dialogs, images);

    Gtk::Window window;
    window.set_default_size(640, -1);
    Gtk::Box column(Gtk::Orientation::VERTICAL, 10);
    column.set_margin(16);
    // The pointers are for looking only; the column holds the managed cards.
    std::vector<WebsiteImageCard*> cards;
    for (const auto& image : page.snapshot.images) {
        cards.push_back(Gtk::make_managed<WebsiteImageCard>(model, viewer, page.snapshot, image, true, false));
        column.append(*cards.back());
    }
    // Guards the indices 0 to 3 used below; a missing image ends the test instead of reading past
    // the end.
    ASSERT_GE(cards.size(), 4u);
    window.set_child(column);
    window.present();
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            // One card that is unmapped or still loading keeps the wait going, so the screenshot
            // and the checks see all of them finished.
            for (auto* card : cards) {
                if (!card->thumbnail().get_mapped() || !settled(card->thumbnail())) return false;
            }
            return true;
        },
        10s));
    ASSERT_TRUE(waitUntilDrawn(window));
    saveScreenshot(window, "image-cards");

    EXPECT_TRUE(cards[0]->thumbnail().state().hasImage);
    EXPECT_TRUE(cards[1]->thumbnail().state().error);
    EXPECT_TRUE(cards[2]->thumbnail().state().hasImage) << "the inline SVG";
    EXPECT_FALSE(cards[3]->openButton().get_sensitive()) << "neither URL nor inline SVG";

    // The button must hand the model a selection of this very image, named by its id in the
    // snapshot, and do so once.
    click(cards[0]->markupButton());
    ASSERT_EQ(model.inspected.size(), 1u);
    EXPECT_EQ(model.inspected[0], (ReaderSelection{ReaderSelection::Image{page.snapshot.images[0].id}}));

    // The inline SVG has no URL to open, so this shows that the markup alone is enough for a
    // viewer window.
    click(cards[2]->openButton());
    ASSERT_EQ(viewer.windowCount(), 1u);
    window.close();
}

// Alternative texts in scripts written without spaces are words all the way, and are shown whole.
TEST_F(ImageViewsTest, JapaneseAndThaiAlternativeTextsShowWhole) {
    // 79 and 120 characters.
    const std::string japanese = "東京の老舗和菓子店が手作りする季節の生菓子と焼き菓子を通信販売でお届けします。"
                                 "贈り物やお茶会に最適な詰め合わせも豊富にご用意しており、全国へ無料で発送します。";
    const std::string thai = "ร้านกาแฟเล็กในเชียงใหม่ที่คั่วเมล็ดกาแฟเองทุกวันพร้อมขนมอบสดใหม่จากเตาและบรรยากาศสบาย"
                             "สำหรับนั่งทำงานหรือพักผ่อนกับเพื่อน";
    // The page keeps its default origin and the images have no source, so the cards show nothing
    // but their texts.
    AnalysedPage page("<img alt=\"" + japanese + "\"><img alt=\"" + thai + "\">");
    RecordingReaderModel model;
    ImageViewer viewer(dialogs, images);
    Gtk::Window window;
    window.set_default_size(640, -1);
    Gtk::Box column(Gtk::Orientation::VERTICAL, 10);
    for (const auto& image : page.snapshot.images) {
        column.append(*Gtk::make_managed<WebsiteImageCard>(model, viewer, page.snapshot, image));
    }
    window.set_child(column);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    saveScreenshot(window, "image-cards-japanese-and-thai");
    std::vector<std::string> texts;
    // Gathers the text of every label below the column. A label has to equal the whole alternative
    // text, so one that was given a shortened or split text does not count.
    for (auto* label : descendants<Gtk::Label>(column)) texts.push_back(label->get_text());
    EXPECT_NE(std::find(texts.begin(), texts.end(), japanese), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), thai), texts.end());
    window.close();
}

TEST_F(ImageViewsTest, LocalFileCardRequestsNothingYetOpensTheURL) {
    // The route exists so that a request made by mistake would be answered and counted rather than
    // go unnoticed.
    server.route("/local.png", imageResponse("image/png", picture));
    AnalysedPage page("<img src=\"" + url("/local.png") + "\" alt=\"Local\">");
    RecordingReaderModel model;
    ImageViewer viewer(dialogs, images);
    Gtk::Window window;
    auto* card = Gtk::make_managed<WebsiteImageCard>(model, viewer, page.snapshot, page.snapshot.images.at(0));
    window.set_child(*card);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    // Not loading once drawn, and no request on the server: the card itself left the URL alone.
    EXPECT_FALSE(card->thumbnail().state().loading);
    EXPECT_EQ(requestsFor("/local.png"), 0u);
    // The image still has a URL, so it can be opened on demand although no preview was fetched.
    ASSERT_TRUE(card->openButton().get_sensitive());
    click(card->openButton());
    ASSERT_EQ(viewer.windowCount(), 1u);
    window.close();
}

// Opens a viewer and waits until it has an image or an error. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value; callers must therefore check the result for
// null. The id is written before that, so it is set even then.
ImageViewerContent* openAndSettle(ImageViewer& viewer, const ImageViewerRequest& request, UUID* id = nullptr) {
    const auto opened = viewer.open(request);
    if (id) *id = opened;
    auto* content = viewer.content(opened);
    EXPECT_TRUE(content);
    if (!content) return nullptr;
    EXPECT_TRUE(runMainLoopUntil([&] { return content->hasImage() || content->error(); }));
    return content;
}

TEST_F(ImageViewsTest, ViewerShowsTheImageAndSavesTheDownloadedBytesUnchanged) {
    ImageViewer viewer(dialogs, images);
    UUID id;
    // The fourth field is the title and becomes the window's title; the third is the alternative
    // text.
    auto* content = openAndSettle(viewer,
                                  {url("/cat.png"), std::nullopt, "A cat on a hill", "Hillside at dawn",
                                   "The first light over the hills.", "Photographed in May."},
                                  &id);
    ASSERT_TRUE(content);
    ASSERT_TRUE(content->hasImage());
    auto* window = viewer.window(id);
    EXPECT_EQ(window->get_title().raw(), "Hillside at dawn");
    ASSERT_TRUE(waitUntilDrawn(*window));
    saveScreenshot(*window, "image-viewer");

    TemporaryDirectory folder("quiverleaf-viewer");
    // Set before the download is asked for, as the scripted dialog answers within the call.
    dialogs.answer = folder.path() / "saved.png";
    ASSERT_TRUE(content->downloadEnabled());
    content->downloadImage();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    // The name offered is the last part of the URL's path: /cat.png gives cat.png.
    EXPECT_EQ(dialogs.requests[0].proposedName, "cat.png");
    std::ifstream saved(folder.path() / "saved.png", std::ios::binary);
    std::stringstream bytes;
    bytes << saved.rdbuf();
    // Compared with the very bytes the server sent; encoding the decoded picture again would give
    // a different file.
    EXPECT_EQ(bytes.str(), picture) << "the downloaded bytes, not the decoded preview";
    EXPECT_FALSE(content->saveError());

    // A failed save says why; a cancelled dialog leaves that; the next good save clears it.
    dialogs.answer = folder.path() / "no-such-folder" / "saved.png";
    // The folder in this path was never created, so the dialog succeeds and the writing fails.
    content->downloadImage();
    ASSERT_TRUE(content->saveError());
    // Only the beginning is fixed; the reason after it is left open.
    EXPECT_TRUE(content->saveError()->starts_with("Could not save the image: ")) << *content->saveError();
    dialogs.answer.reset();
    content->downloadImage();
    EXPECT_TRUE(content->saveError());
    dialogs.answer = folder.path() / "again.png";
    content->downloadImage();
    EXPECT_FALSE(content->saveError());
    window->close();
    // The count falls on the main loop after the close, so it is waited for; the check below
    // reports a window that stayed.
    runMainLoopUntil([&] { return viewer.windowCount() == 0; });
    EXPECT_EQ(viewer.windowCount(), 0u);
}

// An error does not by itself rule out saving: the button follows whether there are bytes to save.
// A 404 leaves none, while the broken PNG was downloaded in full and the refused SVG is at hand as
// markup.
TEST_F(ImageViewsTest, ViewerFailures) {
    struct Row {
        const char* name;
        ImageViewerRequest request;
        std::string error;
        bool downloadEnabled;
    };
    const std::vector<Row> rows = {
        {"neither URL nor SVG", {std::nullopt, std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
         "Images require an HTTP or HTTPS URL without credentials.", false},
        {"HTTP status", {url("/missing.png"), std::nullopt, "x", std::nullopt, std::nullopt, std::nullopt},
         ImageResourceError::httpStatus(404).message(), false},
        {"undecodable bytes can still be saved",
         {url("/broken.png"), std::nullopt, "x", std::nullopt, std::nullopt, std::nullopt},
         ImageResourceError::unsupportedImage().message(), true},
        {"refused SVG can still be saved",
         {std::nullopt, "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>", "", std::nullopt,
          std::nullopt, std::nullopt},
         "This SVG uses unsupported active or external content and cannot be previewed.", true},
    };
    // One viewer serves all rows and no window is closed in between, so the count at the end must
    // equal the number of rows.
    ImageViewer viewer(dialogs, images);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* content = openAndSettle(viewer, row.request);
        ASSERT_TRUE(content);
        // A viewer without an error fails here too, as an empty optional never equals a text.
        EXPECT_EQ(content->error(), row.error);
        EXPECT_EQ(content->downloadEnabled(), row.downloadEnabled);
    }
    EXPECT_EQ(viewer.windowCount(), rows.size()) << "every call opens a window of its own";
}

TEST_F(ImageViewsTest, ClosingAViewerWhileItDownloadsWritesNothingAfterwards) {
    server.route("/slow-viewer.png",
                 Script{{{400ms, Script::head(200, {"Content-Type: image/png"}, picture.size()) + picture}}, false});
    ImageViewer viewer(dialogs, images);
    const auto first = viewer.open({url("/slow-viewer.png"), std::nullopt, "", std::nullopt, std::nullopt,
                                    std::nullopt});
    // Belongs to the first window, so it is not used once that window is closed.
    auto* content = viewer.content(first);
    int changes = 0;
    content->signalStateChanged().connect([&] { ++changes; });
    // The server holds its answer back for 400 ms, so the window is closed while its download is
    // still waiting.
    ASSERT_TRUE(runMainLoopUntil([&] { return content->get_mapped(); }));
    // Opened before the first is closed, to show that closing one viewer leaves another one's
    // download running.
    const auto second = viewer.open({url("/cat.png"), std::nullopt, "", std::nullopt, std::nullopt, std::nullopt});
    viewer.window(first)->close();
    ASSERT_TRUE(runMainLoopUntil([&] { return viewer.windowCount() == 1; }));
    // Closing must not report a cancellation or any other change to those who listen.
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(viewer.window(second));
    ASSERT_TRUE(runMainLoopUntil([&] { return viewer.content(second)->hasImage(); }));
}

// The viewer is a window of the application it was opened from: the application's shortcuts reach it as they reach
// the main window, Ctrl+Q among them.
// A screen reader says the window's title as it opens; its first stop must not say it again.
TEST_F(ImageViewsTest, AViewerFirstFocusesATextThatDoesNotRepeatItsTitle) {
    // Inline markup, so the viewers here need no server.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'/>";
    struct Row {
        const char* name;
        std::optional<std::string> title;
        std::string alt;
        std::optional<std::string> description;
        std::string focused;
    };
    // The focus goes to the first text that differs from the title. With "A leaf" as both title
    // and alternative text it moves on to the description, and without one to the text that begins
    // with "Inline SVG". With no title the alternative text repeats nothing and is focused.
    const Row rows[] = {
        {"TitleAndAlternativeText", "Hillside at dawn", "A cat on a hill", std::nullopt, "A cat on a hill"},
        {"AlternativeTextRepeatsTheTitle", "A leaf", "A leaf", "Green, in autumn.", "Green, in autumn."},
        {"NothingButTheTitle", "A leaf", "A leaf", std::nullopt, "Inline SVG"},
        {"NoTitle", std::nullopt, "A leaf", std::nullopt, "A leaf"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ImageViewer viewer(dialogs, images);
        const auto opened = viewer.open({std::nullopt, svg, row.alt, row.title, row.description, std::nullopt});
        auto* window = viewer.window(opened);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(waitUntilDrawn(*window));
        // The focus must be on a label; a button or an empty focus gives null here and ends the
        // test.
        auto* focused = dynamic_cast<Gtk::Label*>(window->get_focus());
        ASSERT_NE(focused, nullptr);
        // Only the beginning is compared, since the focused text may go on after it, while the
        // check below compares the whole text with the title.
        EXPECT_EQ(focused->get_text().raw().substr(0, row.focused.size()), row.focused);
        EXPECT_NE(focused->get_text().raw(), window->get_title().raw());
        window->close();
        // The viewer is a local of this pass, so its window is waited out before the next row
        // begins.
        EXPECT_TRUE(runMainLoopUntil([&] { return viewer.windowCount() == 0; }));
    }
}

// Each of the viewer's facts is a stop that says its label with its value, and its note is a stop of its own: a
// screen reader reads a selectable text's focus by its name alone, never by the caption described beside it.
TEST_F(ImageViewsTest, AViewersFactsSayTheirLabelsAndItsNoteIsAStop) {
    ImageViewer viewer(dialogs, images);
    UUID id;
    // The alternative text is left empty on purpose: it must be announced as "Empty alt text", not
    // as a label with nothing after it.
    auto* content = openAndSettle(viewer, {url("/cat.png"), std::nullopt, "", "Hillside at dawn", "Seen at dawn.",
                                           std::nullopt},
                                  &id);
    ASSERT_TRUE(content);
    auto* window = viewer.window(id);
    ASSERT_TRUE(waitUntilDrawn(*window));
    ASSERT_TRUE(runMainLoopUntil([&] { return window->get_focus() != nullptr; }));
    auto* first = window->get_focus();
    std::vector<std::string> heard{Accessibility::nameOf(*first)};
    // Goes once round the window with Tab moves and stops on return to the first stop. The limit
    // of 12 ends the loop should the focus never come back there.
    for (int step = 0; step < 12; ++step) {
        // At the last stop the move returns false and the focus leaves the window's widgets; a
        // second call goes in again from the start.
        if (!gtk_widget_child_focus(GTK_WIDGET(window->gobj()), GTK_DIR_TAB_FORWARD))
            gtk_widget_child_focus(GTK_WIDGET(window->gobj()), GTK_DIR_TAB_FORWARD);
        // Checked before the name is noted, so the first stop is heard once and not again at the
        // end of the round.
        if (window->get_focus() == first) break;
        heard.push_back(window->get_focus() ? Accessibility::nameOf(*window->get_focus()) : "");
    }
    for (const std::string said : {"Title: Hillside at dawn", "Alternative text: Empty alt text",
                                   "Description: Seen at dawn.",
                                   "Native preview · up to 4,096 pixels · first frame"}) {
        // Exactly once: a fact that is no stop gives 0, and one that is a stop twice gives 2.
        EXPECT_EQ(std::count(heard.begin(), heard.end(), said), 1) << said << " in " << ::testing::PrintToString(heard);
    }
    window->close();
    runMainLoopUntil([&] { return viewer.windowCount() == 0; });
}

// Down reads the viewer from its first stop to its last, the button beside the note too, and Up reads it back:
// GTK's own Down went by where things lie and never reached "Download Image…", beside the note rather than below it.
TEST_F(ImageViewsTest, DownReadsTheViewerToItsDownloadButtonAndUpReadsItBack) {
    std::string why;
    // Real key presses need a session that accepts them, so the test is skipped where they cannot
    // be sent.
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    ImageViewer viewer(dialogs, images);
    UUID id;
    auto* content = openAndSettle(viewer, {url("/cat.png"), std::nullopt, "", "Hillside at dawn", "Seen at dawn.",
                                           std::nullopt},
                                  &id);
    ASSERT_TRUE(content);
    ASSERT_TRUE(content->downloadEnabled());
    auto* window = viewer.window(id);
    ASSERT_TRUE(waitUntilDrawn(*window));
    // Keys go to the window that has the keyboard, so the viewer is focused and must be active
    // before the first press.
    focusWindowSurface(window->gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window->is_active() && window->get_focus() != nullptr; }));
    const auto said = [&] { return window->get_focus() ? Accessibility::nameOf(*window->get_focus()) : ""; };
    // Presses one key until the wanted name is heard and returns every name on the way, the
    // starting one included. It also stops when a press is not taken, when the name stays the
    // same, as at either end, or after 12 steps. Two neighbouring stops with the same name would
    // end it early.
    const auto walk = [&](unsigned key, const std::string& until) {
        std::vector<std::string> heard{said()};
        for (int step = 0; step < 12 && heard.back() != until; ++step) {
            if (!pressKeysAndWait({key})) break;
            if (said() == heard.back()) break;
            heard.push_back(said());
        }
        return heard;
    };
    const std::string first = said();
    const auto down = walk(GDK_KEY_Down, "Download Image…");
    ASSERT_EQ(down.back(), "Download Image…") << ::testing::PrintToString(down);
    // Makes the index size() - 2 below valid; a walk of a single stop would wrap round.
    ASSERT_GE(down.size(), 2u);
    // The note comes directly before the button that lies beside it.
    EXPECT_EQ(down[down.size() - 2], "Native preview · up to 4,096 pixels · first frame")
        << ::testing::PrintToString(down);
    const auto up = walk(GDK_KEY_Up, first);
    // Up must pass the same stops in the opposite order, so the way up read backwards equals the
    // way down; a stop left out or added in one direction shows.
    EXPECT_EQ(std::vector<std::string>(up.rbegin(), up.rend()), down) << ::testing::PrintToString(up);
    window->close();
    runMainLoopUntil([&] { return viewer.windowCount() == 0; });
}

TEST_F(ImageViewsTest, AViewerTakesTheShortcutsOfTheApplicationItWasOpenedFrom) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    // Registered once for the process: a registered application stays on the session bus while it lives.
    static const auto application = [] {
        // NON_UNIQUE keeps the process from handing over to another instance with the same id, so
        // test runs side by side do not meet.
        auto created = Gtk::Application::create("org.quiverleaf.ImageViewsTests", Gio::Application::Flags::NON_UNIQUE);
        // Registering runs the application's startup, which has to come before windows are added
        // to it.
        created->register_application();
        return created;
    }();
    int quits = 0;
    auto quit = Gio::SimpleAction::create("quit");
    // The handler refers to a local of this test while the application lives on, hence the removal
    // of the action at the end.
    quit->signal_activate().connect([&quits](const Glib::VariantBase&) { ++quits; });
    application->add_action(quit);
    // The "app." prefix names the application's own actions, so this accelerator leads to the
    // "quit" action added above.
    application->set_accels_for_action("app.quit", {"<Control>q"});
    Gtk::Window mainWindow;
    Gtk::Button opener;
    mainWindow.set_child(opener);
    // The opener sits in this window, so through it the viewer can find the application.
    application->add_window(mainWindow);
    mainWindow.present();

    ImageViewer viewer(dialogs, images);
    // The opener is the only argument here that leads to the application; the viewer itself was
    // built without it.
    const auto opened = viewer.open({std::nullopt, std::string("<svg xmlns='http://www.w3.org/2000/svg'/>"), "A leaf",
                                     std::nullopt, std::nullopt, std::nullopt},
                                    &opener);
    auto* window = viewer.window(opened);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntilDrawn(*window));
    focusWindowSurface(window->gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window->is_active(); }));
    pressKeys({GDK_KEY_Control_L, GDK_KEY_q});
    // The press is handled on the main loop, so the count is waited for rather than read at once.
    EXPECT_TRUE(runMainLoopUntil([&] { return quits == 1; })) << "Ctrl+Q did not reach the application";

    // Taken away before the counter its handler writes to goes out of scope.
    application->remove_action("quit");
    window->close();
    EXPECT_TRUE(runMainLoopUntil([&] { return viewer.windowCount() == 0; }));
    // The main window is a local and the application is static, so the window is unregistered
    // before it is destroyed.
    application->remove_window(mainWindow);
}

}  // namespace ImageViewsTests
}  // namespace quiverleaf::testing
