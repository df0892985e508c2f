#include "QuiverbedCore/Export/MarkdownWriter.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

#include "QuiverbedCore/Review/ExportedHeaders.h"
#include "QuiverbedCore/Model/Timestamp.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed::SnapshotExporter {
namespace {

// --- Fixed texts -----------------------------------------------------------------------------------

constexpr std::string_view kDocumentEvidencePrefix = "Document: ";
constexpr std::string_view kDOMEvidencePrefix = "Recovered DOM node ";
constexpr std::string_view kDOMEvidenceChildPath = ", child path ";
constexpr std::string_view kResponseHeaderUnavailable = "Response header unavailable";
constexpr std::string_view kResponseHeaderOmitted = "Response header omitted for privacy";
constexpr std::string_view kRedirectUnavailable = "Redirect unavailable";
constexpr std::string_view kRedirectEvidencePrefix = "Redirect HTTP ";
constexpr std::string_view kArrow = " \u2192 ";
constexpr std::string_view kPolicyEvidencePrefix = "Policy: ";
constexpr std::string_view kPolicyEvidenceFetched = ", fetched ";

constexpr std::string_view kLinkableSchemes[] = {"http", "https", "mailto", "tel"};

constexpr std::string_view kHardBreak = "  \n";
constexpr std::string_view kBlockHintsOpen = "**[";
constexpr std::string_view kInlineHintsOpen = "**[inline markup: ";
constexpr std::string_view kHintsClose = "]**";
constexpr std::string_view kTableRowPrefix = "- Row ";
constexpr std::string_view kHeaderCellPrefix = "Header: ";
constexpr std::string_view kTableCaptionPrefix = "Table caption: ";
constexpr std::string_view kQuotePrefix = "> ";
constexpr std::string_view kPreformattedInfo = "text";

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// A Markdown reader takes an ordered list item's number from at most nine digits, and without a sign.
constexpr std::size_t kMaximumListMarkerDigits = 9;
constexpr std::int64_t kMaximumListMarkerNumber = 999'999'999;

// --- Characters ------------------------------------------------------------------------------------

// The line breaks of the trimming rule: U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// --- Line starts -----------------------------------------------------------------------------------

bool isASCIIDigitByte(char c) { return c >= '0' && c <= '9'; }

// What a written line would open at its start, after at most three blanks, though it is text: a fence of three
// tildes that runs to the end of the document, or an ordered list item ("1." or "1)" with at most nine digits,
// then a blank, a tab, a line ending or nothing), which takes a paragraph's text into a list and an item's text
// into a list of its own. Where a backslash goes, before the first tilde or the marker's delimiter, or npos. The
// test reads the written Markdown, so it sees a line as a reader does, whatever runs, list markers or quote
// prefixes put it together; a delimiter that already has its backslash is left alone.
std::size_t guardedPosition(const std::string& text, std::size_t lineStart) {
    std::size_t i = lineStart;
    while (i < text.size() && i - lineStart < 3 && text[i] == ' ') ++i;
    if (text.compare(i, 3, "~~~") == 0) return i;
    std::size_t digits = 0;
    while (i + digits < text.size() && isASCIIDigitByte(text[i + digits])) ++digits;
    if (digits == 0 || digits > kMaximumListMarkerDigits) return std::string::npos;
    const std::size_t delimiter = i + digits;
    if (delimiter >= text.size() || (text[delimiter] != '.' && text[delimiter] != ')')) return std::string::npos;
    const std::size_t next = delimiter + 1;
    const bool ends = next == text.size() || text[next] == ' ' || text[next] == '\t' || text[next] == '\r' ||
                      text[next] == '\n';
    return ends ? delimiter : std::string::npos;
}

// Every line of the text; its first only when atLineStart, as other text may stand before it on its line. The
// backslashes go in as the text is copied once, however many lines need one.
void guardLineStarts(std::string& text, bool atLineStart) {
    std::string guarded;
    std::size_t copied = 0;
    bool changed = false;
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

// --- Addresses -------------------------------------------------------------------------------------

// A GitHub reading links an address in text by itself: a word that begins with http://, https:// or ftp:// (in any
// case, after anything but a letter), or with www. (after a blank or punctuation), up to the next white space.
// It takes the word's characters as written, backslashes and entities included, so the escape that keeps the rest
// of the text inert would show in the address and its link. A scheme address is written as an autolink instead,
// which a plain reader links alike and which takes no escape; a www. word, which no autolink can hold, is written
// as it is when all its characters are inert in a line's middle, or else as a code span, which both readings show
// as written and neither links.
constexpr std::string_view kAddressSchemes[] = {"http://", "https://", "ftp://"};
constexpr std::string_view kWebPrefix = "www.";
// The characters that GitHub's reading leaves out at an address's end, as a sentence's punctuation.
constexpr std::string_view kAddressTrailingPunctuation = "?!.,:*_~'\"";
// ASCII that no reader takes for markup in the middle of a line.
constexpr std::string_view kInertPunctuation = "-./:?=%,;@+#'\"()!";

bool isASCIILetterByte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where an address word ends: white space and control characters end it, and an autolink holds no "<" or ">";
// a "|" would get a second backslash in a table row.
bool endsAddress(std::string_view character, bool autolink) {
    const auto first = static_cast<unsigned char>(character.front());
    if (first <= 0x20 || first == 0x7F) return true;
    return autolink && (first == '<' || first == '>' || first == '|');
}

bool startsWith(const std::vector<std::string_view>& characters, std::size_t i, std::string_view prefix,
                bool anyCase) {
    if (i + prefix.size() > characters.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        const std::string_view character = characters[i + k];
        if (character.size() != 1) return false;
        const char c = anyCase ? static_cast<char>(std::tolower(static_cast<unsigned char>(character[0])))
                               : character[0];
        if (c != prefix[k]) return false;
    }
    return true;
}

std::size_t schemeLength(const std::vector<std::string_view>& characters, std::size_t i) {
    if (i > 0 && characters[i - 1].size() == 1 && isASCIILetterByte(characters[i - 1][0])) return 0;
    for (auto scheme : kAddressSchemes) {
        if (startsWith(characters, i, scheme, true)) return scheme.size();
    }
    return 0;
}

bool opensWebWord(const std::vector<std::string_view>& characters, std::size_t i) {
    if (!startsWith(characters, i, kWebPrefix, false)) return false;
    if (i == 0) return true;
    const std::string_view before = characters[i - 1];
    return before.size() == 1 && (std::isspace(static_cast<unsigned char>(before[0])) != 0 ||
                                  std::ispunct(static_cast<unsigned char>(before[0])) != 0);
}

// The end of a scheme address as GitHub's reading takes it: without trailing punctuation, an entity-like ending,
// or closing parentheses that no opening one inside matches.
std::size_t trimmedAddressEnd(const std::vector<std::string_view>& characters, std::size_t begin, std::size_t end) {
    const auto first = characters.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = characters.begin() + static_cast<std::ptrdiff_t>(end);
    const auto opening = std::count(first, last, "(");
    auto closing = std::count(first, last, ")");
    while (end > begin) {
        const std::string_view trailing = characters[end - 1];
        if (trailing.size() != 1) break;
        if (kAddressTrailingPunctuation.find(trailing[0]) != std::string_view::npos) {
            --end;
        } else if (trailing[0] == ';') {
            std::size_t k = end - 1;
            while (k > begin && characters[k - 1].size() == 1 && isASCIILetterByte(characters[k - 1][0])) --k;
            end = k > begin && k < end - 1 && characters[k - 1] == "&" ? k - 1 : end - 1;
        } else if (trailing[0] == ')') {
            if (closing <= opening) break;
            --closing;
            --end;
        } else {
            break;
        }
    }
    return end;
}

bool isInertInLine(std::string_view character) {
    const auto first = static_cast<unsigned char>(character.front());
    if (first >= 0x80) return true;
    return character.size() == 1 &&
           (std::isalnum(first) != 0 || kInertPunctuation.find(character[0]) != std::string_view::npos);
}

// Writes the address that begins at i, if one does, and returns where the text goes on; i when none begins there.
std::size_t writeAddress(const std::vector<std::string_view>& characters, std::size_t i, std::string& out) {
    // Most characters begin none: only h, f and w do.
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(characters[i].front())));
    if (characters[i].size() != 1 || (first != 'h' && first != 'f' && first != 'w')) return i;
    if (const std::size_t scheme = schemeLength(characters, i)) {
        std::size_t end = i + scheme;
        while (end < characters.size() && !endsAddress(characters[end], true)) ++end;
        end = trimmedAddressEnd(characters, i + scheme, end);
        if (end == i + scheme) return i;
        out += '<';
        for (std::size_t k = i; k < end; ++k) out += characters[k];
        out += '>';
        return end;
    }
    if (!opensWebWord(characters, i)) return i;
    std::size_t end = i + kWebPrefix.size();
    while (end < characters.size() && !endsAddress(characters[end], false)) ++end;
    if (end == i + kWebPrefix.size()) return i;
    std::string word;
    bool inert = true;
    for (std::size_t k = i; k < end; ++k) {
        word += characters[k];
        inert = inert && isInertInLine(characters[k]);
    }
    out += inert ? word : inlineCode(word);
    return end;
}

