// Equality and JSON forms of the content, link, image, metadata, structured-data, policy and report records.
#include <gtest/gtest.h>

#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverbed {
namespace ModelRecordsTests {

std::string compact(const auto& value) { return writeJSON(encodeJSON(value), false); }

TEST(ContentRecords, KindsDifferByCaseAndPayload) {
    using K = ContentBlock::Kind;
    EXPECT_NE(K{K::Heading{2}}, K{K::Heading{3}});
    EXPECT_NE(K{K::List{true}}, K{K::List{false}});
    EXPECT_NE(K{K::Landmark{"main"}}, K{K::Other{"main"}});
    EXPECT_EQ(compact(K{K::Paragraph{}}), R"({"paragraph":{}})");
    EXPECT_EQ(compact(K{K::TableCell{true}}), R"({"tableCell":{"header":true}})");
}

TEST(ContentRecords, StyleOrderAndEmptyLinkPayloadMatter) {
    using S = InlineRun::Style;
    InlineRun run{"x", {{S::Emphasis{}}, {S::Strong{}}}, EvidenceReference::dom("n1", {0}), {}};
    auto swapped = run;
    std::swap(swapped.styles[0], swapped.styles[1]);
    EXPECT_NE(run, swapped);

    S emptyLink{S::Link{""}};
    EXPECT_EQ(compact(emptyLink), R"({"link":{"nodeID":""}})");
    EXPECT_EQ(decodeJSON<S>(encodeJSON(emptyLink)), emptyLink);
    EXPECT_NE(emptyLink, S{S::Code{}});
}

TEST(ContentRecords, AbsentParentIsLeftOutButAnEmptyOneIsKept) {
    ContentBlock block{"block-n1", std::nullopt, {ContentBlock::Kind::Paragraph{}}, {}, {}, {},
                       EvidenceReference::dom("n1", {1})};
    EXPECT_FALSE(encodeJSON(block).contains("parentID"));
    EXPECT_EQ(decodeJSON<ContentBlock>(encodeJSON(block)), block);
    block.parentID = "";
    EXPECT_EQ(encodeJSON(block).at("parentID"), "");
    EXPECT_EQ(decodeJSON<ContentBlock>(encodeJSON(block)), block);
}

TEST(ContentRecords, VisibilityHintsConvertOnlyFromExactNames) {
    using H = ContentBlock::VisibilityHint;
    EXPECT_EQ(fromString<H>("noscript"), H::noscript);
    EXPECT_EQ(fromString<H>("ariaHidden"), H::ariaHidden);
    EXPECT_EQ(fromString<H>("hiddenAttribute"), H::hiddenAttribute);
    for (const char* text : {"AriaHidden", "aria-hidden", "hidden", " noscript"}) {
        EXPECT_EQ(fromString<H>(text), std::nullopt) << text;
        EXPECT_THROW(decodeJSON<H>(JSON(text)), JSONDecodingError) << text;
    }
}

TEST(LinkImageMetadataRecords, AlternativeTextStates) {
    using A = ImageOccurrence::AlternativeText;
    A spaces{A::Text{"   "}};
    EXPECT_NE(spaces, A{A::Empty{}});
    EXPECT_NE(A{A::Missing{}}, A{A::Empty{}});
    EXPECT_EQ(compact(spaces), R"({"text":{"_0":"   "}})");
    EXPECT_EQ(compact(A{A::Missing{}}), R"({"missing":{}})");
    EXPECT_EQ(compact(A{A::Empty{}}), R"({"empty":{}})");
    EXPECT_EQ(decodeJSON<A>(encodeJSON(spaces)), spaces);
}

TEST(LinkImageMetadataRecords, AbsentOptionalsAreLeftOutPresentEmptyOnesKept) {
    ImageOccurrence::Candidate candidate{"a.png",
                                         {"a.png", "https://x/a.png", ResolvedReference::Kind::resource},
                                         std::nullopt, std::nullopt, std::nullopt,
                                         EvidenceReference::dom("n2", {0})};
    auto json = encodeJSON(candidate);
    EXPECT_EQ(json.size(), 3u);
    EXPECT_TRUE(json.contains("original") && json.contains("destination") && json.contains("evidence"));

    LinkOccurrence link{};
    link.evidence = EvidenceReference::dom("n3", {0});
    EXPECT_FALSE(encodeJSON(link).contains("resolvedAriaLabelledByText"));
    link.resolvedAriaLabelledByText = std::string();
    EXPECT_EQ(encodeJSON(link).at("resolvedAriaLabelledByText"), "");
    EXPECT_EQ(decodeJSON<LinkOccurrence>(encodeJSON(link)), link);

    auto reordered = link;
    link.relationTokens = {"nofollow", "ugc"};
    reordered.relationTokens = {"ugc", "nofollow"};
    EXPECT_NE(link, reordered);
}

TEST(LinkImageMetadataRecords, RawValuesAreExact) {
    EXPECT_EQ(fromString<LinkOccurrence::Classification>("sameOrigin"), LinkOccurrence::Classification::sameOrigin);
    for (const char* text : {"SameOrigin", "same-origin", "same_origin"}) {
        EXPECT_EQ(fromString<LinkOccurrence::Classification>(text), std::nullopt) << text;
    }
    EXPECT_EQ(fromString<MetadataOccurrence::Kind>("hreflang"), MetadataOccurrence::Kind::hreflang);
    EXPECT_EQ(fromString<MetadataOccurrence::Kind>("hrefLang"), std::nullopt);
    EXPECT_EQ(fromString<SchemaFormatOccurrence::Format>("rdfa"), SchemaFormatOccurrence::Format::rdfa);
    EXPECT_EQ(fromString<SchemaFormatOccurrence::Format>("RDFa"), std::nullopt);
}

TEST(StructuredDataRecords, SyntaxCasesAreDistinct) {
    using Syntax = StructuredDataBlock::Syntax;
    EXPECT_NE(Syntax{Syntax::Valid{JSONValue::null()}}, Syntax{Syntax::NotChecked{}});
    EXPECT_EQ(compact(Syntax{Syntax::Valid{JSONValue::null()}}), R"({"valid":{"_0":{"null":{}}}})");
    EXPECT_EQ(compact(Syntax{Syntax::NotChecked{}}), R"({"notChecked":{}})");
    EXPECT_EQ(compact(Syntax{Syntax::Invalid{"Bad."}}), R"({"invalid":{"message":"Bad."}})");
    EXPECT_NE(Syntax{Syntax::Invalid{"a"}}, Syntax{Syntax::Invalid{"b"}});
}

TEST(PolicyRecords, CrawlRowWithoutResponseOmitsTimeAndRule) {
    PolicyEvidence row{PolicyEvidence::Dimension::robotsCrawlPermission,
                       PolicyEvidence::Conclusion::unknown,
                       "Googlebot",
                       "https://example.com/robots.txt",
                       std::nullopt,
                       {},
                       std::nullopt,
                       "Googlebot: unreachable.",
                       {},
                       {}};
    EXPECT_EQ(compact(row),
              R"({"conclusion":"unknown","dimension":"robotsCrawlPermission","evidence":[],)"
              R"("explanation":"Googlebot: unreachable.","limitations":[],"origin":"https://example.com/robots.txt",)"
              R"("profile":"Googlebot","rawValues":[]})");
    EXPECT_EQ(decodeJSON<PolicyEvidence>(encodeJSON(row)), row);

    auto json = encodeJSON(row);
    json["conclusion"] = "Unknown";
    EXPECT_THROW(decodeJSON<PolicyEvidence>(json), JSONDecodingError);
    EXPECT_EQ(fromString<PolicyEvidence::Dimension>("IndexingDirective"), std::nullopt);

    auto reordered = row;
    row.limitations = {"a", "b"};
    reordered.limitations = {"b", "a"};
    EXPECT_NE(row, reordered);

    Finding finding{"metadata.title.missing", Finding::Severity::warning, "No title.", {}, {}};
    auto other = finding;
    other.severity = Finding::Severity::review;
    EXPECT_NE(finding, other);
}

TEST(SchemaValidationRecords, IssueIdentityAndSortedTerms) {
    SchemaValidationIssue whole{"schema.jsonld.invalid-json", SchemaValidationIssue::Severity::error, "n4", "",
                                std::nullopt, "Invalid.", {}};
    EXPECT_EQ(whole.id(), "n4::schema.jsonld.invalid-json:");
    EXPECT_FALSE(encodeJSON(whole).contains("term"));

    SchemaValidationIssue issue{"schema.vocabulary.unexpected-domain", SchemaValidationIssue::Severity::advisory,
                                "n4", "/a~1b", "name", "Unexpected.", {"name", "Person"}};
    EXPECT_EQ(issue.id(), "n4:/a~1b:schema.vocabulary.unexpected-domain:name");
    EXPECT_EQ(issue.expectedTerms, (std::vector<std::string>{"Person", "name"}));

    // A decoded issue keeps the order it was written in.
    auto json = encodeJSON(issue);
    json["expectedTerms"] = {"name", "Person"};
    EXPECT_EQ(decodeJSON<SchemaValidationIssue>(json).expectedTerms, (std::vector<std::string>{"name", "Person"}));
    EXPECT_THROW(decodeJSON<SchemaValidationIssue::Severity>(JSON("Error")), JSONDecodingError);
}

TEST(SchemaValidationRecords, LimitsAndReports) {
    EXPECT_EQ(SchemaValidationLimits::standard, (SchemaValidationLimits{50000, 64, 200}));
    SchemaValidationReport report{"30.0", SchemaValidationReport::Status::notChecked, 0, 0, {}, {"a", "b"}};
    EXPECT_EQ(encodeJSON(report).at("status"), "notChecked");
    auto reordered = report;
    reordered.limitations = {"b", "a"};
    EXPECT_NE(report, reordered);
}

TEST(SiteTechnologyRecords, FormsAndOrderSensitivity) {
    using Category = SiteTechnologyDetection::Category;
    SiteTechnologyReport empty{{}, {"Hints only."}};
    EXPECT_EQ(compact(empty), R"({"detections":[],"limitations":["Hints only."]})");
    EXPECT_EQ(decodeJSON<Category>(JSON("delivery")), Category::delivery);
    EXPECT_THROW(decodeJSON<Category>(JSON("Delivery")), JSONDecodingError);
    EXPECT_THROW(decodeJSON<Category>(JSON(2)), JSONDecodingError);

    SiteTechnologyDetection detection{Category::server, "nginx", {"a", "b"},
                                      {EvidenceReference::responseHeader(2), EvidenceReference::document()}};
    EXPECT_EQ(compact(detection),
              R"({"category":"server","evidence":[{"responseHeader":{"index":2}},{"document":{}}],)"
              R"("name":"nginx","signals":["a","b"]})");
    auto swapped = detection;
    std::swap(swapped.signals[0], swapped.signals[1]);
    EXPECT_NE(detection, swapped);
    swapped = detection;
    std::swap(swapped.evidence[0], swapped.evidence[1]);
    EXPECT_NE(detection, swapped);
}

}  // namespace ModelRecordsTests
}  // namespace quiverbed
