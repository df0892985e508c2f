/*
 * Checks one row of the report at a time, and once the whole stack of them, against real widgets
 * drawn in a window. The fixture loads a small page through the model, takes its snapshot and
 * derives from it the rows, the link groups and the ids of the rows that end their panes. A test
 * picks a row by its id, hands it to a view together with a fresh context, and then measures,
 * clicks, updates or rebinds that view. The rows point into the snapshot, so the snapshot has to
 * be loaded before they are built and has to stay alive while they are used.
 */
#include "Quiverleaf/Views/Report/ReportHeadingButton.h"
#include "Quiverleaf/Views/Report/ReportLinkGroupRow.h"
#include "Quiverleaf/Views/Report/ReportRowView.h"

#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Model/Reader/ReaderModelImageCards.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/SampleImages.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/LaterDisposal.h"
#include "Quiverleaf/Views/Foundation/SidewaysScroller.h"
#include "Quiverleaf/Views/Images/ImageViewer.h"
#include "Quiverleaf/Views/Images/WebsiteImageCard.h"
#include "Quiverleaf/Views/Previews/WebsitePreviews.h"
#include "Quiverleaf/Model/Settings/ReaderPreferences.h"
#include "Quiverleaf/Views/Report/Panes/MarkupBadge.h"
#include "Quiverleaf/Views/Report/Panes/DestinationGroupCard.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"
#include "Support/LocalHTTPServer.h"

namespace quiverleaf {
namespace ReportRowViewTests {

using quiverbed::testing::LocalHTTPServer;
using testing::MemorySettingsStore;
using testing::click;
using testing::descendants;
using testing::labelTexts;
using testing::saveScreenshot;
using testing::showsText;
using testing::runMainLoopUntil;
using testing::waitUntilDrawn;

// A small page with a heading of each kind the outline shows, links of several kinds and two images.
constexpr const char* kPage = R"(<title>Row fixture</title>
<main>
<h1 id=welcome>Welcome   to the
  bakery</h1>
<p id=intro>Fresh bread every morning, baked in the stone oven behind the shop since nineteen hundred and twelve.</p>
<h3 id=prices>Prices and opening hours</h3>
<p>Open daily. <a href="/about">About us</a>, <a href="about">about us again</a>,
<a href="https://elsewhere.example/a/very/long/path/that/never/breaks/because/it/has/no/spaces/at/all/anywhere"
 rel="nofollow sponsored">a partner</a> and <a href="#welcome">back to the top</a>.</p>
<h2 id=blank> </h2>
<img src="/cat.png" alt="A loaf of bread on a wooden board"><img src="/missing.png">
</main>)";

// Where the widget starts, in the ancestor's coordinates.
int leadingEdge(Gtk::Widget& widget, Gtk::Widget& ancestor) {
    // The widget's own origin (0, 0) is carried into the ancestor's coordinates, so margins and
    // paddings of everything between the two are counted. The result is cut to whole pixels. Two
    // widgets without a common root make the translation fail, which is recorded as a failure
    // while the function still returns a number.
    double x = 0, y = 0;
    EXPECT_TRUE(widget.translate_coordinates(ancestor, 0, 0, x, y));
    return static_cast<int>(x);
}

// Members are built in the order they are declared and destroyed in reverse, so the pool stands
// before the image services that take it, the harness before the viewer and the image cards, and
// the settings before the preferences. Keep a new member below whatever it is constructed from.
class ReportRowViewTest : public ::testing::Test {
protected:
    // The picture comes from the local server, while the page's HTML is given to the harness under
    // the same server's address, so the page's relative links and images resolve against that
    // server. Both have to be in place before the visit. /missing.png gets no route here. When the
    // assertion fails, rows are never built and the test body does not run.
    void SetUp() override {
        server.route("/cat.png", testing::imageResponse("image/png", testing::samplePicture("png", 320, 200)));
        pageURL = server.url("/page");
        harness.pages[pageURL] = kPage;
        harness.visit(pageURL);
        ASSERT_TRUE(harness.model->renderCache());
        snapshot = harness.model->snapshot();
        buildRows();
    }

