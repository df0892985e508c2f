/*
 * Pins down the JSON form of the snapshot model, from encoding through to decoding. One hand-built
 * snapshot is compared with a literal text, and a second, deliberately awkward one is written in
 * two ways, by streaming and by way of a JSON DOM, which must agree byte for byte. The
 * fixed-buffer writer, the export and the one-line number lists are then checked against those
 * same texts. The decoding tests go the other way and fix which inputs are refused, with what kind
 * of error and at which path.
 */
#include "QuiverbedCore/JSON/JSONCoding.h"

#include <gtest/gtest.h>

#include <limits>

#include "QuiverbedCore/Review/PageReview.h"
#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/Export/JSONExport.h"

namespace quiverbed {
namespace JSONCodingTests {

// Gives a UTC time in whole seconds, so at(2025, 1, 31, 9, 15, 0) is written as
// "2025-01-31T09:15:00Z". Fractions have to be added by the caller.
Timestamp at(int year, unsigned month, unsigned day, int hours, int minutes, int seconds) {
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / month / day} + std::chrono::hours{hours} + std::chrono::minutes{minutes} +
           std::chrono::seconds{seconds};
}

// A small snapshot that touches every form the coding knows.
PageSnapshot handBuiltSnapshot() {
    // Findings, headings, links, metadata, policy and schema formats stay empty, so the expected
    // text also shows that an empty list is written as "[]" and not left out.
    PageSnapshot snapshot;
    // The 999 milliseconds show that the written time is cut and not rounded: 09:15:00.999 becomes
    // 09:15:00Z. The absent last value has no key in the text, rather than a null.
    snapshot.provenance = ResponseProvenance{ResponseProvenance::Origin::http,
                                             "https://example.com/a",
                                             "https://example.com/b",
                                             at(2025, 1, 31, 9, 15, 0) + std::chrono::milliseconds{999},
                                             RequestProfile{"Quiverleaf anonymous", "Quiverleaf/0.1", {}},
                                             200,
                                             {HTTPHeader{"Content-Type", "text/html"}},
                                             {RedirectHop{"https://example.com/a", "https://example.com/b", 301, {}}},
                                             std::nullopt};
    // The é takes two bytes in UTF-8, so the source is 3 + 2 + 4 = 9 bytes, which base64 turns
    // into the 12 characters "PHA+w6k8L3A+" without padding. The decoded text is written beside it
    // as it stands.
    snapshot.source = SourceCapture::fromHTML("<p>é</p>");
    snapshot.diagnostics = {Diagnostic{"html.recovered-dom",
                                       Diagnostic::Severity::warning,
                                       "Recovered.",
                                       {EvidenceReference::document(), EvidenceReference::dom("n3", {1, 0}),
                                        EvidenceReference::responseHeader(0), EvidenceReference::redirect(0),
                                        EvidenceReference::policyDocument("https://example.com/robots.txt",
                                                                          at(2025, 1, 31, 9, 15, 1))}}};
    snapshot.coverage = {Coverage{Capability::htmlDOM, Coverage::State::complete, {}}};
    // Shows the nesting of a union inside a list inside a record: the Link style becomes
    // {"link":{"nodeID":"n4"}}, while the visibility hint, a plain enumeration, is just its name.
    snapshot.blocks = {ContentBlock{"block-n3",
                                    std::nullopt,
                                    {ContentBlock::Kind::Heading{2}},
                                    {InlineRun{"Hi", {{InlineRun::Style::Link{"n4"}}}, EvidenceReference::dom("n5", {1, 0, 0}), {}}},
                                    {},
                                    {ContentBlock::VisibilityHint::noscript},
                                    EvidenceReference::dom("n3", {1, 0})}};
    // The width is text in the model and stays a quoted "100"; the absent optionals around it
    // leave no keys behind.
    snapshot.images = {ImageOccurrence{"image-n6", std::nullopt, std::nullopt, {},
                                       {ImageOccurrence::AlternativeText::Text{"A cat"}}, std::nullopt, "100",
                                       std::nullopt, std::nullopt, {}, EvidenceReference::dom("n6", {1, 1})}};
    // JSONValue keeps a number as its source text, so 42 comes out as {"number":{"_0":"42"}} with
    // quotes, and not as a JSON number.
    JSONValue::Map map;
    map.set("@type", JSONValue::string("Person"));
    map.set("age", JSONValue::number("42"));
    snapshot.structuredData = {StructuredDataBlock{"n7", R"({"@type":"Person","age":42})",
                                                   {StructuredDataBlock::Syntax::Valid{JSONValue::object(map)}},
                                                   EvidenceReference::dom("n7", {0, 2})}};
    return snapshot;
}

TEST(JSONCoding, HandBuiltSnapshotIsWrittenByteForByte) {
    // Object keys are in sorted order at each level and the indent is two spaces. A union value is
    // an object with one key, the case name; its payload uses the field names, "_0" for a payload
    // without a name, or {} when there is none. There is no line break after the last brace, and a
    // changed space is enough to fail the comparison.
    const char* expected = R"({
  "blocks": [
    {
      "attributes": [],
      "evidence": {
        "dom": {
          "childPath": [
            1,
            0
          ],
          "nodeID": "n3"
        }
      },
      "id": "block-n3",
      "kind": {
        "heading": {
          "level": 2
        }
      },
      "runs": [
        {
          "evidence": {
            "dom": {
              "childPath": [
                1,
                0,
                0
              ],
              "nodeID": "n5"
            }
          },
          "styles": [
            {
              "link": {
                "nodeID": "n4"
              }
            }
          ],
          "text": "Hi",
          "visibilityHints": []
        }
      ],
      "visibilityHints": [
        "noscript"
      ]
    }
  ],
  "coverage": [
    {
      "capability": "htmlDOM",
      "limitations": [],
      "state": "complete"
    }
  ],
  "diagnostics": [
    {
      "code": "html.recovered-dom",
      "evidence": [
        {
          "document": {}
        },
        {
          "dom": {
            "childPath": [
              1,
              0
            ],
            "nodeID": "n3"
          }
        },
        {
          "responseHeader": {
            "index": 0
          }
        },
        {
          "redirect": {
            "index": 0
          }
        },
        {
          "policyDocument": {
            "fetchedAt": "2025-01-31T09:15:01Z",
            "url": "https://example.com/robots.txt"
          }
        }
      ],
      "message": "Recovered.",
      "severity": "warning"
    }
  ],
  "findings": [],
  "headings": [],
  "images": [
    {
      "alt": {
        "text": {
          "_0": "A cat"
        }
      },
      "attributes": [],
      "candidates": [],
      "evidence": {
        "dom": {
          "childPath": [
            1,
            1
          ],
          "nodeID": "n6"
        }
      },
      "id": "image-n6",
      "width": "100"
    }
  ],
  "links": [],
  "metadata": [],
  "policy": [],
  "provenance": {
    "fetchedAt": "2025-01-31T09:15:00Z",
    "finalURL": "https://example.com/b",
    "headers": [
      {
        "name": "Content-Type",
        "value": "text/html"
      }
    ],
    "origin": "http",
    "profile": {
      "additionalHeaders": [],
      "name": "Quiverleaf anonymous",
      "userAgent": "Quiverleaf/0.1"
    },
    "redirects": [
      {
        "from": "https://example.com/a",
        "headers": [],
        "status": 301,
        "to": "https://example.com/b"
      }
    ],
    "requestedURL": "https://example.com/a",
    "status": 200
  },
  "schemaFormats": [],
  "source": {
    "bytes": "PHA+w6k8L3A+",
    "completeness": "complete",
    "decodedHTML": "<p>é</p>",
    "encoding": "utf-8"
  },
  "structuredData": [
    {
      "evidence": {
        "dom": {
          "childPath": [
            0,
            2
          ],
          "nodeID": "n7"
        }
      },
      "id": "n7",
      "rawJSON": "{\"@type\":\"Person\",\"age\":42}",
      "syntax": {
        "valid": {
          "_0": {
            "object": {
              "_0": {
                "@type": {
                  "string": {
                    "_0": "Person"
                  }
                },
                "age": {
                  "number": {
                    "_0": "42"
                  }
                }
              }
            }
          }
        }
      }
    }
  ],
  "version": 1
})";
    EXPECT_EQ(writeJSON(encodeJSON(handBuiltSnapshot()), true), expected);
}

