#include "QuiverbedCore/Model/Timestamp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quiverbed {
namespace TimestampTests {

using namespace std::chrono;

Timestamp at(std::int64_t secondsSinceEpoch, std::int64_t nanoseconds = 0) {
    return Timestamp{duration_cast<Timestamp::duration>(seconds{secondsSinceEpoch} + std::chrono::nanoseconds{nanoseconds})};
}

struct FormatCase {
    Timestamp instant;
    std::string seconds;
    std::string milliseconds;
};

TEST(TimestampFormat, TruncatesTowardsThePast) {
    const std::vector<FormatCase> cases = {
        {at(0), "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000Z"},
        {at(0, 999'999'999), "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.999Z"},
        {at(0, 999'900'000), "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.999Z"},
        {at(1738314900, 123'999'999), "2025-01-31T09:15:00Z", "2025-01-31T09:15:00.123Z"},
        {at(1709251199, 999'000'000), "2024-02-29T23:59:59Z", "2024-02-29T23:59:59.999Z"},
        // One nanosecond before an epoch second is still the second before, also before 1970.
        {at(1738314900, -1), "2025-01-31T09:14:59Z", "2025-01-31T09:14:59.999Z"},
        {at(0, -1), "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.999Z"},
        {at(-1), "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.000Z"},
        {at(-1, -1), "1969-12-31T23:59:58Z", "1969-12-31T23:59:58.999Z"},
        {at(-1, 500'000), "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.000Z"},
        {at(-8515238400), "1700-03-01T00:00:00Z", "1700-03-01T00:00:00.000Z"},
        // The ends of what the clock holds.
        {Timestamp::min(), "1677-09-21T00:12:43Z", "1677-09-21T00:12:43.145Z"},
        {Timestamp::max(), "2262-04-11T23:47:16Z", "2262-04-11T23:47:16.854Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatISO8601Seconds(c.instant), c.seconds);
        EXPECT_EQ(formatISO8601Milliseconds(c.instant), c.milliseconds);
    }
}

TEST(TimestampParse, AcceptsInternetDateTimes) {
    const std::vector<std::pair<std::string, Timestamp>> cases = {
        {"1970-01-01T00:00:00Z", at(0)},
        {"1985-04-12T23:20:50.52Z", at(482196050, 520'000'000)},
        {"1996-12-19T16:39:57-08:00", at(851042397)},
        {"1937-01-01T12:00:27.87+00:20", at(-1041337173, 870'000'000)},
        {"2025-01-31T09:15:00.123Z", at(1738314900, 123'000'000)},
        {"2025-01-31t09:15:00z", at(1738314900)},
        {"2025-01-31T09:15:00-00:00", at(1738314900)},
        {"2000-01-01T23:59:00+23:59", at(946684800)},
        {"1999-12-31T00:00:00-00:01", at(946598460)},
        {"2024-02-29T23:59:59.999999999Z", at(1709251199, 999'999'999)},
        // Digits past nanoseconds are dropped, never rounded up.
        {"1969-12-31T23:59:59.99999999999999999999Z", at(0, -1)},
        {"1970-01-01T00:00:00.0000000009Z", at(0)},
        {"1969-12-31T23:59:59.5Z", at(-1, 500'000'000)},
        {"2262-04-11T23:47:16.854775807Z", Timestamp::max()},
        {"1677-09-21T00:12:43.145224192Z", Timestamp::min()},
        // A leap second reads as the last instant of the second before it.
        {"1990-12-31T23:59:60Z", at(662687999, 999'999'999)},
        {"1990-12-31T15:59:60.5-08:00", at(662687999, 999'999'999)},
    };
    for (const auto& [text, instant] : cases) {
        const auto parsed = parseISO8601(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, instant) << text;
    }
}

TEST(TimestampParse, RejectsEverythingElse) {
    const std::vector<std::string> cases = {
        "",
        "2025-01-31",
        "2025-01-31T09:15Z",
        "2025-01-31T09:15:00",
        "2025-01-31 09:15:00Z",
        "2025-01-3109:15:00Z",
        "20250131T091500Z",
        "25-01-31T09:15:00Z",
        "2025-1-31T09:15:00Z",
        "+2025-01-31T09:15:00Z",
        " 2025-01-31T09:15:00Z",
        "2025-01-31T09:15:00Z ",
        "2025-01-31T09:15:00ZZ",
        "2025-00-10T00:00:00Z",
        "2025-13-01T00:00:00Z",
        "2025-01-00T00:00:00Z",
        "2025-01-32T00:00:00Z",
        "2025-04-31T00:00:00Z",
        "2025-02-29T00:00:00Z",
        "1900-02-29T00:00:00Z",
        "2025-01-31T24:00:00Z",
        "2025-01-31T09:60:00Z",
        "2025-01-31T09:15:61Z",
        "2025-01-31T09:15:00.Z",
        "2025-01-31T09:15:00,5Z",
        "2025-01-31T09:15:00.5",
        "2025-01-31T09:15:00+0100",
        "2025-01-31T09:15:00+01",
        "2025-01-31T09:15:00+24:00",
        "2025-01-31T09:15:00+01:60",
        "2025-01-31T09:15:00UTC",
        "2025-01-31T09:15:00\xEF\xBC\xBA",   // fullwidth Z
        "2025-01-31T09:15:0\xD9\xA1Z",       // Arabic-Indic digit one
        std::string("2025-01-31T09:15:00Z\0", 21),
        // Leap seconds belong to the last minute of a UTC day only.
        "1990-12-31T23:58:60Z",
        "1990-12-31T23:59:60+01:00",
        // Well-formed, but beyond what the clock holds.
        "1677-09-21T00:12:43Z",
        "2262-04-11T23:47:17Z",
        "2262-04-11T23:47:16.854775808Z",
        "1677-09-21T00:12:43.145224191Z",
        "0000-01-01T00:00:00Z",
        "9999-12-31T23:59:59Z",
    };
    for (const auto& text : cases) EXPECT_FALSE(parseISO8601(text).has_value()) << text;
}

TEST(TimestampParse, RoundTrips) {
    const std::vector<Timestamp> instants = {
        at(0), at(1738314900, 123'456'789), at(-1, -1), at(-8515238400, 7'000'000), at(951782400, 999'999'999),
        Timestamp::max(), Timestamp::min() + seconds{1},
    };
    for (const auto& instant : instants) {
        const auto text = formatISO8601Milliseconds(instant);
        EXPECT_EQ(parseISO8601(text), floor<milliseconds>(instant)) << text;
        EXPECT_EQ(formatISO8601Milliseconds(*parseISO8601(text)), text);
        const auto whole = formatISO8601Seconds(instant);
        EXPECT_EQ(parseISO8601(whole), floor<seconds>(instant)) << whole;
    }
}

}  // namespace TimestampTests
}  // namespace quiverbed