// --- Escape ----------------------------------------------------------------------------------------

// Page text made inert, character by character, without regard to where its lines start. Addresses are written so
// that every reading shows them as the page does, except in a link's text, which holds no other link and in which
// GitHub's reading links nothing.
std::string escapeCharacters(std::string_view text, bool writeAddresses) {
    const auto characters = graphemeClusters(text);
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (writeAddresses) {
            if (const std::size_t next = writeAddress(characters, i, escaped); next != i) {
                i = next - 1;
                continue;
            }
        }
        const std::string_view character = characters[i];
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
            case '|':
                escaped += '\\';
                escaped += character[0];
                break;
            case '\r': break;
            default: escaped += character[0];
        }
    }
    return escaped;
}

// The inline escape; atLineStart says whether the text's own start is the start of a line.
std::string escapeText(std::string_view text, bool atLineStart, bool writeAddresses = true) {
    std::string escaped = escapeCharacters(text, writeAddresses);
    guardLineStarts(escaped, atLineStart);
    return escaped;
}

// Line feeds as characters: the LF of a CR LF pair belongs to that pair and does not split.
std::vector<std::string_view> splitAtLineFeeds(std::string_view text) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && !(i > 0 && text[i - 1] == '\r')) {
            segments.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    segments.push_back(text.substr(start));
    return segments;
}