TEST(JSONCoding, SnapshotRoundTripsExceptSubSecondTimes) {
    auto snapshot = handBuiltSnapshot();
    auto decoded = decodeJSON<PageSnapshot>(encodeJSON(snapshot));
    EXPECT_NE(decoded, snapshot);  // the fetch time lost its milliseconds
    // Taking the fraction off the original must be all that is needed for equality, which shows
    // that the time was the one thing lost.
    snapshot.provenance.fetchedAt = at(2025, 1, 31, 9, 15, 0);
    EXPECT_EQ(decoded, snapshot);
}

TEST(JSONCoding, InvalidUTF8IsRepairedNotThrown) {
    // The length of 5 counts a, FF, b, E2 and 82. The literal is split after \xff because a
    // following b would otherwise be read as another hex digit. In the result the cut-off sequence
    // E2 82 yields one replacement character for both bytes, not one for each.
    HTTPHeader header{"X-Broken", std::string("a\xff" "b\xe2\x82", 5)};
    auto text = writeJSON(encodeJSON(header), false);
    EXPECT_EQ(text, "{\"name\":\"X-Broken\",\"value\":\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"}");
}

TEST(JSONCoding, SlashesAreNotEscaped) {
    // Escaping a slash as "\/" would be valid JSON too, but it would change the written bytes.
    EXPECT_EQ(writeJSON(encodeJSON(HTTPHeader{"Link", "</a/b>"}), false), R"({"name":"Link","value":"</a/b>"})");
}

