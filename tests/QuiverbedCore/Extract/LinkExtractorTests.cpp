/*
 * Checks link extraction end to end: an HTML string is parsed together with a page URL, links are
 * extracted, and their text, destination, classification, region and labels are compared with
 * expected values. Tests that look up nodes keep the parsed document, while the others go through
 * helpers that take only the HTML and hand back the links. The page URL has two roles, since
 * relative references resolve against it when no base element says otherwise, and classification
 * compares the resolved address with it. The budget tests at the end rely on one copying allowance
 * shared by all links of a page in document order, so what one link uses up is gone for the next.
 */
#include "QuiverbedCore/Extract/LinkExtractor.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {
namespace LinkExtractorTests {

using std::nullopt;
using Classification = LinkOccurrence::Classification;
using Kind = ResolvedReference::Kind;

ParsedDocument parse(const std::string& html, const std::string& url = "https://www.example.com/dir/page?x=1") {
    return StandardHTMLParser{}.parse(SourceCapture::fromHTML(html), url);
}

std::vector<LinkOccurrence> linksOf(const std::string& html,
                                    const std::string& url = "https://www.example.com/dir/page?x=1") {
    // The parsed document is a temporary that dies when this returns, so the occurrences must own
    // all they hold. A field that pointed into the document would dangle in every test that uses
    // this helper.
    return LinkExtractor::extract(parse(html, url));
}

// The only link of a fixture.
LinkOccurrence linkOf(const std::string& html, const std::string& url = "https://www.example.com/dir/page?x=1") {
    auto links = linksOf(html, url);
    // This has to be EXPECT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one. The default occurrence below keeps front() from being called
    // on an empty vector after the failure is recorded.
    EXPECT_EQ(links.size(), 1u) << html;
    return links.empty() ? LinkOccurrence{} : links.front();
}

// Scans the nodes from the front, so the first element of that name wins; a fixture that repeats a
// name can reach only its first one this way.
ParsedNodePositions::Position positionNamed(const ParsedDocument& document, const std::string& name) {
    for (ParsedNodePositions::Position position = 0; position < document.nodes.size(); ++position) {
        if (document.nodes[position].isElement(name)) return position;
    }
    // A misspelt name in a fixture ends the test with this message instead of an index past the
    // end of the nodes.
    throw std::logic_error("no " + name);
}

// The reference points into the document's nodes, so the document must be a named variable that
// outlives it, not the result of parse() passed straight in.
const ParsedNode& elementNamed(const ParsedDocument& document, const std::string& name) {
    return document.nodes[positionNamed(document, name)];
}

TEST(LinkExtractorTextContent, ConcatenatesTextDescendantsWithoutNormalising) {
    // The leading newline and spaces must survive, and the br adds no separator, so "two" and
    // "three" run together as "twothree". Script, style and comment content drops out.
    auto document = parse("<p id=p>\n  one<b> <i>two</i></b><br>three<script>var x;</script><style>p{}</style>"
                          "<!-- note --></p>");
    EXPECT_EQ(LinkExtractor::textContent(document, positionNamed(document, "p")), "\n  one twothree");
    // A text node gives its own value; an element without children gives nothing; script data gives nothing.
    const auto bold = positionNamed(document, "b");
    // The first child of b is the single space before the i element, and it comes back untrimmed.
    EXPECT_EQ(LinkExtractor::textContent(document, document.positions.children(bold).front()), " ");
    EXPECT_EQ(LinkExtractor::textContent(document, positionNamed(document, "br")), "");
    EXPECT_EQ(LinkExtractor::textContent(document, positionNamed(document, "script")), "");
}

TEST(LinkExtractorTextContent, SkipsTemplateContent) {
    auto document = parse("<div>a<template>hidden<p>deeper</p></template>b<template><template>x</template></template>"
                          "c</div>");
    EXPECT_EQ(LinkExtractor::textContent(document, positionNamed(document, "div")), "abc");
    // The lookup finds the outer template that follows "a". Its content is left out even when the
    // template itself is the node asked about, not only when it lies below that node.
    EXPECT_EQ(LinkExtractor::textContent(document, positionNamed(document, "template")), "");
}

TEST(LinkExtractor, FindsNoLinksInEmptyDocumentsOrTemplates) {
    EXPECT_TRUE(linksOf("").empty());
    EXPECT_TRUE(linksOf("<template><a href=/x>x</a><div><area href=/y></div></template><p>text</p>").empty());
}

TEST(LinkExtractor, RecordsEveryFieldOfALink) {
    auto document = parse(
        "<nav id=menu><a HREF=\"/about\" Rel=\"author\" target=_blank title=T aria-label=L hreflang=en>"
        "  About <img alt=\"us\"> </a></nav>");
    auto links = LinkExtractor::extract(document);
    // ASSERT stops the test here, since front() on an empty vector would be undefined.
    ASSERT_EQ(links.size(), 1u);
    const auto& link = links.front();
    const auto& anchor = elementNamed(document, "a");
    const auto& nav = elementNamed(document, "nav");
    // The whole occurrence is compared through positional initialisation, so the values must
    // follow the declaration order of LinkOccurrence. Reordering its fields means reordering this
    // list, and neighbours of the same type could be swapped without a compile error.
    EXPECT_EQ(link, (LinkOccurrence{
                        std::string(anchor.id),
                        "About",
                        ResolvedReference{"/about", "https://www.example.com/about", Kind::documentNavigation},
                        Classification::sameOrigin,
                        std::string(nav.id),
                        {"author"},
                        false,
                        {"us"},
                        nullopt,
                        ownedAttributes(anchor.attributes),
                        anchor.evidence(),
                    }));
    // The target, title, aria-label and hreflang attributes are kept but not read for any field.
    auto json = encodeJSON(link);
    // An absent optional is left out of the JSON altogether, not written as null.
    EXPECT_FALSE(json.contains("resolvedAriaLabelledByText"));
    // The six are href, rel, target, title, aria-label and hreflang, so even attributes that feed
    // no field are kept.
    EXPECT_EQ(json["attributes"].size(), 6u);
    EXPECT_EQ(json["classification"], "sameOrigin");
    EXPECT_EQ(json["evidence"]["dom"]["nodeID"], anchor.id);
}

// One row of a classification table: the raw href as it stands in the markup, and the class
// expected for it.
struct ClassificationCase {
    std::string href;
    Classification classification;
};

// Builds a one-link page for each row. The href goes between double quotes unescaped, so a row
// must not contain a double quote, and character references in it are decoded by the parser before
// extraction sees them.
void expectClassifications(const std::string& pageURL, const std::vector<ClassificationCase>& rows) {
    for (const auto& row : rows) {
        // All rows share the assertion below, so the trace is what tells which page and href
        // failed.
        SCOPED_TRACE("page " + pageURL + ", href \"" + row.href + "\"");
        auto link = linkOf("<a href=\"" + row.href + "\">x</a>", pageURL);
        EXPECT_EQ(link.classification, row.classification);
    }
}

// A same-page fragment needs both a fragment and an otherwise equal address, query included. On
// this page "#" qualifies with its empty fragment, "" does not because it has none, and
// "/dir/page#top" does not because it lacks "?x=1". Host case and a spelled-out default port, as
// in ":443", make no difference.
TEST(LinkExtractorClassification, ComparesWithThePageURL) {
    expectClassifications("https://www.example.com/dir/page?x=1", {
        {"#top", Classification::samePageFragment},
        {"#", Classification::samePageFragment},
        {"", Classification::sameOrigin},
        {"page?x=1", Classification::sameOrigin},
        {"?x=2#top", Classification::sameOrigin},
        {"/dir/page#top", Classification::sameOrigin},
        {"/dir/page?x=1#top", Classification::samePageFragment},
        {"/dir/other", Classification::sameOrigin},
        {"https://WWW.Example.COM/dir/page?x=1#top", Classification::samePageFragment},
        {"HTTPS://www.example.com/", Classification::sameOrigin},
        {"https://www.example.com:443/dir/page?x=1#top", Classification::samePageFragment},
        {"https://www.example.com:0443/", Classification::sameOrigin},
        {"https://www.example.com:/", Classification::sameOrigin},
        {"https://www.example.com:8443/", Classification::external},
        {"http://www.example.com/dir/page?x=1#top", Classification::external},
        {"//www.example.com/x", Classification::sameOrigin},
        {"https://blog.www.example.com/", Classification::relatedSubdomain},
        {"https://a.b.www.example.com/", Classification::relatedSubdomain},
        {"http://blog.www.example.com/", Classification::relatedSubdomain},
        {"https://example.com/", Classification::relatedSubdomain},
        {"https://EXAMPLE.com/", Classification::relatedSubdomain},
        {"https://shop.example.com/", Classification::external},
        {"https://awww.example.com/", Classification::external},
        {"https://other.org/", Classification::external},
        {"mailto:someone@example.com", Classification::mail},
        {"MAILTO:someone@example.com", Classification::mail},
        {"tel:+1-555-0100", Classification::telephone},
        {"ftp://files.example.com/a", Classification::otherAction},
        {"data:text/plain,hi", Classification::otherAction},
        {"javascript:void(0)", Classification::scriptAction},
        {"  JavaScript:go()", Classification::scriptAction},
        {"https:///nohost", Classification::invalid},
        {"java&#9;script:x", Classification::invalid},
    });
}

TEST(LinkExtractorClassification, ComparesPathsInPercentEncodedForm) {
    // The page path holds raw UTF-8 bytes and its query a raw space. Both sides are compared as
    // /caf%C3%A9?q=a%20b, so raw and encoded spellings match. Path case still counts, which makes
    // /CAF%C3%A9 a different page of the same origin.
    expectClassifications("https://example.com/caf\xC3\xA9?q=a b", {
        {"#x", Classification::samePageFragment},
        {"/caf%C3%A9?q=a%20b#x", Classification::samePageFragment},
        {"/caf\xC3\xA9?q=a%20b#x", Classification::samePageFragment},
        {"/CAF%C3%A9?q=a%20b#x", Classification::sameOrigin},
    });
}

TEST(LinkExtractorClassification, PageOnASubdomainRelatesOnlyToItsParentAndChildren) {
    // The parent example.org is related although its port differs, while the page's own host on
    // another port or scheme is external. A sibling such as news.example.org stays external even
    // with the same scheme and port.
    expectClassifications("http://blog.example.org:8080/", {
        {"http://example.org/", Classification::relatedSubdomain},
        {"http://news.example.org:8080/", Classification::external},
        {"https://blog.example.org:8080/", Classification::external},
        {"http://blog.example.org/", Classification::external},
        {"http://blog.example.org:8080/x", Classification::sameOrigin},
    });
}

TEST(LinkExtractorClassification, IgnoresTheBaseURL) {
    auto link = linkOf("<base href=\"https://cdn.other.org/assets/\"><a href=\"#top\">x</a>");
    // The base element decides where "#top" leads, so the resolved address is on cdn.other.org.
    // Classification still compares that address with the page's own URL, so a bare fragment can
    // end up external.
    EXPECT_EQ(link.destination,
              (ResolvedReference{"#top", "https://cdn.other.org/assets/#top", Kind::documentNavigation}));
    EXPECT_EQ(link.classification, Classification::external);
}

// The element is complete markup for one link. The destination lists the href as written, the
// resolved address if there is one, and the kind.
struct DestinationCase {
    std::string element;
    ResolvedReference destination;
    Classification classification;
};

TEST(LinkExtractorDestination, FallsBackToHandlersWithoutHref) {
    const std::vector<DestinationCase> rows = {
        {"<a>x</a>", {"", nullopt, Kind::invalid}, Classification::invalid},
        {"<a name=top>x</a>", {"", nullopt, Kind::invalid}, Classification::invalid},
        {"<a onclick=\"go()\">x</a>", {"", nullopt, Kind::scriptAction}, Classification::scriptAction},
        {"<a ONMOUSEDOWN>x</a>", {"", nullopt, Kind::scriptAction}, Classification::scriptAction},
        {"<a href=\"/x\" onclick=\"go()\">x</a>",
         {"/x", "https://www.example.com/x", Kind::documentNavigation},
         Classification::sameOrigin},
        {"<a href=\" https://other.org/ \" onclick=\"go()\">x</a>",
         {" https://other.org/ ", "https://other.org/", Kind::documentNavigation},
         Classification::external},
        {"<a href>x</a>",
         {"", "https://www.example.com/dir/page?x=1", Kind::documentNavigation},
         Classification::sameOrigin},
        {"<map><AREA HREF=\"mailto:a@b.c\"></map>", {"mailto:a@b.c", "mailto:a@b.c", Kind::nonHTTPAction},
         Classification::mail},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.element);
        auto link = linkOf(row.element);
        EXPECT_EQ(link.destination, row.destination);
        EXPECT_EQ(link.classification, row.classification);
    }
}

