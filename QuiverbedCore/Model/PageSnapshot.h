// The complete result of inspecting one page.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "QuiverbedCore/Model/ContentRecords.h"
#include "QuiverbedCore/Model/LinkImageMetadataRecords.h"
#include "QuiverbedCore/Model/PolicyRecords.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/SchemaValidationRecords.h"
#include "QuiverbedCore/Model/Shared.h"
#include "QuiverbedCore/Model/SiteTechnologyRecords.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"
#include "QuiverbedCore/Model/StructuredDataRecords.h"

namespace quiverbed {

struct PageSnapshot {
    static constexpr std::int64_t kCurrentVersion = 1;

    std::int64_t version = kCurrentVersion;
    ResponseProvenance provenance;
    Shared<SourceCapture> source;  // shared with the parsed document and every copy of the snapshot
    std::vector<Diagnostic> diagnostics;
    // Always one row per Capability, in Capability order, so a row can be found by its position.
    std::vector<Coverage> coverage;
    std::vector<ContentBlock> blocks;
    std::vector<HeadingEntry> headings;
    std::optional<ContentSelection> mainContent;
    std::vector<LinkOccurrence> links;
    std::vector<ImageOccurrence> images;
    std::vector<MetadataOccurrence> metadata;
    std::optional<SiteTechnologyReport> siteTechnology;
    std::vector<StructuredDataBlock> structuredData;
    std::optional<SchemaValidationReport> schemaValidation;
    std::vector<SchemaFormatOccurrence> schemaFormats;
    std::vector<PolicyEvidence> policy;
    std::vector<Finding> findings;

    // Version 1, sixteen notImplemented coverage rows, everything else empty or absent.
    PageSnapshot(ResponseProvenance provenance, Shared<SourceCapture> source);
    PageSnapshot() = default;  // for decoding only

    Coverage& coverageRow(Capability capability) { return coverage.at(static_cast<std::size_t>(capability)); }
    const Coverage& coverageRow(Capability capability) const {
        return coverage.at(static_cast<std::size_t>(capability));
    }

    QUIVERBED_FIELDS(PageSnapshot, version, provenance, source, diagnostics, coverage, blocks, headings, mainContent,
                     links, images, metadata, siteTechnology, structuredData, schemaValidation, schemaFormats, policy,
                     findings)
    bool operator==(const PageSnapshot&) const = default;
};

}  // namespace quiverbed