    // The rows of the page without filters, in report order, as the report derives them.
    void buildRows() {
        using Row = ReportRow;
        // The lists below nest braces because a row wraps one of several kinds: the inner braces
        // make the kind, the outer ones the row that holds it.
        const auto section = [](ReaderPane pane) { return Row{Row::Section{pane}}; };
        rows = {section(ReaderPane::overview), Row{Row::Preview{}}, section(ReaderPane::content)};
        for (const auto& item : *harness.model->renderCache()->items(false, "", true)) {
            rows.push_back(Row{Row::Content{item}});
        }
        rows.push_back(section(ReaderPane::outline));
        // The row keeps the address of the heading inside the snapshot, not a heading of its own.
        // Dropping the last pointer to that snapshot would leave these rows, and the image rows
        // below, pointing at nothing.
        for (const auto& heading : snapshot->headings) rows.push_back(Row{Row::Heading{&heading}});
        rows.push_back(section(ReaderPane::links));
        // Grouped by where they lead, in order of their first links.
        std::map<std::string, std::size_t> groupIndex;
        // A link with a resolved address is grouped under it; one without gets a key made of its
        // own id, so two broken links never fall together. The index offered to the map is the
        // size before a group is added. On the fixture page /about opens group 0, "about" resolves
        // to the same address and joins it, the partner opens group 1 and the link to the top
        // group 2.
        for (const auto& link : snapshot->links) {
            const auto key = link.destination && link.destination->url ? *link.destination->url : "missing-" + link.id;
            auto [found, added] = groupIndex.try_emplace(key, linkGroups.size());
            if (added) linkGroups.emplace_back();
            linkGroups[found->second].push_back(&link);
        }
        // The rows are made in a second pass because a group may still grow until the last link
        // has been read: the second link to /about joins a group that already exists.
        for (const auto& group : linkGroups) rows.push_back(Row{Row::Link{group}});
        rows.push_back(section(ReaderPane::images));
        for (const auto& image : snapshot->images) rows.push_back(Row{Row::Image{&image}});
        // Schema and Access get nothing but their section row. Improvements has to come last of
        // the three, since the findings and the closing row pushed after this loop belong under
        // it.
        for (auto pane : {ReaderPane::schema, ReaderPane::access, ReaderPane::improvements}) {
            rows.push_back(section(pane));
        }
        for (const auto& issue : harness.model->reviewIssues()) rows.push_back(Row{Row::Finding{&issue}});
        rows.push_back(Row{Row::SectionEnd{ReaderPane::improvements}});
        // A row ends its pane when it is the last of all or when the next row belongs to another
        // pane; the size is compared first so that the next row is not read past the end. Schema,
        // directly followed by Access, ends its own pane, while Outline is followed by its
        // headings and does not.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i + 1 == rows.size() || rows[i + 1].pane() != rows[i].pane()) lastRowIDs.insert(rows[i].id());
        }
    }

    // Made anew at each call, so a test that swaps the snapshot or edits the last row ids or link
    // groups has to do so before asking for the context. The fields left null or empty here are
    // set by the tests that need them.
    ReportRowContext context() {
        return ReportRowContext{*harness.model, snapshot, lastRowIDs, linkGroups, viewer, imageCards, preferences,
                                disclosures, nullptr, nullptr, {}};
    }

    // The reference points into the fixture's rows and holds until they are rebuilt. An unknown id
    // records a failure and hands back the first row, so that the caller still has something to
    // show and the message names the id that was missing.
    const ReportRow& row(const std::string& id) const {
        for (const auto& row : rows) {
            if (row.id() == id) return row;
        }
        ADD_FAILURE() << "no row " << id;
        return rows.front();
    }

    // The id of the block of the element with the id attribute.
    std::string blockID(const std::string& elementID) const {
        // Element ids are what the page's author wrote, block ids what the snapshot calls the same
        // blocks, so the tests name a block by the former and look up the latter. The first block
        // with the attribute wins; when there is none, the failure is recorded and the id is
        // empty.
        for (const auto& block : snapshot->blocks) {
            for (const auto& attribute : block.attributes) {
                if (attribute.name == "id" && attribute.value == elementID) return block.id;
            }
        }
        ADD_FAILURE() << "no block for element " << elementID;
        return {};
    }

    // An outline row is called after the block of its heading, not after the element's id: the row
    // for "prices" is "outline-" followed by the id of that block.
    std::string headingRowID(const std::string& elementID) const { return "outline-" + blockID(elementID); }

