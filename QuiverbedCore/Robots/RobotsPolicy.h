// robots.txt rules (RFC 9309): parsing a file into user-agent groups, and deciding whether one crawler may
// fetch one URL under them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Model/Record.h"

namespace quiverbed {

// The product token of the crawler that fetches a page when a user asks for it.
inline constexpr std::string_view kUserTriggeredToken = "chatgpt-user";

// A parsed robots.txt. Parsing and evaluation never fail: what they cannot read or decide is reported as
// limitation texts, and an undecided evaluation is "not allowed, not complete".
struct RobotsPolicy {
    // Only the first 500 KiB of a file are read, and only its complete lines: the least RFC 9309 section 2.5
    // (Limits) lets a crawler read.
    static constexpr std::size_t kMaximumSourceBytes = 512000;
    // Longest encoded path and query that evaluation looks at. Our own bound: RFC 9309 sets none.
    static constexpr std::size_t kMaximumTargetBytes = 16384;
    // Wildcard matching steps one evaluation may spend, over all its rules together. Our own bound, against
    // files whose patterns would make matching quadratic; RFC 9309 sets none.
    static constexpr std::int64_t kMatchingStepBudget = 8000000;
    // The one path every crawler may fetch, whatever the rules say (RFC 9309 section 2.2.2).
    static constexpr std::string_view kRobotsPath = "/robots.txt";

    // One valid allow or disallow line. Evaluation only reads `pattern` and `specificity`; `path` names the rule.
    struct Rule {
        bool allow = false;
        std::string path;     // the value as written, trimmed; begins with "/"
        std::string pattern;  // `path` percent-normalised in pattern mode: ASCII only, "*" wildcards, final "$" anchor
        std::int64_t specificity = 0;  // bytes of `pattern` without its trailing run of "*"

        bool operator==(const Rule&) const = default;
    };

    // Consecutive user-agent lines and the rule lines that follow them.
    struct Group {
        std::vector<std::string> agents;  // lower-cased, otherwise as written; "*" stands for every crawler
        std::vector<Rule> rules;          // in file order

        bool operator==(const Group&) const = default;
    };

    // One URL evaluated for one product token.
    struct Result {
        bool allowed = false;                    // always false when the evaluation is incomplete
        std::optional<std::string> matchedRule;  // "Allow: /p" or "Disallow: /p"; absent when no rule decided
        std::vector<std::string> matchedGroups;  // every agent of every group that applied, in file order
        std::vector<std::string> limitations;    // the parse limitations, then this evaluation's own
        bool evaluationComplete = false;

        QUIVERBED_FIELDS(Result, allowed, matchedRule, matchedGroups, limitations, evaluationComplete)
        bool operator==(const Result&) const = default;
    };

    std::vector<Group> groups;                  // in file order; several may name the same agent
    std::vector<std::string> parseLimitations;  // the reading-limit text first, then the invalid-line count
    bool sourceComplete = true;                 // false when the text was longer than kMaximumSourceBytes

    static RobotsPolicy parse(std::string_view text);

    // `url` is an absolute URL; `productToken` a crawler's product token such as "Googlebot".
    Result evaluate(std::string_view url, std::string_view productToken) const;

    // The comparable byte form of a rule value (isPattern) or of a URL path and query: escapes of unreserved
    // characters decoded, other escapes upper-cased, the bytes a URL's path and query are escaped of
    // (isEscapedInURLPath: bytes >= 0x80, "{", "|", "[" and the like) escaped; in URL mode "*" and "$"
    // escaped, in pattern mode only a "$" that is not the last byte. A "%" that starts no valid escape stays.
    static std::string percentNormalized(std::string_view text, bool isPattern);

    // Non-empty, and only ASCII letters, "-" and "_" (RFC 9309 section 2.2.1).
    static bool isValidProductToken(std::string_view text);

    // Google's crawler family: "googlebot" and any "googlebot-..." token. `lowercasedToken` is lower-cased.
    static bool isGoogleToken(std::string_view lowercasedToken);

    // Any byte below 33 (controls and the space) or 127.
    static bool hasControlOrSpaceByte(std::string_view text);
};

}  // namespace quiverbed