// Compares two routes to the same text: the one extract() stores on each link, and textContent()
// on the link's node followed by trimming. A change to what either of them skips must be made in
// both.
TEST(LinkExtractor, LinkTextAgreesWithTextContent) {
    // The svg is needed for the nested pair, because the HTML parsing rules close an open a
    // element when another one starts in ordinary content. The fixture also covers an empty link,
    // an area and a link around a table.
    auto document = parse(
        "<a href=/1> one <!-- c --><b>two<i> three</i></b><script>no</script><template>hidden</template> four</a>"
        "<p>between</p><svg><a href=/2>outer <g>x</g><a href=/3>inner<text>y</text></a> tail</a></svg>"
        "<a href=/4></a><map><area href=/5></map><a href=/6><table><tr><td>cell</td></tr></table>after</a>");
    auto links = LinkExtractor::extract(document);
    ASSERT_EQ(links.size(), 6u);
    for (const auto& link : links) {
        SCOPED_TRACE(link.id);
        const auto position = document.positions.position(link.id);
        // The position is used as a node index just below, so the test must stop if the id is not
        // found.
        ASSERT_NE(position, ParsedNodePositions::kNone);
        EXPECT_EQ(link.text, std::string(trimUnicodeWhiteSpace(LinkExtractor::textContent(document, position))));
    }
    EXPECT_EQ(links[0].text, "one two three four");
    // The outer link includes the text of the link nested in it: "outer ", "x", "inner", "y" and "
    // tail" join without added spaces.
    EXPECT_EQ(links[1].text, "outer xinnery tail");
}

