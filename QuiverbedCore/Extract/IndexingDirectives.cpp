/*
 * Works out whether the robots meta values and robots response headers collected for a page
 * prohibit indexing by one crawler token. Matching lines are kept as raw text with their evidence
 * for every token, but only the interpreted tokens go on to a verdict. Meta values are chosen by
 * name and header values are first cut into crawler scopes; both end in one list of applicable
 * texts, which is then split into directive tokens. Two facts, noindex and timing, are gathered
 * from that list, and with the unresolved-scope flag they select the explanation and limitations.
 * Nothing is kept between calls except a constant set of names.
 */
#include "QuiverbedCore/Extract/IndexingDirectives.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

// Fixed texts.
constexpr std::string_view kUnknownExplanationPrefix = "Raw indexing directives were collected; interpretation for ";
// The token goes between prefix and suffix exactly as the caller wrote it, so the leading space
// here is needed.
constexpr std::string_view kUnknownExplanationSuffix = " is unknown.";
constexpr std::string_view kUnknownLimitationSemantics =
    "Google's robots meta/header semantics are not assumed for this profile.";
constexpr std::string_view kUnknownLimitationPurposes =
    "OpenAI search, training and user-triggered access have separate purposes and robots.txt controls.";
constexpr std::string_view kGoogleLimitationObservation =
    "An observed directive is not proof that Google fetched, indexed or removed this URL.";
constexpr std::string_view kGoogleLimitationDiscovery =
    "Google must crawl a URL to discover its meta and response-header directives.";
constexpr std::string_view kTimingLimitation =
    "Time-dependent unavailable_after directives are preserved but are not evaluated.";
constexpr std::string_view kScopeLimitation =
    "Coalesced response headers cannot distinguish an unprefixed directive after another crawler's scope from a "
    "separate general header; applicability is unknown.";
constexpr std::string_view kProhibitedExplanation =
    "Applicable noindex or none prohibits Google indexing; the restrictive instruction wins conflicts.";
constexpr std::string_view kUnresolvedExplanation =
    "Collected directives have unresolved timing or header scope; indexing prohibition is unknown.";
constexpr std::string_view kNotProhibitedExplanation =
    "No applicable noindex or none was observed; this does not establish indexing eligibility.";

constexpr std::string_view kMetaLinePrefix = "meta ";
constexpr std::string_view kLineSeparator = ": ";
constexpr std::string_view kGenericMetaName = "robots";
constexpr std::string_view kRobotsHeaderName = "x-robots-tag";
// Tokens must match one of these exactly after trimming and lowercasing. For any other token the
// directives are collected but not interpreted.
constexpr std::array<std::string_view, 2> kInterpretedTokens{"googlebot", "googlebot-news"};

// These names are compared with lowercased tokens, so they must stay lowercase.
constexpr std::string_view kNoindex = "noindex";
constexpr std::string_view kNoneDirective = "none";
constexpr std::string_view kUnavailableAfter = "unavailable_after";

// Built once per process and only read afterwards; the local static's initialisation is thread-safe.
const std::unordered_set<std::string_view>& valuedDirectives() {
    // The views point at string literals, which live as long as the program, so the set never
    // holds a dangling name.
    static const std::unordered_set<std::string_view> directives{"max-snippet", "max-image-preview",
                                                                 "max-video-preview", "unavailable_after"};
    return directives;
}

bool isValuedDirective(std::string_view name) { return valuedDirectives().contains(name); }


