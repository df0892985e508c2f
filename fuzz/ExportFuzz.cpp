// Input: any bytes, repaired to UTF-8 and analysed as a page; the snapshot then goes through the review, the fix
// prompt and both exports. The JSON export must always parse and, like the prompt and the Markdown, be valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/Review/FixPromptBuilder.h"
#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/Review/PageReview.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/Export/JSONExport.h"
#include "QuiverbedCore/Export/MarkdownReport.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace {

using namespace quiverbed;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url = "https://example.com/articles/page";
    const auto source =
        SourceCapture::fromHTML(repairUTF8(std::string_view(reinterpret_cast<const char*>(data), size)));
    ResponseProvenance provenance(ResponseProvenance::Origin::http, url, url, Timestamp{},
                                  RequestProfile{"Fuzz", "Quiverleaf/0.1", {}}, 200,
                                  {{"Content-Type", "text/html"}, {"X-Robots-Tag", "noindex"}}, {}, "text/html");
    try {
        const auto snapshot = SnapshotAnalyzer().analyze(source, provenance);
        const auto issues = PageReview::issues(snapshot);
        check(isValidUTF8(FixPromptBuilder::prompt(snapshot, issues)));
        for (bool includeSource : {false, true}) {
            const Bytes json = SnapshotExporter::json(snapshot, includeSource);
            const std::string text(json.begin(), json.end());
            check(isValidUTF8(text) && JSON::accept(text));
        }
        for (bool mainContentOnly : {false, true}) check(isValidUTF8(SnapshotExporter::markdown(snapshot, mainContentOnly)));
    } catch (const HTMLParserFailure&) {
    }
    return 0;
}
