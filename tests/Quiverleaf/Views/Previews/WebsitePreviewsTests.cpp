// The search and sharing previews, with and without Open Graph data, against a loopback server.
#include <array>

#include <gtest/gtest.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Support/AnalysedPage.h"
#include "Quiverleaf/Support/SampleImages.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Previews/WebsitePreviews.h"

namespace quiverleaf::testing {
namespace WebsitePreviewsTests {

using quiverbed::testing::LocalHTTPServer;
using namespace std::chrono_literals;

using Origin = quiverbed::ResponseProvenance::Origin;

// The red, green and blue of a label's foreground, in thousandths.
std::array<int, 3> foreground(Gtk::Label& label) {
    // The iterator starts at the first range of the attribute list, so this reads the colour at
    // the start of the text. The label must have an attribute list. The iterator is allocated here
    // and destroyed below, while the attribute it yields stays the list's.
    PangoAttrIterator* iterator = pango_attr_list_get_iterator(gtk_label_get_attributes(label.gobj()));
    auto* attribute = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(iterator, PANGO_ATTR_FOREGROUND));
    // Stays at -1 when there is no foreground attribute, which keeps that apart from black, 0, 0,
    // 0.
    std::array<int, 3> colour{-1, -1, -1};
    if (attribute) {
        // Pango's channels run from 0 to 65535, and adding half the divisor rounds to the nearest
        // thousandth: 6554 gives 6586767 / 65535, which is 100. The largest product, about 65.6
        // million, fits an int.
        const auto thousandths = [](int channel) { return (channel * 1000 + 32767) / 65535; };
        colour = {thousandths(attribute->color.red), thousandths(attribute->color.green),
                  thousandths(attribute->color.blue)};
    }
    pango_attr_iterator_destroy(iterator);
    return colour;
}

// Answers both requests with no file, within the call itself, so no dialog opens and no test waits
// for one.
class NoFileDialogs : public FileDialogs {
public:
    void chooseSaveLocation(SaveDialogRequest, Chosen chosen) override { chosen(std::nullopt); }
    void chooseFileToOpen(OpenDialogRequest, Chosen chosen) override { chosen(std::nullopt); }
};

class WebsitePreviewsTest : public ::testing::Test {
protected:
    // Only these two paths have an answer. A test that needs a missing image asks for another path
    // and gets a 404.
    void SetUp() override {
        server.route("/icon.png", imageResponse("image/png", samplePicture("png", 64, 64, 0.1)));
        server.route("/share.jpg", imageResponse("image/jpeg", samplePicture("jpeg", 1200, 630, 0.9)));
    }

    // A page as fetched from the final URL. Every image it names is on the loopback server: a page without an
    // icon link must be on the server itself, whose /favicon.ico is then asked for.
    struct Page {
        std::shared_ptr<const PageSnapshot> snapshot;
        std::shared_ptr<const ParsedDocument> document;
    };
    // The default final URL is not on the loopback server, so a head used with it has to name its
    // images by full server address. The final URL is also the base the document is parsed with.
    Page page(const std::string& head, Origin origin = Origin::http,
              const std::string& finalURL = "https://www.quiverleaf.example/guides/caf%C3%A9/?ref=1") {
        AnalysedPage analysed("<html><head>" + head + "</head><body><p>Text</p></body></html>");
        // The provenance is set before the snapshot is copied into a shared constant one, after
        // which it can no longer change. Snapshot and document come from the same source, so they
        // agree.
        analysed.snapshot.provenance.origin = origin;
        analysed.snapshot.provenance.finalURL = finalURL;
        return {std::make_shared<const PageSnapshot>(analysed.snapshot),
                std::make_shared<ParsedDocument>(quiverbed::StandardHTMLParser().parse(analysed.snapshot.source,
                                                                                       finalURL))};
    }

