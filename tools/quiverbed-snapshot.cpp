// Developer driver: analyses an HTML file at a document URL and writes the page snapshot as JSON.
// Usage: quiverbed-snapshot [--timing] FILE URL
// With --timing it prints only how long the parse and the whole analysis took, and the peak memory.
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "QuiverbedCore/DocumentURLResolver.h"
#include "QuiverbedCore/JSONCoding.h"
#include "QuiverbedCore/SnapshotAnalyzer.h"
#include "QuiverbedCore/StandardHTMLParser.h"
#include "QuiverbedCore/Unicode.h"

using namespace quiverbed;

namespace {

int fail(const std::string& message) {
    std::cerr << "quiverbed-snapshot: " << message << "\n";
    return 2;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    bool timing = argc > 1 && std::string(argv[1]) == "--timing";
    if (argc != (timing ? 4 : 3)) return fail("usage: quiverbed-snapshot [--timing] FILE URL");
    std::string path = argv[timing ? 2 : 1];
    std::string url = argv[timing ? 3 : 2];

    std::ifstream file(path, std::ios::binary);
    if (!file) return fail("cannot read " + path);
    std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return fail("cannot read " + path);
    if (!isValidUTF8(html)) return fail(path + " is not valid UTF-8");
    if (!DocumentURLResolver::isHTTPURL(url) || DocumentURLResolver::containsControlCharacter(url)) {
        return fail("the document URL must be an HTTP or HTTPS URL with a host");
    }

    ResponseProvenance provenance(ResponseProvenance::Origin::localFixture, url, url, std::chrono::system_clock::now(),
                                  RequestProfile{"Local HTML file", "", {}}, std::nullopt, {}, {}, std::nullopt);
    auto source = SourceCapture::fromHTML(std::move(html));
    try {
        if (timing) {
            auto start = std::chrono::steady_clock::now();
            StandardHTMLParser().parse(source, url);
            double parse = millisecondsSince(start);
            start = std::chrono::steady_clock::now();
            SnapshotAnalyzer().analyze(source, provenance);  // the first analysis also loads the vocabulary
            double first = millisecondsSince(start);
            start = std::chrono::steady_clock::now();
            SnapshotAnalyzer().analyze(source, provenance);
            double analyze = millisecondsSince(start);
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            const double peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
            std::cout << "bytes " << source.bytes.size() << "\nparse_ms " << parse << "\nfirst_analyze_ms " << first
                      << "\nanalyze_ms " << analyze << "\nanalyze_over_parse " << analyze / parse
                      << "\npeak_resident_mib " << peakMiB << "\npeak_over_source "
                      << peakMiB * 1024 * 1024 / static_cast<double>(source.bytes.size()) << "\n";
            return 0;
        }
        std::cout << writeJSON(encodeJSON(SnapshotAnalyzer().analyze(source, provenance)), true) << "\n";
    } catch (const HTMLParserFailure& failure) {
        return fail(std::string("the page could not be parsed: ") + failure.what());
    }
    return 0;
}
