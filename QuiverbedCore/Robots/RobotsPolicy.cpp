#include "QuiverbedCore/Robots/RobotsPolicy.h"

#include <algorithm>

#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/URL/PercentEscapes.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

constexpr std::string_view kReadingLimitText = "Only complete lines within the first 500 KiB were parsed.";
constexpr std::string_view kInvalidLinesPrefix = "Ignored ";
constexpr std::string_view kInvalidLinesSuffix = " invalid or ungrouped robots.txt lines; valid rules remain in use.";
constexpr std::string_view kUserTriggeredNote =
    "ChatGPT-User performs user-triggered requests; robots.txt rules may not apply. This is only a local rule match.";
constexpr std::string_view kInvalidTokenText =
    "The supplied product token is invalid under RFC 9309; no crawler identity is established.";
constexpr std::string_view kNotHTTPURLText = "Only absolute HTTP(S) URLs can be evaluated.";
constexpr std::string_view kTargetTooLongText =
    "The encoded URL exceeds the 16 KiB evaluation limit; crawl policy is unknown.";
constexpr std::string_view kBudgetExhaustedText =
    "The robots wildcard evaluation budget was exhausted; crawl policy is unknown.";

constexpr std::string_view kUserAgentDirective = "user-agent";
constexpr std::string_view kAllowDirective = "allow";
constexpr std::string_view kDisallowDirective = "disallow";
constexpr std::string_view kAllowRulePrefix = "Allow: ";
constexpr std::string_view kDisallowRulePrefix = "Disallow: ";
constexpr std::string_view kGoogleToken = "googlebot";
constexpr std::string_view kGoogleTokenFamilyPrefix = "googlebot-";

bool isASCIILetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isProductTokenCharacter(unsigned char c) { return isASCIILetter(c) || c == '-' || c == '_'; }

bool isUnreserved(unsigned char c) {
    return isASCIILetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

// The length in bytes of the line separator starting at `at`, or 0. RFC 9309 section 2.2 ends lines with CR, LF or
// CR LF; the other Unicode line breaks end one too, since a file that uses them means lines by them. The text is
// valid UTF-8, so the multi-byte separators (U+0085, U+2028, U+2029) cannot start inside another character.
std::size_t separatorLength(std::string_view text, std::size_t at) {
    auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x0A && c <= 0x0D) return 1;
    if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) return 2;
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80) {
        auto last = static_cast<unsigned char>(text[at + 2]);
        if (last == 0xA8 || last == 0xA9) return 3;
    }
    return 0;
}

// Lines hold no line breaks any more, so the White_Space characters left in them are the tab and the space
// separators: exactly what a robots.txt line is trimmed of.
std::string_view trimLine(std::string_view text) { return trimUnicodeWhiteSpace(text); }

// RFC 9309 section 2.2.2: the most specific match is the one with the most octets. A trailing "*" matches the
// empty string too, so it adds nothing.
std::int64_t specificityOf(std::string_view pattern) {
    auto end = pattern.find_last_not_of('*');
    return end == std::string_view::npos ? 0 : static_cast<std::int64_t>(end + 1);
}

// The grouping state of one parse; groups go straight into the policy.
class Parser {
public:
    explicit Parser(RobotsPolicy& policy) : policy_(policy) {}