    // The HTML title and description differ from their Open Graph counterparts, and the canonical
    // address, the Open Graph address and the final URL are three different ones. A card that
    // takes its text from the wrong declaration therefore shows it.
    std::string openGraphHead() const {
        return "<title>Brewing at home: a beginner’s guide to filter coffee and the gear you need</title>"
               "<meta name=\"description\" content=\"Everything you need to brew a clean, sweet cup at home: "
               "grinders, kettles, ratios and the few mistakes that spoil most first attempts.\">"
               "<link rel=\"icon\" href=\"" + server.url("/icon.png") + "\">"
               "<link rel=\"canonical\" href=\"https://www.quiverleaf.example/guides/cafe\">"
               "<meta property=\"og:title\" content=\"Filter coffee at home\">"
               "<meta property=\"og:description\" content=\"Grinders, kettles and ratios for a better cup.\">"
               "<meta property=\"og:site_name\" content=\"Quiverleaf Guides\">"
               "<meta property=\"og:url\" content=\"https://guides.quiverleaf.example/coffee\">"
               "<meta property=\"og:image\" content=\"" + server.url("/share.jpg") + "\">"
               "<meta property=\"og:image:alt\" content=\"A pour-over brewer on a kitchen counter\">";
    }

    // Compares the whole request target, so a query string would make it a different one. Each
    // comparison adds 0 or 1.
    std::size_t requestsFor(std::string_view target) const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request.target == target;
        return count;
    }

    LocalHTTPServer server;
    NoFileDialogs dialogs;
    // The pool is declared before the image services because they are built from it.
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
};

// The favicon must be mapped as well as idle, or previews not yet on screen would pass as
// finished. A page without a sharing image counts as settled on that score. Settled covers failure
// too, so the tests look at the image or the error afterwards.
bool thumbnailsSettled(WebsitePreviews& previews) {
    auto* sharing = previews.sharingImage();
    return previews.favicon().get_mapped() && !previews.favicon().state().loading &&
           !previews.messageFavicon().state().loading && (!sharing || !sharing->state().loading);
}

// Shows the previews at the width and waits until their thumbnails have settled.
void showAndSettle(Gtk::Window& window, WebsitePreviews& previews, int width) {
    // A height of -1 leaves the window at its natural height. The margin of 24 on either side
    // leaves the previews 48 less than the window's width, for example 992 of 1040.
    window.set_default_size(width, -1);
    auto* scroller = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    scroller->set_margin(24);
    scroller->append(previews);
    window.set_child(*scroller);
    window.present();
    ASSERT_TRUE(runMainLoopUntil([&] { return thumbnailsSettled(previews); }));
    ASSERT_TRUE(waitUntilDrawn(window));
}

TEST_F(WebsitePreviewsTest, WithOpenGraphData) {
    auto analysed = page(openGraphHead());
    // Declared before the window, so that it is destroyed after it. The previews are managed by
    // the widget tree and hold on to the viewer they were given.
    ImageViewer viewer(dialogs, images);
    auto* previews = Gtk::make_managed<WebsitePreviews>(
        viewer, analysed.snapshot, analysed.document);
    Gtk::Window window;
    showAndSettle(window, *previews, 1040);
    saveScreenshot(window, "previews-open-graph");

    EXPECT_TRUE(previews->favicon().state().hasImage);
    ASSERT_TRUE(previews->sharingImage());
    EXPECT_TRUE(previews->sharingImage()->state().hasImage);
    EXPECT_TRUE(previews->shownNotes().empty());
    EXPECT_EQ(requestsFor("/icon.png"), 1u) << "both favicons share one download";

    // Side by side, the search card takes what the message card leaves, at most 600.
    EXPECT_EQ(previews->searchTitle().get_parent()->get_parent()->get_width(), 600);

    click(*previews->sharingImageButton());
    ASSERT_EQ(viewer.windowCount(), 1u);

    // Setting a scheme makes the colours independent of the desktop's own. The expected values are
    // thousandths, so 100, 50, 670 is a foreground of 0.10, 0.05 and 0.67. An empty scheme
    // afterwards takes the choice back.
    previews->setColorScheme(WebsitePreviews::ColorScheme::light);
    EXPECT_EQ(foreground(previews->searchTitle()), (std::array<int, 3>{100, 50, 670}));
    previews->setColorScheme(WebsitePreviews::ColorScheme::dark);
    EXPECT_EQ(foreground(previews->searchTitle()), (std::array<int, 3>{540, 700, 970}));
    previews->setColorScheme(std::nullopt);

    previews->setShowFullSearchText(true);
    // A label reports -1 lines when no limit is set.
    EXPECT_EQ(previews->searchTitle().get_lines(), -1);
    // The text has changed the layout, so the thumbnails and the drawing are waited for again
    // before the second screenshot.
    ASSERT_TRUE(runMainLoopUntil([&] { return thumbnailsSettled(*previews); }));
    ASSERT_TRUE(waitUntilDrawn(window));
    saveScreenshot(window, "previews-open-graph-full-text");
    window.close();
}

