#include "Quiverleaf/Model/Lighthouse/LighthouseClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quiverleaf/Model/Lighthouse/LighthouseAnswers.h"

namespace quiverleaf {
namespace LighthouseReportParserTests {

using namespace testing;
using Error = LighthouseClientError;

const std::string kPage = "https://example.com/page";
const quiverbed::Timestamp kFetchedAt = quiverbed::Timestamp(std::chrono::seconds(1714550589));

LighthouseReport parse(const std::string& body, const std::string& page = kPage) {
    return LighthouseClient::parseReport(body, page, LighthouseDevice::mobile, kFetchedAt);
}

// The error a parse fails with, or nullopt when it succeeds.
std::optional<Error> failure(const std::string& body, const std::string& page = kPage) {
    try {
        parse(body, page);
        return std::nullopt;
    } catch (const Error& error) {
        return error;
    }
}

TEST(LighthouseReportParser, ReadsCategoriesMetricsAndAuditsBelowFullMarks) {
    const auto report = parse(successAnswer());
    EXPECT_EQ(report.requestedURL, kPage);
    EXPECT_EQ(report.finalURL, "https://example.com/final");
    EXPECT_EQ(report.fetchedAt, kFetchedAt);
    EXPECT_EQ(report.engineVersion, "12.3.0");
    EXPECT_EQ(report.device, LighthouseDevice::mobile);
    EXPECT_EQ(report.categories, (std::vector<LighthouseCategory>{
                                     {"performance", "Performance", 0.91},
                                     {"accessibility", "Accessibility", 1.0},
                                     {"best-practices", "Best Practices", 0.5},
                                     {"seo", "SEO", std::nullopt},
                                 }));
    EXPECT_EQ(report.metrics, (std::vector<LighthouseMetric>{
                                  {"first-contentful-paint", "First Contentful Paint", "0.8 s"},
                                  {"largest-contentful-paint", "Largest Contentful Paint", "2.5 s"},
                                  {"total-blocking-time", "Total Blocking Time", "12"},
                                  {"cumulative-layout-shift", "Cumulative Layout Shift", "0.25"},
                                  {"interactive", "Time to Interactive", "1"},
                              }));
    EXPECT_EQ(report.audits,
              (std::vector<LighthouseAudit>{
                  {"cumulative-layout-shift", "Cumulative Layout Shift", "Movement of visible elements.", 0.0,
                   std::nullopt},
                  {"image-alt", "Image elements do not have [alt] attributes", "Informative elements need text.", 0.0,
                   std::nullopt},
                  {"largest-contentful-paint", "Largest Contentful Paint", "LCP marks the largest paint.", 0.99,
                   "2.5 s"},
                  {"uses-long-cache-ttl", "Serve static assets with an efficient cache policy",
                   "A long cache lifetime can speed up repeat visits.", 0.5, "12 resources found"},
              }));
}

TEST(LighthouseReportParser, MissingOptionalPartsAreNoFailure) {
    const auto report = parse(answer(fourCategories(), "{}", ""));
    EXPECT_EQ(report.finalURL, std::nullopt);
    EXPECT_EQ(report.engineVersion, std::nullopt);
    EXPECT_EQ(report.categories.size(), 4u);
    EXPECT_TRUE(report.metrics.empty());
    EXPECT_TRUE(report.audits.empty());

    const auto odd = parse(answer(fourCategories(), "{}", R"("finalUrl":"","lighthouseVersion":12)"));
    EXPECT_EQ(odd.finalURL, std::nullopt);
    EXPECT_EQ(odd.engineVersion, std::nullopt);
    // A final URL is held as a URL holds it: no raw line break or space reaches a report.
    EXPECT_EQ(parse(answer(fourCategories(), "{}", R"("finalUrl":"https://example.com/a b\n# x")")).finalURL,
              "https://example.com/a%20b%0A#%20x");
}

TEST(LighthouseReportParser, OtherCategoriesAreIgnoredAndOrderIsTheTables) {
    const std::string categories = R"({"seo":)" + category("SEO", "0.2") + R"(,"pwa":)" + category("PWA", "0.1") +
                                   R"(,"best-practices":)" + category("BP", "0") + R"(,"accessibility":)" +
                                   category("A11y", "0.75") + R"(,"performance":)" + category("Perf", "1") + "}";
    const auto report = parse(answer(categories, "{}"));
    ASSERT_EQ(report.categories.size(), 4u);
    EXPECT_EQ(report.categories[0], (LighthouseCategory{"performance", "Perf", 1.0}));
    EXPECT_EQ(report.categories[3], (LighthouseCategory{"seo", "SEO", 0.2}));
}

TEST(LighthouseReportParser, FailuresOfTheAnswer) {
    const Error invalid(Error::InvalidReport{});
    const Error runtime(Error::RuntimeError{});
    const auto audit = [](const std::string& score, const std::string& extra = R"("description":"d",)") {
        return R"({"a":{"title":"t",)" + extra + R"("score":)" + score + "}}";
    };
    struct Case {
        const char* name;
        std::string body;
        std::optional<Error> expected;
    };
    const std::vector<Case> cases = {
        {"not JSON", "<html>", invalid},
        {"bare number", "12", invalid},
        {"top level a list", "[" + successAnswer() + "]", invalid},
        {"empty object", "{}", invalid},
        {"no lighthouseResult", R"({"kind":"pagespeedonline#result"})", invalid},
        {"empty lighthouseResult", R"({"lighthouseResult":{}})", invalid},
        {"lighthouseResult a list", R"({"lighthouseResult":[1]})", invalid},
        {"runtime error null beside a complete result", answer(fourCategories(), kAudits, R"("runtimeError":null)"),
         runtime},
        {"runtime error before missing categories", R"({"lighthouseResult":{"runtimeError":{"code":"NO_FCP"}}})",
         runtime},
        {"categories missing", R"({"lighthouseResult":{"audits":{}}})", invalid},
        {"categories a list", answer("[]", "{}"), invalid},
        {"seo missing",
         answer(R"({"performance":)" + category("P", "1") + R"(,"accessibility":)" + category("A", "1") +
                    R"(,"best-practices":)" + category("B", "1") + "}",
                "{}"),
         invalid},
        {"category without a score member",
         answer(R"({"performance":{"title":"P"},"accessibility":)" + category("A", "1") + R"(,"best-practices":)" +
                    category("B", "1") + R"(,"seo":)" + category("S", "1") + "}",
                "{}"),
         invalid},
        {"category title not text",
         answer(R"({"performance":{"title":1,"score":1},"accessibility":)" + category("A", "1") +
                    R"(,"best-practices":)" + category("B", "1") + R"(,"seo":)" + category("S", "1") + "}",
                "{}"),
         invalid},
        {"category score above 1", answer(fourCategories("1.01"), "{}"), invalid},
        {"category score below 0", answer(fourCategories("-0.1"), "{}"), invalid},
        {"category score true", answer(fourCategories("true"), "{}"), invalid},
        {"category score text", answer(fourCategories(R"("0.5")"), "{}"), invalid},
        {"audits missing", R"({"lighthouseResult":{"categories":)" + fourCategories() + "}}", invalid},
        {"audits a list", answer(fourCategories(), "[]"), invalid},
        {"audit not an object", answer(fourCategories(), R"({"a":1})"), invalid},
        {"audit score 1.5", answer(fourCategories(), audit("1.5")), invalid},
        {"audit score true", answer(fourCategories(), audit("true")), invalid},
        {"audit score false", answer(fourCategories(), audit("false")), invalid},
        {"audit score a list", answer(fourCategories(), audit("[0.5]")), invalid},
        {"audit without a score", answer(fourCategories(), R"({"a":{"title":"t","description":"d"}})"), invalid},
        {"unscored audit without description", answer(fourCategories(), audit("null", "")), invalid},
        {"audit description not text", answer(fourCategories(), audit("0", R"("description":null,)")), invalid},
        {"audit score 0 and 1 both fine", answer(fourCategories("0"), audit("1")), std::nullopt},
        {"score in exponent form", answer(fourCategories("5e-1"), audit("1E0")), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure(c.body), c.expected) << c.name;
    }
}

TEST(LighthouseReportParser, KeptAuditsComeOutAscendingById) {
    const auto report = parse(answer(fourCategories(), R"({
        "zeta": {"title": "z", "description": "", "score": 0.1},
        "Alpha": {"title": "A", "description": "", "score": 0.2},
        "éclair": {"title": "e", "description": "", "score": 0.3},
        "alpha": {"title": "a", "description": "", "score": 0.4}
    })"));
    std::vector<std::string> ids;
    for (const auto& audit : report.audits) ids.push_back(audit.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"Alpha", "alpha", "zeta", "éclair"}));
}

TEST(LighthouseReportParser, SizeLimitIsExactAndComesBeforeDecoding) {
    std::string body = successAnswer();
    body.append(LighthouseClient::kMaximumAnswerBytes - body.size(), ' ');
    EXPECT_EQ(parse(body).categories.size(), 4u);
    body.push_back(' ');
    EXPECT_EQ(failure(body), Error(Error::ResponseTooLarge{}));
    // Not JSON at all: the size decides first.
    EXPECT_EQ(failure(std::string(LighthouseClient::kMaximumAnswerBytes + 1, 'x')), Error(Error::ResponseTooLarge{}));
}

TEST(LighthouseReportParser, RequestedURLIsTestedFirst) {
    const Error unsafe(Error::UnsafeURL{});
    EXPECT_EQ(failure(successAnswer(), "http://localhost/"), unsafe);
    EXPECT_EQ(failure(std::string(LighthouseClient::kMaximumAnswerBytes + 1, ' '), "http://10.0.0.1/"), unsafe);
    EXPECT_EQ(failure("not json", "https://user@example.com/"), unsafe);
}

TEST(LighthouseDevice, RawTexts) {
    EXPECT_EQ(quiverbed::toString(LighthouseDevice::desktop), "desktop");
    EXPECT_EQ(quiverbed::toString(LighthouseDevice::mobile), "mobile");
    EXPECT_EQ(quiverbed::fromString<LighthouseDevice>("mobile"), LighthouseDevice::mobile);
    EXPECT_EQ(quiverbed::fromString<LighthouseDevice>("Mobile"), std::nullopt);
    EXPECT_EQ(quiverbed::allCases<LighthouseDevice>(),
              (std::vector<LighthouseDevice>{LighthouseDevice::desktop, LighthouseDevice::mobile}));
}

}  // namespace LighthouseReportParserTests
}  // namespace quiverleaf