// Small links are read in place and large ones through the page's list of texts; both read alike.
TEST(LinkExtractor, LargeLinksReadTheirTextAsSmallOnesDo) {
    // Only "a", the "b" directly inside the b element and "c" count as text, which gives "abc" for
    // either way of reading.
    const std::string inside = "a<template>hidden<b>x</b></template><b>b<template>y</template></b><script>no</script>c";
    std::string padding;
    // The empty elements make the second link larger without adding text. The "d" placed after
    // them shows that reading goes on to the link's end.
    for (int i = 0; i < 40; ++i) padding += "<i></i>";
    auto document = parse("<a href=/small>" + inside + "</a><a href=/large>" + inside + padding + "d</a>");
    auto links = LinkExtractor::extract(document);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].text, "abc");
    EXPECT_EQ(links[1].text, "abcd");
}

TEST(LinkExtractor, FindsLinksInSVGAndNestedLinksEachWithTheirOwnText) {
    // C is expected twice, once as part of the outer svg link and once as the text of its own
    // link.
    auto links = linksOf("<a href=/a>A</a><svg><a href=/b>B<a href=/c>C</a></a></svg>");
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].text, "A");
    EXPECT_EQ(links[1].text, "BC");
    EXPECT_EQ(links[2].text, "C");
}