std::size_t longestBacktickRun(const std::vector<std::string_view>& characters) {
    std::size_t longest = 0, run = 0;
    for (auto character : characters) {
        run = character == "`" ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Markdown link destinations inside angle brackets may hold neither brackets nor line endings. Every such
// code point is encoded, also one that a combining mark joins into a larger character: left raw it would
// end the destination early. A reader unescapes backslashes and decodes entities in a destination, so a
// backslash is escaped and an ampersand written as its entity; a backslash before an ampersand does not
// keep every reader from decoding what follows it.
std::string encodedDestination(std::string_view destination) {
    std::string encoded;
    encoded.reserve(destination.size());
    for (char c : destination) {
        switch (c) {
            case '<': encoded += "%3C"; break;
            case '>': encoded += "%3E"; break;
            case '\\': encoded += "\\\\"; break;
            case '&': encoded += "&amp;"; break;
            case '\n': encoded += "%0A"; break;
            case '\r': encoded += "%0D"; break;
            default: encoded += c;
        }
    }
    return encoded;
}

std::size_t leadingBlanks(std::string_view text) {
    std::size_t count = 0;
    while (count < text.size() && text[count] == ' ') ++count;
    return count;
}

std::size_t trailingBlanks(std::string_view text) {
    std::size_t count = 0;
    while (count < text.size() && text[text.size() - 1 - count] == ' ') ++count;
    return count;
}

bool isLineBreakRun(const InlineRun& run, const NodeIDSet& lineBreakNodeIDs) {
    const auto* dom = std::get_if<EvidenceReference::DOM>(&run.evidence.value);
    return dom && lineBreakNodeIDs.contains(dom->nodeID);
}

const std::string* linkNodeID(const InlineRun::Style& style) {
    const auto* link = std::get_if<InlineRun::Style::Link>(&style.value);
    return link ? &link->nodeID : nullptr;
}

bool carriesLink(const InlineRun& run) {
    return std::any_of(run.styles.begin(), run.styles.end(),
                       [](const InlineRun::Style& style) { return linkNodeID(style) != nullptr; });
}

bool carriesLink(const InlineRun& run, const std::string& nodeID) {
    return std::any_of(run.styles.begin(), run.styles.end(), [&](const InlineRun::Style& style) {
        const auto* id = linkNodeID(style);
        return id && *id == nodeID;
    });
}

// An optional sign and one or more ASCII digits, within the signed 64-bit range.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated towards the negative side, which holds one more value than the positive one.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == lowest) return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<std::string_view> firstAttribute(const ContentBlock& block, std::string_view lowercaseName) {
    for (const auto& attribute : block.attributes) {
        if (equalsASCIICaseInsensitive(attribute.name, lowercaseName)) return std::string_view(attribute.value);
    }
    return std::nullopt;
}

bool isOrderedList(const ContentBlock& block) {
    const auto* list = std::get_if<ContentBlock::Kind::List>(&block.kind.value);
    return list && list->ordered;
}

template <class Case>
bool isKind(const ContentBlock& block) {
    return std::holds_alternative<Case>(block.kind.value);
}

// How one list item is written: the marker a Markdown reader reads ("-" or a number and "."), and the number of
// an ordered item that no marker can carry, written as escaped text at the start of the item, else nothing.
struct ItemMarker {
    std::string marker;
    std::string label;
};

// The items of an ordered list, in order. A counter step that leaves the 64-bit range leaves that item and every
// later one without a number. A reader takes no marker of more than nine digits or with a sign, and would read
// such a line and the indented lines under it as text or code: a list with any such number is written as a
// bulleted one whose items begin with their numbers as text, so it stays a list and keeps the page's numbers.
std::vector<ItemMarker> orderedListMarkers(const ContentBlock& list, const std::vector<const ContentBlock*>& items) {
    const bool reversed = firstAttribute(list, "reversed").has_value();
    std::int64_t counter = reversed ? static_cast<std::int64_t>(items.size()) : 1;
    if (auto start = firstAttribute(list, "start")) {
        if (auto parsed = parseDecimalInteger(*start)) counter = *parsed;
    }
    std::vector<std::optional<std::int64_t>> numbers;
    numbers.reserve(items.size());
    bool outOfRange = false;
    bool bulleted = false;
    for (const ContentBlock* item : items) {
        if (outOfRange) {
            numbers.emplace_back();
            continue;
        }
        if (auto value = firstAttribute(*item, "value")) {
            if (auto parsed = parseDecimalInteger(*value)) counter = *parsed;
        }
        numbers.emplace_back(counter);
        bulleted = bulleted || counter < 0 || counter > kMaximumListMarkerNumber;
        if (reversed) {
            if (counter == std::numeric_limits<std::int64_t>::min())
                outOfRange = true;
            else
                --counter;
        } else {
            if (counter == std::numeric_limits<std::int64_t>::max())
                outOfRange = true;
            else
                ++counter;
        }
    }
    std::vector<ItemMarker> markers;
    markers.reserve(items.size());
    for (const auto& number : numbers) {
        if (!number) {
            markers.push_back({"-", ""});
        } else if (bulleted) {
            markers.push_back({"-", escapeText(std::to_string(*number) + ".", true)});
        } else {
            markers.push_back({std::to_string(*number) + ".", ""});
        }
    }
    return markers;
}

bool isWordSeparator(char32_t c) {
    return c == U' ' || c == U'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The first letter of every word upper-cased, the others lower-cased.
std::string capitalized(std::string_view text) {
    std::string result;
    std::u32string word;
    auto flushWord = [&] {
        if (word.empty()) return;
        appendUTF8(result, static_cast<char32_t>(u_toupper(static_cast<UChar32>(word[0]))));
        std::string rest;
        for (std::size_t i = 1; i < word.size(); ++i) appendUTF8(rest, word[i]);
        result += toLowercase(rest);
        word.clear();
    };
    for (char32_t c : toScalars(text)) {
        if (isWordSeparator(c)) {
            flushWord();
            appendUTF8(result, c);
        } else {
            word.push_back(c);
        }
    }
    flushWord();
    return result;
}

// --- Emphasis --------------------------------------------------------------------------------------

constexpr std::string_view kStrongDelimiter = "**";
constexpr std::string_view kEmphasisDelimiter = "*";

// The first and last characters of a text as code points, which is how a Markdown reader looks at the
// neighbours of a delimiter.
std::string_view firstCharacter(std::string_view text) {
    std::size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) ++length;
    return text.substr(0, std::min(length, text.size()));
}

std::string_view lastCharacter(std::string_view text) {
    std::size_t start = text.size();
    while (start > 0) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
    }
    return text.substr(start);
}

// A stretch of inline text between two places where emphasis may open or close.
struct InlinePiece {
    std::string text;
    bool strong = false;
    bool emphasis = false;
    bool white = false;      // white space only: never at the edge of a span
    bool lineBreak = false;  // a hard break: no span runs across it
};

// Each run becomes its leading white space, its escaped text or code span, and its trailing white space. Line
// starts are guarded once the runs are written together, as a line may begin in one run and go on in the next.
std::vector<InlinePiece> inlinePieces(const std::vector<InlineRun>& runs, const NodeIDSet& lineBreakNodeIDs,
                                      bool writeAddresses) {
    using Style = InlineRun::Style;
    std::vector<InlinePiece> pieces;
    for (const auto& run : runs) {
        if (run.text == "\n" && isLineBreakRun(run, lineBreakNodeIDs)) {
            pieces.push_back({std::string(kHardBreak), false, false, true, true});
            continue;
        }
        auto has = [&](auto style) {
            return std::any_of(run.styles.begin(), run.styles.end(), [](const Style& each) {
                return std::holds_alternative<decltype(style)>(each.value);
            });
        };
        const bool strong = has(Style::Strong{}), emphasis = has(Style::Emphasis{}), code = has(Style::Code{});
        const std::string_view text = run.text;
        const std::size_t leading = leadingBlanks(text);
        if (leading == text.size()) {
            pieces.push_back({std::string(text), strong, emphasis, true, false});
            continue;
        }
        const std::size_t trailing = trailingBlanks(text);
        const std::string_view core = text.substr(leading, text.size() - leading - trailing);
        const std::string inner = code ? inlineCode(core) : escapeCharacters(core, writeAddresses);
        // White space that a span must not begin or end with, no-break spaces included, stays outside it.
        const std::string_view visible = code ? std::string_view(inner) : trimUnicodeWhiteSpace(inner);
        const std::size_t visibleStart =
            visible.empty() ? inner.size() : static_cast<std::size_t>(visible.data() - inner.data());
        const std::string whiteBefore = std::string(text.substr(0, leading)) + inner.substr(0, visibleStart);
        const std::string whiteAfter =
            inner.substr(visibleStart + visible.size()) + std::string(text.substr(text.size() - trailing));
        if (!whiteBefore.empty()) pieces.push_back({whiteBefore, strong, emphasis, true, false});
        if (!visible.empty()) pieces.push_back({std::string(visible), strong, emphasis, false, false});
        if (!whiteAfter.empty()) pieces.push_back({whiteAfter, strong, emphasis, true, false});
    }
    return pieces;
}