// A capture of the page that declares the same keeps the cards and takes the new snapshot; one that declares
// otherwise leaves the previews to be built anew.
TEST_F(WebsitePreviewsTest, AnotherSnapshotKeepsTheCardsWhenTheyWouldShowTheSame) {
    struct Case {
        const char* name;
        std::string head;
        bool kept;
    };
    const std::string head = openGraphHead();
    // Cuts the head after its first closing title tag, which is 8 characters long, and puts
    // another title in front. Everything else stays the same, so only the title can make the
    // difference.
    const std::string otherTitle = "<title>Another title</title>" + head.substr(head.find("</title>") + 8);
    const Case cases[] = {
        {"the same declarations", head, true},
        {"another HTML title", otherTitle, false},
        {"no Open Graph data", "<title>Brewing at home: a beginner’s guide to filter coffee and the gear you need</title>",
         false},
    };
    // Each case starts from a freshly built set of previews, because an adopted snapshot would
    // otherwise carry over into the next.
    for (const auto& c : cases) {
        auto fetched = page(head);
        ImageViewer viewer(dialogs, images);
        auto* previews = Gtk::make_managed<WebsitePreviews>(viewer, fetched.snapshot, fetched.document);
        Gtk::Window window;
        showAndSettle(window, *previews, 1040);
        Gtk::Label* title = &previews->searchTitle();

        // Built separately even when the head is the same, so its snapshot is another object.
        // Comparing pointers below then tells which of the two the previews hold: the captured one
        // after a successful adopt, the fetched one after a refusal.
        auto captured = page(c.head);
        EXPECT_EQ(previews->adopt(captured.snapshot, captured.document, std::nullopt), c.kept) << c.name;
        EXPECT_EQ(previews->snapshot().get(), (c.kept ? captured : fetched).snapshot.get()) << c.name;
        EXPECT_EQ(&previews->searchTitle(), title) << c.name << ": the widgets stay either way";
        window.close();
    }
}

TEST_F(WebsitePreviewsTest, WithoutOpenGraphData) {
    auto analysed =
        page("<title>Plain page without sharing tags</title>", Origin::http, server.url("/guides/plain%20page"));
    ImageViewer viewer(dialogs, images);
    auto* previews = Gtk::make_managed<WebsitePreviews>(
        viewer, analysed.snapshot, analysed.document);
    Gtk::Window window;
    showAndSettle(window, *previews, 700);
    saveScreenshot(window, "previews-without-open-graph");

    EXPECT_FALSE(previews->sharingImageButton());
    // The notes are compared as a whole list, so their order and the absence of further notes are
    // checked too.
    EXPECT_EQ(previews->shownNotes(),
              (std::vector<std::string>{"No Open Graph metadata detected in this HTML.",
                                        "Uses the supplied HTML title; no Open Graph title was declared.",
                                        "Uses the inspected page URL; no Open Graph URL was declared."}));
    // The expected text comes from the same function that words the error, so a change of wording
    // does not break the test.
    EXPECT_EQ(previews->favicon().state().error, ImageResourceError::httpStatus(404).message())
        << "the page's /favicon.ico is asked for and is missing";
    // The globe is passed in as the symbol to fall back on and must come back unchanged after the
    // failed download.
    EXPECT_EQ(previews->favicon().state().symbol(Symbol::globe), Symbol::globe);
    window.close();
}

