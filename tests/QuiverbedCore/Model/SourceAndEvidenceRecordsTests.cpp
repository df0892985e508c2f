#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

#include <unordered_set>

#include <gtest/gtest.h>

#include "QuiverbedCore/JSON/JSONCoding.h"

namespace quiverbed {
namespace SourceAndEvidenceRecordsTests {

TEST(SourceCapture, FromHTMLHoldsTheUTF8Bytes) {
    auto empty = SourceCapture::fromHTML("");
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_EQ(empty.decodedHTML, "");
    EXPECT_EQ(empty.encoding, "utf-8");
    EXPECT_EQ(empty.completeness, SourceCapture::Completeness::complete);

    auto accent = SourceCapture::fromHTML("é");
    EXPECT_EQ(accent.bytes, (Bytes{0xC3, 0xA9}));
    EXPECT_EQ(accent.decodedHTML, "é");
}

TEST(ResponseProvenance, CreatedWithNineFieldsHasNoRendering) {
    ResponseProvenance provenance{ResponseProvenance::Origin::http, "https://a/", "https://a/", Timestamp{}, {},
                                  200, {}, {}, "text/html"};
    EXPECT_FALSE(provenance.rendering.has_value());
    EXPECT_FALSE(encodeJSON(provenance).contains("rendering"));
}

TEST(EvidenceReference, EqualityAndHashingAgree) {
    using std::chrono::seconds;
    std::hash<EvidenceReference> hash;
    auto a = EvidenceReference::dom("n1", {0, 1});
    EXPECT_EQ(a, EvidenceReference::dom("n1", {0, 1}));
    EXPECT_EQ(hash(a), hash(EvidenceReference::dom("n1", {0, 1})));
    EXPECT_NE(a, EvidenceReference::dom("n1", {0, 2}));
    EXPECT_NE(a, EvidenceReference::dom("n1", {0}));
    EXPECT_NE(EvidenceReference::responseHeader(1), EvidenceReference::redirect(1));
    EXPECT_NE(EvidenceReference::policyDocument("https://a/robots.txt", Timestamp{}),
              EvidenceReference::policyDocument("https://a/robots.txt", Timestamp{} + seconds{1}));
    EXPECT_EQ(EvidenceReference::document(), EvidenceReference::document());

    // De-duplication keeps cases apart even where their payloads match.
    std::unordered_set<EvidenceReference> set{EvidenceReference::responseHeader(1), EvidenceReference::redirect(1),
                                              EvidenceReference::responseHeader(1), EvidenceReference::document(),
                                              EvidenceReference::document()};
    EXPECT_EQ(set.size(), 3u);
}

TEST(EvidenceReference, HeaderAndRedirectWithTheSameIndexEncodeUnderDifferentKeys) {
    EXPECT_EQ(encodeJSON(EvidenceReference::responseHeader(1)).dump(), R"({"responseHeader":{"index":1}})");
    EXPECT_EQ(encodeJSON(EvidenceReference::redirect(1)).dump(), R"({"redirect":{"index":1}})");
    EXPECT_EQ(encodeJSON(EvidenceReference::document()).dump(), R"({"document":{}})");
}

TEST(RawValueEnumerations, ConvertOnlyFromExactCaseNames) {
    EXPECT_EQ(fromString<Coverage::State>("complete"), Coverage::State::complete);
    EXPECT_EQ(fromString<Coverage::State>("Complete"), std::nullopt);
    EXPECT_EQ(fromString<Coverage::State>("notImplemented"), Coverage::State::notImplemented);
    EXPECT_EQ(fromString<ResponseProvenance::Origin>("webKitDOM"), ResponseProvenance::Origin::webKitDOM);
    EXPECT_EQ(fromString<ResponseProvenance::Origin>("webkitDOM"), std::nullopt);
    EXPECT_EQ(toString(SourceCapture::Completeness::truncated), "truncated");
    EXPECT_EQ(toString(Diagnostic::Severity::error), "error");
}

TEST(Capability, AllCasesInDeclarationOrder) {
    auto cases = allCases<Capability>();
    ASSERT_EQ(cases.size(), 16u);
    EXPECT_EQ(cases.front(), Capability::htmlDOM);
    EXPECT_EQ(cases.back(), Capability::javascriptRendering);
    EXPECT_EQ(toString(cases[11]), "verifiedProviderAccess");
}

}  // namespace SourceAndEvidenceRecordsTests
}  // namespace quiverbed
