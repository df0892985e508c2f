/*
 * Checks two parts of the website content section: the header built from an analysed page and a
 * few flags, and the captured input that decides whether a section equals another and which items
 * it lists. The header checks run one test body over a table of cases, each analysing its own
 * small HTML. The input checks share a fixture that registers a page without loading it, so each
 * test chooses when to visit it and can capture before or after that. Captures are then compared,
 * or their items listed, while the model's filter and search change around them.
 */
#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/Content/ReaderDocumentSectionContent.h"
#include "Quiverleaf/Support/AnalysedPage.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"

namespace quiverleaf {
namespace ReaderDocumentSectionContentTests {

using testing::AnalysedPage;
using testing::ReaderModelHarness;

constexpr const char* kPage = "https://example.com/content";
constexpr const char* kShowingMain = "Showing content inside main, article or role=main elements. Turn off Main "
                                     "content only to include navigation, headers and footers.";
constexpr const char* kShowingAll = "All extracted content in document order, including navigation, headers and "
                                    "footers. Main content only filters this section to main, article or role=main "
                                    "elements.";
// Wins over both other texts: without main content the header gives this explanation whether the
// filter flag is on or off.
constexpr const char* kNoMain = "All extracted content in document order. Main content only is unavailable because "
                                "this HTML has no content in explicit main, article or role=main elements.";

struct HeaderCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    const char* html;
    bool mainOnly;
    // Handed to the header rather than worked out from the HTML: "nothingMatches" uses the same
    // page and filter as "mainOnly", and only this flag brings up the empty note.
    bool noItems;
    std::string explanation;
    // Depends on the page, not on the flag. In "noMainContent" the filter still reports itself as
    // on while its checkbox is disabled.
    bool checkboxEnabled;
};

class SectionHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(SectionHeader, ExplanationCheckboxesAndEmptyNote) {
    const auto& expected = GetParam();
    const AnalysedPage page(expected.html);
    const auto header = DocumentSection::header(page.snapshot, expected.mainOnly, false, expected.noItems);
    EXPECT_EQ(header.title, "Website Content");
    EXPECT_EQ(header.markupLabelsTitle, "Markup labels");
    EXPECT_FALSE(header.markupLabelsOn);
    EXPECT_EQ(header.mainOnlyTitle, "Main content only");
    EXPECT_EQ(header.mainOnlyOn, expected.mainOnly);
    EXPECT_EQ(header.mainOnlyHelp, "Filter this section to explicit main, article or role=main elements. Turn off to "
                                   "include navigation, headers and footers.");
    EXPECT_EQ(header.mainOnlyEnabled, expected.checkboxEnabled);
    EXPECT_EQ(header.explanation, expected.explanation);
    // With items present the note must be absent altogether; an empty string would fail here.
    EXPECT_EQ(header.emptyNote, expected.noItems ? std::optional<std::string>("No content matches this filter.")
                                                 : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SectionHeader,
    ::testing::Values(HeaderCase{"mainOnly", "<main><p>x</p></main>", true, false, kShowingMain, true},
                      HeaderCase{"everything", "<main><p>x</p></main>", false, false, kShowingAll, true},
                      HeaderCase{"noMainContent", "<p>x</p>", true, false, kNoMain, false},
                      HeaderCase{"noMainContentFlagOff", "<p>x</p>", false, false, kNoMain, false},
                      HeaderCase{"nothingMatches", "<main><p>x</p></main>", true, true, kShowingMain, true}),
    [](const auto& info) { return std::string(info.param.name); });

class SectionInput : public ::testing::Test {
protected:
    SectionInput() : harness(JavaScript::off) {
        harness.pages[kPage] =
            "<nav id=nav><p id=menu>Menu</p></nav><main id=main><h1 id=top>Top</h1><p id=body>Body text</p></main>";
    }
    // Reads the model as it stands at the call, so captures taken before and after a visit or a
    // filter change differ.
    ReaderDocumentSectionInput capture(std::optional<ReaderContentItem> item = std::nullopt, bool headerOnly = false,
                                       bool trims = false) {
        return ReaderDocumentSectionInput::capture(*harness.model, harness.model->snapshot(), std::move(item),
                                                   headerOnly, trims);
    }
    // Reduces items to their ids, so one vector comparison checks both membership and order.
    std::vector<std::string> ids(const std::vector<ReaderContentItem>& items) {
        std::vector<std::string> result;
        for (const auto& item : items) result.push_back(item.id());
        return result;
    }
    ReaderModelHarness harness;
};

// Before the visit there is no cache id, and equality then fails even for an object compared with
// itself. Code that relies on reflexive equality must not assume it here. Both operand orders are
// checked because a missing id on either side has to be enough.
TEST_F(SectionInput, ASectionMadeWithoutARenderCacheEqualsNothingNotEvenItself) {
    const auto early = capture();
    EXPECT_FALSE(early.cacheID);
    EXPECT_FALSE(early == early);
    harness.visit(kPage);
    const auto late = capture();
    EXPECT_TRUE(late == late);
    EXPECT_FALSE(early == late);
    EXPECT_FALSE(late == early);
}

TEST_F(SectionInput, EqualityComparesTheCapturedFieldsOnly) {
    harness.visit(kPage);
    const auto items = capture().items();
    // Stops the test here if the page gave too few items, since items[0] and items[1] are indexed
    // below.
    ASSERT_GE(items.size(), 2u);
    const auto base = capture(items[0]);

    struct Case {
        const char* name;
        ReaderDocumentSectionInput other;
        bool equal;
    };
    auto otherItem = capture(items[1]);
    auto noItem = capture();
    auto headerOnly = capture(items[0], true);
    auto trims = capture(items[0], false, true);
    // From here each variant is a copy of base with one field changed, so a wrong result points to
    // that field.
    auto otherSnapshot = base;
    otherSnapshot.snapshot = nullptr;  // the snapshot is not compared
    auto otherFilter = base;
    otherFilter.mainOnly = !base.mainOnly;
    auto otherQuery = base;
    otherQuery.query = "Body";
    auto otherModel = base;
    ReaderModelHarness second(JavaScript::off);
    // Only the model pointer changes; the cache id copied from base stays, so the inequality can't
    // come from a missing or different cache.
    otherModel.model = second.model.get();
    auto otherCache = base;
    // An id that is present but different, unlike the missing one in the test above.
    otherCache.cacheID = UUID::random();

    // The "same" row makes a fresh capture instead of copying base, which shows that separate
    // captures of an unchanged model are equal.
    for (const auto& [name, other, equal] : std::vector<Case>{{"same", capture(items[0]), true},
                                                              {"otherItem", otherItem, false},
                                                              {"noItem", noItem, false},
                                                              {"headerOnly", headerOnly, false},
                                                              {"trimsTrailingSpacing", trims, false},
                                                              {"otherSnapshot", otherSnapshot, true},
                                                              {"otherMainOnly", otherFilter, false},
                                                              {"otherQuery", otherQuery, false},
                                                              {"otherModel", otherModel, false},
                                                              {"otherCache", otherCache, false}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(base == other, equal);
    }
}

TEST_F(SectionInput, ItemsFollowTheCapturedFilterAndTheCurrentRenderCache) {
    harness.visit(kPage);
    const auto& snapshot = *harness.model->snapshot();
    // Maps an element's HTML id to the id of its block, which is what items report. The first
    // block carrying it wins, and an unknown id gives an empty string.
    auto idOf = [&](const std::string& element) {
        for (const auto& block : snapshot.blocks) {
            for (const auto& attribute : block.attributes) {
                if (attribute.name == "id" && attribute.value == element) return block.id;
            }
        }
        return std::string();
    };
    // Taken while the main filter is still on, so its list leaves out the nav and its paragraph
    // even after the model changes below.
    const auto mainOnly = capture();
    harness.model->setMainOnly(false);
    harness.model->setSearch("Body");
    // The section keeps what it captured.
    EXPECT_EQ(ids(mainOnly.items()), (std::vector<std::string>{idOf("main"), idOf("top"), idOf("body")}));
    // A new capture sees both changes. Only the paragraph "Body text" matches; the main element
    // around it isn't listed for its descendant's sake.
    EXPECT_EQ(ids(capture().items()), (std::vector<std::string>{idOf("body")}));
    harness.model->setSearch("");
    EXPECT_EQ(ids(capture().items()),
              (std::vector<std::string>{idOf("nav"), idOf("menu"), idOf("main"), idOf("top"), idOf("body")}));

    // Without a render cache the same list comes from the snapshot.
    auto withoutCache = mainOnly;
    // This harness never visits a page, so its model has no render cache. Swapping in only the
    // model leaves the captured snapshot and filter in place, and the list must come out the same
    // as before.
    ReaderModelHarness empty(JavaScript::off);
    withoutCache.model = empty.model.get();
    EXPECT_EQ(ids(withoutCache.items()), (std::vector<std::string>{idOf("main"), idOf("top"), idOf("body")}));
}

}  // namespace ReaderDocumentSectionContentTests
}  // namespace quiverleaf
