#include "Quiverleaf/Model/Reader/ReportExport.h"

#include "QuiverbedCore/Export/JSONExport.h"
#include "QuiverbedCore/Export/MarkdownReport.h"
#include "Quiverleaf/Model/Foundation/AtomicFileWriter.h"

namespace quiverleaf {

std::string makeReportExport(const ReportExportInput& input) {
    const auto* original = input.cache ? input.cache->originalResponse() : nullptr;
    if (input.markdown) return quiverbed::SnapshotExporter::markdown(*input.snapshot, input.mainOnly, original);
    // The page source never leaves in a JSON export.
    return quiverbed::SnapshotExporter::jsonText(*input.snapshot, false, original);
}

void writeReportExport(const std::filesystem::path& target, const ReportExportInput& input) {
    writeFileAtomically(target, [&](const FilePartWriter& write) {
        if (input.markdown) {
            write(makeReportExport(input));
            return;
        }
        // Written as it is made: the file takes the text of a page of any size a part at a time.
        const auto* original = input.cache ? input.cache->originalResponse() : nullptr;
        quiverbed::SnapshotExporter::streamJSON(*input.snapshot, false, original, write);
    });
}

} // namespace quiverleaf