// --- Streaming text ------------------------------------------------------------------------------------

// Texts that take every escape and repair path: control characters (NUL included), quotes, backslashes,
// slashes, U+007F, U+2028/2029, emoji with a joiner, and ill-formed UTF-8.
const std::string kOddText = std::string("ctl\x01\x1f\x7f nul", 10) + std::string(1, '\0') +
                             " tab\t cr\r lf\n ff\f bs\b \"quoted\" back\\slash a/b \u2028\u2029 "
                             "\U0001F469\u200D\U0001F469\u200D\U0001F467 bad\xff\xc3 end\xe2\x82";

const std::string kOddPage = std::string(R"html(<!doctype html><html lang="en"><head>
<title>Odd “texts” / )html") + "\x01 \u2028 \U0001F600" + R"html(</title>
<meta name="description" content="Tab	here, quote &quot; and backslash \ ">
<meta name="robots" content="noindex, nofollow">
<link rel="canonical" href="/a/b?c=d&amp;e=f"><link rel="canonical" href="https://example.com/other">
<link rel="alternate" hreflang="de" href="https://example.de/">
<meta property="og:title" content="Share &#x1F469;&#x200D;&#x1F467;">
<script type="application/ld+json">{"@context":"https://schema.org","@type":"Person","name":"Ada \u2028 \\u0001 /",
 "knows":[{"@type":"Person","name":"B"}],"age":42,"alive":true,"spouse":null,"height":1.5e3,"":"empty key"}</script>
<script type="application/ld+json">{not json</script>
</head><body><header><nav><a href="/x">Home</a></nav></header>
<main><h1>Hello <em>world</em></h1>
<p>Text with <strong>strong</strong>, <code>code</code> and <a href="mailto:a@b.c">mail</a>, <a href="tel:+1">tel</a>,
<a href="javascript:void(0)">js</a>, <a href="#frag">frag</a>, <a href="https://other.example/">ext</a>,
<a href="https://sub.example.com/">sub</a>, <a href="http://[bad">bad</a>, <a href="ftp://x/">ftp</a>,
<a href="/d" download rel="nofollow noopener" aria-label="Lab">dl</a> )html" + "\x01\x1f \u2028" + R"html(</p>
<ul><li>one</li></ul><ol><li>two</li></ol>
<table><tr><th>H</th><td>D</td></tr></table>
<blockquote>q</blockquote><pre>  pre
  formatted</pre>
<aside>side</aside><div hidden>hidden</div><span aria-hidden="true">ah</span><noscript>ns</noscript>
<img src="/a.png" alt="A / B" srcset="/a-2x.png 2x, /a-3x.png 3x" width="10" height="20" loading="lazy">
<img src="/b.png" alt=""><img src="/c.png">
<figure><img src="/d.png" alt="d"><figcaption>Cap</figcaption></figure>
<picture><source srcset="/e.webp" type="image/webp" media="(min-width: 1px)"><img src="/e.png" alt="e"></picture>
<svg><title>t</title><circle r="1"/></svg><svg><circle r="2"/></svg>
<div itemscope itemtype="https://schema.org/Thing"><span itemprop="name">Thing</span></div>
<div vocab="https://schema.org/" typeof="Person"><span property="name">R</span></div>
</main><footer>f</footer></body></html>)html";

// An analysed page with odd texts throughout, and by hand every union case the page did not produce.
const PageSnapshot& oddSnapshot() {
    // Built on first use and then shared by reference, which saves analysing the page anew for
    // each comparison. Tests that need the value read it and don't change it.
    static const PageSnapshot snapshot = [] {
        // Header names and values are free text from the network, so one name has spaces around it
        // and one value is the odd text.
        ResponseProvenance provenance(
            ResponseProvenance::Origin::http, "https://example.com/start", "https://example.com/page",
            at(2025, 1, 31, 9, 15, 0),
            RequestProfile{"Quiverleaf anonymous", "Quiverleaf/0.1", {{"accept", "text/html"}}}, 200,
            {{"Content-Type", "text/html"}, {" X-Robots-Tag ", "noindex"}, {"X-Odd", kOddText}},
            {RedirectHop{"https://example.com/start", "https://example.com/page", 301, {{"Location", "/page"}}}},
            std::string("text/html"));
        auto result = SnapshotAnalyzer().analyze(SourceCapture::fromHTML(kOddPage), provenance);

        // Set after the analysis to fill the optional rendering record, with a negative height and
        // empty strings among its values.
        result.provenance.rendering =
            RenderingObservation{"engine " + kOddText, 1280, -1, true, "wait", "", {kOddText, ""}};
        // Copied out, extended and put back as a whole. The four added bytes are not valid UTF-8
        // and include a NUL; as the bytes are written in base64, they must come through without
        // the repair that text gets. From here on the bytes no longer match the decoded text.
        SourceCapture source = *result.source;
        source.bytes.insert(source.bytes.end(), {0xFF, 0xC3, 0x00, 0x80});
        result.source = std::move(source);
        // The indexes are the two ends of the 64-bit range, which have the longest decimal forms.
        // The policy time is one second before 1970, a negative count, where rounding towards zero
        // instead of down would give the wrong date.
        result.diagnostics.push_back(
            {"odd", Diagnostic::Severity::error, kOddText,
             {EvidenceReference::document(), EvidenceReference::dom(kOddText, {}),
              EvidenceReference::responseHeader(std::numeric_limits<std::int64_t>::max()),
              EvidenceReference::redirect(std::numeric_limits<std::int64_t>::min()),
              EvidenceReference::policyDocument("https://example.com/robots.txt", at(1969, 12, 31, 23, 59, 59))}});

        using Kind = ContentBlock::Kind;
        using Style = InlineRun::Style;
        // One entry for each block kind the coding names, including those the page yields already,
        // so the fixture does not depend on what the analyzer makes of the markup.
        const std::vector<Kind> kinds = {{Kind::Heading{6}}, {Kind::Paragraph{}},   {Kind::List{true}},
                                         {Kind::ListItem{}}, {Kind::Table{}},       {Kind::TableRow{}},
                                         {Kind::TableCell{false}}, {Kind::Quotation{}}, {Kind::Preformatted{}},
                                         {Kind::Landmark{"main"}}, {Kind::Other{kOddText}}};
        for (const auto& kind : kinds) {
            // The blocks share the id "odd-block"; the coding writes ids as plain text and does
            // not ask for them to be unique. Each run carries four styles at once, so a list of
            // different union cases is written as well.
            result.blocks.push_back(ContentBlock{
                "odd-block", kOddText, kind,
                {InlineRun{kOddText,
                           {{Style::Emphasis{}}, {Style::Strong{}}, {Style::Code{}}, {Style::Link{kOddText}}},
                           EvidenceReference::document(),
                           {ContentBlock::VisibilityHint::hiddenAttribute, ContentBlock::VisibilityHint::ariaHidden}}},
                {HTMLAttribute{kOddText, kOddText}},
                {ContentBlock::VisibilityHint::noscript},
                EvidenceReference::dom("n1", {0})});
        }
        result.links.push_back(LinkOccurrence{});  // every optional absent, every list empty
        // Starts from an empty image and sets the inline SVG alone, which puts markup and control
        // characters into a field that other images leave absent.
        result.images.push_back(ImageOccurrence{});
        result.images.back().inlineSVG = "<svg>" + kOddText + "</svg>";

        // Keys need the same escaping and repair as values, and the repair can change where a key
        // sorts or make two keys equal. Both ways of writing must then settle on the same order
        // and the same surviving entry. The empty array and the empty object cover containers that
        // have no line of their own to open.
        JSONValue::Map oddKeys;
        oddKeys.set("b", JSONValue::boolean(false));
        oddKeys.set("\xff", JSONValue::number("1"));  // repairs to U+FFFD, after "b" ...
        oddKeys.set("\xfe", JSONValue::number("2"));  // ... and to the same key as "\xff"
        oddKeys.set(kOddText, JSONValue::array({JSONValue::null(), JSONValue::string(kOddText), JSONValue::array({})}));
        oddKeys.set("emptyObject", JSONValue::object({}));
        // The raw text has nothing to do with the parsed value beside it. Encoding writes both as
        // given and does not compare them.
        result.structuredData.push_back(
            {"odd-json", kOddText, {StructuredDataBlock::Syntax::Valid{JSONValue::object(oddKeys)}},
             EvidenceReference::document()});
        result.structuredData.push_back(
            {"unchecked", "", {StructuredDataBlock::Syntax::NotChecked{}}, EvidenceReference::document()});
        result.findings.push_back({kOddText, Finding::Severity::information, kOddText, {}, {}});
        return result;
    }();
    return snapshot;
}

// A DOM with numbers the model never writes, and nesting deeper than any record.
JSON unusualDOM() {
    // The first number is 2^64 - 1, beyond the signed range, and the one under "i" is the lowest
    // signed value. The sign of -0.0 must survive. The escapes in "s" are resolved by the parser,
    // so the DOM holds the characters themselves.
    auto json = JSON::parse(R"({"u":18446744073709551615,"f":1.5,"e":1e300,"z":-0.0,"i":-9223372036854775808,
                                "empty":[[],{}],"s":"\u0001\u007f\u2028/","nested":{"b":[true,false,null]}})");
    JSON deep = JSON::array();
    // Each round wraps what exists so far: after i = 0 the value is [[],0], after i = 1 it is
    // [[[],0],1]. Moving the inner array keeps a round from copying the whole nest. The numbers
    // come after the nested array, so the writer has to return to the right indent a thousand
    // times.
    for (int i = 0; i < 1000; ++i) {
        JSON level = JSON::array();
        level.push_back(std::move(deep));
        level.push_back(i);
        deep = std::move(level);
    }
    json["deep"] = std::move(deep);
    return json;
}