// CommonMark's white space and punctuation for the flanking rules; symbols count as punctuation only
// in the later versions of the rules, so both readings are checked.
bool isFlankingWhiteSpace(std::string_view character) {
    if (character.empty()) return true;  // the edge of a line
    const char32_t c = toScalars(character).front();
    return c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' ||
           u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isFlankingPunctuation(std::string_view character, bool symbolsCount) {
    if (character.empty()) return false;
    const char32_t c = toScalars(character).front();
    if (c < 0x80) return std::ispunct(static_cast<int>(c)) != 0;
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & U_GC_P_MASK) != 0 || (symbolsCount && (mask & U_GC_S_MASK) != 0);
}

// Whether a delimiter between these two characters is left-flanking (it can open) under one reading.
bool isLeftFlanking(std::string_view previous, std::string_view next, bool symbolsCount) {
    if (isFlankingWhiteSpace(next)) return false;
    return !isFlankingPunctuation(next, symbolsCount) || isFlankingWhiteSpace(previous) ||
           isFlankingPunctuation(previous, symbolsCount);
}

// Opens, or closes, under both readings; a right-flanking delimiter is a left-flanking one seen backwards.
bool canOpen(std::string_view previous, std::string_view next) {
    return isLeftFlanking(previous, next, false) && isLeftFlanking(previous, next, true);
}

bool canClose(std::string_view previous, std::string_view next) { return canOpen(next, previous); }

// Could close under either reading.
bool mayClose(std::string_view previous, std::string_view next) {
    return isLeftFlanking(next, previous, false) || isLeftFlanking(next, previous, true);
}

struct EmphasisSpan {
    std::size_t begin, end;  // pieces [begin, end)
    bool strong;
};

