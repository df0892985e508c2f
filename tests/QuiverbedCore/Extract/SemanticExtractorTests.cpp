/*
 * Checks what SemanticExtractor derives from a document tree: a flat list of blocks with parent
 * links and styled text runs, the headings among them, and the blocks selected as main content.
 * The table tests parse a row's HTML, run the extractor and let an Outline translate the result
 * into text lines that are compared as whole lists. An Outline must be built from the very
 * document that was extracted, since it looks node ids up in a map filled from that document.
 * Single tests compare full records with their evidence, and hand-built trees cover upper-case
 * names and repeated ids.
 */
#include "QuiverbedCore/Extract/SemanticExtractor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"

namespace quiverbed {
namespace SemanticExtractorTests {

// Method and limitation are compared word for word with the selection, so rewording them in the
// extractor means changing them here too.
constexpr std::string_view kMethod = "semantic main/article landmark heuristic";
constexpr std::string_view kLimitation =
    "Selection follows explicit main/article landmarks; it does not assess CSS visibility, prominence or "
    "editorial intent.";

constexpr std::string_view kDocumentURL = "https://example.com/page";

ParsedDocument parse(const std::string& html) {
    return StandardHTMLParser{}.parse(SourceCapture::fromHTML(html), std::string(kDocumentURL));
}

// Wraps ready-made nodes without parsing. Ids, parents and paths are taken as given, and no text
// is copied here, so whatever the nodes point to must outlive the document.
ParsedDocument handBuilt(std::vector<ParsedNode> nodes) {
    const std::string url(kDocumentURL);
    return ParsedDocument{SourceCapture::fromHTML(""), url, std::move(nodes), DocumentURLResolver(url, std::nullopt),
                          {}};
}

// Writes blocks, headings and selections with readable names in place of node ids: an element is its name and
// its 1-based rank among elements of that name ("p2"), a text node is its value in quotes ("'hello'").
// A block line reads: id, "^" parent, kind, [block hints], then each run as "text"{styles}[hints].
class Outline {
public:
    // Ranks follow node order and count separately for each spelling of a name, so the second p is
    // "p2" and the first h1 is "h11". Text nodes get no rank: two with the same value share a
    // label, and a row that must tell texts apart needs different values.
    explicit Outline(const ParsedDocument& document) {
        std::map<std::string, int> ranks;
        for (const auto& node : document.nodes) {
            if (node.kind == ParsedNode::Kind::text) {
                labels_[std::string(node.id)] = "'" + std::string(node.value.value_or("")) + "'";
            } else {
                const std::string name(node.name);
                labels_[std::string(node.id)] = name + std::to_string(++ranks[name]);
            }
        }
    }

    // An unknown id comes back behind a question mark, so a dangling reference shows up in the
    // failure output instead of passing as a blank.
    std::string label(const std::string& nodeID) const {
        auto found = labels_.find(nodeID);
        return found == labels_.end() ? "?" + nodeID : found->second;
    }

    // Swaps the node id inside a block id for its label and keeps the prefix: if node n5 is the
    // second p, "block-n5" reads "block-p2". The prefix block- marks a block made for an element,
    // text- one made for loose text.
    std::string blockID(const std::string& id) const {
        for (std::string_view prefix : {"block-", "text-"}) {
            if (id.starts_with(prefix)) return std::string(prefix) + label(id.substr(prefix.size()));
        }
        return "?" + id;
    }

    // Keeps the order of the extraction, so a row also fixes the order of the blocks. The colon is
    // written only when runs follow, which sets a paragraph without runs apart from one that holds
    // a single blank.
    std::vector<std::string> blocks(const SemanticExtraction& extraction) const {
        std::vector<std::string> lines;
        for (const auto& block : extraction.blocks) {
            std::string line = blockID(block.id);
            if (block.parentID) line += " ^" + blockID(*block.parentID);
            line += " " + kind(block.kind) + hints(block.visibilityHints);
            if (!block.runs.empty()) line += ":";
            for (const auto& run : block.runs) {
                line += " \"" + escaped(run.text) + "\"";
                if (!run.styles.empty()) {
                    line += "{";
                    for (std::size_t i = 0; i < run.styles.size(); ++i) {
                        if (i > 0) line += ",";
                        line += style(run.styles[i]);
                    }
                    line += "}";
                }
                line += hints(run.visibilityHints);
            }
            lines.push_back(line);
        }
        return lines;
    }