TEST(LinkExtractor, SplitsRelationTokensAndNotesDownloads) {
    struct Case {
        std::string element;
        std::vector<std::string> relationTokens;
        bool isExplicitDownload;
    };
    // Tokens keep their case and repeats, so "NoFollow" and "nofollow" both stay, in source order.
    // A no-break space separates tokens just as a space, newline or tab does. For downloads the
    // mere presence of the attribute counts, with or without a file name.
    const std::vector<Case> rows = {
        {"<a href=/x>x</a>", {}, false},
        {"<a href=/x rel=\"\">x</a>", {}, false},
        {"<a href=/x rel=\"  NoFollow  Sponsored\n\tnofollow \">x</a>", {"NoFollow", "Sponsored", "nofollow"}, false},
        {"<a href=/x rel=\"ugc&#xA0;external\">x</a>", {"ugc", "external"}, false},
        {"<a href=/x download>x</a>", {}, true},
        {"<a href=/x DOWNLOAD=\"report.pdf\">x</a>", {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.element);
        auto link = linkOf(row.element);
        EXPECT_EQ(link.relationTokens, row.relationTokens);
        EXPECT_EQ(link.isExplicitDownload, row.isExplicitDownload);
    }
}

TEST(LinkExtractor, TakesTrimmedTextAndImageAlternatives) {
    struct Case {
        std::string element;
        std::string text;
        std::vector<std::string> imageAltDescriptions;
    };
    // Only the ends of the text are trimmed, including no-break and em spaces; the line break
    // inside "one\n  two" stays. An empty alt is recorded as an empty string, whereas an img
    // without alt adds no entry. Alternatives are not trimmed, and an svg image element does not
    // count as an img.
    const std::vector<Case> rows = {
        {"<a href=/x><img alt=\"\"><img src=a.png>  word \n</a>", "word", {""}},
        {"<a href=/x>\n  one\n  two\n</a>", "one\n  two", {}},
        {"<a href=/x>&#xA0;one&#x2003;</a>", "one", {}},
        {"<a href=/x><span><IMG ALT=\" Logo \"></span><img alt=second><svg><image alt=no></image></svg></a>",
         "",
         {" Logo ", "second"}},
        {"<a href=/x>a<script>b</script><b>c</b></a>", "ac", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.element);
        auto link = linkOf(row.element);
        EXPECT_EQ(link.text, row.text);
        EXPECT_EQ(link.imageAltDescriptions, row.imageAltDescriptions);
    }
}

TEST(LinkExtractor, ResolvesLabelledByText) {
    // These labels cover inner whitespace, nested markup, blank and empty elements, a repeated id
    // and an id inside a template.
    const std::string labels =
        "<span id=one>  Label \n one </span><span id=two>Label <b>two</b></span>"
        "<span id=blank1>  </span><span id=blank2>\n</span><span id=empty></span>"
        "<span id=dup>first</span><span id=dup>second</span>"
        "<template><span id=hidden>hidden</span></template>";
    struct Case {
        std::string attribute;
        // The optional separates two outcomes: nullopt when no id leads to an element, and an
        // empty string when elements are found but hold no visible text.
        std::optional<std::string> text;
    };
    // Ids match by exact case, the first element of a repeated id wins, and template content
    // cannot be referenced. Unlike link text, label text has its inner whitespace collapsed, so "
    // Label \n one " gives "Label one". Pieces are joined by one space, and blank ones are skipped
    // without leaving a double space. A token given twice contributes twice.
    const std::vector<Case> rows = {
        {"", nullopt},
        {"aria-labelledby", nullopt},
        {"aria-labelledby=\"  \"", nullopt},
        {"aria-labelledby=\"nope also-nope\"", nullopt},
        {"aria-labelledby=\"ONE\"", nullopt},
        {"aria-labelledby=\"hidden\"", nullopt},
        {"aria-labelledby=\"blank1 blank2 empty\"", ""},
        {"aria-labelledby=\"one\"", "Label one"},
        {"aria-labelledby=\" one\ttwo \"", "Label one Label two"},
        {"aria-labelledby=\"one one\"", "Label one Label one"},
        {"aria-labelledby=\"nope one blank1 two\"", "Label one Label two"},
        {"aria-labelledby=\"dup\"", "first"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.attribute);
        auto links = linksOf(labels + "<a href=/x " + row.attribute + ">text</a>");
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links.front().resolvedAriaLabelledByText, row.text);
        // An empty string is still written to the JSON; only nullopt leaves the key out.
        EXPECT_EQ(encodeJSON(links.front()).contains("resolvedAriaLabelledByText"), row.text.has_value());
    }
}

