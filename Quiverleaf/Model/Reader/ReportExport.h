// The Markdown and JSON exports of a shown report, made from what was shown when the user asked, off the main loop.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"

namespace quiverleaf {

// What an export is made from, taken on the main loop: the page shown, and the render that holds the response of
// the original a capture is exported with.
struct ReportExportInput {
    std::shared_ptr<const quiverbed::PageSnapshot> snapshot;
    std::shared_ptr<ReaderRenderCache> cache;
    bool markdown = false;
    bool mainOnly = false;
};

// The export's text. Throws the exporter's error.
std::string makeReportExport(const ReportExportInput& input);
// Writes the export to the file, replacing it whole or not at all; a JSON export is written as it is made.
void writeReportExport(const std::filesystem::path& target, const ReportExportInput& input);

} // namespace quiverleaf
