// Until the application's own local-file reader is in the tree, the model tests link this small one, which keeps
// the declared contract: at most 5,000,000 bytes of UTF-8, local-file provenance, parsed again, one render cache.
#include <fstream>
#include <iterator>
#include <system_error>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/LocalHTMLFile.h"

namespace quiverleaf {

LocalHTMLFailure::LocalHTMLFailure() : std::runtime_error("HTML files must be smaller than 5 MB.") {}

// The .invalid top-level domain is reserved, so this host can never resolve to a real site.
std::string placeholderDocumentHost() { return "local-file.invalid"; }

quiverbed::AbsoluteURL placeholderDocumentURL() { return "https://" + placeholderDocumentHost() + "/"; }

std::string readLocalHTMLFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), file.string());
    std::string text;
    char buffer[65536];
    // A short last read fails the stream yet still delivers bytes, so gcount keeps the tail:
    // 70,000 bytes arrive as 65,536, then 4,464, and a third read of 0 ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each chunk, so reading stops at most one buffer past the limit, however
        // large the file.
        if (text.size() > kMaximumLocalHTMLBytes) throw LocalHTMLFailure();
    }
    // Checked on the joined text, because a multi-byte character may straddle two chunks.
    if (!quiverbed::isValidUTF8(text)) throw std::runtime_error("The file is not valid UTF-8 text.");
    return text;
}

std::shared_ptr<ReaderRenderCache> analyzeLocalHTML(const std::filesystem::path& file,
                                                    const quiverbed::AbsoluteURL& documentURL) {
    using namespace quiverbed;
    // No server answered, so the status is empty and there are no headers.
    const ResponseProvenance provenance(ResponseProvenance::Origin::localFixture, documentURL, documentURL,
                                        Timestamp{}, RequestProfile{"Local HTML file", "", {}}, std::nullopt, {}, {},
                                        std::nullopt);
    auto snapshot = SnapshotAnalyzer().analyze(SourceCapture::fromHTML(readLocalHTMLFile(file)), provenance);
    // Parses the source the snapshot holds instead of rereading the file, so both describe the
    // same text; this must precede the move below.
    auto document = StandardHTMLParser().parse(snapshot.source, documentURL);
    return std::make_shared<ReaderRenderCache>(std::move(snapshot), std::move(document));
}

} // namespace quiverleaf
