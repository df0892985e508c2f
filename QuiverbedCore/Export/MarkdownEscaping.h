// Page text made inert for Markdown, and the line starts that would open a block though they are text.
#pragma once

#include <string>
#include <string_view>

namespace quiverbed::SnapshotExporter {

// Page text made inert for Markdown: "&", "<", ">" as entities, punctuation that starts markup behind a
// backslash (not "|": it makes a table only above a row of "-", which always takes its backslash, and the report's
// table rows are list items), a "~~~" that begins a line behind one too, and so the full stop or parenthesis of a number that begins
// a line as a list marker would ("1." alone, or followed by a blank); a lone carriage return dropped. A web address
// that GitHub's reading would link by itself is written so that it reads as on the page there as well as in a plain
// reader: an autolink for one with a scheme, else as it is or as a code span (never with backslashes).
std::string escapeMarkdown(std::string_view text);

// The same for the text of a link, which holds no other link: addresses are escaped as any other text.
std::string escapeLinkText(std::string_view text);

// Page text made inert character by character, without regard to where its lines start. Addresses are written so
// that every reading shows them as the page does (writeAddress), except in a link's text (writeAddresses false),
// which holds no other link and in which GitHub's reading links nothing.
std::string escapeCharacters(std::string_view text, bool writeAddresses);

// Puts a backslash where a line of the written text would open a block at its start, after at most three blanks,
// though it is text: before a fence of three tildes, which runs to the end of the document, or before the delimiter
// of an ordered list item ("1." or "1)" with at most nine digits, then a blank, a tab, a line ending or nothing),
// which takes a paragraph's text into a list and an item's text into a list of its own. The test reads the written
// Markdown, so it sees a line as a reader does, whatever runs, list markers or quote prefixes put it together; a
// delimiter that already has its backslash is left alone. The first line is guarded only when atLineStart, as other
// text may stand before it on its line.
void guardLineStarts(std::string& text, bool atLineStart);

}  // namespace quiverbed::SnapshotExporter
