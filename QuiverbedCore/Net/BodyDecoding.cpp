/*
 * Maps a declared charset to one of three recorded names, and turns body bytes into UTF-8 text
 * under such a name. The name from the first step is what the second expects. UTF-8 and ASCII
 * bytes are checked and then copied, while Latin-1 bytes are re-encoded one by one and cannot
 * fail.
 */
#include "QuiverbedCore/Net/BodyDecoding.h"

#include <algorithm>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {
namespace {

constexpr std::string_view kUTF8 = kUTF8EncodingName;
constexpr std::string_view kISOLatin1 = "iso-8859-1";
constexpr std::string_view kUSASCII = "us-ascii";
constexpr std::string_view kUTF8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::optional<std::string> recordedEncodingName(const std::optional<std::string>& lowercasedCharset) {
    if (!lowercasedCharset) return std::string(kUTF8);
    const auto& name = *lowercasedCharset;
    if (name == "utf-8" || name == "utf8") return std::string(kUTF8);
    if (name == "iso-8859-1" || name == "latin1" || name == "latin-1") return std::string(kISOLatin1);
    if (name == "us-ascii" || name == "ascii") return std::string(kUSASCII);
    return std::nullopt;
}

std::optional<std::string> decodeBody(std::string_view bytes, std::string_view recordedName) {
    if (recordedName == kUTF8) {
        if (!isValidUTF8(bytes)) return std::nullopt;
        // A byte order mark is a marker of the encoding, not text of the page.
        if (bytes.starts_with(kUTF8ByteOrderMark)) bytes.remove_prefix(kUTF8ByteOrderMark.size());
        return std::string(bytes);
    }
    if (recordedName == kISOLatin1) {
        std::string text;
        // Bytes from 0x80 up take two in UTF-8; the extra quarter is a guess, and the string grows
        // if more occur.
        text.reserve(bytes.size() + bytes.size() / 4);
        // Where `char` is signed, 0xE9 would otherwise arrive as a negative number instead of code
        // point 233.
        for (char c : bytes) appendUTF8(text, static_cast<unsigned char>(c));
        return text;
    }
    if (recordedName == kUSASCII) {
        if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
            return std::nullopt;
        }
        return std::string(bytes);
    }
    // Aliases such as "latin1" end here too, since just the recorded spellings are matched.
    return std::nullopt;
}

}  // namespace quiverbed