// The stretches of pieces that carry one style, without white pieces at their edges and never across a
// hard break.
void addStyleSpans(const std::vector<InlinePiece>& pieces, bool strong, std::vector<EmphasisSpan>& spans) {
    auto carries = [&](const InlinePiece& piece) {
        return !piece.lineBreak && (strong ? piece.strong : piece.emphasis);
    };
    for (std::size_t i = 0; i < pieces.size();) {
        if (!carries(pieces[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < pieces.size() && carries(pieces[end])) ++end;
        std::size_t begin = i, last = end;
        while (begin < last && pieces[begin].white) ++begin;
        while (last > begin && pieces[last - 1].white) --last;
        if (begin < last) spans.push_back({begin, last, strong});
        i = end;
    }
}

// The spans to write, properly nested: a span that begins inside another and ends after it is cut where
// the other ends. A span is left out when its delimiters would touch those of a span that just closed, or
// when a reader could not open or close it between the characters around it.
std::vector<EmphasisSpan> emphasisSpans(const std::vector<InlinePiece>& pieces, std::string_view before,
                                        std::string_view after) {
    std::vector<EmphasisSpan> queue;
    addStyleSpans(pieces, true, queue);
    addStyleSpans(pieces, false, queue);
    // Outer spans first: earlier begin, then later end, then emphasis around strong emphasis.
    auto outerFirst = [](const EmphasisSpan& a, const EmphasisSpan& b) {
        if (a.begin != b.begin) return a.begin < b.begin;
        if (a.end != b.end) return a.end > b.end;
        return !a.strong && b.strong;
    };
    std::sort(queue.begin(), queue.end(), outerFirst);

    std::vector<EmphasisSpan> nested;
    std::vector<EmphasisSpan> open;
    for (std::size_t k = 0; k < queue.size(); ++k) {
        EmphasisSpan span = queue[k];
        while (!open.empty() && open.back().end <= span.begin) open.pop_back();
        if (!open.empty() && open.back().end < span.end) {
            EmphasisSpan rest{open.back().end, span.end, span.strong};
            while (rest.begin < rest.end && pieces[rest.begin].white) ++rest.begin;
            if (rest.begin < rest.end) {
                queue.insert(std::upper_bound(queue.begin() + static_cast<std::ptrdiff_t>(k) + 1, queue.end(), rest,
                                              outerFirst),
                             rest);
            }
            span.end = open.back().end;
            while (span.end > span.begin && pieces[span.end - 1].white) --span.end;
            if (span.begin == span.end) continue;
        }
        nested.push_back(span);
        open.push_back(span);
    }

    auto characterBefore = [&](std::size_t index) -> std::string_view {
        if (index == 0) return lastCharacter(before);
        return pieces[index - 1].lineBreak ? std::string_view() : lastCharacter(pieces[index - 1].text);
    };
    auto characterAfter = [&](std::size_t index) -> std::string_view {
        return index == pieces.size() ? firstCharacter(after) : firstCharacter(pieces[index].text);
    };
    std::vector<bool> closesAt(pieces.size() + 1, false);
    std::vector<EmphasisSpan> kept, enclosing;
    for (const auto& span : nested) {
        while (!enclosing.empty() && enclosing.back().end <= span.begin) enclosing.pop_back();
        if (closesAt[span.begin]) continue;
        const auto previous = characterBefore(span.begin), next = characterAfter(span.begin);
        if (!canOpen(previous, next)) continue;
        // Delimiters that could also close would close the span around this one instead.
        if (!enclosing.empty() && enclosing.back().begin < span.begin && mayClose(previous, next)) continue;
        if (!canClose(lastCharacter(pieces[span.end - 1].text), characterAfter(span.end))) continue;
        kept.push_back(span);
        enclosing.push_back(span);
        closesAt[span.end] = true;
    }
    return kept;
}

// --- Content blocks ----------------------------------------------------------------------------------

// What a block inherits from its ancestors. Worked out once per block from its parent's, so deep nesting
// costs no walk per block.
struct Ancestry {
    bool computed = false;
    bool inProgress = false;
    std::size_t container = kNone;  // the nearest quotation or list-item ancestor
    std::size_t nearestListItem = kNone;
    bool insideTable = false;
};

// The text's lines, split at every line ending a Markdown reader sees: line feed, carriage return and both.
std::vector<std::string_view> splitAtLineEndings(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// What follows a list marker and its one blank. A reader takes further blanks as part of the separator and moves
// the item's content column past them, so the item's indented lines would fall out of it; a text that begins
// with a blank, or an item with only a note, starts at the column the continuation indent assumes.
std::string afterMarker(std::string_view content) {
    const auto first = content.find_first_not_of(" \t");
    return std::string(first == std::string_view::npos ? std::string_view() : content.substr(first));
}

// Preformatted text inside a table row: a code span on the row's one line, its lines joined as the row
// joins a cell's lines.
std::string codeOnOneLine(std::string_view raw) {
    const auto isLineEndingByte = [](char c) { return c == '\n' || c == '\r'; };
    while (!raw.empty() && isLineEndingByte(raw.front())) raw.remove_prefix(1);
    while (!raw.empty() && isLineEndingByte(raw.back())) raw.remove_suffix(1);
    std::string joined;
    const auto lines = splitAtLineEndings(raw);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += "; ";
        joined += lines[i];
    }
    return inlineCode(joined);
}

class BlockRenderer {
public:
    BlockRenderer(const std::vector<ContentBlock>& blocks, const std::vector<LinkOccurrence>& links,
                  const NodeIDSet& lineBreakNodeIDs)
        : blocks_(blocks), lineBreakNodeIDs_(lineBreakNodeIDs) {
        indexByID_.reserve(blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) indexByID_.try_emplace(blocks[i].id, i);
        parent_.assign(blocks.size(), kNone);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (!blocks[i].parentID) continue;
            auto found = indexByID_.find(*blocks[i].parentID);
            if (found == indexByID_.end()) continue;
            parent_[i] = found->second;
            if (isKind<ContentBlock::Kind::ListItem>(blocks[i])) listItems_[found->second].push_back(i);
        }
        ancestry_.resize(blocks.size());
        markers_.resize(blocks.size());
        markerPending_.assign(blocks.size(), false);
        for (const auto& link : links) {
            std::string destination =
                link.destination && link.destination->url ? *link.destination->url : std::string();
            linkDestinations_.try_emplace(link.id, std::move(destination));
        }
    }

    std::vector<std::string> render() {
        for (std::size_t i = 0; i < blocks_.size(); ++i) visit(i);
        flushTable();
        return std::move(output_);
    }

private:
    void visit(std::size_t index) {
        const auto& block = blocks_[index];
        if (const auto* cell = std::get_if<ContentBlock::Kind::TableCell>(&block.kind.value)) {
            if (rows_.empty()) rows_.emplace_back();
            rows_.back().push_back({cell->header, inlineText(block, false, false) + visibilityNote(block)});
        } else if (isKind<ContentBlock::Kind::TableRow>(block)) {
            if (rows_.empty() || !rows_.back().empty()) rows_.emplace_back();
        } else if (isKind<ContentBlock::Kind::Table>(block)) {
            writePendingRows();
            inTable_ = true;
        } else if (inTable_ && ancestry(index).insideTable) {
            std::string content = tableContent(block) + visibilityNote(block);
            if (content.empty()) return;
            if (!rows_.empty() && !rows_.back().empty()) {
                auto& text = rows_.back().back().text;
                if (!text.empty()) text += ' ';
                text += content;
            } else {
                leaveListLines();
                output_.push_back(std::string(kTableCaptionPrefix) + content);
                output_.emplace_back();
            }
        } else {
            flushTable();
            write(index);
        }
    }

    // Inside a table every block adds to one line, so preformatted text comes as a code span: written raw it
    // would be page markup.
    std::string tableContent(const ContentBlock& block) const {
        if (!isKind<ContentBlock::Kind::Preformatted>(block)) return inlineText(block, false, false);
        const std::string raw = inlineText(block, true, false);
        return trimUnicodeWhiteSpace(raw).empty() ? std::string() : codeOnOneLine(raw);
    }

    void writePendingRows() {
        if (rows_.empty()) return;
        leaveListLines();
        for (std::size_t i = 0; i < rows_.size(); ++i) output_.push_back(tableRowLine(i, rows_[i]));
        output_.emplace_back();
        rows_.clear();
    }

    // Leaves the table only when it has rows to write: a caption alone keeps the table open.
    void flushTable() {
        if (rows_.empty()) return;
        writePendingRows();
        inTable_ = false;
    }

    void write(std::size_t index) {
        using Kind = ContentBlock::Kind;
        const auto& block = blocks_[index];
        const bool raw = isKind<Kind::Preformatted>(block);
        // A heading's or landmark's text follows its markup on the line; any other block's begins a line.
        const std::string text =
            inlineText(block, raw, !isKind<Kind::Heading>(block) && !isKind<Kind::Landmark>(block));
        const std::string notes = visibilityNote(block);
        if (trimUnicodeWhiteSpace(text).empty() && block.visibilityHints.empty()) {
            // An item without text of its own lends its marker to the first block written inside it.
            if (isKind<Kind::ListItem>(block)) markerPending_[index] = true;
            return;
        }
        const bool listLine = isKind<Kind::List>(block) || isKind<Kind::ListItem>(block);
        const bool writesNothing = text.empty() && (isKind<Kind::Landmark>(block) || isKind<Kind::Other>(block));
        if (!listLine && !writesNothing) leaveListLines();

        // Inside a list item every block is written inside it: a line that falls out of the item ends the
        // list, and the item's later content, indented, would read as code.
        const bool insideItem = ancestry(index).nearestListItem != kNone;
        const bool writes = !writesNothing && !(isKind<Kind::List>(block) && text.empty());
        const std::string firstPrefix = writes ? containerPrefix(index, true) : std::string();
        const std::string prefix = containerPrefix(index, false);
        // The first line carries a marker exactly when its prefix differs from the indent of the rest.
        const bool opensItem = writes && firstPrefix != prefix;

        std::visit(
            [&](const auto& kind) {
                using Case = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<Case, Kind::Heading>) {
                    const auto level = static_cast<std::size_t>(std::clamp<std::int64_t>(kind.level, 1, 6));
                    output_.push_back(firstPrefix + std::string(level, '#') + " " + singleLine(text + notes));
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::Paragraph>) {
                    appendLines(prefixedLines(opensItem ? afterMarker(text + notes) : text + notes, firstPrefix, "",
                                              prefix));
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::List>) {
                    if (text.empty()) return;
                    output_.push_back((insideItem ? firstPrefix : std::string()) + (kind.ordered ? "1. " : "- ") +
                                      text);
                } else if constexpr (std::is_same_v<Case, Kind::ListItem>) {
                    const std::string content = afterMarker(text + notes);
                    const std::string& label = labelOf(index);
                    output_.push_back(firstPrefix + markerOf(index) + " " + label +
                                      (label.empty() || content.empty() ? "" : " ") + content);
                } else if constexpr (std::is_same_v<Case, Kind::Quotation>) {
                    const std::string quoted = text + notes;  // the segments point into it
                    const auto segments = splitAtLineFeeds(quoted);
                    for (std::size_t i = 0; i < segments.size(); ++i) {
                        output_.push_back((i == 0 ? firstPrefix : prefix) + std::string(kQuotePrefix) +
                                          std::string(segments[i]));
                    }
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::Preformatted>) {
                    const std::string fenced = fencedBlock(text, kPreformattedInfo);
                    if (!insideItem) {
                        output_.push_back(fenced);
                    } else {
                        const auto lines = splitAtLineEndings(fenced);
                        for (std::size_t i = 0; i < lines.size(); ++i) {
                            output_.push_back((i == 0 ? firstPrefix : prefix) + std::string(lines[i]));
                        }
                    }
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::Landmark>) {
                    if (text.empty()) return;
                    output_.push_back((insideItem ? firstPrefix : std::string()) + "**" +
                                      escapeMarkdown(capitalized(kind.name)) + ":** " + text + notes);
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::Other>) {
                    if (text.empty()) return;
                    if (insideItem) {
                        appendLines(prefixedLines(opensItem ? afterMarker(text + notes) : text + notes, firstPrefix,
                                                  "", prefix));
                    } else {
                        output_.push_back(firstPrefix + text + notes);
                    }
                    output_.emplace_back();
                }
                // Table kinds never reach here.
            },
            block.kind.value);
    }

    // What puts a line inside every quotation and list item around the block, outermost first: "> " for a
    // quotation, blanks as wide as its marker and one more for a list item. On a block's first line an
    // item whose marker is still to be written gets it there instead, once. An item whose number is text
    // lends it only to text: before a heading, list, quotation or code block it is written on a line of its own
    // and an empty one, as that text would otherwise run on into it or swallow its first line.
    std::string containerPrefix(std::size_t index, bool firstLine) {
        std::vector<std::size_t> containers;
        for (std::size_t c = ancestry(index).container; c != kNone; c = ancestry_[c].container) containers.push_back(c);
        std::string prefix;
        for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
            const std::size_t container = *it;
            if (isKind<ContentBlock::Kind::Quotation>(blocks_[container])) {
                prefix += kQuotePrefix;
            } else if (firstLine && markerPending_[container]) {
                markerPending_[container] = false;
                const std::string& label = labelOf(container);
                if (label.empty()) {
                    prefix += markerOf(container) + " ";
                } else if (opensWithText(blocks_[index])) {
                    prefix += markerOf(container) + " " + label + " ";
                } else {
                    output_.push_back(prefix + markerOf(container) + " " + label);
                    output_.emplace_back(prefix.substr(0, prefix.find_last_not_of(' ') + 1));
                    prefix.append(markerOf(container).size() + 1, ' ');
                }
            } else {
                prefix.append(markerOf(container).size() + 1, ' ');
            }
        }
        return prefix;
    }

    // Blocks whose first line is text after the prefix.
    static bool opensWithText(const ContentBlock& block) {
        return isKind<ContentBlock::Kind::Paragraph>(block) || isKind<ContentBlock::Kind::Other>(block) ||
               isKind<ContentBlock::Kind::Landmark>(block);
    }

    // List lines follow one another without an empty line, so items stay together. Anything else after them
    // needs one: without it a Markdown reader continues the last item with the next paragraph.
    void leaveListLines() {
        if (!output_.empty() && !output_.back().empty()) output_.emplace_back();
    }

    void appendLines(std::vector<std::string> lines) {
        for (auto& line : lines) output_.push_back(std::move(line));
    }

    std::string inlineText(const ContentBlock& block, bool raw, bool atLineStart = true) const {
        return renderInline(block.runs, raw, linkDestinations_, lineBreakNodeIDs_, atLineStart);
    }

    const std::string& markerOf(std::size_t item) { return itemMarker(item).marker; }
    const std::string& labelOf(std::size_t item) { return itemMarker(item).label; }

    const ItemMarker& itemMarker(std::size_t item) {
        if (!markers_[item].marker.empty()) return markers_[item];
        const std::size_t list = parent_[item];
        if (list == kNone || !isOrderedList(blocks_[list])) {
            markers_[item] = {"-", ""};
            return markers_[item];
        }
        // Numbers depend on the earlier siblings, so the whole list is numbered at once.
        const auto& itemIndexes = listItems_[list];
        std::vector<const ContentBlock*> items;
        items.reserve(itemIndexes.size());
        for (std::size_t i : itemIndexes) items.push_back(&blocks_[i]);
        auto markers = orderedListMarkers(blocks_[list], items);
        for (std::size_t k = 0; k < itemIndexes.size(); ++k) markers_[itemIndexes[k]] = std::move(markers[k]);
        return markers_[item];
    }

    // Iterative, from the nearest worked-out ancestor down; a parent link that closes a cycle counts as none.
    const Ancestry& ancestry(std::size_t index) {
        if (ancestry_[index].computed) return ancestry_[index];
        std::vector<std::size_t> chain;
        for (std::size_t current = index;;) {
            chain.push_back(current);
            ancestry_[current].inProgress = true;
            const std::size_t parent = parent_[current];
            if (parent == kNone || ancestry_[parent].computed || ancestry_[parent].inProgress) break;
            current = parent;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const std::size_t current = *it;
            const std::size_t parent = parent_[current];
            Ancestry derived;
            if (parent != kNone && ancestry_[parent].computed) {
                const Ancestry& above = ancestry_[parent];
                const auto& parentBlock = blocks_[parent];
                const bool parentIsItem = isKind<ContentBlock::Kind::ListItem>(parentBlock);
                const bool parentIsContainer = parentIsItem || isKind<ContentBlock::Kind::Quotation>(parentBlock);
                derived.container = parentIsContainer ? parent : above.container;
                derived.nearestListItem = parentIsItem ? parent : above.nearestListItem;
                derived.insideTable = above.insideTable || isKind<ContentBlock::Kind::Table>(parentBlock);
            }
            derived.computed = true;
            ancestry_[current] = derived;
        }
        return ancestry_[index];
    }

    const std::vector<ContentBlock>& blocks_;
    const NodeIDSet& lineBreakNodeIDs_;
    std::unordered_map<std::string_view, std::size_t> indexByID_;  // the first block of an id
    std::vector<std::size_t> parent_;
    std::unordered_map<std::size_t, std::vector<std::size_t>> listItems_;  // list index to its items, in order
    std::vector<Ancestry> ancestry_;
    std::vector<ItemMarker> markers_;
    std::vector<bool> markerPending_;  // list items not yet written whose marker waits for their first block
    LinkDestinations linkDestinations_;

    std::vector<std::vector<TableCellText>> rows_;
    bool inTable_ = false;
    std::vector<std::string> output_;
};

}  // namespace