// Pairs two ways to the same text. Lambdas without captures convert to these plain function
// pointers, and the values are built when a test calls them, not while the table is set up.
struct StreamedValue {
    const char* name;
    std::string (*streamed)(bool pretty);
    std::string (*reference)(bool pretty);
};

// Within a row both functions have to start from the same value and pass on the same pretty flag;
// otherwise a difference would say nothing about the writers. The name becomes part of the test's
// name.
const StreamedValue kStreamedValues[] = {
    {"OddAnalysedSnapshot", [](bool pretty) { return encodeJSONText(oddSnapshot(), pretty); },
     [](bool pretty) { return writeJSON(encodeJSON(oddSnapshot()), pretty); }},
    {"ReviewIssuesOfOddSnapshot", [](bool pretty) { return encodeJSONText(PageReview::issues(oddSnapshot()), pretty); },
     [](bool pretty) { return writeJSON(encodeJSON(PageReview::issues(oddSnapshot())), pretty); }},
    {"HandBuiltSnapshot", [](bool pretty) { return encodeJSONText(handBuiltSnapshot(), pretty); },
     [](bool pretty) { return writeJSON(encodeJSON(handBuiltSnapshot()), pretty); }},
    {"EmptySnapshot", [](bool pretty) { return encodeJSONText(PageSnapshot{}, pretty); },
     [](bool pretty) { return writeJSON(encodeJSON(PageSnapshot{}), pretty); }},
    {"BareText", [](bool pretty) { return encodeJSONText(kOddText, pretty); },
     [](bool pretty) { return writeJSON(encodeJSON(kOddText), pretty); }},
    {"EmptyList", [](bool pretty) { return encodeJSONText(std::vector<Finding>{}, pretty); },
     [](bool pretty) { return writeJSON(encodeJSON(std::vector<Finding>{}), pretty); }},
    {"UnusualDOM",
     [](bool pretty) {
         std::string text;
         // This value is a DOM already, so it goes straight to the writer instead of through the
         // encoding of a model type.
         JSONWriter(text, pretty).value(unusualDOM());
         return text;
     },
     [](bool pretty) { return writeJSON(unusualDOM(), pretty); }},
};

