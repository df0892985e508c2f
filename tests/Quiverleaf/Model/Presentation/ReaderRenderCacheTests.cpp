/*
 * Exercises the render cache, which turns a page snapshot, with or without its parsed document,
 * into item lists, styled text and schema data, and keeps what it has made. The item lists are
 * rebuilt when a filter changes what is kept; a rebuild or a new text size also drops the styled
 * text. Many tests read the build and entry counters, or compare pointers, to tell a kept result
 * from a remade one. Others fix the styled text span by span, how long handed-out lists keep the
 * page alive, and how the cache meets a stop request or a second thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stop_token>
#include <thread>

#include "QuiverbedCore/System/CancellationError.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace ReaderRenderCacheTests {

using quiverbed::ResolvedReference;
using quiverbed::SchemaPresentation;
using quiverbed::SchemaValidationLimits;
using testing::AnalysedPage;

std::vector<std::string> ids(const std::vector<ReaderContentItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) result.push_back(item.id());
    return result;
}

struct SiblingCase {
    const char* name;
    std::string html;  // the block of interest has the element id "row"
    bool qualifies;
};

class SiblingAnchors : public ::testing::TestWithParam<SiblingCase> {};

TEST_P(SiblingAnchors, Qualify) {
    const AnalysedPage page(GetParam().html);
    const ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    EXPECT_EQ(cache.siblingAnchorBlockIDs().contains(page.block("row").id), GetParam().qualifies);
}

// A row qualifies when two different links are direct children of the block and only white space
// lies between them. In oneAnchorTwice the link gives two pieces of text but is a single anchor;
// in grandchildLink the span puts one link a level too deep. A paragraph or a section with the
// same content doesn't qualify.
INSTANTIATE_TEST_SUITE_P(
    Table, SiblingAnchors,
    ::testing::Values(
        SiblingCase{"twoChildLinks", R"(<div id=row><a href="/a">One</a>  <a href="/b">Two</a></div>)", true},
        SiblingCase{"oneAnchorTwice", R"(<div id=row><a href="/a">One <b>bold</b></a></div>)", false},
        SiblingCase{"textOutsideLinks", R"(<div id=row>Go: <a href="/a">One</a> <a href="/b">Two</a></div>)", false},
        SiblingCase{"grandchildLink",
                    R"(<div id=row><span><a href="/a">One</a></span> <a href="/b">Two</a></div>)", false},
        SiblingCase{"paragraph", R"(<p id=row><a href="/a">One</a> <a href="/b">Two</a></p>)", false},
        SiblingCase{"landmark", R"(<section id=row><a href="/a">One</a> <a href="/b">Two</a></section>)", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderRenderCache, SiblingAnchorRowSplitsIntoOneItemPerLink) {
    const AnalysedPage page(R"(<div id=row><a href="/a">One</a>  <a href="/b">Two</a></div>)");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    // The reference relies on the list that the cache keeps, so no other filter may be asked for
    // while it is in use.
    const auto& items = *cache.items(false, "", false);
    const auto row = page.block("row").id;
    // The first piece keeps the block's id and the next one adds a part number to it.
    ASSERT_EQ(ids(items), (std::vector<std::string>{row, row + "-part1"}));
    ASSERT_EQ(items[0].asBlock()->block().runs.size(), 2u);
    // The white space between the links goes with the first piece, so the second starts at its own
    // link.
    EXPECT_EQ(items[0].asBlock()->block().runs[1].text, "  ");
    EXPECT_EQ(items[1].asBlock()->block().runs.front().text, "Two");
}

TEST(ReaderRenderCache, WithoutDocument) {
    // The base element and the relative id #me make the difference visible: without the document
    // the schema data is resolved against the page's address, with it against the base.
    const AnalysedPage page(R"(<head><base href="https://cdn.example/dir/">
<script type="application/ld+json">{"@context":"https://schema.org","@type":"Thing","@id":"#me","name":"A"}</script>
</head><body><div id=row><a href="/a">One</a> <a href="/b">Two</a></div></body>)");
    const ReaderRenderCache without(page.sharedSnapshot(), std::nullopt);
    const ReaderRenderCache with(page.sharedSnapshot(), page.document);
    EXPECT_TRUE(without.siblingAnchorBlockIDs().empty());
    EXPECT_FALSE(without.pageMetadata());
    EXPECT_TRUE(with.pageMetadata());
    const auto& limits = SchemaValidationLimits::standard;
    EXPECT_EQ(without.schemaPresentation(),
              SchemaPresentation::make(page.snapshot.structuredData, testing::kPageURL, limits));
    EXPECT_EQ(with.schemaPresentation(),
              SchemaPresentation::make(page.snapshot.structuredData, "https://cdn.example/dir/", limits));
    EXPECT_NE(with.schemaPresentation(), without.schemaPresentation());
    EXPECT_NE(with.id(), without.id());
}

// The Schema pane filters with the search texts made here, with the presentation, rather than on the main loop.
TEST(ReaderRenderCache, SchemaEntityFilterIsMadeWithThePresentation) {
    const AnalysedPage page(R"(<script type="application/ld+json">{"@context":"https://schema.org","@type":"ItemList",
"itemListElement":[{"@type":"ListItem","position":1,"name":"Alpha lamp"},{"@type":"ListItem","position":2,
"name":"Beta chair"}]}</script><p>Shop</p>)");
    const ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    // The list comes first, then its two items; the indexes below follow that order.
    ASSERT_EQ(cache.schemaPresentation().entities.size(), 3u);
    const struct {
        const char* findText;
        std::vector<std::size_t> visible;
    } cases[] = {
        {"", {0, 1, 2}},
        {"BETA", {0, 2}},  // the list shows its items' names among its values
        {"lamp", {0, 1}},
        {"gamma", {}},
    };
    for (const auto& [findText, visible] : cases) {
        EXPECT_EQ(cache.schemaEntityFilter().visible(findText), visible) << findText;
        EXPECT_EQ(cache.schemaEntityFilter().visible(findText),
                  SchemaEntityFilter(cache.schemaPresentation().entities).visible(findText))
            << findText;
    }
}

TEST(ReaderRenderCache, ItemMemoRebuildsOnlyForANewFilter) {
    const AnalysedPage page("<main><p>Hello world</p><p>Other</p></main><p>Outside</p>");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const auto first = cache.items(false, "", false);
    EXPECT_EQ(cache.items(false, "", false), first);
    // The top-level list comes from the same build as the full one, so asking for it leaves the
    // count at one.
    cache.items(false, "", true);
    EXPECT_EQ(cache.itemBuildCount(), 1u);

    const auto& block = first->front().asBlock()->block();
    // Gives the memo an entry, so that the rebuild below can be seen to drop it.
    cache.renderedText(block, 0, 17);
    EXPECT_EQ(cache.renderedEntryCount(), 1u);
    const auto filtered = cache.items(false, "hello", false);
    EXPECT_EQ(cache.itemBuildCount(), 2u);
    EXPECT_EQ(cache.renderedEntryCount(), 0u);
    EXPECT_EQ(filtered->size(), 1u);
    cache.items(true, "", true);
    EXPECT_EQ(cache.itemBuildCount(), 3u);
    // A list handed out earlier stays valid after a rebuild.
    EXPECT_EQ(first->size(), 4u);
}

// Each key typed in the find field is a new filter; one that keeps what the last kept hands out the same lists
// and keeps the styled text made for them, rather than cutting every long block again.
TEST(ReaderRenderCache, AFilterKeepingTheSameItemsKeepsTheLists) {
    const AnalysedPage page(R"(<main><p>Hello world</p><p>Before <img src="/c.png" alt="Cat"> after</p><p>Other</p>
</main><p>Outside</p>)");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const struct {
        bool mainOnly;
        const char* findText;
        // Whether this step must hand out new lists rather than those of the step before.
        bool rebuilt;
    } steps[] = {
        {false, "", true},
        {false, "t", true},       // not "Hello world", nor the main element, which shows only unfiltered
        {false, "T", false},      // case is ignored; the paragraph cut at its image compares whole
        {false, "o", true},       // "Hello world" again, and not the image: its paragraph stays whole
        {false, "ot", true},      // "Other" alone
        {false, "oth", false},
        {false, "othe", false},
        {true, "othe", false},    // the main content holds the same
        {true, "", true},
        {false, "", true},        // "Outside" is back
    };
    // Null at first, so the first step counts as rebuilt.
    ReaderRenderCache::Items last;
    std::size_t builds = 0;
    for (const auto& step : steps) {
        const auto items = cache.items(step.mainOnly, step.findText, false);
        const auto topLevel = cache.items(step.mainOnly, step.findText, true);
        // The styled text made at the last step stays with lists kept, and goes with lists rebuilt.
        EXPECT_EQ(cache.renderedEntryCount() > 0, !step.rebuilt) << step.findText;
        // The next step looks for this entry, so it is made only after the check above. The size
        // stays at 17, since a new size would clear the memo as well.
        cache.renderedText(items->front().asBlock()->block(), items->front().asBlock()->segment, 17);
        builds += step.rebuilt ? 1 : 0;
        EXPECT_EQ(cache.itemBuildCount(), builds) << step.findText;
        // Compares the pointers, not the contents: a kept list is the same object.
        EXPECT_EQ(items == last, !step.rebuilt) << step.findText;
        // Whatever was kept is what a rebuild gives.
        ReaderRenderCache fresh(page.sharedSnapshot(), page.document);
        EXPECT_EQ(*items, *fresh.items(step.mainOnly, step.findText, false)) << step.findText;
        EXPECT_EQ(*topLevel, *fresh.items(step.mainOnly, step.findText, true)) << step.findText;
        last = items;
    }
}

// The address of the item's block, for telling a shared block from a copy; null for an item that
// isn't a block, such as an image.
const ContentBlock* blockOf(const ReaderContentItem& item) {
    return item.asBlock() ? item.asBlock()->shared.get() : nullptr;
}

TEST(ReaderRenderCache, ItemListsShareThePagesBlocksAndKeepThePageAfterTheCache) {
    const AnalysedPage page(R"(<main id=m><p id=p>Before <img src="/a.png" alt="A"> after</p><p id=q>Plain</p></main>)");
    auto snapshot = page.sharedSnapshot();
    const std::weak_ptr<const PageSnapshot> watched = snapshot;
    // The snapshot is moved in, so the test keeps only the weak pointer and no owner that would
    // hold the page alive at the end.
    auto cache = std::make_unique<ReaderRenderCache>(std::move(snapshot), page.document);
    // Finds a block's address inside the cache's own snapshot, by the id of the page's block.
    auto kept = [&](const std::string& elementID) {
        for (const auto& block : cache->snapshot().blocks) {
            if (block.id == page.block(elementID).id) return &block;
        }
        // The cast gives both returns one type, which the deduced return type of a lambda needs.
        return static_cast<const ContentBlock*>(nullptr);
    };
    const auto* p = kept("p");
    const auto* q = kept("q");

    auto all = cache->items(false, "", false);
    const auto image = page.snapshot.images.front().id;
    ASSERT_EQ(ids(*all), (std::vector<std::string>{kept("m")->id, p->id, image, p->id + "-part1", q->id}));
    // Blocks shown whole point straight into the snapshot; the paragraph cut at its image is made
    // of pieces instead.
    EXPECT_EQ(blockOf((*all)[0]), kept("m"));
    EXPECT_EQ(blockOf((*all)[4]), q);
    // The image cuts the paragraph alike for the main content: the same pieces, not copies.
    auto mainOnly = cache->items(true, "", false);
    ASSERT_EQ(ids(*mainOnly), ids(*all));
    EXPECT_EQ(blockOf((*mainOnly)[1]), blockOf((*all)[1]));
    EXPECT_EQ(blockOf((*mainOnly)[3]), blockOf((*all)[3]));
    // Without the image nothing cuts it: the page's own block.
    auto found = cache->items(false, "after", false);
    ASSERT_EQ(ids(*found), (std::vector<std::string>{p->id}));
    EXPECT_EQ(blockOf(found->front()), p);

    // From here on only the lists hold the page. The pointers p and q lead into it and must not be
    // read once the last list is gone.
    cache.reset();
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ((*all)[4].asBlock()->block().runs.front().text, "Plain");
    EXPECT_EQ((*all)[3].asBlock()->block().runs.front().text, " after");
    all.reset();
    mainOnly.reset();
    found.reset();
    EXPECT_TRUE(watched.expired());
}

TEST(ReaderRenderCache, StyledTextMemoPerPartAndTextSize) {
    const AnalysedPage page("<p id=p>Hello</p><p id=q>World</p>");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const auto& p = page.block("p");
    // The block, the part and the size together pick the entry: the same three give the same
    // pointer, another part or block a new build.
    const auto first = cache.renderedText(p, 0, 17);
    EXPECT_EQ(cache.renderedText(p, 0, 17), first);
    EXPECT_EQ(cache.renderedBuildCount(), 1u);
    cache.renderedText(p, 1, 17);
    cache.renderedText(page.block("q"), 0, 17);
    EXPECT_EQ(cache.renderedBuildCount(), 3u);
    EXPECT_EQ(cache.renderedEntryCount(), 3u);
    // A new size clears the three entries and leaves one. Text made earlier stays valid for
    // whoever holds it, so first still shows 17 below.
    const auto larger = cache.renderedText(p, 0, 18);
    EXPECT_EQ(cache.renderedBuildCount(), 4u);
    EXPECT_EQ(cache.renderedEntryCount(), 1u);
    EXPECT_EQ(larger->spans.front().style.size, 18);
    EXPECT_EQ(first->spans.front().style.size, 17);
}

struct Span {
    std::string text;
    TextStyle style;
};

// Copies out the text and style of the spans, and checks on the way that they cover the whole text
// in order, without a gap or an overlap.
std::vector<Span> spans(const StyledText& text) {
    std::vector<Span> result;
    std::size_t end = 0;
    for (const auto& span : text.spans) {
        EXPECT_EQ(span.start, end);
        end = span.end;
        result.push_back({std::string(text.spanText(span)), span.style});
    }
    EXPECT_EQ(end, text.text.size());
    return result;
}

TextStyle style(double size, TextColourRole colour = TextColourRole::standard) {
    TextStyle result;
    result.size = size;
    result.colour = colour;
    return result;
}

TEST(ReaderRenderCache, ParagraphStyles) {
    const AnalysedPage page(R"(<p id=p>See <a href="/docs"><em>the</em> <b>docs</b></a> and <code>x()</code></p>)");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const auto text = cache.renderedText(page.block("p"), 0, 17);
    EXPECT_EQ(text->text, "See [the docs](https://example.com/docs) \u00b7 Internal link and x()");

    const std::string url = "https://example.com/docs";
    // The expected styles are copied from one another and then changed, so a change to link
    // carries over to italic, bold and bracket.
    auto link = style(17, TextColourRole::accent);
    link.linkURL = url;
    auto italic = link;
    italic.italic = true;
    auto bold = link;
    bold.bold = true;
    // The brackets show the link's markup; its destination and kind are the annotation after it.
    auto bracket = link;
    bracket.markup = true;
    // Notes are smaller than the text around them, 14 against 17.
    auto destination = style(14, TextColourRole::secondary);
    destination.monospace = true;
    destination.linkURL = url;
    destination.annotation = true;
    auto annotation = destination;
    // Only the address can be clicked; the kind after it keeps the rest of the style.
    annotation.linkURL.reset();
    auto code = style(17);
    code.monospace = true;
    const auto shown = spans(*text);
    // The space between the two words is a span of its own, in the link's style but neither italic
    // nor bold.
    const std::vector<std::pair<std::string, TextStyle>> expected = {
        {"See ", style(17)}, {"[", bracket}, {"the", italic},      {" ", link},
        {"docs", bold},      {"]", bracket}, {"(" + url + ")", destination},
        {" \u00b7 Internal link", annotation}, {" and ", style(17)}, {"x()", code}};
    ASSERT_EQ(shown.size(), expected.size()) << text->text;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shown[i].text, expected[i].first) << i;
        EXPECT_EQ(shown[i].style, expected[i].second) << i;
    }
    // A screen reader reads the words, then the address and the kind the screen shows, without the brackets.
    EXPECT_EQ(text->spokenText(), "See the docs (https://example.com/docs) \u00b7 Internal link and x()");
    EXPECT_TRUE(text->hasMarkup());

    // The page's own brackets are its words.
    const AnalysedPage own(R"(<p id=p>[1] <a href="/x">[note]</a></p>)");
    ReaderRenderCache ownCache(own.sharedSnapshot(), own.document);
    // Spoken text leaves out the spans flagged as markup, not bracket characters as such. A space
    // then parts the words from the address, where the screen has the closing bracket.
    EXPECT_EQ(ownCache.renderedText(own.block("p"), 0, 17)->spokenText(),
              "[1] [note] (https://example.com/x) \u00b7 Internal link");
    // An external link reads its badge, and a heading's links read on the lines after its words, as drawn.
    const AnalysedPage external(R"(<p id=p><a href="https://other.example/a">Elsewhere</a>.</p>)"
                                R"(<h2 id=h><a href="/b">Back</a></h2>)");
    ReaderRenderCache externalCache(external.sharedSnapshot(), external.document);
    EXPECT_EQ(externalCache.renderedText(external.block("p"), 0, 17)->spokenText(),
              "Elsewhere (https://other.example/a) \u00b7 External link.");
    EXPECT_EQ(externalCache.renderedText(external.block("h"), 0, 17)->spokenText(),
              "Back\n(https://example.com/b) \u00b7 Internal link");
}

TEST(ReaderRenderCache, AnnotationSizeHasAFloor) {
    const AnalysedPage page(R"(<p id=p><a href="/x">x</a></p>)");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const auto& p = page.block("p");
    // At 17 a note is three points smaller; the same drop at 14 would give 11, but the note stays
    // at 12.
    EXPECT_EQ(cache.renderedText(p, 0, 14)->spans.back().style.size, 12);
    EXPECT_EQ(cache.renderedText(p, 0, 17)->spans.back().style.size, 14);
}

TEST(ReaderRenderCache, HeadingAnnotationsFollowOnLinesOfTheirOwn) {
    // The content is the same in both blocks, so only their kind makes the difference: the heading
    // keeps its words together and collects the notes below, while the paragraph puts them right
    // after their link.
    const AnalysedPage page(R"(<h2 id=h><a href="/a">One</a> and <a href="/b">Two</a></h2><p id=p><a href="/a">One</a> and <a href="/b">Two</a></p>)");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    EXPECT_EQ(cache.renderedText(page.block("h"), 0, 17)->text,
              "[One] and [Two]\n(https://example.com/a) \u00b7 Internal link\n(https://example.com/b) \u00b7 Internal link");
    EXPECT_EQ(cache.renderedText(page.block("p"), 0, 17)->text,
              "[One](https://example.com/a) \u00b7 Internal link and [Two](https://example.com/b) \u00b7 Internal link");
}

// A link's address and note read left to right: in right-to-left text one isolate holds them, so that they stay one
// piece in their order wherever the lines break. Left-to-right text needs none.
TEST(ReaderRenderCache, NotesAreIsolatedInTextOfTheOtherDirection) {
    const AnalysedPage page(R"(<div dir=rtl><p id=p>انظر <a href="/a">الخطة</a> هنا</p>
<h2 id=h><a href="/a">واحد</a> و<a href="/b">اثنان</a></h2></div><p id=en>See <a href="/a">the plan</a> here</p>)");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const auto paragraph = cache.renderedText(page.block("p"), 0, 17);
    // U+2066 opens a left-to-right isolate and U+2069 closes it. One pair goes around the address
    // and the kind together.
    EXPECT_EQ(paragraph->text, "انظر [الخطة]\u2066(https://example.com/a) \u00b7 Internal link\u2069 هنا");
    // The isolate's marks belong to the note's pieces: the address stays clickable, the brackets stay unread.
    const auto address = std::find_if(paragraph->spans.begin(), paragraph->spans.end(),
                                      [&](const StyledSpan& span) { return span.style.annotation; });
    ASSERT_NE(address, paragraph->spans.end());
    EXPECT_EQ(paragraph->spanText(*address), "\u2066(https://example.com/a)");
    EXPECT_EQ(address->style.linkURL, "https://example.com/a");
    EXPECT_EQ(paragraph->spanText(*std::next(address)), " \u00b7 Internal link\u2069");
    // An isolate can't reach past a line feed, so the heading's two notes need a pair of marks
    // each.
    EXPECT_EQ(cache.renderedText(page.block("h"), 0, 17)->text,
              "[واحد] و[اثنان]\n\u2066(https://example.com/a) \u00b7 Internal link\u2069\n"
              "\u2066(https://example.com/b) \u00b7 Internal link\u2069");
    EXPECT_EQ(cache.renderedText(page.block("en"), 0, 17)->text,
              "See [the plan](https://example.com/a) \u00b7 Internal link here");
    // Without a render cache the same text is made.
    EXPECT_EQ(styledBlockText(page.block("p"), cache.index(), 17, TextDirection::rightToLeft), *paragraph);
}

TEST(ReaderRenderCache, OnlyNavigationsWithoutCredentialsAreClickable) {
    AnalysedPage page(R"html(<p id=p><a id=plain href="/ok">ok</a> <a id=user href="https://ann@example.com/">user</a>
<a id=password href="https://ann:pw@example.com/">pw</a> <a id=script href="javascript:go()">script</a>
<a id=resource href="/r">resource</a></p>)html");
    // The kind is set by hand, and has to be set before the cache is made from the snapshot.
    for (auto& link : page.snapshot.links) {
        if (link.id == page.nodeID("resource")) link.destination->kind = ResolvedReference::Kind::resource;
    }
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const auto text = cache.renderedText(page.block("p"), 0, 17);
    // Keyed by the shown text. The brackets have the accent colour too, but they share their keys
    // between links and are not looked at.
    std::map<std::string, std::optional<std::string>> urls;
    for (const auto& span : spans(*text)) {
        if (span.style.colour == TextColourRole::accent) urls[span.text] = span.style.linkURL;
    }
    EXPECT_EQ(urls.at("ok"), "https://example.com/ok");
    // A missing key would make at throw, so a link that can't be clicked must still be drawn in
    // the accent colour.
    EXPECT_EQ(urls.at("user"), std::nullopt);
    EXPECT_EQ(urls.at("pw"), std::nullopt);
    EXPECT_EQ(urls.at("script"), std::nullopt);
    EXPECT_EQ(urls.at("resource"), std::nullopt);
}

TEST(ReaderRenderCache, NavigationBlockSeparatesTouchingLinks) {
    // The markup has no space between the links; the one after the first note is added.
    const AnalysedPage page(R"(<nav><p id=p><a href="/a">Home</a><a href="/b">About</a></p></nav>)");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    EXPECT_EQ(cache.renderedText(page.block("p"), 0, 17)->text,
              "[Home](https://example.com/a) \u00b7 Internal link [About](https://example.com/b) \u00b7 Internal link");
}

TEST(ReaderRenderCache, BuiltOnAWorkerThenUsedOnItsOwnThread) {
    const AnalysedPage page("<p id=p>Hello</p>");
    std::unique_ptr<ReaderRenderCache> cache;
    // The join makes the worker's write to cache visible here. Building on another thread must not
    // tie the memos to it: their first use, below, comes from this thread.
    std::thread([&] { cache = std::make_unique<ReaderRenderCache>(page.sharedSnapshot(), page.document); }).join();
    EXPECT_EQ(cache->items(false, "", false)->size(), 1u);
}

// A superseded load's build ends at its stop and leaves no cache behind.
TEST(ReaderRenderCache, StoppedBuildGivesNoCache) {
    const AnalysedPage page("<title>T</title><p id=p>Hello <a href=/x>link</a></p>");
    std::stop_source running;
    // A token that could stop but isn't asked to must change nothing, so the result is compared
    // with a cache built without one.
    ReaderRenderCache built(page.sharedSnapshot(), page.document, nullptr, running.get_token());
    ReaderRenderCache unstoppable(page.sharedSnapshot(), page.document);
    EXPECT_EQ(built.items(false, "", false)->size(), unstoppable.items(false, "", false)->size());
    std::stop_source stopped;
    // Requested before the build begins, so the outcome doesn't depend on timing.
    stopped.request_stop();
    std::unique_ptr<ReaderRenderCache> cache;
    // The constructor throws before the assignment takes place, so cache keeps its null.
    EXPECT_THROW(cache = std::make_unique<ReaderRenderCache>(page.sharedSnapshot(), page.document, nullptr,
                                                             stopped.get_token()),
                 quiverbed::CancellationError);
    EXPECT_EQ(cache, nullptr);
}

// The parts of the build that walk every node, block or item of a page look at the stop as they go, each on its
// own: once it is requested each gives nothing but CancellationError, and while it is not each gives what it gives
// without a token.
TEST(ReaderRenderCache, EveryPartThatWalksThePageEndsAtItsStop) {
    const AnalysedPage page("<title>T</title><nav><a href=/a>A</a> <a href=/b>B</a></nav>"
                            "<main><ol><li id=i>One <a href=/x>link</a><br>two</li></ol><img src=/i.png alt=I></main>");
    const auto shared = page.sharedSnapshot();
    const struct {
        const char* part;
        std::function<std::size_t(const std::stop_token&)> run;  // how much the part gave
    } cases[] = {
        {"the kept snapshot",
         [&](const std::stop_token& stop) {
             const auto kept = keptSnapshot(page.snapshot, stop);
             EXPECT_EQ(*kept, page.snapshot);
             return kept->blocks.size();
         }},
        {"the presentation index",
         [&](const std::stop_token& stop) {
             const ReaderPresentationIndex index(page.snapshot, &page.document, stop);
             // The sizes of four tables are added only to show that the walk gave something; the
             // page has a line break, links and a list item to fill them.
             return index.lineBreakNodeIDs.size() + index.navigationItemIDs.size() + index.listMarkers.size() +
                    index.linksByID.size();
         }},
        {"the content order",
         [&](const std::stop_token& stop) {
             const ReaderContentOrder order(shared, &page.document, stop);
             return order.blocks.size() + order.images.size();
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.part);
        std::stop_source running;
        const std::size_t given = row.run(running.get_token());
        EXPECT_GT(given, 0u);
        // An empty token has no stop state, so it can't ask for a stop.
        EXPECT_EQ(given, row.run({}));
        std::stop_source stopped;
        stopped.request_stop();
        EXPECT_THROW(row.run(stopped.get_token()), quiverbed::CancellationError);
    }
}

TEST(ReaderRenderCacheDeathTest, MemoFromAnotherThreadStops) {
    // In this style the child process runs the test program afresh instead of carrying on from a
    // fork, which matters because the body starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const AnalysedPage page("<p id=p>Hello</p>");
    // The cache is made inside the statement, so it lives only in the child process. The items
    // call uses a memo on that thread first; the use from a second thread is then what must end
    // the process with the quoted message.
    EXPECT_DEATH(
        {
            ReaderRenderCache cache(page.sharedSnapshot(), page.document);
            cache.items(false, "", false);
            std::thread([&] { cache.renderedText(page.block("p"), 0, 17); }).join();
        },
        "memo used off the thread");
}

}  // namespace ReaderRenderCacheTests
}  // namespace quiverleaf