    // The first h2 gives "block-h21 2" and then its quoted text: the 1 in the label is the rank,
    // the number after it the level.
    std::vector<std::string> headings(const SemanticExtraction& extraction) const {
        std::vector<std::string> lines;
        for (const auto& heading : extraction.headings) {
            lines.push_back(blockID(heading.blockID) + " " + std::to_string(heading.level) + " \"" +
                            escaped(heading.text) + "\"");
        }
        return lines;
    }

    // No selection and a selection without blocks both give an empty list, so a caller that needs
    // the difference has to look at mainContent itself.
    std::vector<std::string> selected(const SemanticExtraction& extraction) const {
        std::vector<std::string> ids;
        if (extraction.mainContent) {
            for (const auto& id : extraction.mainContent->blockIDs) ids.push_back(blockID(id));
        }
        return ids;
    }

private:
    // Line feeds become a backslash and an n, because the expected lines are raw strings in which
    // \n is those two characters.
    static std::string escaped(const std::string& text) {
        std::string out;
        for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
        return out;
    }

    static std::string kind(const ContentBlock::Kind& kind) {
        using K = ContentBlock::Kind;
        // Kinds with a field worth showing return early; the others fall through to their case
        // name. The last return is compiled for every alternative, so each of them needs a
        // kCaseName, and a new kind with fields prints by name alone until it gets a branch.
        return std::visit(
            [](const auto& value) -> std::string {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, K::Heading>) return "heading(" + std::to_string(value.level) + ")";
                if constexpr (std::is_same_v<T, K::List>) return value.ordered ? "list(ordered)" : "list(unordered)";
                if constexpr (std::is_same_v<T, K::TableCell>) return value.header ? "tableCell(header)" : "tableCell";
                if constexpr (std::is_same_v<T, K::Landmark>) return "landmark(" + value.name + ")";
                if constexpr (std::is_same_v<T, K::Other>) return "other(" + value.name + ")";
                return std::string(T::kCaseName);
            },
            kind.value);
    }

    std::string style(const InlineRun::Style& style) const {
        // A link is shown with the label of the node it names, for example link:a1, so different
        // links stay distinct. This lookup is why the method is not static.
        if (const auto* link = std::get_if<InlineRun::Style::Link>(&style.value)) return "link:" + label(link->nodeID);
        return std::visit([](const auto& value) { return std::string(std::decay_t<decltype(value)>::kCaseName); },
                          style.value);
    }

    // No hints give an empty text, so a line without brackets says that there are none. The stored
    // order is kept: an inherited hint stands before the element's own, as in
    // [ariaHidden,hiddenAttribute] for a hidden p inside an aria-hidden div.
    static std::string hints(const std::vector<ContentBlock::VisibilityHint>& hints) {
        if (hints.empty()) return "";
        std::string text = "[";
        for (std::size_t i = 0; i < hints.size(); ++i) {
            if (i > 0) text += ",";
            text += toString(hints[i]);
        }
        return text + "]";
    }

