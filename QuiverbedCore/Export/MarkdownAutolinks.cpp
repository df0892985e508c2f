#include "QuiverbedCore/Export/MarkdownAutolinks.h"

#include <algorithm>
#include <cctype>

#include "QuiverbedCore/Export/MarkdownCode.h"

namespace quiverbed::SnapshotExporter {
namespace {

constexpr std::string_view kAddressSchemes[] = {"http://", "https://", "ftp://"};
constexpr std::string_view kWebPrefix = "www.";
// The characters that GitHub's reading leaves out at an address's end, as a sentence's punctuation.
constexpr std::string_view kAddressTrailingPunctuation = "?!.,:*_~'\"";
// ASCII that no reader takes for markup in the middle of a line.
constexpr std::string_view kInertPunctuation = "-./:?=%,;@+#'\"()!|";

bool isASCIILetterByte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where an address word ends: white space and control characters end it, and an autolink holds no "<" or ">".
bool endsAddress(std::string_view character, bool autolink) {
    const auto first = static_cast<unsigned char>(character.front());
    if (first <= 0x20 || first == 0x7F) return true;
    return autolink && (first == '<' || first == '>');
}

// With anyCase only the text is lower-cased, so the prefix must be lower-case already. A character
// of several bytes never matches, so a matched prefix's byte length is also its length in
// characters, which callers add to i.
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
    // Counted once: the other cuts remove no parentheses, so only the ")" branch has to adjust the
    // count. For "a_(b))" the counts are 1 and 2, so one ")" goes and "a_(b)" stays.
    auto closing = std::count(first, last, ")");
    while (end > begin) {
        const std::string_view trailing = characters[end - 1];
        if (trailing.size() != 1) break;
        if (kAddressTrailingPunctuation.find(trailing[0]) != std::string_view::npos) {
            --end;
        } else if (trailing[0] == ';') {
            std::size_t k = end - 1;
            while (k > begin && characters[k - 1].size() == 1 && isASCIILetterByte(characters[k - 1][0])) --k;
            // "x&amp;" loses its whole ending and becomes "x"; without an "&" and at least one
            // letter before it, only the ";" goes.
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
    // An ASCII letter with a combining mark is longer than one byte and so not inert, though it
    // may look like an accented letter that is.
    return character.size() == 1 &&
           (std::isalnum(first) != 0 || kInertPunctuation.find(character[0]) != std::string_view::npos);
}

}  // namespace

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
        // The trimmed ending is not written here; the text goes on with it.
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

}  // namespace quiverbed::SnapshotExporter
