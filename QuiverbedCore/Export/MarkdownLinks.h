// Links in Markdown: which destinations a report links, and the markup of a link.
#pragma once

#include <string>
#include <string_view>

namespace quiverbed::SnapshotExporter {

// True for an http, https, mailto or tel URL (scheme in any case) that carries no user or password part.
bool isLinkableDestination(std::string_view destination);

// "[" + label + "](<" + destination + ">)", the destination's "<", ">", line feeds and carriage returns
// percent-encoded so that it stays one destination; a backslash gets a backslash and an ampersand is
// written "&amp;", so that a reader's unescaping and decoding give back the page's destination.
std::string linkMarkup(std::string_view label, std::string_view destination);

}  // namespace quiverbed::SnapshotExporter
