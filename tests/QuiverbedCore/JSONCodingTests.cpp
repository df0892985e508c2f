/*
 * Fixes the JSON form of the model types, both as written text and as decoded values. A hand-built
 * snapshot is encoded and compared with a full expected text, then decoded again and compared with
 * itself. Smaller tests cover text repair, unions, enumerations, optional fields and key names.
 * Decoding failures come from a table whose rows give the input, the kind of error, the path to
 * the faulty place and sometimes the message.
 */
#include "QuiverbedCore/JSONCoding.h"

#include <gtest/gtest.h>

#include "QuiverbedCore/PageSnapshot.h"

namespace quiverbed {
namespace {

// Builds a UTC time in whole seconds, so at(2025, 1, 31, 9, 15, 0) is 2025-01-31T09:15:00Z.
// Nothing checks the arguments, so callers pass a real calendar date.
Timestamp at(int year, unsigned month, unsigned day, int hours, int minutes, int seconds) {
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / month / day} + std::chrono::hours{hours} + std::chrono::minutes{minutes} +
           std::chrono::seconds{seconds};
}

// A small snapshot that touches every form the coding knows.
PageSnapshot handBuiltSnapshot() {
    PageSnapshot snapshot;
    // The 999 milliseconds show that times are cut to the second and not rounded: the expected
    // text has 09:15:00Z, where rounding would give 09:15:01Z. The values are positional, so their
    // order must follow the struct's fields. The final nullopt leaves no key in the output.
    snapshot.provenance = ResponseProvenance{ResponseProvenance::Origin::http,
                                             "https://example.com/a",
                                             "https://example.com/b",
                                             at(2025, 1, 31, 9, 15, 0) + std::chrono::milliseconds{999},
                                             RequestProfile{"Quiverleaf anonymous", "Quiverleaf/0.1", {}},
                                             200,
                                             {HTTPHeader{"Content-Type", "text/html"}},
                                             {RedirectHop{"https://example.com/a", "https://example.com/b", 301, {}}},
                                             std::nullopt};
    // The accented letter takes two bytes in UTF-8, which makes nine bytes in all. The expected
    // text therefore shows the source twice: as twelve base64 characters without padding, and as
    // decoded text with the letter unescaped.
    snapshot.source = SourceCapture::fromHTML("<p>é</p>");
    // Each reference is written as an object with one key naming its case. The document case
    // carries nothing and still gets an empty object, while dom holds its node ID and child path.
    snapshot.diagnostics = {Diagnostic{"html.recovered-dom",
                                       Diagnostic::Severity::warning,
                                       "Recovered.",
                                       {EvidenceReference::document(), EvidenceReference::dom("n3", {1, 0}),
                                        EvidenceReference::responseHeader(0), EvidenceReference::redirect(0),
                                        EvidenceReference::policyDocument("https://example.com/robots.txt",
                                                                          at(2025, 1, 31, 9, 15, 1))}}};
    snapshot.coverage = {Coverage{Capability::htmlDOM, Coverage::State::complete, {}}};
    // The empty optional after the ID is left out of the expected text, whereas the empty
    // attributes list is written as []. The heading level ends up one object deeper, as
    // {"heading":{"level":2}}.
    snapshot.blocks = {ContentBlock{"block-n3",
                                    std::nullopt,
                                    {ContentBlock::Kind::Heading{2}},
                                    {InlineRun{"Hi", {{InlineRun::Style::Link{"n4"}}}, EvidenceReference::dom("n5", {1, 0, 0}), {}}},
                                    {},
                                    {ContentBlock::VisibilityHint::noscript},
                                    EvidenceReference::dom("n3", {1, 0})}};
    // Text has an unnamed payload, which is written under the key "_0": {"text":{"_0":"A cat"}}.
    // The width stays a string and is not turned into a number.
    snapshot.images = {ImageOccurrence{"image-n6", std::nullopt, std::nullopt, {},
                                       {ImageOccurrence::AlternativeText::Text{"A cat"}}, std::nullopt, "100",
                                       std::nullopt, std::nullopt, {}, EvidenceReference::dom("n6", {1, 1})}};
    JSONValue::Map map;
    map.set("@type", JSONValue::string("Person"));
    map.set("age", JSONValue::number("42"));
    // The raw script text and its parsed tree are stored side by side. In the output the raw text
    // is one escaped string, while the tree spells out the type of each value, so 42 appears as
    // {"number":{"_0":"42"}}.
    snapshot.structuredData = {StructuredDataBlock{"n7", R"({"@type":"Person","age":42})",
                                                   {StructuredDataBlock::Syntax::Valid{JSONValue::object(map)}},
                                                   EvidenceReference::dom("n7", {0, 2})}};
    return snapshot;
}

TEST(JSONCoding, HandBuiltSnapshotIsWrittenByteForByte) {
    // Object keys are in sorted order, whatever order the fields were filled in, and each level is
    // indented by two spaces. The literal opens right at the brace and ends at the last one, so a
    // leading or trailing newline in the writer's output would fail the comparison. A new field in
    // any of these types that is written to JSON has to be added here at its sorted place.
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
    // With the time cut to the second, everything else must match exactly. The change has to come
    // after the inequality check above, which needs the original milliseconds.
    snapshot.provenance.fetchedAt = at(2025, 1, 31, 9, 15, 0);
    EXPECT_EQ(decoded, snapshot);
}

TEST(JSONCoding, InvalidUTF8IsRepairedNotThrown) {
    // The literal is split after \xff because the b that follows would otherwise be read as
    // another hex digit. The five bytes hold two faults: a byte that never occurs in UTF-8, and a
    // three-byte sequence missing its last byte. Each becomes one U+FFFD, so the two bytes e2 82
    // give a single replacement character.
    HTTPHeader header{"X-Broken", std::string("a\xff" "b\xe2\x82", 5)};
    auto text = writeJSON(encodeJSON(header), false);
    EXPECT_EQ(text, "{\"name\":\"X-Broken\",\"value\":\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"}");
}

// JSON also allows a slash to be written as \/, which would decode to the same value but change
// the bytes of the output.
TEST(JSONCoding, SlashesAreNotEscaped) {
    EXPECT_EQ(writeJSON(encodeJSON(HTTPHeader{"Link", "</a/b>"}), false), R"({"name":"Link","value":"</a/b>"})");
}

// One row of the failure table. The path names each step from the root after a slash, with array
// positions as numbers: /0/dom/nodeID is the nodeID of the dom object in the first element.
struct DecodingFailure {
    const char* json;
    JSONDecodingError::Kind kind;
    const char* path;
    const char* message;  // checked when not null
};

class EvidenceDecodingFailures : public testing::TestWithParam<DecodingFailure> {};

// Decodes the row's text as a list of evidence and expects a JSONDecodingError. An exception of
// another type is not caught here and fails the test, so each row's text must itself be
// well-formed JSON.
TEST_P(EvidenceDecodingFailures, FailWithTypedError) {
    const auto& row = GetParam();
    try {
        decodeJSON<std::vector<EvidenceReference>>(JSON::parse(row.json));
        // Reached only when decoding succeeds.
        FAIL() << "decoded " << row.json;
    } catch (const JSONDecodingError& error) {
        EXPECT_EQ(error.kind, row.kind) << row.json;
        EXPECT_EQ(error.codingPath, row.path) << row.json;
        // Without this guard a row with no message would fail, since EXPECT_STREQ treats null as
        // different from any text.
        if (row.message) {
            EXPECT_STREQ(error.what(), row.message) << row.json;
        }
    }
}

using Kind = JSONDecodingError::Kind;
// A missing key is reported at the object that lacks it (/0/dom), but a null or a value of the
// wrong type at the key itself (/0/dom/nodeID). "Document" with a capital counts as no case name
// at all, so it gives the same message as an empty object. Tests are named by position, Row0
// onwards, so a row added in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, EvidenceDecodingFailures,
    testing::Values(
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
    // Only case names count towards the one-key rule, so "x" beside "dom" does no harm, while
    // "document" beside "dom" fails in the table above.
    auto decoded = decodeJSON<EvidenceReference>(JSON::parse(R"({"dom":{"nodeID":"n2","childPath":[0,1]},"x":1})"));
    EXPECT_EQ(decoded, EvidenceReference::dom("n2", {0, 1}));
    EXPECT_EQ(decodeJSON<EvidenceReference>(JSON::parse(R"({"document":{"ignored":true}})")),
              EvidenceReference::document());
}

TEST(JSONCoding, EnumerationsDecodeOnlyFromExactCaseNames) {
    EXPECT_EQ(decodeJSON<Diagnostic::Severity>(JSON("warning")), Diagnostic::Severity::warning);
    // Neither letter case nor surrounding space is forgiven, and the empty string gives no
    // default.
    for (const char* text : {"Warning", "WARNING", " warning", ""}) {
        EXPECT_THROW(decodeJSON<Diagnostic::Severity>(JSON(text)), JSONDecodingError) << text;
    }
    // A number is refused too and is not taken as the position of a case.
    EXPECT_THROW(decodeJSON<Diagnostic::Severity>(JSON(1)), JSONDecodingError);
}

TEST(JSONCoding, OptionalFieldsMayBeMissingOrNullRequiredOnesMayNot) {
    auto profile = R"({"name":"p","userAgent":"","additionalHeaders":[]})";
    // The object is left open on purpose: the caller appends any further fields and the closing
    // brace.
    auto base = std::string(R"({"origin":"localFixture","requestedURL":"file:///x","finalURL":"file:///x",)") +
                R"("fetchedAt":"2025-01-31T09:15:00Z","profile":)" + profile + R"(,"headers":[],"redirects":[])";
    // Covers both ways of being absent at once: status is present but null, and rendering has no
    // key.
    auto decoded = decodeJSON<ResponseProvenance>(JSON::parse(base + R"(,"status":null})"));
    EXPECT_FALSE(decoded.status.has_value());
    EXPECT_FALSE(decoded.rendering.has_value());
    // Profile, headers and redirects are all missing here. An empty list has to be written as [],
    // as in the base text above, and cannot be left out.
    EXPECT_THROW(decodeJSON<ResponseProvenance>(JSON::parse(
                     R"({"origin":"http","requestedURL":"a","finalURL":"a","fetchedAt":"2025-01-31T09:15:00Z"})")),
                 JSONDecodingError);
}

TEST(JSONCoding, KeysAreRecognisedOnlyByTheirExactText) {
    // Starts from a complete encoding, so the only thing wrong in each case below is the key that
    // was removed or renamed.
    auto json = encodeJSON(PageSnapshot(ResponseProvenance{}, SourceCapture::fromHTML("")));
    for (const char* key : {"version", "coverage"}) {
        // A fresh copy for each key keeps the removals apart, so each one must be enough to fail
        // by itself.
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decodeJSON<PageSnapshot>(missing), JSONDecodingError) << key;
    }
    auto renamed = json;
    // The value moves over unchanged and only the capital letter differs. It has to be copied
    // before the old key is erased, or there would be nothing left to copy.
    renamed["Version"] = renamed["version"];
    renamed.erase("version");
    EXPECT_THROW(decodeJSON<PageSnapshot>(renamed), JSONDecodingError);
}

}  // namespace
}  // namespace quiverbed
