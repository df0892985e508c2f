// The JSON export of a page snapshot: a mirror of the snapshot with the same members, reduced for privacy before
// it leaves the application. Of the response, redirect and request-profile headers only the allow-listed ones are
// written, and the user agent never is. Pure functions; any thread may call them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Model/Values.h"
#include "QuiverbedCore/Review/OriginalResponse.h"

namespace quiverbed::SnapshotExporter {

// The snapshot as pretty-printed UTF-8 JSON with sorted keys and no final line feed; a child path is written on one
// line. The captured source and inline SVG markup are written only with includeSource, and then with a warning to
// review it. Evidence that points into the response headers is renumbered to the kept headers, or becomes document
// evidence. A rendered-DOM capture given the response of its original writes it as "originalResponse": its
// provenance, policy records and findings, their header evidence renumbered to its own kept headers.
Bytes json(const PageSnapshot& snapshot, bool includeSource, const OriginalResponse* original = nullptr);

// The same text as a string, for whoever keeps it as text: measured first, then written once into a string of
// exactly its length, so that it is never copied or regrown.
std::string jsonText(const PageSnapshot& snapshot, bool includeSource, const OriginalResponse* original = nullptr);

// The same text, handed to `write` in parts of about a megabyte as it is made, so that saving it holds one part at
// a time, whatever the page. A throw from `write` ends the export and passes on.
void streamJSON(const PageSnapshot& snapshot, bool includeSource, const OriginalResponse* original,
                const std::function<void(std::string_view)>& write);

// The headers on the export allow-list, in their order, exactly as recorded.
std::vector<HTTPHeader> filteredHeaders(const std::vector<HTTPHeader>& headers);

}  // namespace quiverbed::SnapshotExporter
