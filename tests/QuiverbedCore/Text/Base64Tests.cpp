/*
 * Checks encoding and decoding against fixed pairs, round trips over binary data and a list of
 * malformed texts. The fixed pairs are run in both directions, so a mistake shared by encoder and
 * decoder cannot cancel itself out as it could in a round trip. Decoding returns an optional, and
 * malformed text has to give an empty one.
 */
#include "QuiverbedCore/Text/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiverbed {
namespace Base64Tests {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, RFC4648Vectors) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(bytesOf(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), bytesOf(plain)) << encoded;
    }
}

// FB EF BE is 111110 four times over, the value 62, which is written as '+'; three FF bytes give
// 63 four times, written as '/'.
TEST(Base64, HighBytesAndTheLastTwoLetters) {
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
        {{0xFB, 0xEF, 0xBE}, "++++"},
        {{0xFF, 0xFF, 0xFF}, "////"},
        {{0xFB, 0xFF}, "+/8="},
        {{0x00}, "AA=="},
        {{0x00, 0x00, 0x00, 0x00}, "AAAAAA=="},
    };
    for (const auto& [bytes, encoded] : cases) {
        EXPECT_EQ(base64Encode(bytes), encoded);
        EXPECT_EQ(base64Decode(encoded), bytes) << encoded;
    }
}

TEST(Base64, EveryByteValueRoundTrips) {
    for (std::size_t length = 0; length <= 4; ++length) {
        std::vector<std::uint8_t> bytes;
        for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
        // The sizes run from 256 down to 252, leaving 1, 0, 2, 1 and 0 bytes after the last full
        // group of three.
        bytes.resize(bytes.size() - length);  // each padding case
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes) << length;
    }
}

// "Zg==" is the letter f, while "Zh==" carries the same eight bits followed by 0001, so accepting
// it would give one byte two spellings.
TEST(Base64, RejectsAnythingButTheCanonicalText) {
    const std::vector<std::string> cases = {
        "Zg",        "Zg=",       "Zm9vY",      "Zm9vYg=",            // length not a multiple of four
        "=",         "====",      "Z===",       "Zm9v====",           // too much padding
        "Zm=v",      "Z=g=",      "=m9v",       "Zg==Zm9v",           // padding inside
        "Zh==",      "Zm9=",      "Zm9vYh==",                         // non-zero bits after the last byte
        "Zm9v\n",    "Zm 9v",     " Zm9v",      "Zm9v\r\nYmFy",       // no white space
        "Zm-_",      "Zm9v.A==",  "\xC3\xA9==", std::string("Zm\0v", 4),
    };
    for (const auto& text : cases) EXPECT_FALSE(base64Decode(text).has_value()) << text;
}

}  // namespace Base64Tests
}  // namespace quiverbed