    // The row alone in a window of the given width, drawn.
    ReportRowView& show(Gtk::Window& window, const ReportRow& shown, int width = 900) {
        // The window owns the managed view, so the returned reference is good only while the
        // window keeps it as its child. A height of -1 leaves the height to the row itself. Sizes
        // and positions mean something only after the window has been drawn, hence the wait. It is
        // an expectation and not an assertion because a function that returns a value cannot use
        // the latter.
        auto* view = Gtk::make_managed<ReportRowView>(shown, context());
        window.set_default_size(width, -1);
        window.set_child(*view);
        window.present();
        EXPECT_TRUE(waitUntilDrawn(window));
        return *view;
    }

    LocalHTTPServer server;
    std::string pageURL;
    testing::ReaderModelHarness harness;
    ReaderModel::Snapshot snapshot;
    std::vector<ReportRow> rows;
    std::vector<LinkGroup> linkGroups;
    std::unordered_set<std::string> lastRowIDs;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    ImageViewer viewer{*harness.dialogs, images};
    ReaderModelImageCards imageCards{*harness.model};
    MemorySettingsStore settings;
    ReaderPreferences preferences{settings};
    ReportDisclosures disclosures;
};

TEST_F(ReportRowViewTest, EachRowKindSitsInItsChrome) {
    struct Case {
        std::string rowID;
        std::string screenshot;
        ReportRowChrome chrome;
    };
    // The three values are the band, the space above and the space below. A row that ends its pane
    // has 40 below, others 8: Overview has 8 because the previews follow it, Schema 40 because
    // nothing of its pane does, and "prices" 8 because the blank heading comes after it. The image
    // is therefore taken from the back of the list and the destination from the front; swapping
    // either would change the expected number.
    const std::vector<Case> cases = {
        {"Overview", "report-row-overview-section", {false, 20, 8}},
        {"sharing-previews", "report-row-preview", {false, 20, 40}},
        {"Content", "report-row-content-section", {true, 40, 8}},
        {"Outline", "report-row-outline-section", {true, 40, 8}},
        {headingRowID("prices"), "report-row-heading-h3", {false, 0, 8}},
        {"Links", "report-row-links-section", {true, 40, 8}},
        {"destination-" + linkGroups.front().front()->id, "report-row-destination", {false, 0, 8}},
        {"Images", "report-row-images-section", {true, 40, 8}},
        {"image-details-" + snapshot->images.back().id, "report-row-image", {false, 0, 40}},
        {"Schema", "report-row-schema-section", {true, 40, 40}},
        {"What to improve", "report-row-improvements-section", {true, 40, 8}},
        {"end-What to improve", "report-row-improvements-end", {false, 0, 40}},
    };
    for (const auto& c : cases) {
        Gtk::Window window;
        auto& view = show(window, row(c.rowID));
        saveScreenshot(window, c.screenshot);
        EXPECT_EQ(view.chrome(), c.chrome) << c.rowID;
        // The band is the row's first child, when it has one; the content fills the column between the paddings
        // and the side margins.
        auto* band = view.get_first_child();
        // The first child is the content itself when a row has no band, and a band may also be
        // there but hidden; both count as having none.
        EXPECT_EQ(band != &view.content() && band->get_visible(), c.chrome.band) << c.rowID;
        if (c.chrome.band) {
            EXPECT_EQ(band->get_height(), ReportRowLayout::kBandHeight) << c.rowID;
            EXPECT_EQ(band->get_width(), view.get_width()) << c.rowID;
        }
        const auto content = view.content().get_allocation();
        // The content starts under the band and the space above: the band's height plus 40 for
        // Outline, 0 plus 20 for Overview.
        EXPECT_EQ(content.get_y(), (c.chrome.band ? ReportRowLayout::kBandHeight : 0) + c.chrome.topPadding)
            << c.rowID;
        // What is left of the row's height beneath the content has to be the space below and
        // nothing else, so a stray margin or a stretched row shows up here.
        EXPECT_EQ(view.get_height() - content.get_y() - content.get_height(), c.chrome.bottomPadding) << c.rowID;
        EXPECT_EQ(content.get_x(), ReportRowLayout::kSideMargin) << c.rowID;
        EXPECT_EQ(content.get_width(), view.get_width() - 2 * ReportRowLayout::kSideMargin) << c.rowID;
        window.close();
    }
}

