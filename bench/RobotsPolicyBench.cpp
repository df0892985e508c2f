// robots.txt parsing and evaluation at the reading limit: a 500 KB file of wildcard rules, 10,000 page URLs,
// and the costliest single evaluation the step budget allows.
#include "QuiverbedCore/Robots/RobotsPolicy.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace RobotsPolicyBench {

using quiverbed::RobotsPolicy;

// About 500 KB: a few named groups, then one "*" group holding most of the rules, many with wildcards.
const std::string& largeFile() {
    static const std::string text = [] {
        std::string out = "# generated\nUser-agent: Googlebot\nDisallow: /search\nAllow: /search/about\n\n"
                          "User-agent: GPTBot\nUser-agent: OAI-SearchBot\nDisallow: /private/*.json$\n\n"
                          "User-agent: *\n";
        for (int i = 0; out.size() < RobotsPolicy::kMaximumSourceBytes - 200; ++i) {
            switch (i % 5) {
                case 0: out += "Disallow: /section" + std::to_string(i) + "/*/private*.html$\n"; break;
                case 1: out += "Allow: /section" + std::to_string(i) + "/public/*\n"; break;
                case 2: out += "Disallow: /*?session" + std::to_string(i) + "=*\n"; break;
                case 3: out += "Disallow: /catalog/*/item-" + std::to_string(i) + "*$\n"; break;
                default: out += "Disallow: /tmp" + std::to_string(i) + "\n"; break;
            }
        }
        out += "Sitemap: https://example.com/sitemap.xml\n";
        return out;
    }();
    return text;
}

const std::vector<std::string>& pageURLs() {
    static const std::vector<std::string> urls = [] {
        std::vector<std::string> out;
        out.reserve(10000);
        for (int i = 0; i < 10000; ++i) {
            std::string url = "https://example.com/section" + std::to_string(i * 7 % 20000);
            switch (i % 4) {
                case 0: url += "/a/private-page.html"; break;
                case 1: url += "/public/article?id=" + std::to_string(i); break;
                case 2: url += "/caf\xC3\xA9/%7Euser/index.html?session12=abc&x=" + std::to_string(i); break;
                default: url = "https://example.com/catalog/shoes/item-" + std::to_string(i) + "-red"; break;
            }
            out.push_back(std::move(url));
        }
        return out;
    }();
    return urls;
}

void BM_RobotsParse500KB(benchmark::State& state) {
    const auto& text = largeFile();
    std::size_t rules = 0;
    for (auto _ : state) {
        auto policy = RobotsPolicy::parse(text);
        rules = policy.groups.back().rules.size();
        benchmark::DoNotOptimize(policy);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["rules"] = static_cast<double>(rules);
    state.counters["fileBytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RobotsParse500KB)->Unit(benchmark::kMillisecond);

// Each URL is matched against every rule of the "*" group (GPTBot and OAI-SearchBot have their own, smaller
// group, so the fallback token "examplebot" is the heavy case).
void BM_RobotsEvaluate10000URLs(benchmark::State& state) {
    const auto policy = RobotsPolicy::parse(largeFile());
    const auto& urls = pageURLs();
    std::size_t incomplete = 0;
    for (auto _ : state) {
        for (const auto& url : urls) {
            auto result = policy.evaluate(url, "examplebot");
            incomplete += result.evaluationComplete ? 0 : 1;
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * urls.size()));
    state.counters["URLsPerSecond"] =
        benchmark::Counter(static_cast<double>(state.iterations() * urls.size()), benchmark::Counter::kIsRate);
    state.counters["incomplete"] = static_cast<double>(incomplete);
}
BENCHMARK(BM_RobotsEvaluate10000URLs)->Unit(benchmark::kMillisecond);

// The three tokens the inspector asks about, each over all 10,000 URLs.
void BM_RobotsEvaluateThreeTokens(benchmark::State& state) {
    const auto policy = RobotsPolicy::parse(largeFile());
    const auto& urls = pageURLs();
    for (auto _ : state) {
        for (const auto& url : urls) {
            for (const char* token : {"Googlebot", "OAI-SearchBot", "GPTBot"}) {
                benchmark::DoNotOptimize(policy.evaluate(url, token));
            }
        }
    }
    state.counters["URLsPerSecond"] =
        benchmark::Counter(static_cast<double>(state.iterations() * urls.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RobotsEvaluateThreeTokens)->Unit(benchmark::kMillisecond);

// The most one evaluation can cost: a literal after "*" that almost matches everywhere, against a 16 KB URL,
// spends the whole budget of 8,000,000 steps and stops there.
void BM_RobotsEvaluateExhaustedBudget(benchmark::State& state) {
    const auto policy =
        RobotsPolicy::parse("User-agent: *\nDisallow: /*" + std::string(1000, 'a') + "b\nAllow: /\n");
    const std::string url = "https://example.com/" + std::string(16000, 'a');
    bool complete = true;
    for (auto _ : state) {
        auto result = policy.evaluate(url, "GPTBot");
        complete = result.evaluationComplete;
        benchmark::DoNotOptimize(result);
    }
    state.counters["complete"] = complete ? 1 : 0;
    state.counters["stepsPerSecond"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(RobotsPolicy::kMatchingStepBudget),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RobotsEvaluateExhaustedBudget)->Unit(benchmark::kMillisecond);

}  // namespace RobotsPolicyBench
