/*
 * Tests the cutting of long inline text into pieces bounded in bytes and in links. Small builders
 * make plain and linked runs, and other helpers turn runs back into plain text and a list of link
 * IDs. The table test cuts each case, checks every piece against the bounds, then puts the pieces
 * together again and compares text and links with the input. The last test goes one level up, to
 * whole reader items, and checks the IDs and continuation flags they get after splitting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quiverleaf/Model/Presentation/InlineRunLink.h"
#include "Quiverleaf/Model/Presentation/TextPieces.h"

namespace quiverleaf {
namespace TextPiecesTests {

using Style = InlineRun::Style;
using Pieces = std::vector<std::vector<InlineRun>>;

InlineRun run(std::string text, std::string node = "t") {
    return InlineRun{std::move(text), {}, EvidenceReference::dom(std::move(node), {}), {}};
}
InlineRun linked(std::string text, std::string link) {
    return InlineRun{std::move(text), {Style{Style::Link{link}}}, EvidenceReference::dom(link + "-text", {}), {}};
}

// The text as a browser shows it: each stretch of white space one space, none at the ends.
std::string collapsed(const std::string& text) {
    std::string shown;
    // A space is held back until the next visible character, so one at the end is never written,
    // and one at the start is dropped because shown is still empty: " a \n b " becomes "a b".
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t') {
            space = !shown.empty();
            continue;
        }
        if (space) shown += ' ';
        space = false;
        shown += c;
    }
    return shown;
}

std::string joined(const std::vector<InlineRun>& runs) {
    std::string text;
    for (const auto& piece : runs) text += piece.text;
    return text;
}

// Neighbouring runs of the same link count once, so a link whose words span several runs is one
// entry. A link that comes back after another is listed again.
std::vector<std::string> linksOf(const std::vector<InlineRun>& runs) {
    std::vector<std::string> links;
    for (const auto& piece : runs) {
        if (const auto* link = linkNodeID(piece); link && (links.empty() || links.back() != *link))
            links.push_back(*link);
    }
    return links;
}

std::string sentences(int count) {
    std::string text;
    for (int index = 0; index < count; ++index) {
        text += "Sentence number " + std::to_string(index) + " tells a little more of the story. ";
    }
    return text;
}

struct PieceCase {
    const char* name;
    std::vector<InlineRun> runs;
    bool preformatted = false;
    std::size_t pieces;       // how many
    std::string firstEnd;     // what the first piece ends with
};

// The separator after each link is an unlinked run, so 25 links make 50 runs, and a piece can end
// with the dot after its last link.
std::vector<InlineRun> manyLinks(int count) {
    std::vector<InlineRun> runs;
    for (int index = 0; index < count; ++index) {
        runs.push_back(linked("Link " + std::to_string(index), "a" + std::to_string(index)));
        runs.push_back(run(" · \n  "));
    }
    return runs;
}

std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int index = 0; index < count; ++index) text += piece;
    return text;
}

class TextPiecesCut : public ::testing::TestWithParam<PieceCase> {};

// Every piece reads whole (its words within the bound, its links within theirs), and the pieces together keep
// the text, its links and their order.
TEST_P(TextPiecesCut, PiecesKeepTheTextAndItsLinksEachWithinTheBounds) {
    const auto& c = GetParam();
    const auto pieces = TextPieces::pieces(c.runs, c.preformatted);
    ASSERT_EQ(pieces.size(), c.pieces);
    EXPECT_TRUE(collapsed(joined(pieces.front())).ends_with(c.firstEnd)) << joined(pieces.front());
    std::string whole;
    std::vector<std::string> links;
    for (const auto& piece : pieces) {
        ASSERT_FALSE(piece.empty());
        const auto text = joined(piece);
        // A link is not cut, so one longer than the byte bound stands alone as a single run and is
        // excused from the size check.
        const bool oneLongLink = piece.size() == 1 && linkNodeID(piece.front());
        if (!oneLongLink) { EXPECT_LE(collapsed(text).size(), TextPieces::kMaximumBytes) << text; }
        EXPECT_LE(linksOf(piece).size(), TextPieces::kMaximumLinks);
        // Cut between characters, never inside one.
        EXPECT_FALSE(text.empty() || (static_cast<unsigned char>(text.front()) & 0xC0) == 0x80) << text;
        // A cut in preformatted text takes away the line break it falls on, so one is put back
        // between pieces to match the original exactly. Other text gets a space, which the
        // comparison below ignores.
        whole += c.preformatted ? (whole.empty() ? "" : "\n") + text : " " + text;
        for (auto& link : linksOf(piece)) links.push_back(link);
    }
    const auto original = joined(c.runs);
    if (c.preformatted) {
        EXPECT_EQ(whole, original);
    } else {
        // Pieces of a text without spaces (Chinese) meet without one.
        const auto letters = [](std::string text) {
            std::erase_if(text, [](char character) { return character == ' ' || character == '\n'; });
            return text;
        };
        EXPECT_EQ(letters(whole), letters(original));
    }
    // This also shows that no link is cut in two: its ID would end one piece and start the next,
    // and so appear twice here but once in the input.
    EXPECT_EQ(links, linksOf(c.runs));
}

// Ten links fill a piece, so 25 give three pieces and 4000 give 400. The bound counts bytes, not
// characters: 500 two-byte letters are 1000 bytes and need three pieces. The names become test
// names, which googletest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TextPiecesCut,
    ::testing::Values(
        PieceCase{"shortParagraphStaysWhole", {run("A short paragraph.")}, false, 1, "A short paragraph."},
        PieceCase{"longParagraphCutAtSentenceEnds", {run(sentences(18))}, false, 3, "of the story."},
        PieceCase{"sentenceAcrossRuns", {run(sentences(4)), run(sentences(10), "u")}, false, 2, "of the story."},
        PieceCase{"linksTenARow", manyLinks(25), false, 3, "Link 9 ·"},
        PieceCase{"thousandsOfLinks", manyLinks(4000), false, 400, "Link 9 ·"},
        PieceCase{"aLinkLongerThanAPieceStaysWhole",
                  {run("Before "), linked(repeated("word ", 100), "long"), run(" after")}, false, 3, "Before"},
        PieceCase{"chineseCutAfterFullStops", {run(repeated("\u6587\u5b57\u6587\u5b57\u3002", 60))}, false, 3,
                  "\u3002"},
        PieceCase{"oneLongWordCutBetweenCharacters", {run(repeated("\u00e9", 500))}, false, 3, "\u00e9"},
        PieceCase{"preformattedCutAtLineBreaks", {run(repeated("let value = compute(1, 2, 3);\n", 40))}, true, 4,
                  "compute(1, 2, 3);"}),
    [](const auto& info) { return std::string(info.param.name); });

ContentBlock block(std::string id, ContentBlock::Kind kind, std::vector<InlineRun> runs) {
    return ContentBlock{std::move(id), std::nullopt, std::move(kind), std::move(runs), {}, {},
                        EvidenceReference::dom(id, {})};
}

// The items around a long text keep their order; the text's pieces are numbered in turn, each but the last
// reading on into the next, and the block's later pieces (cut by an image) numbered after them.
TEST(TextPieces, ItemsOfALongTextFollowOneAnotherNumberedInTurn) {
    using Kind = ContentBlock::Kind;
    const auto paragraph = block("p", Kind{Kind::Paragraph{}}, {run(sentences(18))});
    const auto heading = block("h", Kind{Kind::Heading{2}}, {run(sentences(18))});
    const auto imageSplit = block("p", Kind{Kind::Paragraph{}}, {run("After the image.")});
    // The heading is as long as the paragraph but stays whole. The paragraph becomes three pieces,
    // p, p-part1 and p-part2, so the block's later part, given as number 1, moves up by two to
    // p-part3. The piece before it does not continue, since the image's cut lies between them.
    std::vector<ReaderContentItem> items = {ReaderContentItem::block(heading, 0),
                                            ReaderContentItem::block(paragraph, 0),
                                            ReaderContentItem::block(imageSplit, 1)};
    const auto split = TextPieces::split(items);
    std::vector<std::string> ids;
    std::vector<bool> continues;
    for (const auto& item : split) {
        ids.push_back(item.id());
        continues.push_back(item.asBlock()->continues);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"h", "p", "p-part1", "p-part2", "p-part3"}));
    EXPECT_EQ(continues, (std::vector<bool>{false, true, true, false, false}));
}

}  // namespace TextPiecesTests
}  // namespace quiverleaf
