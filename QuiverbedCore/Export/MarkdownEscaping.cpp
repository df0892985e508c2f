/*
 * Turns page text into Markdown that reads as plain text, in two passes. The first walks the text
 * by grapheme cluster, writes web addresses in their own form when asked and escapes single markup
 * characters. The second reads the escaped result line by line and adds a backslash where a line
 * would still open a tilde fence or a numbered list. The order matters, since the first pass would
 * escape the backslashes of the second.
 */
#include "QuiverbedCore/Export/MarkdownEscaping.h"

#include "QuiverbedCore/Export/MarkdownAutolinks.h"
#include "QuiverbedCore/Export/MarkdownListMarkerLimits.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed::SnapshotExporter {
namespace {

bool isASCIIDigitByte(char c) { return c >= '0' && c <= '9'; }

// Where a backslash goes, before the first tilde or the marker's delimiter, or npos.
std::size_t guardedPosition(const std::string& text, std::size_t lineStart) {
    std::size_t i = lineStart;
    while (i < text.size() && i - lineStart < 3 && text[i] == ' ') ++i;
    // A line feed at the very end gives a lineStart equal to the size, which compare still
    // accepts; the text then counts as empty.
    if (text.compare(i, 3, "~~~") == 0) return i;
    std::size_t digits = 0;
    while (i + digits < text.size() && isASCIIDigitByte(text[i + digits])) ++digits;
    if (digits == 0 || digits > kMaximumListMarkerDigits) return std::string::npos;
    const std::size_t delimiter = i + digits;
    if (delimiter >= text.size() || (text[delimiter] != '.' && text[delimiter] != ')')) return std::string::npos;
    const std::size_t next = delimiter + 1;
    // The marker counts only when a blank or line end follows, so "3.14" stays as it is while "3.
    // x" yields the position of its full stop.
    const bool ends = next == text.size() || text[next] == ' ' || text[next] == '\t' || text[next] == '\r' ||
                      text[next] == '\n';
    return ends ? delimiter : std::string::npos;
}

// The inline escape; atLineStart says whether the text's own start is the start of a line.
std::string escapeText(std::string_view text, bool atLineStart, bool writeAddresses = true) {
    std::string escaped = escapeCharacters(text, writeAddresses);
    guardLineStarts(escaped, atLineStart);
    return escaped;
}

}  // namespace

// The backslashes go in as the text is copied once, however many lines need one.
void guardLineStarts(std::string& text, bool atLineStart) {
    std::string guarded;
    std::size_t copied = 0;
    bool changed = false;
    // Positions refer to the unchanged input and rise from line to line, so each call copies only
    // what lies between two backslashes. For "1. a\n2. b" the guards fall at 1 and 6, which gives
    // "1\. a\n2\. b".
    const auto guard = [&](std::size_t lineStart) {
        const std::size_t at = guardedPosition(text, lineStart);
        if (at == std::string::npos) return;
        if (!changed) guarded.reserve(text.size() + 8);
        changed = true;
        guarded.append(text, copied, at - copied);
        guarded += '\\';
        copied = at;
    };
    if (atLineStart) guard(0);
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) guard(i + 1);
    if (!changed) return;
    guarded.append(text, copied);
    text = std::move(guarded);
}

std::string escapeCharacters(std::string_view text, bool writeAddresses) {
    const auto characters = graphemeClusters(text);
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (writeAddresses) {
            if (const std::size_t next = writeAddress(characters, i, escaped); next != i) {
                // The loop's own increment then lands on next, the first cluster after the
                // address.
                i = next - 1;
                continue;
            }
        }
        const std::string_view character = characters[i];
        // Longer clusters pass unchanged, among them a carriage return with its line feed, so only
        // a lone one reaches the switch and is dropped.
        if (character.size() != 1) {
            escaped += character;
            continue;
        }
        switch (character[0]) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '\\':
            case '`':
            case '*':
            case '_':
            case '{':
            case '}':
            case '[':
            case ']':
            case '(':
            case ')':
            case '#':
            case '+':
            case '-':
            case '!':
                escaped += '\\';
                escaped += character[0];
                break;
            case '\r': break;
            // Full stops and tildes come through here unescaped; they matter only at a line start,
            // which guardLineStarts handles.
            default: escaped += character[0];
        }
    }
    return escaped;
}

std::string escapeMarkdown(std::string_view text) { return escapeText(text, true); }

std::string escapeLinkText(std::string_view text) { return escapeText(text, true, false); }

}  // namespace quiverbed::SnapshotExporter