TEST(LinkExtractor, LabelledByTextIsSharedBetweenLinks) {
    // The first link stands before its label, so the lookup has to cover the whole document and
    // not just the nodes already passed.
    auto links = linksOf("<a href=/a aria-labelledby=l>a</a><p id=l>Shared <i>label</i></p>"
                         "<a href=/b aria-labelledby=\"l l\">b</a>");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].resolvedAriaLabelledByText, "Shared label");
    EXPECT_EQ(links[1].resolvedAriaLabelledByText, "Shared label Shared label");
}

TEST(LinkExtractor, ReportsTheNearestLandmarkRegion) {
    // Each landmark element occurs once, because the expected ids are looked up by element name.
    // The section and form here have no accessible name and do not count as regions, so the link
    // in the section inside main belongs to main.
    auto document = parse(
        "<a href=/0>outside</a>"
        "<header id=h><nav id=n><div><a href=/1>in nav</a></div></nav><a href=/2>in header</a></header>"
        "<section><a href=/3>in section</a></section>"
        "<form><a href=/4>in form</a></form>"
        "<main><section><a href=/5>in main</a></section><article><aside><a href=/6>aside</a></aside></article>"
        "</main><footer><a href=/7>footer</a></footer>");
    auto links = LinkExtractor::extract(document);
    ASSERT_EQ(links.size(), 8u);
    // Wrapped in an optional so that it compares directly with regionNodeID, which is empty for a
    // link outside any landmark.
    const auto idOf = [&](const std::string& name) { return std::optional<std::string>(elementNamed(document, name).id); };
    EXPECT_EQ(links[0].regionNodeID, nullopt);
    EXPECT_EQ(links[1].regionNodeID, idOf("nav"));
    EXPECT_EQ(links[2].regionNodeID, idOf("header"));
    EXPECT_EQ(links[3].regionNodeID, nullopt);
    EXPECT_EQ(links[4].regionNodeID, nullopt);
    EXPECT_EQ(links[5].regionNodeID, idOf("main"));
    EXPECT_EQ(links[6].regionNodeID, idOf("aside"));
    EXPECT_EQ(links[7].regionNodeID, idOf("footer"));
}