// Hands each directive token of one value to `emit`; stops early when `emit` returns false.
// Only valued directive names survive as tokens of a "name:value" word; every other such word is dropped,
// with the value after it when that value was written after a space.
template <class Emit>
void forEachDirectiveToken(std::string_view value, Emit&& emit) {
    // The tokens given to emit are views into data local to this call, so a callback that wants to
    // keep one must copy it.
    const std::string lowered = toLowercase(value);
    const std::string_view text = lowered;
    std::size_t start = 0;
    // The last piece sets end to the text size and start to one past it, which ends the loop. A
    // trailing comma only adds one empty piece, which is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;

        const auto words = splitAtUnicodeWhiteSpace(piece);
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string_view word = words[i];
            const std::size_t colon = word.find(':');
            if (colon == std::string_view::npos) {
                if (!emit(word)) return;
                continue;
            }
            const std::string_view name = word.substr(0, colon);
            if (isValuedDirective(name) && !emit(name)) return;
            // A date may hold spaces and colons: nothing after it in this piece is a directive.
            if (name == kUnavailableAfter) break;
            // When the colon ends the word, its value is the next word and must not be read as a
            // directive. In "max-snippet: 50" the colon is at index 11 of a 12-character word, so
            // "50" is skipped; in "max-snippet:50" the value is already inside the word.
            if (colon + 1 == word.size()) ++i;
        }
    }
}

bool isNoindex(std::string_view token) { return token == kNoindex || token == kNoneDirective; }

// A directive a foreign scope would hide and that could change the answer if it were general after all.
bool holdsDecisiveDirective(std::string_view segment) {
    // Each token overwrites the flag, which is correct only because the callback stops at the
    // first match.
    bool found = false;
    forEachDirectiveToken(segment, [&](std::string_view token) {
        found = isNoindex(token) || token == kUnavailableAfter;
        return !found;
    });
    return found;
}

// A crawler name before a colon; valued directives and dates never qualify.
bool opensScope(std::string_view prefix) {
    // Without the valued-name check, "max-snippet: 50" would open a scope called max-snippet and
    // hide the segments after it.
    if (prefix.empty() || isValuedDirective(prefix)) return false;
    for (const char c : prefix) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '_';
        // Spaces are refused, which keeps pieces of a date from opening a scope: after the comma
        // in "unavailable_after: Wed, 03 Dec 2025 13:09:53 GMT" the prefix is "03 dec 2025 13".
        if (!allowed) return false;
    }
    return true;
}

// What one header value gives for one token: owned copies of the segments that apply, in their
// original case, and whether a decisive segment could not be assigned.
struct ScopedHeader {
    std::vector<std::string> applicable;
    bool scopeUnresolved = false;
};

// One header value: a "crawler:" segment scopes the segments after it until the next crawler prefix.
ScopedHeader scopeHeader(std::string_view value, const std::string& tokenKey) {
    // For tokenKey "googlebot", the value "googlebot: nofollow, otherbot: noindex, none" makes
    // "nofollow" applicable. The "noindex" is in the same segment as the otherbot prefix, so it is
    // dropped without doubt, while "none" follows in a segment of its own and sets
    // scopeUnresolved.
    ScopedHeader result;
    std::optional<std::string> scope;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string_view::npos) end = value.size();
        const std::string_view segment = trimUnicodeWhiteSpace(value.substr(start, end - start));
        start = end + 1;

        if (const std::size_t colon = segment.find(':'); colon != std::string_view::npos) {
            std::string prefix = trimmedLowercase(segment.substr(0, colon));
            if (opensScope(prefix)) {
                if (prefix == tokenKey) {
                    // The prefix has to be removed here: forEachDirectiveToken would drop the word
                    // "googlebot:" and the directive after it as its value.
                    result.applicable.emplace_back(trimUnicodeWhiteSpace(segment.substr(colon + 1)));
                }
                scope = std::move(prefix);
                continue;
            }
        }
        // Segments before the first crawler prefix are general and apply to every token.
        if (!scope || *scope == tokenKey) {
            result.applicable.emplace_back(segment);
        } else if (!result.scopeUnresolved && holdsDecisiveDirective(segment)) {
            // The value cannot show whether this segment continues the other crawler's scope or came from a
            // separate general header that was coalesced into this one.
            result.scopeUnresolved = true;
        }
    }
    return result;
}

bool isInterpretedToken(std::string_view tokenKey) {
    for (const auto interpreted : kInterpretedTokens) {
        if (tokenKey == interpreted) return true;
    }
    return false;
}

}  // namespace

// Ignores case but does not trim, so a name with surrounding spaces does not match.
bool IndexingDirectives::isRobotsHeaderName(std::string_view name) { return toLowercase(name) == kRobotsHeaderName; }

