// A 2 MiB page fetched from a loopback server through HTTPFetcher, against a plain transfer of the same page
// with a bare libcurl easy handle. The difference is what the fetcher adds: the checks, the head reading and
// header sorting, the body bound, and the UTF-8 validation of the whole body.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "tests/Support/LocalHTTPServer.h"

namespace HTTPFetcherBench {

using quiverbed::HTTPFetcher;
using quiverbed::testing::LocalHTTPServer;
using quiverbed::testing::Script;

constexpr std::size_t kPageBytes = 2 * 1024 * 1024;

const std::string& pageURL() {
    static const std::string url = [] {
        ::setenv("no_proxy", "127.0.0.1", 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        static LocalHTTPServer server;
        std::string html = "<!doctype html><html><body>";
        std::string paragraph = "<p>Plain text of a long page, with an \xC3\xA9 here and there.</p>\n";
        while (html.size() + paragraph.size() + 14 < kPageBytes) html += paragraph;
        html += "</body></html>";
        html.resize(kPageBytes, ' ');
        server.route("/page", Script::response(200, {"Content-Type: text/html; charset=utf-8"}, html));
        return server.url("/page");
    }();
    return url;
}

HTTPFetcher fetcher() {
    return HTTPFetcher{{20.0, static_cast<std::int64_t>(kPageBytes), 10},
                       {"Quiverleaf anonymous", "Quiverleaf/0.1", {}},
                       {"text/html", "application/xhtml+xml"}};
}

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

std::size_t plainFetch(const std::string& url) {
    std::string body;
    body.reserve(kPageBytes);  // as the fetcher does from the declared length
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return body.size();
}

std::size_t fetcherFetch(const HTTPFetcher& fetcher, const std::string& url) {
    return fetcher.fetch(url).source.bytes.size();
}

void BM_HTTPFetcherFetch2MiB(benchmark::State& state) {
    const auto& url = pageURL();
    const auto page = fetcher();
    for (auto _ : state) benchmark::DoNotOptimize(fetcherFetch(page, url));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPageBytes));
}
BENCHMARK(BM_HTTPFetcherFetch2MiB)->Unit(benchmark::kMillisecond);

void BM_PlainLibcurlFetch2MiB(benchmark::State& state) {
    const auto& url = pageURL();
    for (auto _ : state) benchmark::DoNotOptimize(plainFetch(url));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPageBytes));
}
BENCHMARK(BM_PlainLibcurlFetch2MiB)->Unit(benchmark::kMillisecond);

// Both fetches in turn, timed apart, so one run prints the fetcher's overhead next to the two times.
void BM_HTTPFetcherOverhead(benchmark::State& state) {
    const auto& url = pageURL();
    const auto page = fetcher();
    double plainSeconds = 0;
    double fetcherSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(plainFetch(url));
        auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fetcherFetch(page, url));
        auto end = std::chrono::steady_clock::now();
        plainSeconds += std::chrono::duration<double>(middle - start).count();
        fetcherSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["plain_ms"] = 1000 * plainSeconds / n;
    state.counters["fetcher_ms"] = 1000 * fetcherSeconds / n;
    state.counters["overhead_ms"] = 1000 * (fetcherSeconds - plainSeconds) / n;
    state.counters["overhead_pct"] = plainSeconds > 0 ? 100 * (fetcherSeconds - plainSeconds) / plainSeconds : 0;
}
BENCHMARK(BM_HTTPFetcherOverhead)->Unit(benchmark::kMillisecond);

}  // namespace HTTPFetcherBench