TEST(LinkExtractor, KeepsDocumentOrderAndNodeIDs) {
    auto document = parse("<p><a href=/1>1</a><map><area href=/2></map></p><a href=/3>3</a>");
    auto links = LinkExtractor::extract(document);
    ASSERT_EQ(links.size(), 3u);
    std::vector<std::string> expected;
    // The expected ids come from walking the nodes themselves, so the test does not depend on how
    // ids are formed.
    for (const auto& node : document.nodes) {
        if (node.isElement("a") || node.isElement("area")) expected.emplace_back(node.id);
    }
    EXPECT_EQ((std::vector<std::string>{links[0].id, links[1].id, links[2].id}), expected);
    EXPECT_EQ(links[1].text, "");
}

// A label of `labelLength` bytes named `tokens` times by a link without text. The link text charges only the
// overhead, the label's cached text its length plus the overhead, and so does each piece of a join.
std::vector<LinkOccurrence> linksWithRepeatedLabel(std::size_t labelLength, std::size_t tokens) {
    // Each token brings its own leading space, which splitting the attribute ignores.
    std::string labelledBy;
    for (std::size_t i = 0; i < tokens; ++i) labelledBy += " big";
    // The label comes first and a second link follows, whose text "after" shows whether any budget
    // is left once the first link has been handled.
    return linksOf("<p id=big>" + std::string(labelLength, 'x') + "</p><a href=/a aria-labelledby=\"" + labelledBy +
                   "\"></a><a href=/b>after</a>");
}

// Recovers the number of joined pieces from the length alone. With n pieces of length L and single
// spaces between them the text has n * L + n - 1 bytes, so adding one and dividing by L + 1 gives
// n. For L = 1000 and three pieces that is 3003 / 1001 = 3. An absent text counts as zero pieces.
std::size_t piecesIn(const std::optional<Shared<std::string>>& text, std::size_t labelLength) {
    return text ? ((*text)->size() + 1) / (labelLength + 1) : 0;
}

