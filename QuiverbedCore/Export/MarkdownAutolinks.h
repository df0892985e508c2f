// Addresses in text. A GitHub reading links an address in text by itself: a word that begins with http://, https://
// or ftp:// (in any case, after anything but a letter), or with www. (after a blank or punctuation), up to the next
// white space. It takes the word's characters as written, backslashes and entities included, so the escape that
// keeps the rest of the text inert would show in the address and its link. A scheme address is written as an
// autolink instead, which a plain reader links alike and which takes no escape; a www. word, which no autolink can
// hold, is written as it is when all its characters are inert in a line's middle, or else as a code span, which
// both readings show as written and neither links.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quiverbed::SnapshotExporter {

// Writes the address that begins at character i of the text's characters (extended grapheme clusters), if one
// does, and returns where the text goes on; i when none begins there.
std::size_t writeAddress(const std::vector<std::string_view>& characters, std::size_t i, std::string& out);

}  // namespace quiverbed::SnapshotExporter
