// Which way an item of the page reads, as a browser shows it: the direction its element declares with dir, which
// descendants inherit ("auto" reads the element's text), else the direction of its own text's first strong
// character. The one rule for every row that shows page text; the views only apply what it decides.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/ContentRecords.h"
#include "QuiverbedCore/Model/LinkImageMetadataRecords.h"

namespace quiverleaf {

enum class TextDirection : std::uint8_t { leftToRight, rightToLeft };

namespace TextDirections {

// An "auto" element's text is read this far into its subtree for a strong character, and no further.
inline constexpr std::size_t kMaximumScannedNodes = 4096;

// The direction of the first character of a left-to-right or right-to-left script, passing over what an isolate
// holds; none for text without one (digits, punctuation, white space).
std::optional<TextDirection> firstStrong(std::string_view text);
std::optional<TextDirection> firstStrong(const std::vector<quiverbed::InlineRun>& runs);

// The direction the element at the node declares, or inherits from the nearest ancestor that declares one; none
// when no element above it does. "auto" (and a bdi element without dir) takes its text's first strong character,
// leaving out parts with a dir of their own, bdi, script, style and textarea; without one it inherits.
std::optional<TextDirection> declared(std::string_view nodeID, const quiverbed::ParsedDocument& document);

// The first strong character of the element's text, as "auto" reads it; none without one.
std::optional<TextDirection> ofContent(std::string_view nodeID, const quiverbed::ParsedDocument& document);

// An item's direction: declared by its element (through the document, when there is one), else its own text's,
// else left to right.
TextDirection resolve(const quiverbed::EvidenceReference& evidence, const quiverbed::ParsedDocument* document,
                      std::optional<TextDirection> ownText);

// A block by its text; one without (a list, a table, a section) by the text its element holds.
TextDirection ofBlock(const quiverbed::ContentBlock& block, const quiverbed::ParsedDocument* document);
// An image by its alternative text, else its caption.
TextDirection ofImage(const quiverbed::ImageOccurrence& image, const quiverbed::ParsedDocument* document);
// A link by its words, else the labels its row shows for it.
TextDirection ofLink(const quiverbed::LinkOccurrence& link, const quiverbed::ParsedDocument* document);
TextDirection ofHeading(const quiverbed::HeadingEntry& heading, const quiverbed::ParsedDocument* document);

// Text between an isolate's start and its end is set apart in the start's direction: inside text of the other
// direction it stays one piece, in its own order, wherever the lines break (Unicode isolates).
std::string_view isolateStart(TextDirection direction);
inline constexpr std::string_view kIsolateEnd = "\u2069";
std::string isolated(std::string_view text, TextDirection direction);

}  // namespace TextDirections

}  // namespace quiverleaf
