// Canned PageSpeed answers, written by hand to hold just the members the report reads.
#pragma once

#include <string>

namespace quiverleaf::testing {

// Splices the score in without quotes, so it must be JSON text itself: "0.91" gives a number and
// "null" an unscored category. The title is put between quotes without escaping, so a quote or
// backslash in it would break the JSON.
inline std::string category(const std::string& title, const std::string& score) {
    return R"({"id":"ignored","title":")" + title + R"(","score":)" + score + "}";
}

// Only the performance score can be chosen, again as JSON text. The others stay at 1, 0.5 and
// null, so one answer holds a full, a partial and an absent score.
inline std::string fourCategories(const std::string& performanceScore = "0.91") {
    return R"({"performance":)" + category("Performance", performanceScore) +
           R"(,"accessibility":)" + category("Accessibility", "1") +
           R"(,"best-practices":)" + category("Best Practices", "0.5") +
           R"(,"seo":)" + category("SEO", "null") + "}";
}

// An answer around a "lighthouseResult" whose other members are given as JSON member text.
inline std::string answer(const std::string& categories, const std::string& audits,
                          const std::string& moreResultMembers =
                              R"("finalUrl":"https://example.com/final","lighthouseVersion":"12.3.0")") {
    // Both arguments must be complete JSON values. The result object and the object around it stay
    // open here, so that more members can follow; the "}}" at the end closes them.
    std::string result = R"({"kind":"pagespeedonline#result","lighthouseResult":{"categories":)" + categories +
                         R"(,"audits":)" + audits;
    // The comma belongs to the extra members: with an empty string none is written, as a trailing
    // comma would make the JSON invalid.
    if (!moreResultMembers.empty()) result += "," + moreResultMembers;
    return result + "}}";
}

// Metric audits (two kept for scoring below 1), full-marks and unscored audits (dropped) and failing ones.
inline const std::string kAudits = R"({
  "uses-long-cache-ttl": {"title": "Serve static assets with an efficient cache policy",
                          "description": "A long cache lifetime can speed up repeat visits.",
                          "score": 0.5, "displayValue": "12 resources found"},
  "first-contentful-paint": {"title": "First Contentful Paint", "description": "FCP marks the first paint.",
                             "score": 1, "numericValue": 812.4, "displayValue": "0.8 s"},
  "largest-contentful-paint": {"title": "Largest Contentful Paint", "description": "LCP marks the largest paint.",
                               "score": 0.99, "numericValue": 2501, "displayValue": "2.5 s"},
  "total-blocking-time": {"title": "Total Blocking Time", "description": "Sum of long tasks.",
                          "score": 1, "numericValue": 12},
  "cumulative-layout-shift": {"title": "Cumulative Layout Shift", "description": "Movement of visible elements.",
                              "score": 0, "numericValue": 0.25, "displayValue": {"not": "text"}},
  "interactive": {"title": "Time to Interactive", "description": "TTI.", "score": null, "numericValue": true},
  "server-response-time": {"title": "Initial server response time was short", "description": "Keep it short.",
                           "score": null},
  "image-alt": {"title": "Image elements do not have [alt] attributes",
                "description": "Informative elements need text.", "score": 0, "displayValue": 7},
  "font-display": {"title": "All text remains visible", "description": "Use font-display.", "score": null}
})";

// The default answer: performance at 0.91, the three fixed categories and the audits above, with
// the default final URL and version.
inline std::string successAnswer() { return answer(fourCategories(), kAudits); }

}  // namespace quiverleaf::testing