TEST_F(ReportRowViewTest, SectionRowsShowTheirPanesHeadersCountsAndMessages) {
    const std::string kPromptNote = "The prompt includes this page’s URL and observed markup. Review it before "
                                    "sharing. No AI request is sent by Quiverleaf.";
    std::size_t internal = 0, external = 0;
    // A comparison adds 1 when it holds and 0 otherwise. Occurrences are counted, not
    // destinations: the two links to /about make 2 internal ones and the partner 1 external one,
    // while the link to the top of the page falls into neither count.
    for (const auto& link : snapshot->links) {
        internal += link.classification == LinkOccurrence::Classification::sameOrigin;
        external += link.classification == LinkOccurrence::Classification::external;
    }
    // Asserted first because the labels expected below spell these numbers out, singular and
    // plural included. If the fixture page gains a link, this stops the test before the labels are
    // blamed.
    ASSERT_EQ(internal, 2u);
    ASSERT_EQ(external, 1u);
    struct Case {
        std::string rowID;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"Outline", {"Heading structure"}},
        {"Links", {"Links & destinations", "2 internal links", "1 external link",
                   std::to_string(linkGroups.size()) + " destinations"}},
        {"Images", {"Images & alternative text"}},
        {"Schema", {"Structured data, explained"}},
        {"Access", {"Crawling, indexing & confidence"}},
        {"What to improve", {"What to improve"}},
        // After the findings: the prompt for all of them and what it holds.
        {"end-What to improve", {kPromptNote}},
    };
    for (const auto& c : cases) {
        Gtk::Window window;
        auto& view = show(window, row(c.rowID));
        for (const auto& text : c.shown) EXPECT_TRUE(showsText(view, text)) << c.rowID << ": " << text;
        // The note is looked for in both rows of the pane: the closing row has to show it and the
        // heading row must not.
        if (c.rowID == "What to improve") {
            EXPECT_FALSE(showsText(view, kPromptNote)) << "the prompt follows the findings";
        }
        // The page has headings, links and images: no pane says it has none.
        for (const auto& label : labelTexts(view)) EXPECT_EQ(label.find("extracted"), std::string::npos) << label;
        window.close();
    }
    EXPECT_EQ(linkGroups.size(), 3u) << "the two ways of writing /about lead to one destination";
}

TEST_F(ReportRowViewTest, EmptyPanesSayTheyHaveNothing) {
    // A find text that hides every heading and image ends their panes at the section row.
    lastRowIDs = {"sharing-previews", "Outline", "Images", "Schema", "Access", "end-What to improve"};
    // The snapshot and the rows stay as they were, with three headings and two images; what
    // changes is the context. The messages thus come from a section row being the last of its
    // pane, and the count of destinations from the emptied groups.
    linkGroups.clear();
    struct Case {
        std::string rowID;
        std::string message;
    };
    const Case cases[] = {
        {"Outline", "No headings extracted for this selection."},
        {"Images", "No image elements extracted for this selection."},
    };
    for (const auto& c : cases) {
        Gtk::Window window;
        auto& view = show(window, row(c.rowID));
        EXPECT_TRUE(showsText(view, c.message)) << c.rowID;
        // Down reads it after the pane's heading.
        EXPECT_NE(testing::findFirst<Gtk::Widget>(view, [&](Gtk::Widget& widget) {
                      // Both conditions are asked of the same widget. A message that is merely
                      // visible would satisfy the check above and still be passed over by a reader
                      // moving from stop to stop.
                      return Accessibility::isReadingStop(widget) && Accessibility::nameOf(widget) == c.message;
                  }),
                  nullptr)
            << c.rowID;
        window.close();
    }
    Gtk::Window window;
    auto& links = show(window, row("Links"));
    saveScreenshot(window, "report-row-links-section-filtered");
    EXPECT_TRUE(showsText(links, "0 destinations"));
    EXPECT_FALSE(showsText(links, "No anchor elements extracted.")) << "the page has links, only none is shown";
    window.close();
}