TEST_F(WebsitePreviewsTest, LocalFileRequestsNoImageYetTheSharingImageOpens) {
    auto analysed = page(openGraphHead(), Origin::localFixture);
    ImageViewer viewer(dialogs, images);
    auto* previews = Gtk::make_managed<WebsitePreviews>(
        viewer, analysed.snapshot, analysed.document);
    Gtk::Window window;
    showAndSettle(window, *previews, 700);
    // The thumbnails exist but are given no address, which is why they settle without a request
    // reaching the server.
    EXPECT_FALSE(previews->favicon().configuration().url);
    ASSERT_TRUE(previews->sharingImage());
    EXPECT_FALSE(previews->sharingImage()->configuration().url);
    // Checked before the click, so whatever the viewer's window goes on to load is not counted
    // here.
    EXPECT_TRUE(server.requests().empty());
    click(*previews->sharingImageButton());
    EXPECT_EQ(viewer.windowCount(), 1u);
    window.close();
}

// Texts in scripts written without spaces are words all the way: shown whole, up to the previews' own line limits.
TEST_F(WebsitePreviewsTest, JapaneseAndThaiDescriptionsShowWhole) {
    // 79 and 120 characters.
    const std::string japanese = "東京の老舗和菓子店が手作りする季節の生菓子と焼き菓子を通信販売でお届けします。"
                                 "贈り物やお茶会に最適な詰め合わせも豊富にご用意しており、全国へ無料で発送します。";
    const std::string thai = "ร้านกาแฟเล็กในเชียงใหม่ที่คั่วเมล็ดกาแฟเองทุกวันพร้อมขนมอบสดใหม่จากเตาและบรรยากาศสบาย"
                             "สำหรับนั่งทำงานหรือพักผ่อนกับเพื่อน";
    // The two texts go to different places: the plain description to the search card, the Open
    // Graph one to the sharing card.
    auto analysed = page("<title>和菓子</title><meta name=\"description\" content=\"" + japanese + "\">"
                         "<meta property=\"og:description\" content=\"" + thai + "\">",
                         Origin::localFixture);
    ImageViewer viewer(dialogs, images);
    auto* previews = Gtk::make_managed<WebsitePreviews>(viewer, analysed.snapshot, analysed.document);
    Gtk::Window window;
    showAndSettle(window, *previews, 1040);
    previews->setShowFullSearchText(true);
    ASSERT_TRUE(waitUntilDrawn(window));
    saveScreenshot(window, "previews-japanese-and-thai");
    // A label's text is what was set on it, not what is left after drawing cuts it short. This
    // therefore shows that the previews did not shorten the string themselves. The raw bytes are
    // compared, without any normalisation.
    EXPECT_EQ(previews->searchDescription().get_text().raw(), japanese);
    bool thaiShown = false;
    // Looks through all the labels for one whose text is exactly the Thai description, so a
    // shortened copy does not count.
    for (auto* label : descendants<Gtk::Label>(*previews)) thaiShown |= label->get_text().raw() == thai;
    EXPECT_TRUE(thaiShown);
    window.close();
}

