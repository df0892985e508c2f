#include "QuiverbedCore/Text/Unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

namespace quiverbed {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
    char32_t scalar;     // U+FFFD when ill-formed
    std::size_t length;  // bytes taken: the whole sequence, or the maximal ill-formed subpart
    bool valid;
};

// One step of a strict decoder. The first continuation byte has a narrower range after E0, ED, F0
// and F4; that is what rules out overlongs, surrogates and values above U+10FFFF. An ill-formed
// sequence gives up at the first byte that cannot continue it, so a following lead byte starts afresh.
inline Decoded decodeAt(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return {lead, 1, true};
    std::size_t trail;
    char32_t scalar;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        scalar = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        scalar = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        scalar = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {kReplacement, 1, false};
    }
    const auto available = static_cast<std::size_t>(end - p);
    for (std::size_t i = 1; i <= trail; ++i) {
        if (i >= available || p[i] < low || p[i] > high) return {kReplacement, i, false};
        scalar = (scalar << 6) | (p[i] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {scalar, trail + 1, true};
}

inline const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Skips ASCII eight bytes at a time.
inline const unsigned char* skipASCII(const unsigned char* p, const unsigned char* end) {
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ull) break;
        p += 8;
    }
    while (p < end && *p < 0x80) ++p;
    return p;
}

// Offset of the first ill-formed byte, or npos.
std::size_t firstIllFormed(std::string_view text) {
    const auto* begin = bytesOf(text);
    const auto* end = begin + text.size();
    const auto* p = begin;
    while ((p = skipASCII(p, end)) < end) {
        const Decoded d = decodeAt(p, end);
        if (!d.valid) return static_cast<std::size_t>(p - begin);
        p += d.length;
    }
    return std::string_view::npos;
}

inline bool isScalarValue(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// ICU reports running out of memory as a status; it is the same failure as any other allocation's.
[[noreturn]] void throwICUFailure(std::string_view operation, UErrorCode status) {
    if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
    throw std::runtime_error(std::string(operation) + ": " + u_errorName(status));
}

// UTF-16 for ICU. When `starts` is given it receives, for each code unit, the byte offset of the
// sequence it came from, plus one final entry for the end; that maps ICU's offsets back to bytes.
void toUTF16(std::string_view text, std::u16string& out, std::vector<std::int32_t>* starts) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("text too long for ICU");
    out.clear();
    out.reserve(text.size());
    if (starts) {
        starts->clear();
        starts->reserve(text.size() + 1);
    }
    const auto* begin = bytesOf(text);
    const auto* end = begin + text.size();
    for (const auto* p = begin; p < end;) {
        const Decoded d = decodeAt(p, end);
        const auto offset = static_cast<std::int32_t>(p - begin);
        if (d.scalar < 0x10000) {
            out.push_back(static_cast<char16_t>(d.scalar));
            if (starts) starts->push_back(offset);
        } else {
            out.push_back(static_cast<char16_t>(0xD7C0 + (d.scalar >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (d.scalar & 0x3FF)));
            if (starts) starts->insert(starts->end(), 2, offset);
        }
        p += d.length;
    }
    if (starts) starts->push_back(static_cast<std::int32_t>(text.size()));
}

std::string fromUTF16(const char16_t* units, std::size_t length) {
    std::string out;
    out.reserve(length + length / 2);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        appendUTF8(out, c);  // a lone surrogate becomes U+FFFD there
    }
    return out;
}

// The last scalar value of a text that ends with a well-formed sequence. A well-formed sequence
// starts at a lead byte, which forward decoding always stops at, so both directions agree.
bool lastScalar(std::string_view text, char32_t& scalar, std::size_t& length) {
    if (text.empty()) return false;
    const auto* begin = bytesOf(text);
    const auto* end = begin + text.size();
    const auto* start = end - 1;
    while (start > begin && end - start < 4 && (*start & 0xC0) == 0x80) --start;
    const Decoded d = decodeAt(start, end);
    if (!d.valid || start + d.length != end) return false;
    scalar = d.scalar;
    length = d.length;
    return true;
}

const icu::Normalizer2& nfcNormalizer() {
    static const icu::Normalizer2* const normalizer = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status)) throwICUFailure("ICU NFC data", status);
        return instance;
    }();
    return *normalizer;
}

// The NFC form of a text: a view of the text itself when it already is, else a view of `storage`.
std::string_view nfcView(std::string_view text, std::string& storage) {
    if (isASCII(text)) return text;
    std::string_view valid = text;
    if (firstIllFormed(text) != std::string_view::npos) {
        storage = repairUTF8(text);
        valid = storage;
    }
    const auto& normalizer = nfcNormalizer();
    const icu::StringPiece utf8(valid.data(), static_cast<std::int32_t>(valid.size()));
    UErrorCode status = U_ZERO_ERROR;
    if (normalizer.isNormalizedUTF8(utf8, status) && U_SUCCESS(status)) return valid;
    std::string normalized;
    icu::StringByteSink<std::string> sink(&normalized, static_cast<std::int32_t>(valid.size()));
    status = U_ZERO_ERROR;
    normalizer.normalizeUTF8(0, utf8, sink, nullptr, status);
    if (U_FAILURE(status)) throwICUFailure("ICU NFC", status);
    storage = std::move(normalized);
    return storage;
}