// GoogleTest finds this by the argument's namespace and uses it when it prints a parameter, so
// failures show the name and not the bytes of the struct.
void PrintTo(const StreamedValue& value, std::ostream* out) { *out << value.name; }

class StreamedText : public ::testing::TestWithParam<std::tuple<StreamedValue, bool>> {};

TEST_P(StreamedText, IsWhatWriteJSONWritesOfTheDOM) {
    const auto& [value, pretty] = GetParam();
    const std::string streamed = value.streamed(pretty);
    const std::string reference = value.reference(pretty);
    // Checked apart from the comparison, since two texts that are wrong in the same way would
    // still be equal.
    EXPECT_TRUE(isValidUTF8(streamed));
    // Comes first and ends the test, so a difference in length is reported as two short numbers.
    ASSERT_EQ(streamed.size(), reference.size());
    EXPECT_TRUE(streamed == reference);  // not EXPECT_EQ: a diff of megabytes helps no one
}

// Seven values times two layouts give 14 tests. Bool() yields false and true, the second of which
// is the pretty layout.
INSTANTIATE_TEST_SUITE_P(Values, StreamedText, ::testing::Combine(::testing::ValuesIn(kStreamedValues), ::testing::Bool()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs each to be unique, hence the suffix for the layout,
                             // as in "BareTextCompact".
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Pretty" : "Compact");
                         });

