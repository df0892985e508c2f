/*
 * Drives a ReaderModel through a harness that serves pages by URL, and checks where the reader
 * lands after choosing a pane, revealing a block or opening a link. A navigation call updates the
 * pane, selection and filters and leaves a request in reportNavigation(), which is tied to a
 * report by the id of the render cache. finishReportNavigation() later ends that request if both
 * ids still match. load() leaves an inspection pending until harness.settle(), so tests that act
 * between the two see the old report with a load under way.
 */
#include <gtest/gtest.h>

#include "Quiverleaf/Support/ReaderModelHarness.h"

namespace quiverleaf {
namespace ReaderModelNavigationTests {

using namespace quiverbed;

using testing::GroupCounter;
using testing::ReaderModelHarness;
using Group = ReaderModel::Group;

constexpr const char* kPage = "https://example.com/page";
// Stands in for the navigator's failure text; the tests pass it to finishReportNavigation() and
// expect it back unchanged from error() and failure().
constexpr const char* kNotReachable = "The report could not reach this section. Please try selecting it again.";

// The block whose element carries the id attribute.
std::string blockID(const PageSnapshot& snapshot, const std::string& elementID) {
    // The value is compared exactly and the first matching block wins, so an id holding a space is
    // looked up with the space itself, not with %20.
    for (const auto& block : snapshot.blocks) {
        for (const auto& attribute : block.attributes) {
            if (attribute.name == "id" && attribute.value == elementID) return block.id;
        }
    }
    // ADD_FAILURE marks the test as failed but lets it run on, which works in a function that
    // returns a value, where a fatal ASSERT would not compile. The caller then goes on with an
    // empty id.
    ADD_FAILURE() << "no block for element " << elementID;
    return {};
}

// Each anchor stands for one way of resolving a fragment: a block itself, an element within a
// block, a name instead of an id, an image within a paragraph, and template content. The aside and
// the last image lie outside main, so reaching them also shows what happens to the main-content
// filter.
const char* const kAnchorPage =
    "<title>Anchors</title><main>"
    "<h1 id=top>Heading</h1>"
    "<p id=intro>Intro text with <span id=inner>an inner anchor</span> here.</p>"
    "<p id=\"with space\">A paragraph whose id holds a space.</p>"
    "<p id=named-host>See <a name=named>the named place</a> here.</p>"
    "<p id=pictured>Before <img id=inline src=/a.png alt=Inline> after.</p>"
    "<template><p id=hidden>Template text.</p></template>"
    "</main>"
    "<aside><p id=aside>Aside text.</p></aside>"
    "<img id=lonely src=/b.png alt=Lonely>";

class ReaderModelNavigation : public ::testing::Test {
protected:
    // The page has to be registered before the visit that asks for it. Each test therefore starts
    // with this report shown, one inspection done and nothing loading.
    ReaderModelNavigation() : harness(JavaScript::off) {
        harness.pages[kPage] = kAnchorPage;
        harness.visit(kPage);
    }
    ReaderModel& model() { return *harness.model; }
    ReaderModelHarness harness;
};

// The aside lies outside main and the search text matches nothing, so both filters would hide the
// block if revealing it left them in place.
TEST_F(ReaderModelNavigation, RevealBlockClearsTheFiltersAndRequestsTheContentPane) {
    const auto id = blockID(*model().snapshot(), "aside");
    model().setSearch("nothing matches");
    model().revealBlock(id);
    EXPECT_FALSE(model().mainOnly());
    EXPECT_EQ(model().search(), "");
    EXPECT_EQ(model().selection(), (ReaderSelection{ReaderSelection::Block{id}}));
    EXPECT_EQ(model().pane(), ReaderPane::content);
    EXPECT_EQ(model().viewportSelection().pane(), ReaderPane::content);
    EXPECT_EQ(model().navigation().scrollTarget(), id);
    // A fatal check, because the lines after it dereference the optional.
    ASSERT_TRUE(model().reportNavigation());
    EXPECT_EQ(model().reportNavigation()->target, id);
    // A report is already shown, so the request is bound to it at once, and its id is the current
    // focus token.
    EXPECT_EQ(model().reportNavigation()->reportID, model().renderCache()->id());
    EXPECT_EQ(model().reportNavigation()->id, model().navigation().focusToken());
}

TEST_F(ReaderModelNavigation, RevealBlockStopsALoadOverAShownReportButNotTheFirstLoad) {
    // Without settle() the load stays pending while the first report is still shown, which is why
    // the snapshot can still supply a block id on the next line.
    model().load("https://example.com/next");
    model().revealBlock(blockID(*model().snapshot(), "intro"));
    EXPECT_FALSE(model().loading());

    ReaderModelHarness fresh(JavaScript::off);
    fresh.model->load(kPage);
    // The fresh model has no snapshot to take an id from, so a made-up one serves; the call has to
    // leave the first load running.
    fresh.model->revealBlock("block-n5");
    EXPECT_TRUE(fresh.model->loading());
    EXPECT_EQ(fresh.model->reportNavigation(), std::nullopt) << "no report to navigate in yet";
}

TEST_F(ReaderModelNavigation, SelectingTheCurrentPaneRenewsTheRequestWithoutReassigningThePane) {
    // Connected after the fixture's visit, so the counts start at zero and cover just the calls
    // below.
    GroupCounter counter(model());
    const auto token = model().navigation().focusToken();
    model().selectPane(ReaderPane::overview);
    EXPECT_EQ(counter[Group::pane], 0);
    // The pane is already the overview and is not announced again, yet a new token is issued, so
    // choosing the same pane twice still leads to a fresh request for its heading.
    EXPECT_NE(model().navigation().focusToken(), token);
    ASSERT_TRUE(model().reportNavigation());
    EXPECT_EQ(model().reportNavigation()->target, "Overview");
    model().selectPane(ReaderPane::improvements);
    EXPECT_EQ(counter[Group::pane], 1);
    EXPECT_EQ(model().reportNavigation()->target, "What to improve");
}

TEST_F(ReaderModelNavigation, SelectingAPaneInLiveModeReturnsToReadingMode) {
    model().setBrowserMode(BrowserMode::live);
    model().selectPane(ReaderPane::links);
    EXPECT_EQ(model().browserMode(), BrowserMode::reader);
    EXPECT_EQ(model().pane(), ReaderPane::links);
}

TEST_F(ReaderModelNavigation, APaneAskedForDuringALoadWaitsForItsReportAndIsBoundThere) {
    // The pane is chosen while the load is pending, so the request has no report id yet. It
    // differs from a request made on a shown report, which is bound immediately.
    model().load("https://example.com/next");
    model().selectPane(ReaderPane::links);
    ASSERT_TRUE(model().reportNavigation());
    EXPECT_EQ(model().reportNavigation()->reportID, std::nullopt);
    // Id and generation are kept from before the report arrives; finding both unchanged afterwards
    // shows that the waiting request itself was bound, not replaced by a new one.
    const auto requestID = model().reportNavigation()->id;
    const auto generation = model().navigation().generation();

    harness.settle();
    EXPECT_EQ(model().pane(), ReaderPane::links);
    EXPECT_EQ(model().viewportSelection().pane(), ReaderPane::links);
    EXPECT_EQ(model().navigation().scrollTarget(), std::nullopt) << "a pane's own heading is no scroll target";
    ASSERT_TRUE(model().reportNavigation());
    EXPECT_EQ(model().reportNavigation()->id, requestID);
    EXPECT_EQ(model().reportNavigation()->reportID, model().renderCache()->id());
    EXPECT_EQ(model().navigation().generation(), generation);
}

// The counterpart of a pane chosen during a load: this request belongs to the first report, so the
// next page drops it and opens at the overview instead of the links.
TEST_F(ReaderModelNavigation, RequestsOfAnotherGenerationOrAlreadyBoundAreDroppedByTheNextShow) {
    model().selectPane(ReaderPane::links);  // bound to the shown report
    harness.visit("https://example.com/next");
    EXPECT_EQ(model().reportNavigation(), std::nullopt);
    EXPECT_EQ(model().pane(), ReaderPane::overview);
}

TEST_F(ReaderModelNavigation, NavigatorResultsCountOnlyForTheCurrentRequestAndReport) {
    model().selectPane(ReaderPane::links);
    // Copied, because finishing the request empties the optional it came from.
    const auto request = *model().reportNavigation();
    const auto report = model().renderCache()->id();

    model().finishReportNavigation(request, UUID::random(), kNotReachable);  // another report
    EXPECT_TRUE(model().reportNavigation());
    // Target and report stay the same and just the id differs, so this result can be turned away
    // on the id alone.
    auto replaced = request;
    replaced.id = UUID::random();
    model().finishReportNavigation(replaced, report, kNotReachable);  // a replaced request
    EXPECT_TRUE(model().reportNavigation());
    EXPECT_EQ(model().error(), std::nullopt);

    // With both ids matching, the request and its generation are cleared, and the message goes
    // both to the banner and to the navigation's own failure.
    model().finishReportNavigation(request, report, kNotReachable);
    EXPECT_EQ(model().reportNavigation(), std::nullopt);
    EXPECT_EQ(model().navigation().generation(), std::nullopt);
    EXPECT_EQ(model().error(), kNotReachable);
    EXPECT_EQ(model().navigation().failure(), kNotReachable);

    model().selectPane(ReaderPane::images);  // the next request takes the failure off the banner
    EXPECT_EQ(model().error(), std::nullopt);
    EXPECT_EQ(model().navigation().failure(), std::nullopt);

    // Fails a second request so that the banner holds the navigation's message, then overwrites
    // it. The next request forgets its own failure but has to leave the foreign text standing.
    model().finishReportNavigation(*model().reportNavigation(), report, kNotReachable);
    model().setError("Something else");
    model().selectPane(ReaderPane::links);  // unless the banner shows another text by now
    EXPECT_EQ(model().error(), "Something else");
    EXPECT_EQ(model().navigation().failure(), std::nullopt);
}

TEST_F(ReaderModelNavigation, ThePaneInViewFollowsOnlyTheCurrentReportAndNotDuringAWaitingLoad) {
    const auto report = model().renderCache()->id();
    // A random id stands for a report that is no longer shown, so the pane noted for it is
    // ignored.
    model().noteVisiblePane(ReaderPane::images, UUID::random());
    EXPECT_EQ(model().viewportSelection().pane(), ReaderPane::overview);
    model().noteVisiblePane(ReaderPane::images, report);
    EXPECT_EQ(model().viewportSelection().pane(), ReaderPane::images);
    // Scrolling moves the viewport's pane but not the chosen one; the two are separate values.
    EXPECT_EQ(model().pane(), ReaderPane::overview);

    model().load("https://example.com/next");
    model().selectPane(ReaderPane::links);
    // The id is that of the report still on screen, but the viewport already points to the pane
    // awaited from the load, and a late scroll note must not pull it away.
    model().noteVisiblePane(ReaderPane::schema, report);
    EXPECT_EQ(model().viewportSelection().pane(), ReaderPane::links);
}

TEST_F(ReaderModelNavigation, InspectorAndFindActOnlyInReadingModeWhileFocusAndCloseAlwaysWork) {
    const ReaderSelection link{ReaderSelection::Link{"n12"}};
    model().inspectMarkup(link);
    EXPECT_TRUE(model().inspector());
    EXPECT_EQ(model().selection(), link);
    // Closing the inspector leaves the link selected, which the live-mode checks below rely on.
    model().toggleInspector();
    EXPECT_FALSE(model().inspector());

    model().setBrowserMode(BrowserMode::live);
    // An inspector opened here and toggled shut again would also end up closed, so the unchanged
    // selection is what shows that inspectMarkup() did nothing.
    model().inspectMarkup(ReaderSelection{ReaderSelection::Image{"i1"}});
    model().toggleInspector();
    EXPECT_FALSE(model().inspector());
    EXPECT_EQ(model().selection(), link);
    const auto findToken = model().findFocusToken();
    model().showFind();
    EXPECT_FALSE(model().finding());
    EXPECT_EQ(model().findFocusToken(), findToken);
    const auto addressToken = model().addressFocusToken();
    model().focusAddressField();
    EXPECT_NE(model().addressFocusToken(), addressToken);

    model().setBrowserMode(BrowserMode::reader);
    // Opens the inspector first, so that closeInspector() has something to close.
    model().toggleInspector();
    model().closeInspector();
    EXPECT_FALSE(model().inspector());
    model().showFind();
    EXPECT_TRUE(model().finding());
    EXPECT_NE(model().findFocusToken(), findToken);
}

TEST_F(ReaderModelNavigation, ShowingAPageResetsWhatBelongedToThePreviousOne) {
    model().setSearch("text");
    model().setMainOnly(false);
    model().setError("old");
    model().copyFixPrompt();
    // Makes sure the flag is really set before the new page is expected to clear it.
    ASSERT_TRUE(model().promptCopied());
    // The page starts with its h1 selected; the plain page below has no heading and starts with no
    // selection.
    EXPECT_EQ(model().selection(), (ReaderSelection{ReaderSelection::Block{blockID(*model().snapshot(), "top")}}));

    harness.pages["https://example.com/plain"] = "<title>Plain</title><p>No heading and no main.</p>";
    harness.visit("https://example.com/plain");
    EXPECT_EQ(model().search(), "");
    EXPECT_EQ(model().error(), std::nullopt);
    EXPECT_FALSE(model().promptCopied());
    EXPECT_EQ(model().selection(), std::nullopt);
    EXPECT_FALSE(model().mainOnly()) << "no main-content selection";
    EXPECT_EQ(model().address(), "https://example.com/plain");
    // The filter was switched off by hand above, so coming back to a page with a main element and
    // finding it on shows that it is worked out anew for each page.
    harness.visit(kPage);
    EXPECT_TRUE(model().mainOnly());
}

// --- Following links -----------------------------------------------------------------------------------------

TEST_F(ReaderModelNavigation, LinksThatAreNotInspectableChangeNothing) {
    // Covers other schemes, URLs that carry a user name or password, and one without a host. The
    // first URL with a user name otherwise matches the shown page and an existing anchor, and is
    // still ignored.
    for (const char* url : {"mailto:someone@example.com", "tel:+41000000", "javascript:alert(1)", "ftp://example.com/",
                            "https://user@example.com/page#top", "https://:pw@example.com/other", "https:///x"}) {
        model().open(url);
        EXPECT_FALSE(model().loading()) << url;
        EXPECT_EQ(model().address(), kPage) << url;
    }
    // The one inspection is the fixture's own visit.
    EXPECT_EQ(harness.inspected.size(), 1u);
}

TEST_F(ReaderModelNavigation, LinksToOtherPagesAreInspected) {
    // A different path, query or scheme makes another page even when the fragment exists in the
    // shown one. The last URL equals the shown page but has no fragment, so it is inspected again
    // rather than scrolled.
    for (const char* url : {"https://example.com/other", "https://example.com/page?q=2#top", "http://example.com/page#top",
                            "https://example.com/page"}) {
        model().open(url);
        EXPECT_TRUE(model().loading()) << url;
        EXPECT_EQ(model().address(), url);
        // Ends the load so that loading() in the next round can be true just because of that
        // round's link.
        model().stopLoading();
    }
}

TEST_F(ReaderModelNavigation, WithoutAShownPageEveryInspectableLinkIsInspected) {
    ReaderModelHarness fresh(JavaScript::off);
    fresh.model->open("https://example.com/page#top");
    EXPECT_TRUE(fresh.model->loading());
}

TEST_F(ReaderModelNavigation, AnEmptyFragmentStopsTheLoadAndSelectsTheOverview) {
    // Leaves the overview first, so that returning to it is a visible change.
    model().selectPane(ReaderPane::links);
    model().load("https://example.com/next");
    model().open("https://example.com/page#");
    EXPECT_FALSE(model().loading());
    EXPECT_EQ(model().address(), "https://example.com/page#");
    EXPECT_EQ(model().pane(), ReaderPane::overview);
    EXPECT_EQ(model().reportNavigation()->target, "Overview");
}

TEST_F(ReaderModelNavigation, AFragmentThatNamesNothingOnlyStopsSetsTheAddressAndClearsTheError) {
    model().setError("old");
    model().load("https://example.com/next");
    // Kept for comparison, since a fragment without a match must leave selection and pane alone
    // and raise no request.
    const auto selection = model().selection();
    model().open("https://example.com/page#missing");
    EXPECT_FALSE(model().loading());
    EXPECT_EQ(model().address(), "https://example.com/page#missing");
    EXPECT_EQ(model().error(), std::nullopt);
    EXPECT_EQ(model().selection(), selection);
    EXPECT_EQ(model().pane(), ReaderPane::overview);
    EXPECT_EQ(model().reportNavigation(), std::nullopt);
}

TEST_F(ReaderModelNavigation, FragmentsRevealTheBlockAtOrAroundTheirAnchor) {
    struct Case {
        // The text after "#" as written in the link, escapes included; the other field is the
        // plain id of the element whose block should be revealed.
        const char* fragment;
        const char* revealedElement;
    };
    const Case cases[] = {
        {"intro", "intro"},            // the anchor is a block
        {"inner", "intro"},            // inside a block: the innermost around it
        {"with%20space", "with space"}, // percent-escapes decoded
        {"named", "named-host"},       // an "a" element found by its name
        {"inline", "pictured"},        // an image inside a paragraph reveals the paragraph
        {"aside", "aside"},            // outside the main content: the filter is cleared
    };
    for (const auto& row : cases) {
        // Both filters are set again for each row; otherwise the first reveal would have cleared
        // them and the later rows would prove nothing.
        model().setMainOnly(true);
        model().setSearch("zzz");
        model().open(std::string(kPage) + "#" + row.fragment);
        const auto expected = blockID(*model().snapshot(), row.revealedElement);
        EXPECT_EQ(model().selection(), (ReaderSelection{ReaderSelection::Block{expected}})) << row.fragment;
        EXPECT_EQ(model().navigation().scrollTarget(), expected) << row.fragment;
        EXPECT_EQ(model().pane(), ReaderPane::content);
        EXPECT_FALSE(model().mainOnly());
        EXPECT_EQ(model().search(), "");
    }
}

TEST_F(ReaderModelNavigation, AnAnchorInsideATemplateIsNotFound) {
    // This is the heading selected when the page was shown, and it has to survive the failed
    // lookup.
    const auto selection = model().selection();
    model().open(std::string(kPage) + "#hidden");
    EXPECT_EQ(model().selection(), selection);
}

// With no block around the image there is nothing to reveal, so the image's own id becomes the
// selection, the scroll target and the request's target.
TEST_F(ReaderModelNavigation, AnImageOutsideEveryBlockIsSelectedItself) {
    model().open(std::string(kPage) + "#lonely");
    const ImageOccurrence* lonely = nullptr;
    for (const auto& image : model().snapshot()->images) {
        // get_if yields null when the alternative text is of another kind, so such images are
        // skipped. The lookup goes by alt text because the snapshot's image id is not known
        // beforehand.
        const auto* alt = std::get_if<ImageOccurrence::AlternativeText::Text>(&image.alt.value);
        if (alt && alt->text == "Lonely") lonely = &image;
    }
    ASSERT_NE(lonely, nullptr);
    EXPECT_EQ(model().selection(), (ReaderSelection{ReaderSelection::Image{lonely->id}}));
    EXPECT_EQ(model().navigation().scrollTarget(), lonely->id);
    EXPECT_EQ(model().pane(), ReaderPane::content);
    EXPECT_FALSE(model().mainOnly());
    ASSERT_TRUE(model().reportNavigation());
    EXPECT_EQ(model().reportNavigation()->target, lonely->id);
}

}  // namespace ReaderModelNavigationTests
} // namespace quiverleaf
