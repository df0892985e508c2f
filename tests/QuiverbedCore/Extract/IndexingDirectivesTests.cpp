/*
 * Asks IndexingDirectives::interpret what robots metas and X-Robots-Tag headers mean for a crawler
 * token, and checks the answer, its explanation, the limitations, the raw lines and their
 * evidence. Two tables of cases run through DirectiveCases, which puts the same input to
 * Googlebot, googlebot-news and GPTBot. A case states its Google results in the short form Google,
 * and helpers turn that into the full texts to expect. The single tests after the tables cover
 * collection order, unknown tokens, token spelling and JSON.
 */
#include "QuiverbedCore/Extract/IndexingDirectives.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "QuiverbedCore/JSON/JSONCoding.h"

namespace quiverbed {
namespace IndexingDirectivesTests {

// These texts are compared character by character with what interpret returns, so a change of
// wording there has to be repeated here.
const std::string kGoogleObservation =
    "An observed directive is not proof that Google fetched, indexed or removed this URL.";
const std::string kGoogleDiscovery = "Google must crawl a URL to discover its meta and response-header directives.";
const std::string kTiming = "Time-dependent unavailable_after directives are preserved but are not evaluated.";
const std::string kScope =
    "Coalesced response headers cannot distinguish an unprefixed directive after another crawler's scope from a "
    "separate general header; applicability is unknown.";
const std::string kProhibited =
    "Applicable noindex or none prohibits Google indexing; the restrictive instruction wins conflicts.";
const std::string kUnresolved =
    "Collected directives have unresolved timing or header scope; indexing prohibition is unknown.";
const std::string kNotProhibited =
    "No applicable noindex or none was observed; this does not establish indexing eligibility.";
const std::string kUnknownSemantics = "Google's robots meta/header semantics are not assumed for this profile.";
const std::string kUnknownPurposes =
    "OpenAI search, training and user-triggered access have separate purposes and robots.txt controls.";

// The token goes into the sentence just as the caller passed it, with its case and outer spaces.
std::string unknownExplanation(const std::string& token) {
    return "Raw indexing directives were collected; interpretation for " + token + " is unknown.";
}

struct Meta {
    std::string name;
    std::string value;
};

// Each meta gets its own node id, so evidence order can be told apart.
std::vector<MetadataOccurrence> robotsMetas(const std::vector<Meta>& metas) {
    std::vector<MetadataOccurrence> occurrences;
    for (std::size_t i = 0; i < metas.size(); ++i) {
        // The kind is robots whatever the meta's name is, so a bingbot meta is collected too. Ids
        // start at n10 with path {0, 1, 0}, followed by n11 with {0, 1, 1}; this leaves lower ids
        // such as n5 free for a test that adds a node of its own.
        occurrences.push_back(MetadataOccurrence{MetadataOccurrence::Kind::robots,
                                                 metas[i].name,
                                                 metas[i].value,
                                                 std::nullopt,
                                                 {{"name", metas[i].name}, {"content", metas[i].value}},
                                                 EvidenceReference::dom("n" + std::to_string(10 + i),
                                                                        {0, 1, static_cast<std::int64_t>(i)})});
    }
    return occurrences;
}

// What a Google token should conclude; the explanation follows from the answer.
struct Google {
    // True means indexing is prohibited, false that no applicable prohibition was observed, and
    // absent that the directives leave the question open.
    std::optional<bool> prohibits;
    // The two flags stand for the extra limitations on timing and header scope. They are
    // independent of the answer: a prohibition can come with either of them.
    bool timing = false;
    bool scope = false;
};

// GoogleTest uses this to print a mismatch, for example "absent+timing" in place of raw bytes.
std::ostream& operator<<(std::ostream& out, const Google& google) {
    out << (google.prohibits ? (*google.prohibits ? "true" : "false") : "absent");
    if (google.timing) out << "+timing";
    if (google.scope) out << "+scope";
    return out;
}

// Reduces a result to the short form so that a failure prints compactly. Limitations other than
// the two flagged ones are passed over here; the test compares the complete list separately, which
// catches extra, missing or reordered entries.
Google conclusionOf(const IndexingDirectives::Result& result) {
    Google google{result.prohibitsIndexing};
    for (const auto& limitation : result.limitations) {
        google.timing = google.timing || limitation == kTiming;
        google.scope = google.scope || limitation == kScope;
    }
    return google;
}

bool operator==(const Google& a, const Google& b) {
    return a.prohibits == b.prohibits && a.timing == b.timing && a.scope == b.scope;
}

// The order matters because vectors are compared element by element: the two general notes come
// first, then timing, then scope.
std::vector<std::string> googleLimitations(const Google& google) {
    std::vector<std::string> limitations{kGoogleObservation, kGoogleDiscovery};
    if (google.timing) limitations.push_back(kTiming);
    if (google.scope) limitations.push_back(kScope);
    return limitations;
}

// The answer alone selects the text, so a prohibition with open timing still gets kProhibited. The
// returned reference is to a namespace constant and stays valid after the call.
const std::string& googleExplanation(const Google& google) {
    if (!google.prohibits) return kUnresolved;
    return *google.prohibits ? kProhibited : kNotProhibited;
}

constexpr std::optional<bool> kAbsent = std::nullopt;

// One input with the results expected for two tokens. They are kept apart because a googlebot meta
// or header scope does not reach googlebot-news, nor the other way round.
struct Case {
    const char* name;
    std::vector<Meta> metas;
    std::vector<HTTPHeader> headers;
    Google googlebot;
    Google news;  // "googlebot-news"
};

// GoogleTest calls this to describe the parameter, so a failing case shows its name instead of a
// dump of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DirectiveCases : public ::testing::TestWithParam<Case> {};

TEST_P(DirectiveCases, GoogleTokensAndUnknownToken) {
    const Case& c = GetParam();
    const auto metadata = robotsMetas(c.metas);

    const auto googlebot = IndexingDirectives::interpret(metadata, c.headers, "Googlebot");
    const auto news = IndexingDirectives::interpret(metadata, c.headers, "googlebot-news");
    const auto gptbot = IndexingDirectives::interpret(metadata, c.headers, "GPTBot");

    // The short form is compared first, as it shows at a glance what differs; the explanation and
    // the full list of limitations then have to follow from the same expectation.
    EXPECT_EQ(conclusionOf(googlebot), c.googlebot);
    EXPECT_EQ(googlebot.explanation, googleExplanation(c.googlebot));
    EXPECT_EQ(googlebot.limitations, googleLimitations(c.googlebot));

    EXPECT_EQ(conclusionOf(news), c.news);
    EXPECT_EQ(news.explanation, googleExplanation(c.news));
    EXPECT_EQ(news.limitations, googleLimitations(c.news));

    // Every token collects every line, whichever crawler it names.
    EXPECT_EQ(gptbot.prohibitsIndexing, kAbsent);
    EXPECT_EQ(gptbot.explanation, unknownExplanation("GPTBot"));
    EXPECT_EQ(gptbot.limitations, (std::vector<std::string>{kUnknownSemantics, kUnknownPurposes}));
    EXPECT_EQ(googlebot.rawValues, gptbot.rawValues);
    EXPECT_EQ(news.rawValues, gptbot.rawValues);
    EXPECT_EQ(googlebot.evidence, gptbot.evidence);
    EXPECT_EQ(news.evidence, gptbot.evidence);
    // Each raw line has its own evidence entry, so the two lists can be read by a common index.
    EXPECT_EQ(gptbot.rawValues.size(), gptbot.evidence.size());
}

// Both leave the timing and scope flags false, so cases using them also assert that the two extra
// limitations are absent.
const Google kProhibits{true};
const Google kAllows{false};

HTTPHeader robotsHeader(std::string value) { return {"X-Robots-Tag", std::move(value)}; }

// A robots meta applies to both Google tokens, one named after a token just to that token.
// Directives are whole words split at commas or spaces, so "noindexing" does not match while
// "nofollow noindex" does. A prohibition wins over permissive directives in another meta. An
// applicable unavailable_after leaves the answer absent with the timing flag, since no date is
// evaluated. If noindex follows it, as in "unavailable_after: Friday, 25-Jun-2010 15:00:00 PST,
// noindex", the answer is true and the flag stays.
INSTANTIATE_TEST_SUITE_P(
    RobotsMeta, DirectiveCases,
    ::testing::Values(
        Case{"nothing", {}, {}, kAllows, kAllows},
        Case{"capitalNoindex", {{"robots", "NOINDEX, follow"}}, {}, kProhibits, kProhibits},
        Case{"none", {{"robots", "none"}}, {}, kProhibits, kProhibits},
        Case{"noneCapitals", {{"robots", "NONE"}}, {}, kProhibits, kProhibits},
        Case{"all", {{"robots", "all"}}, {}, kAllows, kAllows},
        Case{"followOnly", {{"robots", "index, follow"}}, {}, kAllows, kAllows},
        Case{"noindexInsideLongerWord", {{"robots", "noindexing, nonex"}}, {}, kAllows, kAllows},
        Case{"spaceSeparated", {{"robots", "nofollow noindex"}}, {}, kProhibits, kProhibits},
        Case{"googlebotMetaNotForNews", {{"googlebot", "noindex"}}, {}, kProhibits, kAllows},
        Case{"newsMetaOnlyForNews", {{"googlebot-news", "noindex"}}, {}, kAllows, kProhibits},
        Case{"otherCrawlerMeta", {{"bingbot", "noindex"}}, {}, kAllows, kAllows},
        Case{"metaNameTrimmedAndLowercased", {{" GoogleBot\n", "noindex"}}, {}, kProhibits, kAllows},
        Case{"restrictiveWinsAcrossMetas", {{"robots", "index, follow"}, {"googlebot", "none"}}, {}, kProhibits,
             kAllows},
        Case{"valuedDirectives", {{"robots", "max-snippet: 20, max-image-preview:large, max-video-preview:-1"}}, {},
             kAllows, kAllows},
        // The word after "name:" is the name's value, so an agent-prefixed meta value says nothing.
        Case{"agentPrefixInMetaValue", {{"robots", "googlebot: noindex"}}, {}, kAllows, kAllows},
        Case{"agentPrefixInMetaValueWithoutSpace", {{"robots", "googlebot:noindex, noarchive"}}, {}, kAllows,
             kAllows},
        Case{"unavailableAfter", {{"robots", "unavailable_after: 25 Jun 2010 15:00:00 PST"}}, {},
             Google{kAbsent, true}, Google{kAbsent, true}},
        // The date's own comma cuts it; the directive after it still counts.
        Case{"unavailableAfterDateWithComma", {{"robots", "unavailable_after: Friday, 25-Jun-2010 15:00:00 PST, noindex"}},
             {}, Google{true, true}, Google{true, true}},
        Case{"unavailableAfterForOtherCrawler", {{"bingbot", "unavailable_after: 2010-06-25"}}, {}, kAllows,
             kAllows}));

// A crawler prefix opens a scope, and what follows a later comma may belong to that crawler or be
// general. In "otherbot: noindex, noindex" the first directive is otherbot's, but the second is
// ambiguous, so the answer is absent with the scope flag. A following nofollow raises no doubt, as
// it could not prohibit indexing. For the token's own prefix the later directives count either
// way: "googlebot: nofollow, noindex" prohibits for Googlebot and is open for googlebot-news. A
// clear prohibition in another header settles the answer, yet the scope flag remains.
INSTANTIATE_TEST_SUITE_P(
    XRobotsTag, DirectiveCases,
    ::testing::Values(
        Case{"general", {}, {robotsHeader("noindex")}, kProhibits, kProhibits},
        Case{"ownScope", {}, {robotsHeader("googlebot: noindex")}, kProhibits, kAllows},
        Case{"newsScope", {}, {robotsHeader("googlebot-news: noindex")}, kAllows, kProhibits},
        Case{"prefixCaseAndSpacing", {}, {robotsHeader("  GoogleBot :  NoIndex ")}, kProhibits, kAllows},
        Case{"foreignScopeAlone", {}, {robotsHeader("otherbot: noindex")}, kAllows, kAllows},
        Case{"foreignScopeThenNoindex", {}, {robotsHeader("otherbot: noindex, noindex")}, Google{kAbsent, false, true},
             Google{kAbsent, false, true}},
        Case{"foreignScopeThenHarmlessDirective", {}, {robotsHeader("otherbot: noindex, nofollow")}, kAllows,
             kAllows},
        Case{"foreignScopeThenUnavailableAfter", {}, {robotsHeader("otherbot: nofollow, unavailable_after: 2030-01-01")},
             Google{kAbsent, false, true}, Google{kAbsent, false, true}},
        Case{"ownScopeContinues", {}, {robotsHeader("googlebot: nofollow, noindex")}, kProhibits,
             Google{kAbsent, false, true}},
        Case{"scopeSwitchesBack", {}, {robotsHeader("otherbot: noindex, googlebot: nofollow, none")}, kProhibits,
             Google{kAbsent, false, true}},
        Case{"unavailableAfter", {}, {robotsHeader("unavailable_after: 25 Jun 2010 15:00:00 PST")},
             Google{kAbsent, true}, Google{kAbsent, true}},
        Case{"unavailableAfterWithNoindex", {}, {robotsHeader("unavailable_after: 25 Jun 2010 15:00:00 PST, noindex")},
             Google{true, true}, Google{true, true}},
        Case{"scopedUnavailableAfter", {}, {robotsHeader("googlebot: unavailable_after: 25 Jun 2010 15:00:00 PST")},
             Google{kAbsent, true}, kAllows},
        // A valued directive is no crawler name: the general scope goes on.
        Case{"valuedDirectiveOpensNoScope", {}, {robotsHeader("max-snippet: 50, noindex")}, kProhibits, kProhibits},
        Case{"valuedDirectiveOnly", {}, {robotsHeader("max-snippet: 50")}, kAllows, kAllows},
        Case{"emptyPrefixOpensNoScope", {}, {robotsHeader(":noindex")}, kAllows, kAllows},
        Case{"emptyPiecesSkipped", {}, {robotsHeader("nofollow,, noindex,")}, kProhibits, kProhibits},
        Case{"noindexWinsOverScope", {}, {robotsHeader("otherbot: nofollow, noindex"), robotsHeader("none")},
             Google{true, false, true}, Google{true, false, true}},
        // Every header starts in the general scope.
        Case{"scopeEndsWithItsHeader", {}, {robotsHeader("otherbot: nofollow"), robotsHeader("noindex")},
             kProhibits, kProhibits},
        Case{"separateHeadersPerCrawler", {}, {robotsHeader("otherbot: noindex"), robotsHeader("googlebot: none")},
             kProhibits, kAllows},
        Case{"headerNameAnyCase", {}, {{"x-ROBOTS-tag", "noindex"}}, kProhibits, kProhibits},
        Case{"untrimmedHeaderNameIsAnotherHeader", {}, {{"X-Robots-Tag ", "noindex"}}, kAllows, kAllows},
        Case{"otherHeader", {}, {{"X-Robots", "noindex"}}, kAllows, kAllows},
        Case{"metaAndHeaderTogether", {{"robots", "nofollow"}}, {robotsHeader("googlebot: noindex")}, kProhibits,
             kAllows}));

TEST(IndexingDirectives, CollectsEveryRobotsMetaThenEveryRobotsHeader) {
    auto metadata = robotsMetas({{"robots", "NOINDEX, follow"}, {"bingbot", "noarchive"}});
    // Metadata of other kinds is not a directive source, whatever its name.
    metadata.insert(metadata.begin() + 1, MetadataOccurrence{MetadataOccurrence::Kind::other, "robots", "noindex",
                                                             std::nullopt, {}, EvidenceReference::dom("n5", {0, 5})});
    // The robots headers stand at positions 1 and 3 among others. Their evidence must give these
    // positions in the full list, not 0 and 1 as a count of robots headers would. The last one has
    // an empty value and is collected all the same.
    const std::vector<HTTPHeader> headers{{"Content-Type", "text/html"},
                                          {"x-robots-tag", "otherbot: noindex"},
                                          {"Server", "nginx"},
                                          {"X-ROBOTS-TAG", ""}};

    const auto result = IndexingDirectives::interpret(metadata, headers, "Googlebot");

    // Raw lines keep names and values as written, so the two header names differ in case. A meta
    // line starts with "meta" and its name, a header line with the header name itself.
    EXPECT_EQ(result.rawValues, (std::vector<std::string>{"meta robots: NOINDEX, follow", "meta bingbot: noarchive",
                                                          "x-robots-tag: otherbot: noindex", "X-ROBOTS-TAG: "}));
    EXPECT_EQ(result.evidence,
              (std::vector<EvidenceReference>{EvidenceReference::dom("n10", {0, 1, 0}),
                                              EvidenceReference::dom("n11", {0, 1, 1}),
                                              EvidenceReference::responseHeader(1),
                                              EvidenceReference::responseHeader(3)}));
    // The answer comes from the robots meta; the header's noindex is scoped to otherbot and adds
    // nothing for Googlebot.
    EXPECT_EQ(result.prohibitsIndexing, true);
}

TEST(IndexingDirectives, NothingToReadForGooglebot) {
    const auto result = IndexingDirectives::interpret({}, {}, "Googlebot");
    // Without input the answer for a Google token is false and not absent: nothing was unresolved,
    // there was simply no prohibition to observe.
    const IndexingDirectives::Result expected{{}, false, {}, kNotProhibited, {kGoogleObservation, kGoogleDiscovery}};
    EXPECT_EQ(result, expected);
}

TEST(IndexingDirectives, UnknownTokensCollectButDoNotInterpret) {
    const auto metadata = robotsMetas({{"robots", "noindex"}});
    const std::vector<HTTPHeader> headers{robotsHeader("unavailable_after: 2030-01-01")};
    // The inputs hold a noindex and an unavailable_after, which would both matter to Googlebot,
    // yet for these tokens the answer stays absent. The padded token shows that the explanation
    // repeats the spelling passed in, and the empty one is treated like any other unknown token.
    for (const std::string token : {"OAI-SearchBot", "GPTBot", "  GPTBot ", "bingbot", ""}) {
        SCOPED_TRACE(token);
        const auto result = IndexingDirectives::interpret(metadata, headers, token);
        const IndexingDirectives::Result expected{
            {"meta robots: noindex", "X-Robots-Tag: unavailable_after: 2030-01-01"},
            std::nullopt,
            {EvidenceReference::dom("n10", {0, 1, 0}), EvidenceReference::responseHeader(0)},
            unknownExplanation(token),
            {kUnknownSemantics, kUnknownPurposes}};
        EXPECT_EQ(result, expected);
    }
}

TEST(IndexingDirectives, TokenIsMatchedTrimmedAndLowercased) {
    const auto metadata = robotsMetas({{"googlebot-news", "noindex"}});
    // The header has just a nofollow, so the prohibition has to come from the googlebot-news meta.
    // It is found only if the token's spaces, tab, newline and capitals are removed before
    // matching.
    const auto result = IndexingDirectives::interpret(metadata, {robotsHeader("googlebot-news: nofollow")},
                                                      " \tGoogleBot-NEWS\n");
    EXPECT_EQ(result.prohibitsIndexing, true);
    EXPECT_EQ(result.explanation, kProhibited);
}

TEST(IndexingDirectives, JSONLeavesOutAnUnknownAnswer) {
    const auto unknown = IndexingDirectives::interpret(robotsMetas({{"robots", "noindex"}}), {}, "GPTBot");
    const JSON json = encodeJSON(unknown);
    // An unknown answer is shown by a missing key and not by false, which would claim that no
    // prohibition was observed. Decoding must bring the absent state back, which the round trip
    // below checks.
    EXPECT_FALSE(json.contains("prohibitsIndexing"));
    EXPECT_EQ(json.at("rawValues"), JSON::array({"meta robots: noindex"}));
    EXPECT_EQ(decodeJSON<IndexingDirectives::Result>(json), unknown);

    const auto prohibited = IndexingDirectives::interpret(robotsMetas({{"robots", "noindex"}}), {}, "Googlebot");
    // The counterpart to the unknown case: the same meta read for Googlebot writes the key, and
    // the known answer survives the round trip too.
    EXPECT_EQ(encodeJSON(prohibited).at("prohibitsIndexing"), JSON(true));
    EXPECT_EQ(decodeJSON<IndexingDirectives::Result>(encodeJSON(prohibited)), prohibited);
}

}  // namespace IndexingDirectivesTests
}  // namespace quiverbed