// The scalar values of a text as well-formed UTF-8, without a copy when it already is.
std::string_view validView(std::string_view text, std::string& storage) {
    if (firstIllFormed(text) == std::string_view::npos) return text;
    storage = repairUTF8(text);
    return storage;
}

int sign(int value) { return (value > 0) - (value < 0); }

// --- Grapheme clusters ---

icu::BreakIterator& characterBreaks() {
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !created)
            throwICUFailure("ICU character breaks", status);
        return created;
    }();
    return *iterator;
}

// Calls `emit(begin, end)` for each cluster of a stretch that starts and ends on a boundary;
// returns false as soon as `emit` does.
template <typename Emit>
bool clustersWithICU(std::string_view text, std::size_t base, Emit& emit) {
    thread_local std::u16string units;
    thread_local std::vector<std::int32_t> starts;
    toUTF16(text, units, &starts);

    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUChars(&utext, units.data(), static_cast<std::int64_t>(units.size()), &status);
    auto& breaks = characterBreaks();
    breaks.setText(&utext, status);  // keeps its own shallow clone
    utext_close(&utext);
    if (U_FAILURE(status)) throwICUFailure("ICU character breaks", status);

    std::int32_t previous = breaks.first();
    for (std::int32_t next = breaks.next(); next != icu::BreakIterator::DONE; next = breaks.next()) {
        if (!emit(base + starts[previous], base + starts[next])) return false;
        previous = next;
    }
    return true;
}

// Walks the extended grapheme clusters. Between two ASCII characters there is always a boundary
// (bar CR LF): no ASCII character is Extend, SpacingMark, ZWJ or Prepend. So only the stretches
// around non-ASCII text go through ICU, and a prefix walk stops early.
template <typename Emit>
void forEachCluster(std::string_view text, Emit&& emit) {
    const auto* bytes = bytesOf(text);
    const std::size_t size = text.size();
    auto ascii = [&](std::size_t i) { return i >= size || bytes[i] < 0x80; };
    auto crlf = [&](std::size_t i) { return bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n'; };

    std::size_t at = 0;
    while (at < size) {
        if (ascii(at) && ascii(at + 1)) {
            const std::size_t end = at + (crlf(at) ? 2 : 1);
            if (!emit(at, end)) return;
            at = end;
            continue;
        }
        std::size_t end = at + 1;
        while (end < size && !(ascii(end - 1) && ascii(end) && !crlf(end - 1))) ++end;
        if (!clustersWithICU(text.substr(at, end - at), at, emit)) return;
        at = end;
    }
}

}  // namespace

// --- UTF-8 ---

bool isValidUTF8(std::string_view bytes) { return firstIllFormed(bytes) == std::string_view::npos; }

std::string repairUTF8(std::string_view bytes) {
    const std::size_t bad = firstIllFormed(bytes);
    if (bad == std::string_view::npos) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    out.append(bytes.substr(0, bad));
    const auto* end = bytesOf(bytes) + bytes.size();
    for (const auto* p = bytesOf(bytes) + bad; p < end;) {
        const Decoded d = decodeAt(p, end);
        if (d.valid)
            out.append(reinterpret_cast<const char*>(p), d.length);
        else
            out.append("\xEF\xBF\xBD");
        p += d.length;
    }
    return out;
}