    // RFC 9309 section 2.2: "key: value" lines, "#" starting a comment (section 2.2.3); other records are ignored
    // (section 2.2.4).
    void line(std::string_view raw) {
        if (auto hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
        auto text = trimLine(raw);
        if (text.empty()) return;
        auto colon = text.find(':');
        if (colon == std::string_view::npos) {
            ++invalidLines_;
            return;
        }
        auto name = toLowercase(trimLine(text.substr(0, colon)));
        auto value = trimLine(text.substr(colon + 1));
        if (name == kUserAgentDirective) {
            userAgent(value);
        } else if (name == kAllowDirective || name == kDisallowDirective) {
            rule(name == kAllowDirective, value);
        }
    }

    void finish() {
        if (!agents_.empty()) closeGroup();
        if (invalidLines_ > 0) {
            policy_.parseLimitations.push_back(std::string(kInvalidLinesPrefix) + std::to_string(invalidLines_) +
                                               std::string(kInvalidLinesSuffix));
        }
    }

private:
    // RFC 9309 section 2.2.1: consecutive user-agent lines start one group.
    void userAgent(std::string_view value) {
        if (afterRules_) closeGroup();
        afterRules_ = false;
        if (value.empty()) {
            ++invalidLines_;
            return;
        }
        agents_.push_back(toLowercase(value));
    }

    // RFC 9309 section 2.2.2: an allow or disallow line holds a path starting with "/"; an empty one names no path.
    void rule(bool allow, std::string_view value) {
        if (agents_.empty()) {
            ++invalidLines_;
            return;
        }
        afterRules_ = true;
        if (value.empty()) return;
        if (value.front() != '/' || RobotsPolicy::hasControlOrSpaceByte(value)) {
            ++invalidLines_;
            return;
        }
        RobotsPolicy::Rule rule;
        rule.allow = allow;
        rule.path = std::string(value);
        rule.pattern = RobotsPolicy::percentNormalized(value, true);
        rule.specificity = specificityOf(rule.pattern);
        rules_.push_back(std::move(rule));
    }

    void closeGroup() {
        policy_.groups.push_back(RobotsPolicy::Group{std::move(agents_), std::move(rules_)});
        agents_.clear();
        rules_.clear();
    }

    RobotsPolicy& policy_;
    std::vector<std::string> agents_;
    std::vector<RobotsPolicy::Rule> rules_;
    bool afterRules_ = false;
    std::int64_t invalidLines_ = 0;
};

enum class MatchOutcome { match, noMatch, budgetExhausted };

// RFC 9309 section 2.2.3: "*" matches any sequence of characters and a final "$" the end of the URL.
// Tries one "*" at a time and backs up only to the latest one, so a rule costs at most about
// |target| x |pattern| steps; `stepsLeft` is shared by all rules of one evaluation.
MatchOutcome matchRule(std::string_view target, std::string_view pattern, std::int64_t& stepsLeft) {
    const bool anchored = !pattern.empty() && pattern.back() == '$';
    if (anchored) pattern.remove_suffix(1);
    constexpr std::size_t kNoStar = std::string_view::npos;
    std::size_t i = 0;
    std::size_t p = 0;
    std::size_t starP = kNoStar;
    std::size_t starI = 0;
    while (i < target.size()) {
        if (stepsLeft == 0) return MatchOutcome::budgetExhausted;
        --stepsLeft;
        if (p == pattern.size()) {
            if (!anchored) return MatchOutcome::match;
        } else if (pattern[p] == '*') {
            starP = p;
            starI = i;
            ++p;
            continue;
        } else if (pattern[p] == target[i]) {
            ++p;
            ++i;
            continue;
        }
        if (starP == kNoStar) return MatchOutcome::noMatch;
        i = ++starI;
        p = starP + 1;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size() ? MatchOutcome::match : MatchOutcome::noMatch;
}

std::size_t productTokenPrefixLength(std::string_view agent) {
    std::size_t length = 0;
    while (length < agent.size() && isProductTokenCharacter(static_cast<unsigned char>(agent[length]))) ++length;
    return length;
}

// How specifically a group names the token; 0 when it does not name it (a "*" agent never does).
std::size_t groupMatchLength(const RobotsPolicy::Group& group, std::string_view token, bool googleToken) {
    std::size_t best = 0;
    for (const auto& agent : group.agents) {
        if (agent == "*") continue;
        std::size_t length = 0;
        if (googleToken) {
            // A deviation from RFC 9309 section 2.2.1, which matches the whole product token, kept because
            // Google's crawlers behave so: they obey a group named by any leading part of their product token, so
            // an agent "googlebot/2.1" or even "google" applies to googlebot.
            auto prefix = productTokenPrefixLength(agent);
            if (prefix > 0 && token.starts_with(agent.substr(0, prefix))) length = prefix;
        } else if (agent == token && RobotsPolicy::isValidProductToken(agent)) {
            length = agent.size();
        }
        best = std::max(best, length);
    }
    return best;
}

// RFC 9309 section 2.2.1: the groups that name the crawler, combined; when none does, the "*" groups; when there
// is none, no rule applies.
std::vector<const RobotsPolicy::Group*> selectGroups(const std::vector<RobotsPolicy::Group>& groups,
                                                     std::string_view token) {
    const bool googleToken = RobotsPolicy::isGoogleToken(token);
    std::vector<const RobotsPolicy::Group*> selected;
    std::size_t best = 0;
    for (const auto& group : groups) {
        auto length = groupMatchLength(group, token, googleToken);
        if (length == 0 || length < best) continue;
        if (length > best) {
            selected.clear();
            best = length;
        }
        selected.push_back(&group);
    }
    if (!selected.empty()) return selected;
    for (const auto& group : groups) {
        if (std::find(group.agents.begin(), group.agents.end(), "*") != group.agents.end()) selected.push_back(&group);
    }
    return selected;
}

struct Target {
    std::optional<std::string> path;   // absent when the URL is not absolute HTTP(S) with a host
    std::optional<std::string> query;  // percent-encoded, without "?"
};

Target targetOf(std::string_view url) {
    if (!DocumentURLResolver::isHTTPURL(url)) return {};
    auto components = parseURLComponents(percentEncodeURLText(url));
    if (!components) return {};
    Target target;
    target.path = components->path.empty() ? std::string("/") : std::move(components->path);
    target.query = std::move(components->query);
    return target;
}

}  // namespace

RobotsPolicy RobotsPolicy::parse(std::string_view text) {
    RobotsPolicy policy;
    // Valid text within the limit is read where it stands; only repaired or cut text is copied.
    std::string repaired;
    std::string_view rest = text;
    if (text.size() > kMaximumSourceBytes) {
        // A character cut by the limit decodes as U+FFFD and is then dropped with the incomplete last line.
        repaired = repairUTF8(text.substr(0, kMaximumSourceBytes));
        auto lastBreak = repaired.find_last_of("\r\n");
        repaired.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
        rest = repaired;
        policy.parseLimitations.emplace_back(kReadingLimitText);
        policy.sourceComplete = false;
    } else if (!isValidUTF8(text)) {
        repaired = repairUTF8(text);
        rest = repaired;
    }
    if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());

