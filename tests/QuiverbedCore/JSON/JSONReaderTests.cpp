/*
 * Pins down what the JSON reader accepts, what it refuses and the exact value it gives back.
 * Accepted texts are compared with hand-built values after both pass through the same tagged
 * encoding and writer, so a mismatch prints as readable JSON. Other tables list texts that must be
 * refused and the spelling a number takes once parsed. The last test walks a value nested to the
 * limit and then encodes it.
 */
#include "QuiverbedCore/JSON/JSONReader.h"

#include <string>

#include <gtest/gtest.h>

namespace quiverbed {

namespace JSONReaderTests {

// The tagged JSON form: equal exactly when the values are, and readable in a failure.
std::string tagged(const JSONValue& value) { return writeJSON(encodeJSON(value), false); }

// Puts depth copies of open before inner and as many of close after it: nested(2, "[", "1", "]")
// gives [[1]]. A depth of zero gives inner alone.
std::string nested(std::size_t depth, std::string_view open, std::string_view inner, std::string_view close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += inner;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
}

TEST(JSONReader, AcceptsAnyTopLevelValueWithWhiteSpaceAround) {
    struct Case {
        std::string text;
        JSONValue expected;
    };
    const Case cases[] = {
        {"42", JSONValue::number("42")},
        {" \t\r\n\"a\\u00e9\\n\" \n", JSONValue::string("a\xC3\xA9\n")},
        {"true", JSONValue::boolean(true)},
        {"false", JSONValue::boolean(false)},
        {"null", JSONValue::null()},
        {"[]", JSONValue::array({})},
        {"{}", JSONValue::object({})},
        {"[1, true, null, \"1\"]", JSONValue::array({JSONValue::number("1"), JSONValue::boolean(true),
                                                     JSONValue::null(), JSONValue::string("1")})},
        {"\"\\ud83d\\ude00\"", JSONValue::string("\xF0\x9F\x98\x80")},
        {"\"\\u0000\"", JSONValue::string(std::string(1, '\0'))},
        // A byte order mark may be ignored by a JSON reader, and this one does.
        {"\xEF\xBB\xBF{}", JSONValue::object({})},
    };
    for (const auto& c : cases) {
        auto value = JSONReader::read(c.text);
        // A refused text ends the whole test here, because the next line dereferences the result;
        // a wrong value only fails its own row.
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(tagged(*value), tagged(c.expected)) << c.text;
    }
}

// The second "b" replaces the first, so the result holds 3 and not 1, and a repeated name is no
// reason to refuse the text.
TEST(JSONReader, ObjectsKeepTheLastOfRepeatedNames) {
    auto value = JSONReader::read(R"({"b": 1, "a": {"x": [2]}, "b": 3})");
    ASSERT_TRUE(value.has_value());
    auto members = JSONValue::Map::fromMembers(
        {{"a", JSONValue::object(JSONValue::Map::fromMembers({{"x", JSONValue::array({JSONValue::number("2")})}}))},
         {"b", JSONValue::number("3")}});
    EXPECT_EQ(tagged(*value), tagged(JSONValue::object(members)));
}

TEST(JSONReader, RejectsEverythingButStandardJSON) {
    const std::string cases[] = {
        "",
        "   ",
        "<!-- {} -->",
        "[1,]",
        "{\"a\":1,}",
        "{} {}",
        "1 2",
        "{\"a\":",
        "[1",
        "'a'",
        "{a: 1}",
        "// note\n{}",
        "/* note */ {}",
        "NaN",
        "Infinity",
        "-",
        "01",
        "1.",
        ".5",
        "+1",
        "0x10",
        "tru",
        "\"\\x41\"",
        "\"tab\there\"",
        "\"\xC3\"",          // truncated UTF-8
        "\"\xED\xA0\x80\"",  // an encoded surrogate
        "\"\\ud800\"",       // unpaired surrogate escape
        "\"\\udc00\\ud800\"",
        "1e400",  // beyond a double
        "\x0B{}",  // vertical tab is not JSON white space
        "{}\x0C",
    };
    for (const auto& text : cases) EXPECT_FALSE(JSONReader::read(text).has_value()) << text;
}

// The literal's own spelling is not kept: 1.0 becomes 1, 2.50 becomes 2.5 and -0 loses its sign.
// 18446744073709551615, the largest unsigned 64-bit integer, keeps every digit, while one more
// turns into 1.8446744073709552e+19.
TEST(JSONReader, NumbersAreTheTextOfTheParsedValue) {
    struct Case {
        std::string literal;
        std::string text;
    };
    const Case cases[] = {
        {"1", "1"},
        {"-0", "0"},
        {"-42", "-42"},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"18446744073709551615", "18446744073709551615"},
        // Beyond the integer range the value is a double.
        {"18446744073709551616", "1.8446744073709552e+19"},
        {"-9223372036854775809", "-9.223372036854776e+18"},
        {"1.0", "1"},
        {"1e2", "100"},
        {"1E+2", "100"},
        {"-0.0", "0"},
        {"2.50", "2.5"},
        {"0.5", "0.5"},
        {"0.1", "0.1"},
        {"-3.25", "-3.25"},
        {"1e-7", "1e-07"},
        {"0.0001", "0.0001"},
        {"0.00001", "1e-05"},
        {"123456.789", "123456.789"},
        {"1.5e300", "1.5e+300"},
        {"9007199254740992.0", "9007199254740992"},
        {"1e20", "1e+20"},
        {"5e-324", "5e-324"},
        {"0.30000000000000004", "0.30000000000000004"},
        {"1e-400", "0"},  // underflows to zero
    };
    for (const auto& c : cases) {
        auto value = JSONReader::read(c.literal);
        ASSERT_TRUE(value.has_value()) << c.literal;
        // get_if gives null when the value holds another alternative, so the check below must stop
        // the test before text is read.
        auto number = std::get_if<JSONValue::Number>(&value->value);
        ASSERT_NE(number, nullptr) << c.literal;
        EXPECT_EQ(number->text, c.text) << c.literal;
    }
}

TEST(JSONReader, NestingStopsAtTheMaximumDepth) {
    const auto limit = JSONReader::kMaximumNestingDepth;
    ASSERT_EQ(limit, 512u);
    EXPECT_TRUE(JSONReader::read(nested(limit, "[", "1", "]")).has_value());
    EXPECT_FALSE(JSONReader::read(nested(limit + 1, "[", "1", "]")).has_value());
    // The innermost {} is a level of its own: 512 wrappers around it make 513 and fail, while 511
    // make exactly 512 and pass. In the array cases above the inner 1 is a scalar and adds no
    // level.
    EXPECT_FALSE(JSONReader::read(nested(limit, "{\"a\":", "{}", "}")).has_value());
    EXPECT_TRUE(JSONReader::read(nested(limit - 1, "{\"a\":", "{}", "}")).has_value());
    // Far past the limit the reader must still return an empty result and not run out of stack.
    EXPECT_FALSE(JSONReader::read(nested(100000, "[", "", "]")).has_value());

    auto deepest = JSONReader::read(nested(limit, "[", "", "]"));
    ASSERT_TRUE(deepest.has_value());
    std::size_t depth = 0;
    const JSONValue* value = &*deepest;
    // Follows the first element down, counting each array. The innermost one is empty, so the loop
    // has to leave before front() is called on it, after that array has been counted.
    while (auto array = std::get_if<JSONValue::Array>(&value->value)) {
        ++depth;
        if (array->elements.empty()) break;
        value = &array->elements.front();
    }
    EXPECT_EQ(depth, limit);
    // The deepest value the reader gives still encodes.
    EXPECT_FALSE(writeJSON(encodeJSON(*deepest), false).empty());
}

}  // namespace JSONReaderTests
}  // namespace quiverbed