TEST(JSONCoding, EveryASCIICharacterIsEscapedAsWriteJSONDoesAtAnyPosition) {
    // The writer skips eight bytes at a time; a character to escape must be caught wherever it falls.
    for (int character = 0; character < 0x80; ++character) {
        // 17 is two steps of eight and one byte over, so each character is tried in each slot of a
        // full step and in the remainder. With 128 characters that makes 2,176 comparisons.
        for (std::size_t position = 0; position < 17; ++position) {
            std::string text(17, 'a');
            text[position] = static_cast<char>(character);
            // Fatal, so one broken escape gives one message and not one for each position.
            ASSERT_EQ(encodeJSONText(text, false), writeJSON(encodeJSON(text), false))
                << "character " << character << " at " << position;
        }
    }
}

TEST(JSONCoding, BytesAreTheTextInABufferOfExactlyItsLength) {
    const auto bytes = encodeJSONBytes(oddSnapshot(), true);
    const auto text = encodeJSONText(oddSnapshot(), true);
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == text);
    // A vector that had grown while being filled would usually have room to spare; equal figures
    // show that the space was taken once, at the right length.
    EXPECT_EQ(bytes.capacity(), bytes.size());

    // A buffer measured wrongly is never overrun, nor handed out part-filled.
    Bytes small(text.size() - 1);
    // The two pointers mark the space still free, one byte short of the text. The last character
    // has nowhere to go, so the write itself must throw.
    JSONFixedBuffer tooSmall{small.data(), small.data() + small.size()};
    BasicJSONWriter<JSONFixedBuffer> overrunning(tooSmall, true);
    EXPECT_THROW(writeJSONValue(overrunning, oddSnapshot()), std::length_error);
    Bytes large(text.size() + 1);
    JSONFixedBuffer tooLarge{large.data(), large.data() + large.size()};
    BasicJSONWriter<JSONFixedBuffer> underrunning(tooLarge, true);
    // Nothing can throw here, as the text fits with one byte left. Only finish() notices the gap,
    // so it has to be called once the writing is done.
    writeJSONValue(underrunning, oddSnapshot());
    EXPECT_THROW(tooLarge.finish(), std::length_error);
}

TEST(JSONCoding, OddSnapshotHoldsEveryUnionCase) {
    // Guards the fixture: each case name of every union must reach the text above.
    const std::string text = encodeJSONText(oddSnapshot(), false);
    // The pattern "name":{ relies on the compact layout, which has no space after the colon, and
    // on a union case being a key with an object as its value. JSON quoted inside a string cannot
    // match by accident, because its quotes are written with backslashes.
    for (const char* caseName :
         {"document", "dom", "responseHeader", "redirect", "policyDocument", "heading", "paragraph", "list",
          "listItem", "table", "tableRow", "tableCell", "quotation", "preformatted", "landmark", "other", "emphasis",
          "strong", "code", "link", "missing", "empty", "text", "notChecked", "valid", "invalid", "object", "array",
          "string", "number", "bool", "null"}) {
        EXPECT_NE(text.find("\"" + std::string(caseName) + "\":{"), std::string::npos) << caseName;
    }
}

TEST(JSONCoding, ExportIsWhatTheWriterWritesOfItsOwnParse) {
    // The export streams a document of its own; parsing it back and writing it the DOM way, with its lists of
    // numbers on one line, must give it again.
    for (const bool includeSource : {false, true}) {
        // The exporter is run with and without the source, as that choice changes which parts of
        // the document are streamed.
        const auto bytes = SnapshotExporter::json(oddSnapshot(), includeSource);
        const std::string text(bytes.begin(), bytes.end());
        std::string again;
        // The first flag asks for the pretty layout, the second for lists of numbers on one line.
        // Equality then covers the order of keys, the escapes and the form of the numbers, and an
        // object that held the same key twice would not come back unchanged.
        JSONWriter(again, true, true).value(JSON::parse(text));
        EXPECT_TRUE(again == text) << "includeSource " << includeSource;
    }
}