// --- Text primitives -----------------------------------------------------------------------------------

std::string escapeMarkdown(std::string_view text) { return escapeText(text, true); }

std::string escapeLinkText(std::string_view text) { return escapeText(text, true, false); }

std::string singleLine(std::string_view text) {
    // Most texts hold no line break at all.
    const bool mayBreak = text.find_first_of("\n\v\f\r") != std::string_view::npos ||
                          text.find("\u0085") != std::string_view::npos ||
                          text.find("\u2028") != std::string_view::npos ||
                          text.find("\u2029") != std::string_view::npos;
    if (!mayBreak) return std::string(text);
    std::string result;
    result.reserve(text.size());
    std::string stretch;
    bool breaks = false;
    for (auto character : graphemeClusters(text)) {
        const auto scalars = toScalars(character);
        const bool white = std::all_of(scalars.begin(), scalars.end(), isUnicodeWhiteSpace);
        if (white) {
            stretch += character;
            breaks = breaks || std::any_of(scalars.begin(), scalars.end(), isLineBreak);
            continue;
        }
        result += breaks ? std::string(" ") : stretch;
        stretch.clear();
        breaks = false;
        result += character;
    }
    result += breaks ? std::string(" ") : stretch;
    return result;
}

// Backticks are counted as code points, as a Markdown reader counts them: a backtick that a combining
// mark joins into a larger character still closes a shorter fence.
std::string inlineCode(std::string_view text) {
    std::size_t longest = 0, run = 0;
    for (char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const std::string fence(longest + 1, '`');
    const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`');
    const std::string_view padding = pad ? " " : "";
    std::string span;
    span.reserve(text.size() + 2 * fence.size() + 2);
    span.append(fence).append(padding).append(text).append(padding).append(fence);
    return span;
}

std::string fencedBlock(std::string_view text, std::string_view infoString) {
    const std::string fence(std::max<std::size_t>(3, longestBacktickRun(graphemeClusters(text)) + 1), '`');
    std::string block;
    block.reserve(text.size() + 2 * fence.size() + infoString.size() + 2);
    block.append(fence).append(infoString).append("\n").append(text).append("\n").append(fence);
    return block;
}

bool isLinkableDestination(std::string_view destination) {
    const auto components = parseURLComponents(destination);
    if (!components || components->scheme.empty()) return false;
    const std::string scheme = toASCIILowercase(components->scheme);
    if (std::find(std::begin(kLinkableSchemes), std::end(kLinkableSchemes), scheme) == std::end(kLinkableSchemes)) {
        return false;
    }
    return !components->user && !components->password;
}

std::string linkMarkup(std::string_view label, std::string_view destination) {
    std::string markup;
    markup.reserve(label.size() + destination.size() + 8);
    markup.append("[").append(label).append("](<").append(encodedDestination(destination)).append(">)");
    return markup;
}

std::string evidenceText(const EvidenceReference& reference, const PageSnapshot& snapshot,
                         const OriginalResponse* original) {
    const auto& provenance = OriginalResponse::responseOf(snapshot, original);
    return std::visit(
        [&](const auto& payload) -> std::string {
            using Case = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Case, EvidenceReference::Document>) {
                return std::string(kDocumentEvidencePrefix) + snapshot.provenance.finalURL;
            } else if constexpr (std::is_same_v<Case, EvidenceReference::DOM>) {
                std::string text =
                    std::string(kDOMEvidencePrefix) + payload.nodeID + std::string(kDOMEvidenceChildPath);
                const auto steps = payload.childPath.indexes();
                for (std::size_t i = 0; i < steps.size(); ++i) {
                    if (i > 0) text += '.';
                    text += std::to_string(steps[i]);
                }
                return text;
            } else if constexpr (std::is_same_v<Case, EvidenceReference::ResponseHeader>) {
                if (payload.index < 0 || static_cast<std::uint64_t>(payload.index) >= provenance.headers.size()) {
                    return std::string(kResponseHeaderUnavailable);
                }
                const auto& header = provenance.headers[static_cast<std::size_t>(payload.index)];
                if (!isExportedHeaderName(header.name)) return std::string(kResponseHeaderOmitted);
                return header.name + ": " + header.value;
            } else if constexpr (std::is_same_v<Case, EvidenceReference::Redirect>) {
                if (payload.index < 0 || static_cast<std::uint64_t>(payload.index) >= provenance.redirects.size()) {
                    return std::string(kRedirectUnavailable);
                }
                const auto& hop = provenance.redirects[static_cast<std::size_t>(payload.index)];
                return std::string(kRedirectEvidencePrefix) + std::to_string(hop.status) + ": " + hop.from +
                       std::string(kArrow) + hop.to;
            } else {
                return std::string(kPolicyEvidencePrefix) + payload.url + std::string(kPolicyEvidenceFetched) +
                       formatISO8601Milliseconds(payload.fetchedAt);
            }
        },
        reference.value);
}