TEST_F(ReportRowViewTest, HeadingRowsShowLevelTextAndIndent) {
    struct Case {
        std::string elementID;
        std::string badge;
        std::string text;
        int indent;
    };
    // The indent is 12 for each level below the first: H1 gives 0, H2 gives 12, H3 gives 24. The
    // first case also shows runs of spaces and the line break of the source collapsed to single
    // spaces, and the last a heading of nothing but a space, which gets a text in place of its
    // own.
    const Case cases[] = {
        {"welcome", "H1", "Welcome to the bakery", 0},
        {"prices", "H3", "Prices and opening hours", 24},
        {"blank", "H2", "Empty heading", 12},
    };
    for (const auto& c : cases) {
        Gtk::Window window;
        auto& view = show(window, row(headingRowID(c.elementID)));
        saveScreenshot(window, "report-row-heading-" + c.elementID);
        auto* button = view.headingButton();
        ASSERT_NE(button, nullptr) << c.elementID;
        EXPECT_TRUE(showsText(*button, c.badge)) << c.elementID;
        EXPECT_TRUE(showsText(*button, c.text)) << c.elementID;
        // The badge starts the label, indented by the level.
        auto* badge = descendants<MarkupBadge>(*button).front();
        // The indent is a margin on the box around the badge, so it is read from the badge's
        // parent. The position measured from the button's edge may be larger, as the button can
        // add space of its own, and is therefore compared as a lower bound.
        EXPECT_EQ(badge->get_parent()->get_margin_start(), c.indent) << c.elementID;
        EXPECT_GE(leadingEdge(*badge, *button), c.indent) << c.elementID;
        window.close();
    }
}

TEST_F(ReportRowViewTest, ClickingAHeadingRevealsItsBlockThroughBothFilters) {
    // Both filters are set before the click, with a search text that no block contains, so the
    // block is hidden when its heading is pressed. Revealing it has to clear the two of them as
    // well as select the block and turn to the Content pane.
    harness.model->setMainOnly(true);
    harness.model->setSearch("nothing matches this");
    Gtk::Window window;
    auto& view = show(window, row(headingRowID("blank")));
    click(*view.headingButton());
    // Read before the row is rebound, because the same button names another block afterwards and
    // the last checks compare the two.
    const auto blankBlock = view.headingButton()->blockID();
    EXPECT_EQ(harness.model->selection(), (ReaderSelection{ReaderSelection::Block{blankBlock}}));
    EXPECT_FALSE(harness.model->mainOnly());
    EXPECT_EQ(harness.model->search(), "");
    EXPECT_EQ(harness.model->pane(), ReaderPane::content);
    ASSERT_TRUE(harness.model->reportNavigation());

    // Recycled for another heading, the same button reveals that heading's block.
    ASSERT_TRUE(view.rebind(row(headingRowID("welcome")), context()));
    EXPECT_EQ(view.rowID(), headingRowID("welcome"));
    EXPECT_TRUE(showsText(view, "Welcome to the bakery"));
    EXPECT_FALSE(showsText(view, "Empty heading"));
    click(*view.headingButton());
    EXPECT_NE(view.headingButton()->blockID(), blankBlock);
    EXPECT_EQ(harness.model->selection(), (ReaderSelection{ReaderSelection::Block{view.headingButton()->blockID()}}));
    window.close();
}

TEST_F(ReportRowViewTest, RowsAreReboundOnlyToRowsOfTheirShape) {
    // A destination row is called after the first link of its group. The first group holds the two
    // links to /about and the last only the link to the top, which lets one rebinding show a count
    // of 2 disappearing: a single occurrence has no count at all, rather than a count of 1.
    const auto firstGroup = "destination-" + linkGroups[0].front()->id;
    const auto lastGroup = "destination-" + linkGroups.back().front()->id;
    Gtk::Window window;
    auto& destination = show(window, row(firstGroup));
    EXPECT_EQ(destination.linkGroup()->card().content().occurrenceCount, 2);
    // The last destination ends the Links pane: rebound to it, the row takes its bottom space too.
    ASSERT_TRUE(destination.rebind(row(lastGroup), context()));
    EXPECT_EQ(destination.rowID(), lastGroup);
    EXPECT_EQ(destination.linkGroup()->card().content().firstLinkID, linkGroups.back().front()->id);
    EXPECT_FALSE(destination.linkGroup()->card().content().occurrenceCount.has_value());
    EXPECT_EQ(destination.chrome().bottomPadding, 40);

    struct Case {
        std::string from;
        std::string to;
    };
    // The last pair shares a pane and still differs in shape, so the pane alone does not decide. A
    // refused row has to keep the id it had, which lets the caller go on using it for its old row.
    const Case refused[] = {
        {firstGroup, headingRowID("welcome")},
        {headingRowID("welcome"), firstGroup},
        {"Outline", firstGroup},
        {"image-details-" + snapshot->images.front().id, headingRowID("welcome")},
        {"sharing-previews", "Overview"},
    };
    for (const auto& c : refused) {
        auto* view = Gtk::make_managed<ReportRowView>(row(c.from), context());
        Gtk::Window holder;
        holder.set_child(*view);
        EXPECT_FALSE(view->rebind(row(c.to), context())) << c.from << " -> " << c.to;
        EXPECT_EQ(view->rowID(), c.from);
    }
    // Rows of one shape take each other, let go of their view first or not.
    const Case taken[] = {
        {"Outline", "Links"},
        {"image-details-" + snapshot->images.front().id, "image-details-" + snapshot->images.back().id},
        {"Links", "Access"},
    };
    // Each pair is tried twice, once with the view still bound and once after it was let go of.
    // Either way it must end bound to the new row. Section rows take each other across panes, as
    // Outline becomes Links.
    for (const bool unbound : {false, true}) {
        for (const auto& c : taken) {
            auto* view = Gtk::make_managed<ReportRowView>(row(c.from), context());
            Gtk::Window holder;
            holder.set_child(*view);
            if (unbound) view->unbind();
            EXPECT_EQ(view->isBound(), !unbound);
            EXPECT_TRUE(view->rebind(row(c.to), context())) << c.from << " -> " << c.to;
            EXPECT_EQ(view->rowID(), c.to);
            EXPECT_TRUE(view->isBound());
        }
    }
    window.close();
}