TEST(JSONCoding, NumberListsOnOneLineChangeOnlyTheWhiteSpace) {
    const auto snapshot = oddSnapshot();
    std::string oneLine;
    // Written from the DOM, while the text below is streamed from the model; the option has to act
    // alike on both routes.
    JSONWriter(oneLine, true, true).value(encodeJSON(snapshot));
    const std::string streamed = [&] {
        std::string text;
        JSONWriter writer(text, true, true);
        writeJSONValue(writer, snapshot);
        return text;
    }();
    EXPECT_TRUE(streamed == oneLine);
    // Equal parses show that no value changed, and the shorter length in the next check shows that
    // the option had an effect at all, for instance on a childPath such as [1, 0].
    EXPECT_EQ(JSON::parse(oneLine), JSON::parse(writeJSON(encodeJSON(snapshot), true)));
    EXPECT_LT(oneLine.size(), writeJSON(encodeJSON(snapshot), true).size());

    // Lists of other values, and empty lists, keep their lines.
    const auto dom = JSON::parse(R"({"a":[1,-2,3],"b":[],"c":["x",1],"d":[[4],{"e":[5]}],"f":[1.5]})");
    std::string text;
    JSONWriter(text, true, true).value(dom);
    EXPECT_EQ(text,
              "{\n  \"a\": [1,-2,3],\n  \"b\": [],\n  \"c\": [\n    \"x\",\n    1\n  ],\n  \"d\": [\n    [4],\n"
              "    {\n      \"e\": [5]\n    }\n  ],\n  \"f\": [\n    1.5\n  ]\n}");
    std::string compact;
    // In the compact layout there are no line breaks to remove, so the option must make no
    // difference.
    JSONWriter(compact, false, true).value(dom);
    EXPECT_EQ(compact, writeJSON(dom, false));
}

// One refused input with the error it must cause. The path names the place of the fault in the
// manner of a JSON pointer: "/0/dom/nodeID" is the nodeID of the dom case in the first list
// element.
struct DecodingFailure {
    const char* json;
    JSONDecodingError::Kind kind;
    const char* path;
    const char* message;  // checked when not null
};

class EvidenceDecodingFailures : public ::testing::TestWithParam<DecodingFailure> {};

TEST_P(EvidenceDecodingFailures, FailWithTypedError) {
    const auto& row = GetParam();
    // FAIL is reached only if the decoding returns. An exception of another type is not caught
    // here and ends the test as a failure too, so the error's type is checked along with its
    // fields.
    try {
        decodeJSON<std::vector<EvidenceReference>>(JSON::parse(row.json));
        FAIL() << "decoded " << row.json;
    } catch (const JSONDecodingError& error) {
        EXPECT_EQ(error.kind, row.kind) << row.json;
        EXPECT_EQ(error.codingPath, row.path) << row.json;
        if (row.message) {
            EXPECT_STREQ(error.what(), row.message) << row.json;
        }
    }
}