// --- Inline runs ---------------------------------------------------------------------------------------

std::vector<InlineRun> normalizedRuns(const std::vector<InlineRun>& runs, const NodeIDSet& lineBreakNodeIDs) {
    std::vector<InlineRun> copies;
    copies.reserve(runs.size());
    for (const auto& run : runs) copies.push_back(InlineRun{{}, run.styles, run.evidence, run.visibilityHints});

    bool pending = false, hasContent = false, afterBreak = false;
    std::size_t pendingIndex = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (isLineBreakRun(runs[i], lineBreakNodeIDs)) {
            copies[i].text = "\n";
            pending = false;  // white space before a break is dropped
            hasContent = afterBreak = true;
            continue;
        }
        for (auto character : graphemeClusters(runs[i].text)) {
            if (character.size() == 1 && isHTMLWhitespace(character[0])) {
                if (!pending) {
                    pending = true;
                    pendingIndex = i;
                }
                continue;
            }
            if (pending) {
                if (hasContent && !afterBreak) copies[pendingIndex].text += ' ';
                pending = false;
            }
            copies[i].text += character;
            hasContent = true;
            afterBreak = false;
        }
    }
    std::erase_if(copies, [](const InlineRun& run) { return run.text.empty(); });
    return copies;
}

std::string renderRuns(const std::vector<InlineRun>& runs, const NodeIDSet& lineBreakNodeIDs, std::string_view before,
                       std::string_view after, bool linkText) {
    const auto pieces = inlinePieces(runs, lineBreakNodeIDs, !linkText);
    const auto spans = emphasisSpans(pieces, before, after);

    // Spans nest, so at each place the spans that end close innermost first and those that begin open
    // outermost first; no span begins where another ends.
    std::vector<std::vector<const EmphasisSpan*>> opening(pieces.size() + 1), closing(pieces.size() + 1);
    for (const auto& span : spans) {
        opening[span.begin].push_back(&span);
        closing[span.end].insert(closing[span.end].begin(), &span);
    }
    std::string rendered;
    for (std::size_t i = 0; i <= pieces.size(); ++i) {
        for (const auto* span : closing[i]) rendered += span->strong ? kStrongDelimiter : kEmphasisDelimiter;
        for (const auto* span : opening[i]) rendered += span->strong ? kStrongDelimiter : kEmphasisDelimiter;
        if (i < pieces.size()) rendered += pieces[i].text;
    }
    guardLineStarts(rendered, before.empty());
    return rendered;
}