    Parser parser(policy);
    std::size_t lineStart = 0;
    for (std::size_t at = 0; at < rest.size();) {
        if (auto length = separatorLength(rest, at); length > 0) {
            parser.line(rest.substr(lineStart, at - lineStart));
            at += length;
            lineStart = at;
        } else {
            ++at;
        }
    }
    parser.line(rest.substr(lineStart));
    parser.finish();
    return policy;
}

RobotsPolicy::Result RobotsPolicy::evaluate(std::string_view url, std::string_view productToken) const {
    Result result;
    result.limitations = parseLimitations;
    const auto token = toLowercase(productToken);
    if (token == kUserTriggeredToken) result.limitations.emplace_back(kUserTriggeredNote);
    if (!isValidProductToken(token)) {
        result.limitations.emplace_back(kInvalidTokenText);
        return result;
    }

    const auto selected = selectGroups(groups, token);
    std::vector<const Rule*> rules;
    for (const auto* group : selected) {
        result.matchedGroups.insert(result.matchedGroups.end(), group->agents.begin(), group->agents.end());
        for (const auto& rule : group->rules) rules.push_back(&rule);
    }

    auto parts = targetOf(url);
    if (!parts.path) {
        result.limitations.emplace_back(kNotHTTPURLText);
        return result;
    }
    // Crawlers always fetch robots.txt itself, whatever it says and however much of it was read (RFC 9309 section
    // 2.2.2).
    if (*parts.path == kRobotsPath) {
        result.allowed = true;
        result.evaluationComplete = true;
        return result;
    }
    std::string rawTarget = std::move(*parts.path);
    if (parts.query) rawTarget += "?" + *parts.query;
    const auto target = percentNormalized(rawTarget, false);
    if (target.size() > kMaximumTargetBytes) {
        result.limitations.emplace_back(kTargetTooLongText);
        return result;
    }

    const Rule* held = nullptr;
    std::int64_t stepsLeft = kMatchingStepBudget;
    for (const auto* rule : rules) {
        auto outcome = matchRule(target, rule->pattern, stepsLeft);
        if (outcome == MatchOutcome::budgetExhausted) {
            result.limitations.emplace_back(kBudgetExhaustedText);
            return result;
        }
        if (outcome == MatchOutcome::noMatch) continue;
        // RFC 9309 section 2.2.2: the most specific match decides, and allow wins a tie.
        if (held == nullptr || rule->specificity > held->specificity ||
            (rule->specificity == held->specificity && rule->allow && !held->allow)) {
            held = rule;
        }
    }

    if (!sourceComplete) return result;  // the reading-limit text is already among the limitations
    result.evaluationComplete = true;
    if (held == nullptr) {
        result.allowed = true;
        return result;
    }
    result.allowed = held->allow;
    result.matchedRule = std::string(held->allow ? kAllowRulePrefix : kDisallowRulePrefix) + held->path;
    return result;
}

// RFC 9309 section 2.2.2: octets outside ASCII and reserved ones are percent-encoded (RFC 3986) before comparison.
std::string RobotsPolicy::percentNormalized(std::string_view text, bool isPattern) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (const int escaped = percentEscapedByte(text, i); escaped >= 0) {
            auto decoded = static_cast<unsigned char>(escaped);
            if (isUnreserved(decoded)) {
                out.push_back(static_cast<char>(decoded));
            } else {
                appendPercentEscape(out, decoded);
            }
            i += 2;
            continue;
        }
        // A rule has to reach the byte form a URL's path and query are brought to before matching, or a
        // "{" or "|" in a rule could never meet the "%7B" or "%7C" of the URL it names.
        if (isEscapedInURLPath(c)) {
            appendPercentEscape(out, c);
        } else if (!isPattern && (c == '$' || c == '*')) {
            appendPercentEscape(out, c);
        } else if (isPattern && c == '$' && i + 1 != text.size()) {
            appendPercentEscape(out, c);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

bool RobotsPolicy::isValidProductToken(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return isProductTokenCharacter(static_cast<unsigned char>(c)); });
}

bool RobotsPolicy::isGoogleToken(std::string_view lowercasedToken) {
    return lowercasedToken == kGoogleToken || lowercasedToken.starts_with(kGoogleTokenFamilyPrefix);
}

bool RobotsPolicy::hasControlOrSpaceByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 33 || byte == 127;
    });
}

}  // namespace quiverbed