TEST(LinkExtractorBudget, StopsCopyingOnceTheCopiedTextsReachTheBound) {
    constexpr std::size_t overhead = LinkExtractor::kCopiedTextOverheadBytes;
    // The cached label and 31 pieces of exactly this size, after the empty link text, fill the budget to the byte.
    constexpr std::size_t exact = (LinkExtractor::kMaximumCopiedBytes - overhead) / 32 - overhead;
    // The division above rounds down. If the constants change so that 32 equal charges no longer
    // fill the budget exactly, this stops the build before the byte-exact expectations below
    // become wrong.
    static_assert(overhead + 32 * (exact + overhead) == LinkExtractor::kMaximumCopiedBytes);

    auto filled = linksWithRepeatedLabel(exact, 31);
    ASSERT_EQ(filled.size(), 2u);
    EXPECT_EQ(piecesIn(filled[0].resolvedAriaLabelledByText, exact), 31u);
    // The 30 joining spaces are part of the text but are not charged on top of the pieces;
    // otherwise the 31st piece would not fit.
    EXPECT_EQ((*filled[0].resolvedAriaLabelledByText)->size(), 31 * exact + 30);
    // Nothing is left for the next link's text.
    EXPECT_EQ(filled[1].text, "");

    auto oneMorePiece = linksWithRepeatedLabel(exact, 32);
    // One more token needs a 33rd charge of label size. The join is cut between pieces, keeping
    // the 31 that fit whole.
    EXPECT_EQ(piecesIn(oneMorePiece[0].resolvedAriaLabelledByText, exact), 31u);

    // With labels one byte longer, the cached label and 31 pieces would overrun the budget by 32
    // bytes, so only 30 pieces fit. That leaves exact + overhead - 31 bytes, yet the next link's
    // text is still expected to be empty: after the first piece that does not fit, later texts are
    // not copied either.
    auto oneByteMore = linksWithRepeatedLabel(exact + 1, 31);
    EXPECT_EQ(piecesIn(oneByteMore[0].resolvedAriaLabelledByText, exact + 1), 30u);
    EXPECT_EQ(oneByteMore[1].text, "");
    // The link still has its destination and a present, if shortened, labelled-by text.
    EXPECT_EQ(oneByteMore[1].classification, Classification::sameOrigin);
}

TEST(LinkExtractorBudget, SaysWhenTextsWereCut) {
    constexpr std::size_t overhead = LinkExtractor::kCopiedTextOverheadBytes;
    constexpr std::size_t exact = (LinkExtractor::kMaximumCopiedBytes - overhead) / 32 - overhead;
    // Unlike linksWithRepeatedLabel, this page has no second link. Its text would find the budget
    // already used up, and the flag would be set even for the exact fit.
    const auto page = [](std::size_t labelLength, std::size_t tokens) {
        std::string labelledBy;
        for (std::size_t i = 0; i < tokens; ++i) labelledBy += " big";
        return parse("<p id=big>" + std::string(labelLength, 'x') + "</p><a href=/a aria-labelledby=\"" +
                     labelledBy + "\"></a>");
    };
    // Filled to the byte, nothing cut; one piece more does not fit.
    EXPECT_FALSE(LinkExtractor::extractWithBudget(page(exact, 31)).copyBudgetReached);
    // The flag reports that something was left out, not that the allowance is used up: 31 pieces
    // reach the bound exactly without setting it, and the 32nd sets it.
    EXPECT_TRUE(LinkExtractor::extractWithBudget(page(exact, 32)).copyBudgetReached);
}

TEST(LinkExtractorBudget, LeavesOrdinaryPagesAlone) {
    auto links = linksWithRepeatedLabel(1000, 3);
    EXPECT_EQ(piecesIn(links[0].resolvedAriaLabelledByText, 1000), 3u);
    EXPECT_EQ(links[1].text, "after");
}

// 60 links named by one 600 KB element on a 603 KB page: the label is copied once and shared, so no link
// loses its own text.
TEST(LinkExtractorBudget, LinksNamingOneLargeLabelShareItsText) {
    // Sixty separate copies of this label would come to 36 MB, against 600 KB for a single shared
    // one.
    std::string html = "<div id=label>" + std::string(600 * 1000, 'x') + "</div>";
    for (int i = 0; i < 60; ++i) {
        html += "<a href=/" + std::to_string(i) + " aria-labelledby=label>link " + std::to_string(i) + "</a>";
    }
    const auto extraction = LinkExtractor::extractWithBudget(parse(html));
    EXPECT_FALSE(extraction.copyBudgetReached);
    ASSERT_EQ(extraction.links.size(), 60u);
    const auto& first = *extraction.links.front().resolvedAriaLabelledByText;
    EXPECT_EQ(first->size(), 600u * 1000);
    for (std::size_t i = 0; i < extraction.links.size(); ++i) {
        const auto& link = extraction.links[i];
        // Each link's own text must survive too, which shows that reusing the label did not eat
        // into the budget of later links.
        EXPECT_EQ(link.text, "link " + std::to_string(i));
        ASSERT_TRUE(link.resolvedAriaLabelledByText);
        // Comparing pointers rather than contents is what proves the sharing, as equal copies
        // would pass a comparison of the strings.
        EXPECT_EQ(link.resolvedAriaLabelledByText->pointer(), first.pointer());
    }
}

}  // namespace LinkExtractorTests
}  // namespace quiverbed