std::string renderInline(const std::vector<InlineRun>& runs, bool raw, const LinkDestinations& linkDestinations,
                         const NodeIDSet& lineBreakNodeIDs, bool atLineStart) {
    std::string rendered;
    if (raw) {
        for (const auto& run : runs) rendered += run.text;
        return rendered;
    }
    auto normalized = normalizedRuns(runs, lineBreakNodeIDs);
    auto slice = [&](std::size_t begin, std::size_t end) {
        return std::vector<InlineRun>(normalized.begin() + static_cast<std::ptrdiff_t>(begin),
                                      normalized.begin() + static_cast<std::ptrdiff_t>(end));
    };

    // The groups of runs that belong to one link, or to none; a group written as a link has its destination.
    struct Group {
        std::size_t begin, end;
        std::optional<std::string_view> destination;
    };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < normalized.size();) {
        const std::string* linkID = nullptr;
        for (const auto& style : normalized[i].styles) {
            if ((linkID = linkNodeID(style))) break;
        }
        Group group{i, i + 1, std::nullopt};
        bool hasText = leadingBlanks(normalized[i].text) < normalized[i].text.size();
        for (; group.end < normalized.size(); ++group.end) {
            const auto& run = normalized[group.end];
            if (linkID ? !carriesLink(run, *linkID) : carriesLink(run)) break;
            hasText = hasText || leadingBlanks(run.text) < run.text.size();
        }
        if (linkID && hasText) {
            const auto found = linkDestinations.find(*linkID);
            if (found != linkDestinations.end() && isLinkableDestination(found->second)) {
                group.destination = found->second;
            }
        }
        groups.push_back(group);
        i = group.end;
    }
    for (auto& run : normalized) {
        std::erase_if(run.styles, [](const InlineRun::Style& style) { return linkNodeID(style) != nullptr; });
    }

    // Runs outside written links are rendered together, so that emphasis sees its real neighbours.
    std::size_t lastLinkEnd = std::string::npos;
    for (std::size_t g = 0; g < groups.size();) {
        if (!groups[g].destination) {
            std::size_t next = g;
            while (next < groups.size() && !groups[next].destination) ++next;
            std::string_view after;
            if (next < groups.size()) after = normalized[groups[next].begin].text.starts_with(' ') ? " " : "[";
            // Text after other text on its line: a blank, as far as emphasis and line starts go.
            const std::string_view before = rendered.empty() && !atLineStart ? " " : lastCharacter(rendered);
            rendered += renderRuns(slice(groups[g].begin, groups[next - 1].end), lineBreakNodeIDs, before, after);
            g = next;
            continue;
        }
        auto group = slice(groups[g].begin, groups[g].end);
        const std::size_t leading = leadingBlanks(group.front().text);
        group.front().text.erase(0, leading);
        const std::size_t trailing = trailingBlanks(group.back().text);
        group.back().text.erase(group.back().text.size() - trailing);
        const std::string inner = renderRuns(group, lineBreakNodeIDs, "[", "]", true);
        // Two links written back to back would read as one: a blank keeps them apart.
        if (leading == 0 && lastLinkEnd == rendered.size()) rendered += ' ';
        rendered.append(leading, ' ').append(linkMarkup(inner, *groups[g].destination));
        lastLinkEnd = rendered.size();
        rendered.append(trailing, ' ');
        ++g;
    }
    return rendered;
}

// --- Content blocks ------------------------------------------------------------------------------------

std::vector<std::string> renderBlocks(const std::vector<ContentBlock>& blocks, const std::vector<LinkOccurrence>& links,
                                      const NodeIDSet& lineBreakNodeIDs) {
    return BlockRenderer(blocks, links, lineBreakNodeIDs).render();
}

std::string listMarker(const ContentBlock& item, const std::vector<ContentBlock>& blocks) {
    if (!item.parentID) return "-";
    auto list = std::find_if(blocks.begin(), blocks.end(),
                             [&](const ContentBlock& block) { return block.id == *item.parentID; });
    if (list == blocks.end() || !isOrderedList(*list)) return "-";
    std::vector<const ContentBlock*> items;
    for (const auto& block : blocks) {
        if (block.parentID == list->id && isKind<ContentBlock::Kind::ListItem>(block)) items.push_back(&block);
    }
    const auto markers = orderedListMarkers(*list, items);
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k]->id == item.id) return markers[k].marker;
    }
    return "-";
}

std::string visibilityNote(const ContentBlock& block) {
    std::vector<std::string> parts;
    if (!block.visibilityHints.empty()) {
        std::string part(kBlockHintsOpen);
        for (std::size_t i = 0; i < block.visibilityHints.size(); ++i) {
            if (i > 0) part += ", ";
            part += toString(block.visibilityHints[i]);
        }
        parts.push_back(part + std::string(kHintsClose));
    }
    std::vector<ContentBlock::VisibilityHint> inlineHints;
    for (const auto& run : block.runs) {
        for (auto hint : run.visibilityHints) {
            if (std::find(inlineHints.begin(), inlineHints.end(), hint) == inlineHints.end())
                inlineHints.push_back(hint);
        }
    }
    if (!inlineHints.empty()) {
        std::string part(kInlineHintsOpen);
        for (std::size_t i = 0; i < inlineHints.size(); ++i) {
            if (i > 0) part += ", ";
            part += toString(inlineHints[i]);
        }
        parts.push_back(part + std::string(kHintsClose));
    }
    std::string note;
    for (const auto& part : parts) note += " " + part;
    return note;
}

std::vector<std::string> prefixedLines(std::string_view text, std::string_view firstLinePrefix,
                                       std::string_view quotePrefix, std::string_view continuationIndent) {
    std::vector<std::string> lines;
    const auto segments = splitAtLineFeeds(text);
    lines.reserve(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        std::string line(quotePrefix);
        if (i == 0)
            line += firstLinePrefix;
        else if (!firstLinePrefix.empty())
            line += continuationIndent;
        line += segments[i];
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string tableRowLine(std::size_t index, const std::vector<TableCellText>& row) {
    std::string line = std::string(kTableRowPrefix) + std::to_string(index + 1) + ": ";
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) line += "; ";
        if (row[i].header) line += kHeaderCellPrefix;
        // The row is one line: bars get a second backslash and line feeds become separators.
        std::string barsEscaped;
        for (auto character : graphemeClusters(row[i].text)) {
            if (character == "|")
                barsEscaped += "\\|";
            else
                barsEscaped += character;
        }
        const auto segments = splitAtLineFeeds(barsEscaped);
        for (std::size_t k = 0; k < segments.size(); ++k) {
            if (k > 0) line += "; ";
            line += segments[k];
        }
    }
    // Any other line ending would still end the row early.
    return singleLine(line);
}

}  // namespace quiverbed::SnapshotExporter