void appendUTF8(std::string& out, char32_t scalar) {
    if (!isScalarValue(scalar)) scalar = kReplacement;
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

std::u32string toScalars(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* end = bytesOf(text) + text.size();
    for (const auto* p = bytesOf(text); p < end;) {
        const Decoded d = decodeAt(p, end);
        out.push_back(d.scalar);
        p += d.length;
    }
    return out;
}

bool isASCII(std::string_view text) {
    const auto* end = bytesOf(text) + text.size();
    return skipASCII(bytesOf(text), end) == end;
}

// --- White space ---

std::string_view trimHTMLWhitespace(std::string_view text) {
    // All five are ASCII, and ASCII bytes never occur inside a multi-byte sequence.
    while (!text.empty() && isHTMLWhitespace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && isHTMLWhitespace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool isUnicodeWhiteSpace(char32_t c) { return c <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::string_view trimUnicodeWhiteSpace(std::string_view text) {
    while (!text.empty()) {
        const Decoded d = decodeAt(bytesOf(text), bytesOf(text) + text.size());
        if (!d.valid || !isUnicodeWhiteSpace(d.scalar)) break;
        text.remove_prefix(d.length);
    }
    char32_t scalar;
    std::size_t length;
    while (lastScalar(text, scalar, length) && isUnicodeWhiteSpace(scalar)) text.remove_suffix(length);
    return text;
}

bool isBlank(std::string_view text) {
    const auto* end = bytesOf(text) + text.size();
    for (const auto* p = bytesOf(text); p < end;) {
        const Decoded d = decodeAt(p, end);
        if (!d.valid || !isUnicodeWhiteSpace(d.scalar)) return false;
        p += d.length;
    }
    return true;
}

std::vector<std::string_view> splitAtUnicodeWhiteSpace(std::string_view text) {
    std::vector<std::string_view> tokens;
    const auto* begin = bytesOf(text);
    const auto* end = begin + text.size();
    const auto* tokenStart = begin;
    for (const auto* p = begin; p < end;) {
        const Decoded d = decodeAt(p, end);
        if (d.valid && isUnicodeWhiteSpace(d.scalar)) {
            if (p > tokenStart) tokens.push_back(text.substr(tokenStart - begin, p - tokenStart));
            tokenStart = p + d.length;
        }
        p += d.length;
    }
    if (end > tokenStart) tokens.push_back(text.substr(tokenStart - begin));
    return tokens;
}

std::string collapseUnicodeWhiteSpace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const auto token : splitAtUnicodeWhiteSpace(text)) {
        if (!out.empty()) out += ' ';
        out += token;
    }
    return out;
}

// --- Case ---

std::string trimmedLowercase(std::string_view text) { return toLowercase(trimUnicodeWhiteSpace(text)); }

std::string toLowercase(std::string_view text) {
    // In the root locale no mapping outside A-Z touches an ASCII letter.
    if (isASCII(text)) return toASCIILowercase(text);
    std::u16string source;
    toUTF16(text, source, nullptr);
    std::u16string lowered(source.size() + 16, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        // "" is the root locale; a null locale would mean the process default.
        const std::int32_t length = u_strToLower(lowered.data(), static_cast<std::int32_t>(lowered.size()),
                                                 source.data(), static_cast<std::int32_t>(source.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            lowered.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (U_FAILURE(status)) throwICUFailure("ICU lower-casing", status);
        return fromUTF16(lowered.data(), static_cast<std::size_t>(length));
    }
    throw std::runtime_error("ICU lower-casing: buffer size");
}

std::string toASCIILowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equalsASCIICaseInsensitive(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// --- Normalisation and ordering ---
// Ill-formed subparts read as U+FFFD throughout, as in toScalars. Byte order of well-formed UTF-8
// is scalar-value order (UTF-16 code-unit order is not), so comparisons work on the UTF-8 bytes.

std::string toNFC(std::string_view text) {
    std::string storage;
    const std::string_view normalized = nfcView(text, storage);
    if (normalized.data() == storage.data()) return storage;
    return std::string(normalized);
}

int compareNFC(std::string_view a, std::string_view b) {
    std::string storageA, storageB;
    return sign(nfcView(a, storageA).compare(nfcView(b, storageB)));
}

bool equalNFC(std::string_view a, std::string_view b) { return compareNFC(a, b) == 0; }

bool lessNFC(std::string_view a, std::string_view b) { return compareNFC(a, b) < 0; }

void sortNFC(std::vector<std::string>& texts) {
    // Normalise each text once rather than in every comparison.
    std::vector<std::string> keys(texts.size());
    std::vector<bool> copied(texts.size(), false);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string storage;
        const std::string_view key = nfcView(texts[i], storage);
        copied[i] = key.data() == storage.data();
        if (copied[i]) keys[i] = std::move(storage);
    }
    auto keyOf = [&](std::size_t i) -> std::string_view { return copied[i] ? keys[i] : texts[i]; };

    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        if (const int byKey = keyOf(x).compare(keyOf(y)); byKey != 0) return byKey < 0;
        // Canonically equivalent spellings still get one order, whatever order they came in.
        std::string storageX, storageY;
        return validView(texts[x], storageX) < validView(texts[y], storageY);
    });

    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (const std::size_t i : order) sorted.push_back(std::move(texts[i]));
    texts = std::move(sorted);
}

// --- Grapheme clusters ---

std::size_t graphemeCount(std::string_view text) {
    std::size_t count = 0;
    forEachCluster(text, [&](std::size_t, std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
    std::size_t taken = 0, cut = 0;
    if (count == 0) return text.substr(0, 0);
    forEachCluster(text, [&](std::size_t, std::size_t end) {
        cut = end;
        return ++taken < count;
    });
    return text.substr(0, cut);
}

std::vector<std::string_view> graphemeClusters(std::string_view text) {
    std::vector<std::string_view> clusters;
    forEachCluster(text, [&](std::size_t begin, std::size_t end) {
        clusters.push_back(text.substr(begin, end - begin));
        return true;
    });
    return clusters;
}

}  // namespace quiverbed
