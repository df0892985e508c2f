// The Markdown report of a page snapshot: a readable account of the page, its provenance, content, links,
// images, metadata, structured data, access evidence, diagnostics, coverage and review. Of the response, redirect and
// request-profile headers only the allow-listed ones are written, and the user agent never is. Pure functions; any
// thread may call them.
#pragma once

#include <string>
#include <string_view>

#include "QuiverbedCore/Export/MarkdownWriter.h"
#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/OriginalResponse.h"

namespace quiverbed::SnapshotExporter {

// The Markdown report, ending with two line feeds. Parses the source again to find line breaks and runs
// the review; never fails. mainContentOnly restricts the extracted content to the main-content selection.
// A rendered-DOM capture given the response of its original is reported with it: a section on that response,
// its policy records and findings beside the capture's own, and the review the screen shows for the capture.
std::string markdown(const PageSnapshot& snapshot, bool mainContentOnly, const OriginalResponse* original = nullptr);

// What a link's classification is called wherever a link is shown.
std::string_view classificationLabel(LinkOccurrence::Classification classification);

// The report's one-line renderers.
std::string linkLine(const LinkOccurrence& link);
std::string imageLine(const ImageOccurrence& image);
std::string metadataLine(const MetadataOccurrence& metadata);
std::string schemaIssueLine(const SchemaValidationIssue& issue);
std::string policyLine(const PolicyEvidence& policy);
std::string coverageLine(const Coverage& coverage);

}  // namespace quiverbed::SnapshotExporter
