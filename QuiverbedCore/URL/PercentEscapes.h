// Percent-escapes: one byte written as "%" and two hexadecimal digits ("%7B").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quiverbed {

// The value of one hexadecimal digit of either case, or -1.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The byte of the escape at `at`: a "%" and two hexadecimal digits, all inside the text. -1 for anything else.
constexpr int percentEscapedByte(std::string_view text, std::size_t at) {
    if (at + 2 >= text.size() || text[at] != '%') return -1;
    const int high = hexDigitValue(text[at + 1]);
    const int low = hexDigitValue(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The characters a URL component never needs to escape: letters, digits, "-", ".", "_" and "~".
inline constexpr std::string_view kUnreservedURLCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

// Appends the escape of a byte, with upper-case digits.
inline void appendPercentEscape(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
}

// Every byte outside `allowed` escaped; UTF-8 text is escaped byte by byte.
std::string percentEncode(std::string_view text, std::string_view allowed);

// Every valid escape replaced by the byte it names; anything else kept as it is. The result may not be UTF-8.
std::string percentDecode(std::string_view text);

}  // namespace quiverbed
