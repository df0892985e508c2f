// The two exports of a page snapshot: a JSON mirror of the snapshot and a readable Markdown report.
//
// Both leave private data behind: of the response, redirect and request-profile headers only the
// allow-listed ones are written, and the user agent never is. Pure functions; any thread may call them.
#pragma once

#include <string>
#include <vector>

#include "QuiverbedCore/Export/MarkdownWriter.h"
#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverbed::SnapshotExporter {

// The snapshot as pretty-printed UTF-8 JSON with sorted keys and no final line feed. The captured source
// and inline SVG markup are written only with includeSource, and then with a warning to review it. Evidence that
// points into the response headers is renumbered to the kept headers, or becomes document evidence.
// A rendered-DOM capture given the response of its original writes it as "originalResponse": its provenance,
// policy records and findings, their header evidence renumbered to its own kept headers.
Bytes json(const PageSnapshot& snapshot, bool includeSource, const OriginalResponse* original = nullptr);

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
