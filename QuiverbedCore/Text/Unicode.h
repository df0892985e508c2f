// Shared text rules: UTF-8 validity, white space, case, normalisation, ordering and grapheme clusters.
// Every component takes these rules from here, so each rule lives in one place.
// The functions backed by ICU throw std::bad_alloc when memory runs out, std::length_error for a text of
// more than 2 GiB, and std::runtime_error only when ICU's own data is missing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiverbed {

// --- UTF-8 -------------------------------------------------------------------------------------------

// U+FEFF and U+FFFD in UTF-8.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Strict: no overlong forms, no surrogates (U+D800-U+DFFF), nothing above U+10FFFF, no truncated sequence.
bool isValidUTF8(std::string_view bytes);

// Replaces every maximal ill-formed subpart with U+FFFD; valid input comes back unchanged.
std::string repairUTF8(std::string_view bytes);

// Appends the UTF-8 form of one Unicode scalar value; a surrogate or a value above U+10FFFF is written as U+FFFD.
void appendUTF8(std::string& out, char32_t scalar);

// The scalar values of a text; ill-formed subparts read as U+FFFD.
std::u32string toScalars(std::string_view text);

// No byte at or above 0x80.
bool isASCII(std::string_view text);

// --- White space ---------------------------------------------------------------------------------

// The five HTML whitespace characters: tab, line feed, form feed, carriage return, space. Inline, as the
// tokenizer asks it of every character. All five are ASCII, so a byte of UTF-8 text may be asked directly.
constexpr bool isHTMLWhitespace(char32_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
std::string_view trimHTMLWhitespace(std::string_view text);

// The Unicode White_Space property (includes line breaks, NBSP, U+0085, U+2028...).
bool isUnicodeWhiteSpace(char32_t c);
std::string_view trimUnicodeWhiteSpace(std::string_view text);

// True when the text is empty or only Unicode white space.
bool isBlank(std::string_view text);

// The text, or none when it is empty.
inline std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// The runs of text between Unicode white space, never empty; case and order kept.
std::vector<std::string_view> splitAtUnicodeWhiteSpace(std::string_view text);

// The runs of splitAtUnicodeWhiteSpace joined with one space (U+0020): trimmed, inner runs collapsed.
std::string collapseUnicodeWhiteSpace(std::string_view text);

// --- Case --------------------------------------------------------------------------------------------

// Full Unicode lower-casing (root locale, context-sensitive mappings such as final sigma included).
std::string toLowercase(std::string_view text);

// toLowercase of the text trimmed of Unicode white space: how keywords, names and header names are compared.
std::string trimmedLowercase(std::string_view text);

// Lower-cases A-Z only; for names that the web defines as ASCII case-insensitive.
std::string toASCIILowercase(std::string_view text);
bool equalsASCIICaseInsensitive(std::string_view a, std::string_view b);

// --- Normalisation and ordering ----------------------------------------------------------------------
// Ill-formed input is read as toScalars reads it, each ill-formed subpart being U+FFFD.

std::string toNFC(std::string_view text);

// Compares the NFC forms of two texts by Unicode scalar values: negative, zero or positive.
int compareNFC(std::string_view a, std::string_view b);
bool equalNFC(std::string_view a, std::string_view b);
bool lessNFC(std::string_view a, std::string_view b);

// Stable sort by NFC form, then by the scalar values of the texts as given, so canonically
// equivalent spellings get one order whatever order they came in.
void sortNFC(std::vector<std::string>& texts);

// --- Grapheme clusters -------------------------------------------------------------------------------
// Extended grapheme clusters by the root locale's rules. Views point into the text; an ill-formed
// subpart counts as U+FFFD and is never split.

// Number of extended grapheme clusters.
std::size_t graphemeCount(std::string_view text);

// The text cut after at most `count` extended grapheme clusters (never inside a cluster).
std::string_view graphemePrefix(std::string_view text, std::size_t count);

// The clusters themselves, in order.
std::vector<std::string_view> graphemeClusters(std::string_view text);

}  // namespace quiverbed
