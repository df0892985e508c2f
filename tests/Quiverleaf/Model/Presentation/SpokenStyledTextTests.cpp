#include <gtest/gtest.h>

#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Presentation/SpokenStyledText.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace SpokenStyledTextTests {

using testing::AnalysedPage;
using Notes = std::vector<std::string>;

// A text is read by its words, without the brackets around a link's words; each link's address and kind, drawn
// after its words, is read after them as the text's description, one piece per link.
TEST(SpokenStyledText, WordsAreTheNameAndEachLinksAddressAndKindTheDescription) {
    const AnalysedPage page(R"(<p id=styled>See <a href="https://example.com/docs"><em>the</em> <b>docs</b></a> and <code>x()</code></p>)"
                            R"(<p id=own>[1] <a href="/x">[note]</a></p>)"
                            R"(<p id=external><a href="https://other.example/a">Elsewhere</a>.</p>)"
                            R"(<h2 id=heading><a href="/b">Back</a></h2>)"
                            R"(<p id=two><a href="/c">Share</a> or <a href="/d">print</a></p>)"
                            R"(<p id=plain>No links here.</p>)");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const struct {
        const char* block;
        std::string words;
        Notes notes;
    } cases[] = {
        {"styled", "See the docs and x()", {"(https://example.com/docs) \u00b7 Internal link"}},
        // The page's own brackets are its words.
        {"own", "[1] [note]", {"(https://example.com/x) \u00b7 Internal link"}},
        {"external", "Elsewhere.", {"(https://other.example/a) \u00b7 External link"}},
        // A heading's links are drawn on the lines after its words.
        {"heading", "Back", {"(https://example.com/b) \u00b7 Internal link"}},
        {"two", "Share or print",
         {"(https://example.com/c) \u00b7 Internal link", "(https://example.com/d) \u00b7 Internal link"}},
        {"plain", "No links here.", {}},
    };
    for (const auto& testCase : cases) {
        const auto text = cache.renderedText(page.block(testCase.block), 0, 17);
        EXPECT_EQ(spokenWords(*text), testCase.words) << testCase.block;
        EXPECT_EQ(spokenLinkNotes(*text), testCase.notes) << testCase.block;
    }
    EXPECT_EQ(spokenLinkDescription(*cache.renderedText(page.block("two"), 0, 17)),
              "(https://example.com/c) \u00b7 Internal link. (https://example.com/d) \u00b7 Internal link");
    EXPECT_EQ(spokenLinkDescription(*cache.renderedText(page.block("plain"), 0, 17)), "");
}

}  // namespace SpokenStyledTextTests
}  // namespace quiverleaf