// Content a row lets go of leaves it at once, so neither the window nor a screen reader meets it again, and is
// destroyed in a later main-loop step, the evaluation it showed kept alive until then.
TEST_F(ReportRowViewTest, ReplacedContentLeavesAtOnceAndIsDestroyedLater) {
    struct Case {
        const char* name;
        std::function<void(ReportRowView&, const ReportRowContext&)> change;
    };
    const Case cases[] = {
        {"rebound to a row of its shape", [&](auto& view, const auto& next) { EXPECT_TRUE(view.rebind(row("Links"), next)); }},
        {"let go of", [](auto& view, const auto&) { view.unbind(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the window in each round, so it is destroyed after the window and the
        // view that was given its address.
        LaterDisposal disposal;
        auto shown = context();
        shown.disposal = &disposal;
        auto evaluation = std::make_shared<int>(1);
        shown.keeper = evaluation;
        // A weak pointer tells whether the evaluation is still alive without keeping it so, which
        // an ordinary copy would do.
        const std::weak_ptr<int> shownEvaluation = evaluation;
        auto* view = Gtk::make_managed<ReportRowView>(row("Outline"), shown);
        Gtk::Window window;
        window.set_child(*view);
        window.present();
        ASSERT_TRUE(waitUntilDrawn(window));
        auto* old = &view->content();
        auto destroyed = std::make_shared<bool>(false);
        // The flag is shared with the handler by value, so the handler still has a valid flag to
        // write to if the content is destroyed after this round has been left by a failed
        // assertion.
        old->signal_destroy().connect([destroyed] { *destroyed = true; });

        auto next = context();
        next.disposal = &disposal;
        auto nextEvaluation = std::make_shared<int>(2);
        next.keeper = nextEvaluation;
        c.change(*view, next);
        evaluation.reset();
        // This has to be an assertion: the next line reads the old content through a plain
        // pointer, which is valid only while it has not been destroyed. No main-loop step may run
        // between the change and these checks, since that is when the destruction is allowed to
        // happen.
        ASSERT_FALSE(*destroyed);
        EXPECT_EQ(old->get_parent(), nullptr) << "the content let go of is still in the window";
        EXPECT_FALSE(shownEvaluation.expired()) << "what the content showed went before it";
        ASSERT_TRUE(runMainLoopUntil([&] { return *destroyed; }));
        EXPECT_TRUE(shownEvaluation.expired());
        window.close();
    }
}

TEST_F(ReportRowViewTest, ItemRowsHoldTheirViews) {
    {
        Gtk::Window window;
        auto& view = show(window, row("image-details-" + snapshot->images.front().id));
        const auto cards = descendants<WebsiteImageCard>(view);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_FALSE(cards.front()->content().sourceLines.empty()) << "the Images pane shows where images come from";
        window.close();
    }
    {
        Gtk::Window window;
        auto& view = show(window, row("sharing-previews"));
        const auto previews = descendants<WebsitePreviews>(view);
        ASSERT_EQ(previews.size(), 1u);
        EXPECT_EQ(previews.front()->searchTitle().get_text(), "Row fixture");
        // Shared, not copied: a deep page's snapshot of a hundred thousand blocks took a second to copy.
        EXPECT_EQ(previews.front()->snapshot().get(), snapshot.get());
        // A capture declaring the same keeps the cards: building them again cost a report frame.
        const auto fetched = snapshot;
        // A copy has the same contents at another address, as a capture that declares the same
        // things would. The update must then keep the very same preview widget, compared by
        // pointer, and still make it refer to the new snapshot.
        snapshot = std::make_shared<const PageSnapshot>(*fetched);
        EXPECT_TRUE(view.update(row("sharing-previews"), context()));
        EXPECT_EQ(descendants<WebsitePreviews>(view), previews);
        EXPECT_EQ(previews.front()->snapshot().get(), snapshot.get());
        // The fixture's rows point into the first snapshot, which the local pointer holds only
        // until the end of this block, so the fixture takes it back here.
        snapshot = fetched;
        window.close();
    }
    {
        // A long paragraph wraps inside its 780-point frame, leading aligned in the wider column.
        Gtk::Window window;
        const auto& content = row(blockID("intro"));
        auto& view = show(window, content, 1400);
        saveScreenshot(window, "report-row-content");
        EXPECT_TRUE(showsText(view, "Fresh bread every morning, baked in the stone oven behind the shop since "
                                    "nineteen hundred and twelve."));
        // The text fills its frame before wrapping, and the frame starts at the centred column's leading edge.
        auto* text = view.content().get_first_child();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->get_width(), ReportRowLayout::kContentItemWidth);
        // The window is wider than the column, so half of what is left over lies on each side:
        // (1400 minus the column's width) / 2.
        EXPECT_EQ(leadingEdge(*text, view), (1400 - ReportRowLayout::kColumnWidth) / 2);
        window.close();
    }
}

// A table has the report's whole column: a page laid out in a table wraps its columns' text in the width the pane
// has, while a paragraph keeps its narrower frame for reading.
TEST_F(ReportRowViewTest, AContentRowHoldingATableHasTheWholeColumn) {
    struct Case {
        const char* name;
        const char* html;
        int width;
    };
    const Case cases[] = {
        {"news-layout",
         "<table width=760><tr><td width=120><a href=/>Menu</a><br><a href=/day>Tuesday</a></td><td width=210>"
         "<h2>Harbour fees to rise</h2><p>The council agreed on Tuesday that harbour fees would rise slowly over "
         "three years, while fishing boats remain exempt until spring.</p></td><td><p>Notices</p></td></tr></table>",
         ReportRowLayout::kColumnWidth},
        {"nested-layout",
         "<table><tr><td><table><tr><td>Menu</td></tr></table></td><td><table><tr><td><p>Story of the day, long "
         "enough to wrap over several lines of its column.</p></td></tr></table></td></tr></table>",
         ReportRowLayout::kColumnWidth},
        {"ninety-percent", "<table width=\"90%\"><tr><td><p>Left</p></td><td><p>Right</p></td></tr></table>",
         ReportRowLayout::kColumnWidth},
        {"data", "<table><tr><th>Quarter</th><th>Sales</th></tr><tr><td>1</td><td>1000 EUR</td></tr></table>",
         ReportRowLayout::kColumnWidth},
        {"paragraph", "<p>Fresh bread every morning, baked in the stone oven behind the shop since nineteen hundred "
                      "and twelve, sold until the last loaf is gone.</p>",
         ReportRowLayout::kContentItemWidth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name serves as the page's path and as part of the screenshot's name, so it
        // has to be unique and fit for both.
        const auto url = server.url(std::string("/") + c.name);
        harness.pages[url] = std::string("<title>Tables</title><main>") + c.html + "</main>";
        harness.visit(url);
        ASSERT_TRUE(harness.model->renderCache());
        snapshot = harness.model->snapshot();
        const auto items = *harness.model->renderCache()->items(false, "", true);
        ASSERT_FALSE(items.empty());
        Gtk::Window window;
        // The row is made here from the page's last item, because the fixture's rows still
        // describe the page loaded in the set-up and are not rebuilt for this one.
        auto& view = show(window, ReportRow{ReportRow::Content{items.back()}}, 1400);
        saveScreenshot(window, std::string("report-row-") + c.name);
        EXPECT_EQ(view.content().get_width(), c.width);
        // A table's lines reach the column's end.
        const auto scrollers = descendants<SidewaysScroller>(view);
        if (!scrollers.empty()) {
            EXPECT_EQ(scrollers.front()->get_width(), c.width);
        }
        window.close();
    }
}

// A screen reader asks every level above the text it reads for its role, name and states, at every move: a content
// row's text stands a few levels under its row, with its markup label or without.
TEST_F(ReportRowViewTest, AContentRowsTextStandsAFewLevelsUnderItsRow) {
    constexpr int kMostLevels = 3;  // the row, the content section, the block's background
    for (const bool markupLabels : {false, true}) {
        preferences.setShowMarkupLabels(markupLabels);
        std::size_t texts = 0;
        for (const auto& shown : rows) {
            if (!std::holds_alternative<ReportRow::Content>(shown.value)) continue;
            Gtk::Window window;
            auto& view = show(window, shown);
            for (auto* text : descendants<StyledTextLabel>(view)) {
                // A heading's text is read through the heading that holds it.
                Gtk::Widget* read = text;
                if (auto* holder = text->get_parent(); holder && gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(
                                                                     holder->gobj())) == GTK_ACCESSIBLE_ROLE_HEADING)
                    read = holder;
                // Counts the widgets strictly between the text and the row, and the row is added
                // in the check. A text under a background inside the content section passes two
                // widgets, and 2 + 1 = 3 is just allowed; one more box around it would fail.
                int levels = 0;
                for (Gtk::Widget* above = read->get_parent(); above && above != &view; above = above->get_parent())
                    ++levels;
                EXPECT_LE(levels + 1, kMostLevels) << shown.id() << " with markup labels " << markupLabels;
                ++texts;
            }
            window.close();
        }
        EXPECT_GT(texts, 0u) << "the page's blocks show their texts";
    }
}

int minimumWidth(Gtk::Widget& widget) {
    // A size of -1 for the other direction asks for the width needed at whatever height. Measuring
    // does not need the widget to be drawn, so the caller never presents its window.
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    widget.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
    return minimum;
}

TEST_F(ReportRowViewTest, RowsNeverAskForMoreWidthThanANarrowWindow) {
    // Long unbroken texts (the partner's address) wrap or shorten instead of widening the list.
    constexpr int kNarrowReport = 320;
    // The frame's share is checked for every row, the previews included, before they are skipped:
    // a content needing 200 must give a row needing 200 plus both side margins. Only the limit of
    // 320 is waived for them.
    for (const auto& shown : rows) {
        auto* view = Gtk::make_managed<ReportRowView>(shown, context());
        Gtk::Window holder;
        holder.set_child(*view);
        // The frame adds its margins and nothing more.
        EXPECT_EQ(minimumWidth(*view), minimumWidth(view->content()) + 2 * ReportRowLayout::kSideMargin)
            << shown.id();
        // The previews lay out two cards of their own, which need more.
        if (std::holds_alternative<ReportRow::Preview>(shown.value)) continue;
        EXPECT_LE(minimumWidth(*view), kNarrowReport) << shown.id();
    }
}

TEST_F(ReportRowViewTest, AStackOfRowsReadsAsTheReport) {
    Gtk::Window window;
    window.set_default_size(1200, 900);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    std::vector<ReportRowView*> views;
    for (const auto& shown : rows) {
        views.push_back(Gtk::make_managed<ReportRowView>(shown, context()));
        list->append(*views.back());
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // Without sideways scrolling the list has to fit the window's width, and just its height may
    // run past the window.
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_child(*list);
    window.set_child(*scroller);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    saveScreenshot(window, "report-rows-stack");
    // And the whole list, not only what the window shows.
    saveScreenshot(*list, "report-rows-stack-full");
    for (auto* view : views) {
        // A section row's id is the plain name of its pane, such as "Outline", which converts back
        // to a pane; ids like "sharing-previews" or "end-What to improve" do not. Overview is a
        // section too but opens the report, so it has no band above it.
        const bool section = readerPaneFromRawValue(view->rowID()).has_value();
        // The band above a pane's section, the first child of a row that has one.
        auto* first = view->get_first_child();
        EXPECT_EQ(first != &view->content() && first->get_visible(), section && view->rowID() != "Overview")
            << view->rowID();
        EXPECT_EQ(view->get_width(), list->get_width()) << view->rowID();
    }
    window.close();
}

}  // namespace ReportRowViewTests
} // namespace quiverleaf