    std::map<std::string, std::string> labels_;
};

struct BlockCase {
    std::string name;
    std::string html;
    // Block lines in document order, a parent ahead of its children; empty means that the
    // extractor must return no block.
    std::vector<std::string> blocks;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class SemanticBlocks : public ::testing::TestWithParam<BlockCase> {};

// The rows also fix when hints apply: a loose text block takes those in force where it is closed,
// not where its text began. In the row with a hidden span inside an li, the div closes "a" and "b"
// while the span is still open, so their block is marked hidden although the run "a" is not. The
// texts "d" and "e" are closed after the span, so their block has no hint while the run "d" keeps
// its own.
TEST_P(SemanticBlocks, Outline) {
    const auto document = parse(GetParam().html);
    const auto extraction = SemanticExtractor{}.extract(document);
    EXPECT_EQ(Outline(document).blocks(extraction), GetParam().blocks);
}

// A block that holds only inline content keeps its text as its own runs; once it contains another
// block it has none, and its text goes into loose text blocks below it. For a div with "before", a
// p and "after", the p closes the first text and the end of the div closes the second. Loose text
// is dropped if all its runs are blank, but one visible run keeps the blank ones beside it: " "
// and "y" stay together, and the block is named after " ".
INSTANTIATE_TEST_SUITE_P(
    Structure, SemanticBlocks,
    ::testing::Values(
        BlockCase{"InlineTextStaysInItsParagraph",
                  "<p>a<em>b</em>c</p>",
                  {R"(block-p1 paragraph: "a" "b"{emphasis} "c")"}},
        BlockCase{"TextAroundANestedBlockBecomesLooseText",
                  "<div>before<p>inside</p>after</div>",
                  {R"(block-div1 other(div))", R"(text-'before' ^block-div1 other(text): "before")",
                   R"(block-p1 ^block-div1 paragraph: "inside")", R"(text-'after' ^block-div1 other(text): "after")"}},
        BlockCase{"WhiteSpaceBetweenListItemsIsDropped",
                  "<ul>\n  <li>one</li>\n  <li>two</li>\n</ul>",
                  {R"(block-ul1 list(unordered))", R"(block-li1 ^block-ul1 listItem: "one")",
                   R"(block-li2 ^block-ul1 listItem: "two")"}},
        BlockCase{"NestedListLeavesItsItemTextAsLooseText",
                  "<ol><li>one<ul><li>two</li></ul></li></ol>",
                  {R"(block-ol1 list(ordered))", R"(block-li1 ^block-ol1 listItem)",
                   R"(text-'one' ^block-li1 other(text): "one")", R"(block-ul1 ^block-li1 list(unordered))",
                   R"(block-li2 ^block-ul1 listItem: "two")"}},
        BlockCase{"TableSectionsAndCaptionOpenNoBlock",
                  "<table><caption>Cap</caption><thead><tr><th>H</th></tr></thead>"
                  "<tbody><tr><td>D</td><td><b>E</b></td></tr></tbody></table>",
                  {R"(block-table1 table)", R"(text-'Cap' ^block-table1 other(text): "Cap")",
                   R"(block-tr1 ^block-table1 tableRow)", R"(block-th1 ^block-tr1 tableCell(header): "H")",
                   R"(block-tr2 ^block-table1 tableRow)", R"(block-td1 ^block-tr2 tableCell: "D")",
                   R"(block-td2 ^block-tr2 tableCell: "E"{strong})"}},
        BlockCase{"TextDirectlyInBodyHasNoParent",
                  "start<p>middle</p>end",
                  {R"(text-'start' other(text): "start")", R"(block-p1 paragraph: "middle")",
                   R"(text-'end' other(text): "end")"}},
        BlockCase{"WhiteSpaceInsideABlockIsKeptButBetweenBlocksDropped",
                  "<div> <p> </p> </div>",
                  {R"(block-div1 other(div))", R"(block-p1 ^block-div1 paragraph: " ")"}},
        BlockCase{"LooseTextIsDroppedOnlyWhenEveryRunIsBlank",
                  "<div>\u00a0<b> </b>\u2003<p>x</p> <i>y</i></div>",
                  {R"(block-div1 other(div))", R"(block-p1 ^block-div1 paragraph: "x")",
                   R"(text-' ' ^block-div1 other(text): " " "y"{emphasis})"}},
        BlockCase{"LooseTextJoinsRunsUntilTheNextBlock",
                  "<blockquote>x <i>y</i><br>z<pre>code</pre></blockquote>",
                  {R"(block-blockquote1 quotation)",
                   R"(text-'x ' ^block-blockquote1 other(text): "x " "y"{emphasis} "\n" "z")",
                   R"(block-pre1 ^block-blockquote1 preformatted: "code")"}},
        BlockCase{"LineBreakIsARunOfOneLineFeedWithItsOwnHints",
                  "<p>a<br>b<br hidden></p><p></p>",
                  {R"(block-p1 paragraph: "a" "\n" "b" "\n"[hiddenAttribute])", R"(block-p2 paragraph)"}},
        BlockCase{"BlockInsideInlineElementFlushesWithTheInlineHints",
                  "<ul><li>a<span hidden>b<div>c</div>d</span>e</li></ul>",
                  {R"(block-ul1 list(unordered))", R"(block-li1 ^block-ul1 listItem)",
                   R"(text-'a' ^block-li1 other(text)[hiddenAttribute]: "a" "b"[hiddenAttribute])",
                   R"(block-div1 ^block-li1 other(div)[hiddenAttribute]: "c"[hiddenAttribute])",
                   R"(text-'d' ^block-li1 other(text): "d"[hiddenAttribute] "e")"}},
        BlockCase{"HeadingsAndLandmarks",
                  "<header><h1>T</h1></header><nav>N</nav><section role=main><h6>S</h6></section>"
                  "<aside>A</aside><footer>F</footer>",
                  {R"(block-header1 landmark(header))", R"(block-h11 ^block-header1 heading(1): "T")",
                   R"(block-nav1 landmark(nav): "N")", R"(block-section1 landmark(section))",
                   R"(block-h61 ^block-section1 heading(6): "S")", R"(block-aside1 landmark(aside): "A")",
                   R"(block-footer1 landmark(footer): "F")"}},
        BlockCase{"RoleMainMakesAnyElementAMainLandmark",
                  "<div role=main>a</div><span role=\"navigation  MAIN\">b</span>"
                  "<span role=mainly>c</span><div role=\"main-content\">d</div>",
                  {R"(block-div1 landmark(main): "a")", R"(block-span1 landmark(main): "b")",
                   R"(text-'c' other(text): "c")", R"(block-div2 other(div): "d")"}},
        BlockCase{"RoleTokensSplitAtAnyUnicodeWhiteSpace",
                  "<span role=\"banner\u2003main\">a</span><span role=\"x\u00a0main\">b</span>",
                  {R"(block-span1 landmark(main): "a")", R"(block-span2 landmark(main): "b")"}},
        BlockCase{"SkippedElementsYieldNothing",
                  "<head><title>t</title><style>p{}</style><script>var p</script></head>"
                  "<body><script><p>s</p></script><template><p>t</p></template><iframe><p>i</p></iframe>"
                  "<object><p>o</p></object><svg><desc>v</desc></svg><canvas><p>c</p></canvas>"
                  "<blockquote>kept</blockquote></body>",
                  {R"(block-blockquote1 quotation: "kept")"}},
        BlockCase{"UnlistedElementsFlowIntoTheirContext",
                  "<dl><dt>term</dt><dd>definition</dd></dl><figure><img alt=x><figcaption>cap</figcaption>"
                  "</figure><form><code>c</code></form>",
                  {R"(text-'term' other(text): "term" "definition" "cap" "c"{code})"}},
        BlockCase{"StylesNestOutermostFirstAndRepeatOnlyForDistinctLinks",
                  "<p><a href=/x><b>t</b></a><em><em>e</em></em><strong><cite>c</cite><dfn><code>d</code>"
                  "</dfn></strong></p>",
                  {R"(block-p1 paragraph: "t"{link:a1,strong} "e"{emphasis} "c"{strong,emphasis})"
                   R"( "d"{strong,emphasis,code})"}},
        BlockCase{"VisibilityHintsFromAttributes",
                  "<p hidden aria-hidden=TRUE>a</p><p hidden=\"\">b</p><p aria-hidden=false>c</p>"
                  "<p aria-hidden=\" true\">d</p><div aria-hidden=true><p hidden>e</p></div>",
                  {R"(block-p1 paragraph[hiddenAttribute,ariaHidden]: "a"[hiddenAttribute,ariaHidden])",
                   R"(block-p2 paragraph[hiddenAttribute]: "b"[hiddenAttribute])", R"(block-p3 paragraph: "c")",
                   R"(block-p4 paragraph: "d")", R"(block-div1 other(div)[ariaHidden])",
                   R"(block-p5 ^block-div1 paragraph[ariaHidden,hiddenAttribute]: "e"[ariaHidden,hiddenAttribute])"}},
        BlockCase{"HintsAndStylesEndWithTheElementThatAddedThem",
                  "<p><span hidden>a</span>b<br aria-hidden=true>c<b>d</b>e</p>"
                  "<div hidden><a href=/x>l<p>t</p></a>u</div><p>y</p>",
                  {R"(block-p1 paragraph: "a"[hiddenAttribute] "b" "\n"[ariaHidden] "c" "d"{strong} "e")",
                   R"(block-div1 other(div)[hiddenAttribute])",
                   R"(text-'l' ^block-div1 other(text)[hiddenAttribute]: "l"{link:a1}[hiddenAttribute])",
                   R"(block-p2 ^block-div1 paragraph[hiddenAttribute]: "t"{link:a1}[hiddenAttribute])",
                   R"(text-'u' ^block-div1 other(text)[hiddenAttribute]: "u"[hiddenAttribute])",
                   R"(block-p3 paragraph: "y")"}},
        BlockCase{"NoscriptHintStaysOnRunsButNotOnLooseTextFlushedOutsideIt",
                  "<div><noscript>ns</noscript><p>p</p></div><noscript><p>inside</p></noscript>",
                  {R"(block-div1 other(div))", R"(text-'ns' ^block-div1 other(text): "ns"[noscript])",
                   R"(block-p1 ^block-div1 paragraph: "p")",
                   R"(block-p2 paragraph[noscript]: "inside"[noscript])"}},
        BlockCase{"EmptyDocumentHasNoBlocks", "", {}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

// The p has no parent block, because body opens none. Each run points at its own text node, not at
// the element around it, while the block points at the p.
TEST(SemanticExtractor, BlockAndRunRecordsCarryNodeIDsAndEvidence) {
    const auto document = parse("<p class=\"lead\" id=intro>a<em>b</em></p>");
    const ParsedNode* paragraph = nullptr;
    std::vector<const ParsedNode*> texts;
    for (const auto& node : document.nodes) {
        if (node.isElement("p")) paragraph = &node;
        if (node.kind == ParsedNode::Kind::text) texts.push_back(&node);
    }
    ASSERT_NE(paragraph, nullptr);
    ASSERT_EQ(texts.size(), 2u);
    // After the runs come the p's attributes in source order, then an empty list of visibility
    // hints. Neither run has a hint, and only "b" has a style.
    const ContentBlock expected{
        "block-" + std::string(paragraph->id),
        std::nullopt,
        ContentBlock::Kind{ContentBlock::Kind::Paragraph{}},
        {InlineRun{"a", {}, texts[0]->evidence(), {}},
         InlineRun{"b", {InlineRun::Style{InlineRun::Style::Emphasis{}}},
                   texts[1]->evidence(), {}}},
        {HTMLAttribute{"class", "lead"}, HTMLAttribute{"id", "intro"}},
        {},
        paragraph->evidence()};
    const auto extraction = SemanticExtractor{}.extract(document);
    ASSERT_EQ(extraction.blocks.size(), 1u);
    // Both sides go through the same encoder, so a mismatch is shown as text.
    EXPECT_EQ(writeJSON(encodeJSON(extraction.blocks[0]), true), writeJSON(encodeJSON(expected), true));
}

// The div contains a p, so "bold" and " tail" form a loose text block between the div at index 0
// and the p at index 2. Its id and evidence come from the text node "bold", not from the b element
// or the div.
TEST(SemanticExtractor, LooseTextBlockIsNamedAfterItsFirstRun) {
    const auto document = parse("<div><b>bold</b> tail<p>p</p></div>");
    const ParsedNode* bold = nullptr;
    for (const auto& node : document.nodes) {
        if (node.kind == ParsedNode::Kind::text && node.value == "bold") bold = &node;
    }
    ASSERT_NE(bold, nullptr);
    const auto extraction = SemanticExtractor{}.extract(document);
    ASSERT_EQ(extraction.blocks.size(), 3u);
    const auto& loose = extraction.blocks[1];
    EXPECT_EQ(loose.id, "text-" + std::string(bold->id));
    EXPECT_EQ(loose.kind, ContentBlock::Kind{ContentBlock::Kind::Other{"text"}});
    // No element stands behind this block, so there are no attributes to carry over.
    EXPECT_TRUE(loose.attributes.empty());
    EXPECT_EQ(loose.evidence, bold->evidence());
    ASSERT_EQ(loose.runs.size(), 2u);
    EXPECT_EQ(loose.runs[1].text, " tail");
}

// A br gives a run although it holds no text node, so the run's evidence names the br element
// itself. It still takes the styles open around it, here the emphasis of the em.
TEST(SemanticExtractor, LineBreakRunPointsAtTheBreakElement) {
    const auto document = parse("<p><em>a<br></em></p>");
    const ParsedNode* lineBreak = nullptr;
    for (const auto& node : document.nodes) {
        if (node.isElement("br")) lineBreak = &node;
    }
    ASSERT_NE(lineBreak, nullptr);
    const auto extraction = SemanticExtractor{}.extract(document);
    ASSERT_EQ(extraction.blocks.size(), 1u);
    ASSERT_EQ(extraction.blocks[0].runs.size(), 2u);
    const InlineRun expected{"\n", {InlineRun::Style{InlineRun::Style::Emphasis{}}}, lineBreak->evidence(), {}};
    EXPECT_EQ(extraction.blocks[0].runs[1], expected);
}

struct HeadingCase {
    std::string name;
    std::string html;
    std::vector<std::string> headings;
};

void PrintTo(const HeadingCase& c, std::ostream* out) { *out << c.name; }

class SemanticHeadings : public ::testing::TestWithParam<HeadingCase> {};

// Beyond the outline, each heading is followed back to its block: the id must occur among the
// blocks, and both must carry the same evidence.
TEST_P(SemanticHeadings, Outline) {
    const auto document = parse(GetParam().html);
    const auto extraction = SemanticExtractor{}.extract(document);
    EXPECT_EQ(Outline(document).headings(extraction), GetParam().headings);
    for (const auto& heading : extraction.headings) {
        const auto block = std::find_if(extraction.blocks.begin(), extraction.blocks.end(),
                                        [&](const ContentBlock& b) { return b.id == heading.blockID; });
        // Without this stop, the next line could dereference the end iterator.
        ASSERT_NE(block, extraction.blocks.end());
        EXPECT_EQ(heading.evidence, block->evidence);
    }
}

// A heading's text is its block's own runs joined as they are: " Hello ", "World" and " " give "
// Hello World ". When the h3 contains a div, "A" and "B" belong to other blocks, so the h3 is
// still listed at level 3 but with empty text, just like the h1 that has no content.
INSTANTIATE_TEST_SUITE_P(
    Outline, SemanticHeadings,
    ::testing::Values(
        HeadingCase{"TextsJoinWithoutTrimming",
                    "<h2> Hello <em>World</em> </h2>",
                    {R"(block-h21 2 " Hello World ")"}},
        HeadingCase{"HeadingHoldingABlockHasEmptyText",
                    "<h3>A<div>B</div></h3><h1></h1>",
                    {R"(block-h31 3 "")", R"(block-h11 1 "")"}},
        HeadingCase{"EveryLevelInDocumentOrder",
                    "<h4>d</h4><h1>a</h1><div><h5>e</h5></div><h2>b</h2><h6>f</h6><h3>c</h3>",
                    {R"(block-h41 4 "d")", R"(block-h11 1 "a")", R"(block-h51 5 "e")", R"(block-h21 2 "b")",
                     R"(block-h61 6 "f")", R"(block-h31 3 "c")"}},
        HeadingCase{"NoHeadings", "<p>text</p>", {}}),
    [](const ::testing::TestParamInfo<HeadingCase>& info) { return info.param.name; });

struct SelectionCase {
    std::string name;
    std::string html;
    std::vector<std::string> selected;  // empty: no selection at all
};

void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

class SemanticMainContent : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SemanticMainContent, Selection) {
    const auto document = parse(GetParam().html);
    const auto extraction = SemanticExtractor{}.extract(document);
    EXPECT_EQ(Outline(document).selected(extraction), GetParam().selected);
    // An empty outline alone would also fit a selection without blocks, so the absence of
    // mainContent is checked on its own.
    if (GetParam().selected.empty()) {
        EXPECT_FALSE(extraction.mainContent.has_value());
    } else {
        ASSERT_TRUE(extraction.mainContent.has_value());
        EXPECT_EQ(extraction.mainContent->method, kMethod);
        EXPECT_EQ(extraction.mainContent->limitations, std::vector<std::string>{std::string(kLimitation)});
    }
}

// A landmark selects itself and the blocks below it; in the article row the selected p is p2,
// since p1 stands before the article. Several landmarks add up, as main and article do while the
// nav between them is left out. Role words are compared whole and without regard to case, so
// "Main" and "x main" count and "mainly" does not. An inline element opens no block but hands the
// landmark on, so the p in the span inside main is selected and the p in the outer span is not.
INSTANTIATE_TEST_SUITE_P(
    Landmarks, SemanticMainContent,
    ::testing::Values(
        SelectionCase{"NoLandmark", "<div><p>a</p></div><section>s</section>", {}},
        SelectionCase{"ArticleSelectsItselfAndEverythingInside",
                      "<p>before</p><article><h1>T</h1>loose<p>in</p><ul><li>i</li></ul></article><p>after</p>",
                      {"block-article1", "block-h11", "text-'loose'", "block-p2", "block-ul1", "block-li1"}},
        SelectionCase{"MainAndArticleBothCount",
                      "<main><p>m</p></main><nav>n</nav><article>a</article>",
                      {"block-main1", "block-p1", "block-article1"}},
        SelectionCase{"RoleMainCounts",
                      "<p>out</p><div role=\"Main\"><p>in</p></div><section role=\"x main\"><p>s</p></section>",
                      {"block-div1", "block-p2", "block-section1", "block-p3"}},
        SelectionCase{"RoleTokenOnlyStartingWithMainDoesNotCount", "<div role=mainly><p>a</p></div>", {}},
        SelectionCase{"LandmarkWithoutBlocksSelectsOnlyItself", "<main></main><p>x</p>", {"block-main1"}},
        SelectionCase{"InlineElementsPassTheLandmarkDown",
                      "<main><span><b>loose</b><p>in</p></span></main><span><b>out</b><p>x</p></span>",
                      {"block-main1", "text-'loose'", "block-p1"}}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

// Two things are asserted: an extractor object keeps nothing from its first run that changes the
// second, and parsing the same markup again leads to an equal extraction, node ids included.
TEST(SemanticExtractor, IsDeterministic) {
    const auto document =
        parse("<main><h1>T</h1><p>a <a href=/x>b</a></p>tail<table><tr><td>c</td></tr></table></main>");
    const SemanticExtractor extractor;
    EXPECT_EQ(extractor.extract(document), extractor.extract(document));
    EXPECT_EQ(SemanticExtractor{}.extract(document), SemanticExtractor{}.extract(parse(document.source->decodedHTML)));
}

TEST(SemanticExtractor, DeepNestingAtTheParserLimit) {
    // Close to the parser's depth bound: every level keeps its parent link.
    constexpr int kLevels = 500;
    std::string html;
    // Even levels are div and odd ones span, which gives 250 blocks and 250 inline elements that
    // must not appear as parents. The tags are left open, and the parser closes them at the end of
    // the input.
    for (int i = 0; i < kLevels; ++i) html += i % 2 == 0 ? "<div>" : "<span>";
    html += "deep<p>p</p>";
    const auto document = parse(html);
    const auto extraction = SemanticExtractor{}.extract(document);
    // 500 / 2 = 250 div blocks, one loose text block for "deep" and one p make 252.
    ASSERT_EQ(extraction.blocks.size(), static_cast<std::size_t>(kLevels / 2 + 2));
    // Starts at 1 because the outermost div has no block above it. The spans between the divs are
    // passed over, so block i hangs directly below block i - 1.
    for (std::size_t i = 1; i < static_cast<std::size_t>(kLevels / 2); ++i) {
        EXPECT_EQ(extraction.blocks[i].parentID, extraction.blocks[i - 1].id) << i;
    }
    // The divs take indexes 0 to 249, so index 250 is the loose text and 251 the p. Both hang
    // below the innermost div at 249.
    const auto& loose = extraction.blocks[kLevels / 2];
    EXPECT_EQ(loose.kind, ContentBlock::Kind{ContentBlock::Kind::Other{"text"}});
    EXPECT_EQ(loose.parentID, extraction.blocks[kLevels / 2 - 1].id);
    EXPECT_EQ(extraction.blocks.back().parentID, extraction.blocks[kLevels / 2 - 1].id);
}

// Documents built by hand reach the extractor too; names are compared after lower-casing.
TEST(SemanticExtractor, ComparesNamesAfterLowerCasing) {
    std::vector<ParsedNode> nodes;
    // Takes the copies of the attributes, so it has to stay in scope until the last use of
    // document; the ids, names and values are string literals and need no owner.
    ParsedNodeStorage storage;
    // Nodes are appended in call order, so a parent has to be added before its children; one that
    // comes later in the list is not accepted as a parent.
    auto node = [&](std::string_view id, std::optional<std::string_view> parent, std::vector<std::int64_t> path,
                    ParsedNode::Kind kind, std::string_view name, const std::vector<HTMLAttribute>& attributes = {},
                    std::optional<std::string_view> value = std::nullopt) {
        nodes.push_back(ParsedNode{id, parent, std::move(path), kind, name, storage.copyAttributes(attributes), value,
                                   std::nullopt});
    };
    using K = ParsedNode::Kind;
    node("n0", std::nullopt, {}, K::document, "#document");
    node("n1", "n0", {0}, K::element, "H2");
    node("n2", "n1", {0, 0}, K::text, "#text", {}, "T");
    // Name and value of the role attribute are both upper-case and still make this a main
    // landmark.
    node("n3", "n0", {1}, K::element, "SPAN", {{"ROLE", "MAIN"}});
    node("n4", "n3", {1, 0}, K::element, "SCRIPT");
    node("n5", "n4", {1, 0, 0}, K::element, "p");
    // Opens no block and only adds the noscript hint, so "x" ends up as a run of SPAN.
    node("n6", "n3", {1, 1}, K::element, "NoScript");
    node("n7", "n6", {1, 1, 0}, K::text, "#text", {}, "x");
    const auto document = handBuilt(std::move(nodes));
    const auto extraction = SemanticExtractor{}.extract(document);
    const Outline outline(document);
    // Labels keep the spelling of the node, so the H2 with rank 1 reads H21.
    EXPECT_EQ(outline.blocks(extraction),
              (std::vector<std::string>{R"(block-H21 heading(2): "T")",
                                        R"(block-SPAN1 landmark(main): "x"[noscript])"}));
    EXPECT_EQ(outline.selected(extraction), std::vector<std::string>{"block-SPAN1"});
}

// Only a malformed hand-built document can repeat an id; a loop of parent links through it must not hang the walk
// or the landmark search. A parent named after its child is no parent, and a repeated id names its first node, so
// only the last div hangs below the document, and without children.
TEST(SemanticExtractor, RepeatedIDsEndTheWalk) {
    using K = ParsedNode::Kind;
    // In list order the p named n1 comes before its parent n2, so it has no parent. The node n2
    // then looks up n1 and gets that p, so it cannot be reached from the root either. The second
    // n1 finds n0 and is the only element the walk reaches.
    const auto document = handBuilt({
        ParsedNode{"n0", std::nullopt, {}, K::document, "#document", {}, std::nullopt, std::nullopt},
        ParsedNode{"n1", "n2", {0, 0, 0}, K::element, "p", {}, std::nullopt, std::nullopt},
        ParsedNode{"n2", "n1", {0, 0}, K::element, "div", {}, std::nullopt, std::nullopt},
        ParsedNode{"n1", "n0", {0}, K::element, "div", {}, std::nullopt, std::nullopt},
    });
    const auto extraction = SemanticExtractor{}.extract(document);
    ASSERT_EQ(extraction.blocks.size(), 1u);
    EXPECT_EQ(extraction.blocks[0].kind, ContentBlock::Kind{ContentBlock::Kind::Other{"div"}});
    // Two nodes share the id n1, so the path tells them apart: {0} is the div, {0, 0, 0} the p.
    EXPECT_EQ(extraction.blocks[0].evidence, EvidenceReference::dom("n1", ChildPath{0}));
    EXPECT_FALSE(extraction.mainContent.has_value());
}

}  // namespace SemanticExtractorTests
}  // namespace quiverbed