// The widths follow from the message card's fixed 360 and a gap of 28. At 788 the search card gets
// 788 - 360 - 28 = 400, the least at which the two stand side by side; at 900 it gets 512; at 1200
// the remaining 812 is cut to its limit of 600. At 700 the cards are stacked, and the search card
// has its 600 without sharing the width.
TEST_F(WebsitePreviewsTest, CardsStandSideBySideFromTheirIdealWidth) {
    EXPECT_FALSE(PreviewCardArea::sideBySide(787));
    EXPECT_TRUE(PreviewCardArea::sideBySide(788));
    auto analysed = page("<title>T</title>", Origin::localFixture);
    ImageViewer viewer(dialogs, images);
    struct Row {
        int width;
        int searchWidth;
        bool sameTop;
    };
    for (const auto& row : {Row{700, 600, false}, Row{788, 400, true}, Row{900, 512, true}, Row{1200, 600, true}}) {
        SCOPED_TRACE(row.width);
        Gtk::Window window;
        // Built without a parsed document, which the previews have to accept. They are the
        // window's direct child with no margin, so the window's width is theirs.
        auto* previews = Gtk::make_managed<WebsitePreviews>(viewer, analysed.snapshot, nullptr);
        window.set_child(*previews);
        window.set_default_size(row.width, -1);
        window.set_resizable(false);
        window.present();
        ASSERT_TRUE(waitUntilDrawn(window));
        // The title's second ancestor is the card and its third the slot that holds it. The
        // message card's slot is the next sibling.
        auto* searchSlot = previews->searchTitle().get_parent()->get_parent()->get_parent();
        auto* messageSlot = searchSlot->get_next_sibling();
        ASSERT_TRUE(messageSlot);
        // The smaller of the two is expected, in case the previews are given less width than the
        // row asks for.
        EXPECT_EQ(searchSlot->get_width(), std::min(row.searchWidth, previews->get_width()));
        EXPECT_EQ(messageSlot->get_width(), 360);
        double x = 0, y = 0;
        // Turns the message slot's top left corner into the search slot's coordinates. A y of 0
        // means that they start at the same height; stacked cards give another value.
        messageSlot->translate_coordinates(*searchSlot, 0, 0, x, y);
        EXPECT_EQ(y == 0, row.sameTop);
        window.close();
    }
}

// The metadata table lies below the cards: in a view that ends above it, the first frame shows the cards without
// laying out the table's values, and a later frame brings it.
TEST_F(WebsitePreviewsTest, TheMetadataTableBelowTheViewComesAFrameLater) {
    // A local page asks for no images, so no download can bring about another frame or change the
    // layout.
    auto analysed = page(openGraphHead(), Origin::localFixture);
    ImageViewer viewer(dialogs, images);
    auto* previews = Gtk::make_managed<WebsitePreviews>(viewer, analysed.snapshot, analysed.document);
    // Searches the widget tree for the table's heading, so it turns true once the table has been
    // built, whether or not it has been scrolled into view.
    const auto tableShown = [&] {
        for (auto* label : descendants<Gtk::Label>(*previews)) {
            if (label->get_text() == "Preview metadata") return true;
        }
        return false;
    };
    Gtk::Window window;
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_child(*previews);
    window.set_child(*scroller);
    window.set_default_size(1040, 300);
    window.present();
    // A window has no frame clock until it is realised, and the paint signal below is connected to
    // that clock.
    ASSERT_TRUE(runMainLoopUntil([&] { return window.get_frame_clock() != nullptr; }));
    // Both results start at the value that fails the checks below, so neither can pass unless the
    // handler has really run.
    bool painted = false, cardsAtFirstPaint = false, tableAtFirstPaint = true;
    auto connection = window.get_frame_clock()->signal_paint().connect(
        [&] {
            // Only the first paint is recorded. Later ones would overwrite it with a state in
            // which the table may already be there.
            if (painted) return;
            painted = true;
            cardsAtFirstPaint = previews->searchTitle().get_mapped();
            tableAtFirstPaint = tableShown();
        },
        true);
    ASSERT_TRUE(runMainLoopUntil([&] { return painted; }));
    // The handler refers to locals of this test, so it is disconnected as soon as it has served.
    connection.disconnect();
    EXPECT_TRUE(cardsAtFirstPaint);
    EXPECT_FALSE(tableAtFirstPaint);
    // Turning the main loop lets the later frames run, and nothing scrolls in the meantime: the
    // table has to come by itself.
    EXPECT_TRUE(runMainLoopUntil(tableShown));
    window.close();
}

}  // namespace WebsitePreviewsTests
}  // namespace quiverleaf::testing