IndexingDirectives::Result IndexingDirectives::interpret(const std::vector<MetadataOccurrence>& metadata,
                                                         const std::vector<HTTPHeader>& headers,
                                                         std::string_view token) {
    // The comparisons with meta names and header scopes below rely on this lowercased form.
    const std::string tokenKey = trimmedLowercase(token);
    const bool interpreted = isInterpretedToken(tokenKey);
    Result result;

    std::vector<std::string> applicable;
    for (const auto& occurrence : metadata) {
        if (occurrence.kind != MetadataOccurrence::Kind::robots) continue;
        std::string line;
        line.reserve(kMetaLinePrefix.size() + occurrence.name.size() + kLineSeparator.size() +
                     occurrence.value.size());
        line.append(kMetaLinePrefix).append(occurrence.name).append(kLineSeparator).append(occurrence.value);
        // rawValues and evidence grow together, so entries at the same index describe the same
        // source.
        result.rawValues.push_back(std::move(line));
        result.evidence.push_back(occurrence.evidence);
        if (!interpreted) continue;
        const std::string name = trimmedLowercase(occurrence.name);
        // Only the generic name or the exact token applies: a "googlebot" meta value is not used
        // when the token is "googlebot-news".
        if (name == kGenericMetaName || name == tokenKey) applicable.push_back(occurrence.value);
    }

    bool scopeUnresolved = false;
    for (std::size_t index = 0; index < headers.size(); ++index) {
        const auto& header = headers[index];
        if (!isRobotsHeaderName(header.name)) continue;
        std::string line;
        line.reserve(header.name.size() + kLineSeparator.size() + header.value.size());
        line.append(header.name).append(kLineSeparator).append(header.value);
        result.rawValues.push_back(std::move(line));
        // The index is the position among all the headers, not among the robots headers only.
        result.evidence.push_back(EvidenceReference::responseHeader(static_cast<std::int64_t>(index)));
        if (!interpreted) continue;
        auto scoped = scopeHeader(header.value, tokenKey);
        for (auto& segment : scoped.applicable) applicable.push_back(std::move(segment));
        scopeUnresolved = scopeUnresolved || scoped.scopeUnresolved;
    }

    // prohibitsIndexing is not assigned on this path, so it keeps its default and the explanation
    // reports the result as unknown.
    if (!interpreted) {
        result.explanation = std::string(kUnknownExplanationPrefix) + std::string(token) +
                             std::string(kUnknownExplanationSuffix);
        result.limitations = {std::string(kUnknownLimitationSemantics), std::string(kUnknownLimitationPurposes)};
        return result;
    }

    bool noindex = false;
    bool timing = false;
    for (const auto& value : applicable) {
        forEachDirectiveToken(value, [&](std::string_view directive) {
            noindex = noindex || isNoindex(directive);
            timing = timing || directive.starts_with(kUnavailableAfter);
            // Scanning goes on until both facts are known, because timing still adds its
            // limitation when noindex has already settled the verdict.
            return !(noindex && timing);
        });
        if (noindex && timing) break;
    }

    result.limitations = {std::string(kGoogleLimitationObservation), std::string(kGoogleLimitationDiscovery)};
    if (timing) result.limitations.emplace_back(kTimingLimitation);
    if (scopeUnresolved) result.limitations.emplace_back(kScopeLimitation);

    if (noindex) {
        // The restrictive instruction wins over every other directive, unresolved timing and scope included.
        result.prohibitsIndexing = true;
        result.explanation = kProhibitedExplanation;
    } else if (timing || scopeUnresolved) {
        // Here too prohibitsIndexing is left unassigned: a date is not evaluated, and a directive
        // of unclear scope may or may not apply.
        result.explanation = kUnresolvedExplanation;
    } else {
        // Reached only when no noindex, none, timing or scope doubt was found, which includes a
        // page with no robots directives at all.
        result.prohibitsIndexing = false;
        result.explanation = kNotProhibitedExplanation;
    }
    return result;
}

}  // namespace quiverbed
