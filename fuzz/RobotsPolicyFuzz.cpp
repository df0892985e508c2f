// Input: any bytes, read as a robots.txt file. The parsed rules must keep their invariants, and evaluating a
// few URLs taken from the input (its own rule paths, its last line, the input as a URL) for the three crawler
// tokens and the file's first agent must give consistent, JSON-encodable answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/Robots/RobotsPolicy.h"
#include "QuiverbedCore/Robots/RobotsRetrieval.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace {

using quiverbed::RobotsPolicy;
using quiverbed::RobotsRetrieval;

void check(bool condition) {
    if (!condition) std::abort();
}

// Completeness must follow from size alone: a file of exactly kMaximumSourceBytes is complete, one
// byte more is not.
void checkPolicy(const RobotsPolicy& policy, std::size_t inputSize) {
    check(policy.sourceComplete == (inputSize <= RobotsPolicy::kMaximumSourceBytes));
    check(policy.parseLimitations.size() <= 2);
    for (const auto& group : policy.groups) {
        check(!group.agents.empty());
        for (const auto& agent : group.agents) check(!agent.empty() && quiverbed::isValidUTF8(agent));
        for (const auto& rule : group.rules) {
            check(rule.path.starts_with('/') && !RobotsPolicy::hasControlOrSpaceByte(rule.path));
            check(rule.pattern.starts_with('/') && quiverbed::isASCII(rule.pattern));
            check(rule.pattern == RobotsPolicy::percentNormalized(rule.path, true));
            // The pattern begins with a slash, so there is at least one byte to count, and the
            // specificity can never exceed the pattern's length.
            check(rule.specificity >= 1 && rule.specificity <= static_cast<std::int64_t>(rule.pattern.size()));
        }
    }
}

void checkResult(const RobotsPolicy& policy, const RobotsPolicy::Result& result) {
    // The size is tested first so that the loop can index the result's list. The policy's own
    // limitations must open that list, in the same order.
    check(result.limitations.size() >= policy.parseLimitations.size());
    for (std::size_t i = 0; i < policy.parseLimitations.size(); ++i) {
        check(result.limitations[i] == policy.parseLimitations[i]);
    }
    // An evaluation that could not be completed must refuse, and may not name a rule as the ground
    // for it.
    if (!result.evaluationComplete) check(!result.allowed && !result.matchedRule);
    if (result.matchedRule) {
        // The verdict and the rule's label must agree. The slash is certain because checkPolicy
        // has required it of each rule path.
        check(result.matchedRule->starts_with(result.allowed ? "Allow: /" : "Disallow: /"));
    }
    auto json = quiverbed::encodeJSON(result);
    check(quiverbed::isValidUTF8(quiverbed::writeJSON(json, false)));
    check(quiverbed::decodeJSON<RobotsPolicy::Result>(json) == result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto policy = RobotsPolicy::parse(input);
    checkPolicy(policy, size);

    // The order matters: the loop below recognises the robots.txt address as the front element,
    // and the classification at the end uses the back one.
    std::vector<std::string> urls = {"https://example.com/robots.txt", std::string(input)};
    auto lastBreak = input.find_last_of('\n');
    // For "a\nb" this is "b". Input ending in a line feed gives an empty last line, and the
    // address is then the bare root path.
    auto lastLine = lastBreak == std::string_view::npos ? input : input.substr(lastBreak + 1);
    urls.push_back("https://example.com/" + std::string(lastLine));
    for (const auto& group : policy.groups) {
        for (const auto& rule : group.rules) {
            // Three addresses are already present, so at most three rule paths are added. The
            // break leaves only the inner loop; each later group then stops at its first rule.
            if (urls.size() >= 6) break;
            urls.push_back("http://example.com" + rule.path);
        }
    }

    std::vector<std::string> tokens = {"Googlebot", "OAI-SearchBot", "GPTBot", "ChatGPT-User"};
    // Taking the first agent relies on checkPolicy, which has aborted if a group has no agents.
    if (!policy.groups.empty()) tokens.push_back(policy.groups.front().agents.front());

    for (const auto& url : urls) {
        for (const auto& token : tokens) {
            auto result = policy.evaluate(url, token);
            checkResult(policy, result);
            // The robots.txt address itself must be allowed whatever the rules say, even under
            // "Disallow: /". The first agent comes from the input and may not be a valid product
            // token, so it is tested before this is demanded.
            if (url == urls.front() && RobotsPolicy::isValidProductToken(quiverbed::toLowercase(token))) {
                check(result.allowed && result.evaluationComplete);
            }
        }
    }

    // The classification of the same file as a downloaded robots.txt agrees with the evaluation.
    auto classified = RobotsRetrieval::http(200, std::string(input), 0).result(urls.back(), "GPTBot");
    // The policy is tested for presence before it is dereferenced, here and in the next check.
    check(classified.policy && classified.allowedForAutomatedCrawl == classified.policy->allowed);
    check(*classified.policy == policy.evaluate(urls.back(), "GPTBot"));
    return 0;
}
