#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/FindResults.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace FindResultsTests {

using testing::AnalysedPage;

// A heading, a paragraph with a link to a second page and an image; "garden" is in the heading and the paragraph.
constexpr const char* kPage = R"(<main><h1>Garden</h1><p>A garden wants <a href="/sun">sun</a>.</p>
<img src=bed.png alt="Raised bed"></main>)";

std::vector<ReportRow> rowsFor(const AnalysedPage& page, const std::string& search) {
    return ReportRows::rows(
        ReportRows::contentItems(nullptr, page.snapshot, &page.document, false, search),
        ReportRows::filteredHeadings(page.snapshot, search), ReportRows::linkGroups(page.snapshot, search),
        ReportRows::filteredImages(page.snapshot, search));
}

std::size_t resultsFor(const AnalysedPage& page, const std::string& search) {
    return FindResults::count(rowsFor(page, search));
}

// A result is an item row the find text keeps, in any pane; section rows and the previews never count.
TEST(FindResults, CountsTheItemRowsTheFindTextKeeps) {
    const AnalysedPage page(kPage);
    struct Case {
        const char* search;
        std::size_t results;
    };
    for (const auto& c : {Case{"zzz-nowhere", 0},
                          // the heading's content row and its outline row
                          Case{"Garden", 3},
                          // the paragraph's content row and the link's destination group
                          Case{"sun", 2},
                          // the image's content row and its image row
                          Case{"Raised", 2}}) {
        EXPECT_EQ(resultsFor(page, c.search), c.results) << c.search;
    }
    EXPECT_EQ(FindResults::count(ReportRows::rows({}, {}, {}, {})), 0u) << "an empty page";
}

// Enter in the find field goes to the first row the text kept, past the Overview and the section rows above it.
TEST(FindResults, TheFirstResultIsTheFirstItemRowKept) {
    const AnalysedPage page(kPage);
    struct Case {
        const char* search;
        std::optional<std::size_t> first;
    };
    // Rows: the Overview and its previews, then the Content section (2), then each pane's section row and items.
    for (const auto& c : {Case{"zzz-nowhere", std::nullopt},
                          // the paragraph's content row, right below the Content section's row
                          Case{"sun", 3},
                          // only the link's address: below the empty Content, Outline and Links section rows
                          Case{"/sun", 5}}) {
        EXPECT_EQ(FindResults::first(rowsFor(page, c.search)), c.first) << c.search;
    }
    EXPECT_EQ(FindResults::first(ReportRows::rows({}, {}, {}, {})), std::nullopt) << "an empty page";
}

TEST(FindResults, DescriptionSaysHowManyOnlyWhileTheTextFilters) {
    struct Case {
        const char* search;
        std::size_t count;
        const char* description;
    };
    for (const auto& c : {Case{"", 40, ""}, Case{"x", 0, "No results"}, Case{"x", 1, "1 result"},
                          Case{"x", 2, "2 results"}, Case{"x", 1200, "1200 results"}}) {
        EXPECT_EQ(FindResults::description(c.search, c.count), c.description) << c.search << " " << c.count;
    }
}

}  // namespace FindResultsTests
}  // namespace quiverleaf