using Kind = JSONDecodingError::Kind;
// The first three rows count keys that are known case names: two, none, and none again, as
// "Document" differs in case. A missing field is reported at its parent, "/0/dom", with
// keyNotFound, but a null one at its own path with valueNotFound. Neither "1" nor 1.5 passes for
// an integer index, and a time that cannot be read is corrupted data, not a wrong type. A bare
// "document" is refused because a case without a payload still needs its object.
INSTANTIATE_TEST_SUITE_P(
    Table, EvidenceDecodingFailures,
    ::testing::Values(
        DecodingFailure{R"([{"document":{},"dom":{"nodeID":"n1","childPath":[]}}])", Kind::typeMismatch, "/0",
                        "Invalid number of keys found, expected one."},
        DecodingFailure{R"([{}])", Kind::typeMismatch, "/0", "Invalid number of keys found, expected one."},
        DecodingFailure{R"([{"Document":{}}])", Kind::typeMismatch, "/0", "Invalid number of keys found, expected one."},
        DecodingFailure{R"([{"dom":{"nodeID":"n1"}}])", Kind::keyNotFound, "/0/dom", nullptr},
        DecodingFailure{R"([{"dom":{"nodeID":null,"childPath":[]}}])", Kind::valueNotFound, "/0/dom/nodeID", nullptr},
        DecodingFailure{R"([{"redirect":{"index":"1"}}])", Kind::typeMismatch, "/0/redirect/index", nullptr},
        DecodingFailure{R"([{"redirect":{"index":1.5}}])", Kind::typeMismatch, "/0/redirect/index", nullptr},
        DecodingFailure{R"([{"document":[]}])", Kind::typeMismatch, "/0/document", nullptr},
        DecodingFailure{R"([{"policyDocument":{"url":"https://a/robots.txt","fetchedAt":"yesterday"}}])",
                        Kind::dataCorrupted, "/0/policyDocument/fetchedAt", nullptr},
        DecodingFailure{R"(["document"])", Kind::typeMismatch, "/0", nullptr}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

TEST(JSONCoding, UnionDecodingIgnoresKeysThatAreNoCaseNames) {
    // The extra "x" does not add to the count of cases, so exactly one is left. The second check
    // shows the same tolerance inside a payload: an unknown field under "document" is passed over.
    auto decoded = decodeJSON<EvidenceReference>(JSON::parse(R"({"dom":{"nodeID":"n2","childPath":[0,1]},"x":1})"));
    EXPECT_EQ(decoded, EvidenceReference::dom("n2", {0, 1}));
    EXPECT_EQ(decodeJSON<EvidenceReference>(JSON::parse(R"({"document":{"ignored":true}})")),
              EvidenceReference::document());
}

TEST(JSONCoding, EnumerationsDecodeOnlyFromExactCaseNames) {
    EXPECT_EQ(decodeJSON<Diagnostic::Severity>(JSON("warning")), Diagnostic::Severity::warning);
    // No folding of case, no trimming and no default for an empty text. The number tried after the
    // loop shows that the underlying value of an enumerator is not accepted in place of its name.
    for (const char* text : {"Warning", "WARNING", " warning", ""}) {
        EXPECT_THROW(decodeJSON<Diagnostic::Severity>(JSON(text)), JSONDecodingError) << text;
    }
    EXPECT_THROW(decodeJSON<Diagnostic::Severity>(JSON(1)), JSONDecodingError);
}

TEST(JSONCoding, OptionalFieldsMayBeMissingOrNullRequiredOnesMayNot) {
    auto profile = R"({"name":"p","userAgent":"","additionalHeaders":[]})";
    // Left without its closing brace so that a test can append fields before closing it. The
    // profile has an empty userAgent, which is present and therefore enough for a required field.
    auto base = std::string(R"({"origin":"localFixture","requestedURL":"file:///x","finalURL":"file:///x",)") +
                R"("fetchedAt":"2025-01-31T09:15:00Z","profile":)" + profile + R"(,"headers":[],"redirects":[])";
    // Status is given as null and rendering is not given at all, so the two forms of absence are
    // tested side by side in one record.
    auto decoded = decodeJSON<ResponseProvenance>(JSON::parse(base + R"(,"status":null})"));
    EXPECT_FALSE(decoded.status.has_value());
    EXPECT_FALSE(decoded.rendering.has_value());
    // This record lacks the profile, the headers and the redirects. The lists are not replaced by
    // empty ones, so a list with nothing in it has to be written out as [].
    EXPECT_THROW(decodeJSON<ResponseProvenance>(JSON::parse(
                     R"({"origin":"http","requestedURL":"a","finalURL":"a","fetchedAt":"2025-01-31T09:15:00Z"})")),
                 JSONDecodingError);
}

TEST(JSONCoding, KeysAreRecognisedOnlyByTheirExactText) {
    // Starts from a valid encoding, so the key that is taken away or renamed is the only possible
    // reason for a failure.
    auto json = encodeJSON(PageSnapshot(ResponseProvenance{}, SourceCapture::fromHTML("")));
    for (const char* key : {"version", "coverage"}) {
        // A new copy each time round, so one key is missing at a time and each is shown to be
        // required by itself.
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decodeJSON<PageSnapshot>(missing), JSONDecodingError) << key;
    }
    auto renamed = json;
    // The value is carried over to the new key before the old one is erased. It is still the right
    // value, and the decoding fails only because "Version" does not stand in for "version".
    renamed["Version"] = renamed["version"];
    renamed.erase("version");
    EXPECT_THROW(decodeJSON<PageSnapshot>(renamed), JSONDecodingError);
}

}  // namespace JSONCodingTests
}  // namespace quiverbed
