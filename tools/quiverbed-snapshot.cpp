// Developer driver: analyses an HTML file at a document URL, or inspects a live URL, and prints the result.
// Usage: quiverbed-snapshot [MODE] FILE URL
//        quiverbed-snapshot [MODE] --inspect URL
// MODE: --snapshot (default: the page snapshot as JSON), --review (the review issues as JSON), --prompt (the fix
// prompt for all issues), --markdown, --markdown-main (the report, or its main-content view), --export-json
// (the JSON export), --timing (files only: parse and analysis times and peak memory).
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/Review/FixPromptBuilder.h"
#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "QuiverbedCore/JSON/ModelCoding.h"
#include "QuiverbedCore/Review/PageReview.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/Export/JSONExport.h"
#include "QuiverbedCore/Export/MarkdownReport.h"
#include "QuiverbedCore/Inspection/SnapshotInspector.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/Text/Unicode.h"

using namespace quiverbed;

namespace {

// Turns one command line into one result on standard output. main takes an optional mode word,
// then either fetches a live page through SnapshotInspector or reads a file and gives its bytes to
// SnapshotAnalyzer; both paths end in a PageSnapshot that print renders for the chosen mode.
// Timing leaves that path: printTiming runs the parser and analyzer itself and discards their
// results. Failures that the code checks for or catches go through fail, which supplies the exit
// status.
enum class Mode { snapshot, review, prompt, markdown, markdownMain, exportJSON, timing };

// Keys match exactly. --inspect has no entry, so main leaves it in place as the first of the two
// remaining arguments.
const std::map<std::string, Mode> kModes = {
    {"--snapshot", Mode::snapshot}, {"--review", Mode::review},          {"--prompt", Mode::prompt},
    {"--markdown", Mode::markdown}, {"--markdown-main", Mode::markdownMain}, {"--export-json", Mode::exportJSON},
    {"--timing", Mode::timing},
};

constexpr const char* kUsage = "usage: quiverbed-snapshot [--snapshot|--review|--prompt|--markdown|--markdown-main|"
                               "--export-json|--timing] (FILE URL | --inspect URL)";

// Returns the exit status so that main can write `return fail(...)`. Messages go to standard
// error, which keeps redirected output free of them.
int fail(const std::string& message) {
    std::cerr << "quiverbed-snapshot: " << message << "\n";
    return 2;
}

// The steady clock never runs backwards, so a change of system time can't distort a result.
// Fractions are kept: 1500 microseconds give 1.5.
double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Parser failures are not caught here; they reach the handler in main, and nothing has been
// printed by then.
int printTiming(const Shared<SourceCapture>& source, const ResponseProvenance& provenance) {
    const auto& url = provenance.finalURL;
    auto start = std::chrono::steady_clock::now();
    StandardHTMLParser().parse(source, url);
    double parse = millisecondsSince(start);
    start = std::chrono::steady_clock::now();
    SnapshotAnalyzer().analyze(source, provenance);  // the first analysis also loads the vocabulary
    double first = millisecondsSince(start);
    // Repeated so that analyze_ms and the ratio built on it leave out the one-time vocabulary
    // load.
    start = std::chrono::steady_clock::now();
    SnapshotAnalyzer().analyze(source, provenance);
    double analyze = millisecondsSince(start);
    rusage usage{};
    // The peak covers the whole process so far, including reading the file, the separate parse and
    // both analyses.
    getrusage(RUSAGE_SELF, &usage);
    // Takes ru_maxrss as kibibytes, the unit on Linux: 204800 becomes 200 MiB.
    const double peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // Both ratios are plain quotients: a 20 ms parse and a 50 ms analysis give 2.5, and a 200 MiB
    // peak for a 10 MiB source gives 20.
    std::cout << "bytes " << source->bytes.size() << "\nparse_ms " << parse << "\nfirst_analyze_ms " << first
              << "\nanalyze_ms " << analyze << "\nanalyze_over_parse " << analyze / parse << "\npeak_resident_mib "
              << peakMiB << "\npeak_over_source "
              << peakMiB * 1024 * 1024 / static_cast<double>(source->bytes.size()) << "\n";
    return 0;
}

void print(Mode mode, const PageSnapshot& snapshot) {
    switch (mode) {
        case Mode::snapshot: std::cout << encodeJSONText(snapshot, true) << "\n"; break;
        case Mode::review: std::cout << writeJSON(encodeJSON(PageReview::issues(snapshot)), true) << "\n"; break;
        case Mode::prompt: std::cout << FixPromptBuilder::prompt(snapshot, PageReview::issues(snapshot)) << "\n"; break;
        case Mode::markdown: std::cout << SnapshotExporter::markdown(snapshot, false); break;
        case Mode::markdownMain: std::cout << SnapshotExporter::markdown(snapshot, true); break;
        case Mode::exportJSON: {
            // Written as it is: a copy of an export of hundreds of megabytes would double the driver's peak.
            const Bytes json = SnapshotExporter::json(snapshot, false);
            // The explicit size makes the write independent of any terminating zero.
            std::cout.write(reinterpret_cast<const char*>(json.data()), static_cast<std::streamsize>(json.size()));
            std::cout << "\n";
            break;
        }
        // Not reached from main, which rejects timing with --inspect and sends it to printTiming
        // for files.
        case Mode::timing: break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    Mode mode = Mode::snapshot;
    // Only the first argument can be a mode. An unknown word stays and counts as an argument, so
    // `--other FILE URL` has three and gets the usage text.
    if (!arguments.empty() && kModes.contains(arguments.front())) {
        mode = kModes.at(arguments.front());
        arguments.erase(arguments.begin());
    }
    if (arguments.size() != 2) return fail(kUsage);

    if (arguments[0] == "--inspect") {
        if (mode == Mode::timing) return fail("--timing reads a file; use --snapshot with --inspect");
        const std::string& url = arguments[1];
        if (!DocumentURLResolver::isHTTPURL(url) || DocumentURLResolver::containsControlCharacter(url)) {
            return fail("the URL must be an HTTP or HTTPS URL with a host");
        }
        try {
            // The inspection finishes before print starts, so a failed fetch or parse leaves
            // standard output empty.
            print(mode, SnapshotInspector().inspect(url));
        } catch (const HTTPFetchError& error) {
            return fail(std::string("the page could not be fetched: ") + error.what());
        } catch (const HTMLParserFailure& failure) {
            return fail(std::string("the page could not be parsed: ") + failure.what());
        }
        return 0;
    }

    const std::string& path = arguments[0];
    const std::string& url = arguments[1];
    std::ifstream file(path, std::ios::binary);
    if (!file) return fail("cannot read " + path);
    // Stream buffer iterators copy every byte, whitespace included. The extra parentheses stop the
    // line from being read as a function declaration.
    std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return fail("cannot read " + path);
    if (!isValidUTF8(html)) return fail(path + " is not valid UTF-8");
    if (!DocumentURLResolver::isHTTPURL(url) || DocumentURLResolver::containsControlCharacter(url)) {
        return fail("the document URL must be an HTTP or HTTPS URL with a host");
    }

    // The same URL is passed twice, as no request is made that could redirect.
    ResponseProvenance provenance(ResponseProvenance::Origin::localFixture, url, url, std::chrono::system_clock::now(),
                                  RequestProfile{"Local HTML file", "", {}}, std::nullopt, {}, {}, std::nullopt);
    // html is moved from here, so it must not be read afterwards; printTiming takes the size from
    // source->bytes.
    const Shared<SourceCapture> source = SourceCapture::fromHTML(std::move(html));
    try {
        if (mode == Mode::timing) return printTiming(source, provenance);
        print(mode, SnapshotAnalyzer().analyze(source, provenance));
    } catch (const HTMLParserFailure& failure) {
        return fail(std::string("the page could not be parsed: ") + failure.what());
    }
    return 0;
}
