/*
 * Converts between clock instants and ISO 8601 text. Both formatters share one routine, which
 * floors the instant to milliseconds and splits it into a date and a time of day. The parser moves
 * a cursor through the text from left to right, then checks the ranges, turns the fields into UTC
 * seconds and those into clock ticks. It returns no value as soon as one of these steps fails.
 */
#include "QuiverbedCore/Model/Timestamp.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace quiverbed {

namespace {

using namespace std::chrono;
using Ticks = Timestamp::duration;

static_assert(Ticks::period::num == 1, "sub-second clock ticks expected");
constexpr std::int64_t kTicksPerSecond = Ticks::period::den;

// Strips factors of ten: 1000 ends at 1 and passes, while 1024 is left as it is and fails. The
// parser's fraction scale grows by tens, so it divides the tick rate exactly just when this holds.
constexpr bool isPowerOfTen(std::int64_t n) {
    while (n > 1 && n % 10 == 0) n /= 10;
    return n == 1;
}
static_assert(isPowerOfTen(kTicksPerSecond), "fraction digits map onto decimal ticks");

// floor, not duration_cast: before 1970 the latter would round towards the epoch, i.e. upwards.
std::string formatInstant(Timestamp instant, bool withMilliseconds) {
    const auto ms = floor<milliseconds>(instant);
    // Flooring the day keeps the time of day from going negative: -1 ms falls on day -1,
    // 1969-12-31, leaving 86399999 ms, which prints as 23:59:59.999.
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss time{ms - day};
    char buffer[40];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                               static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                               static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                               static_cast<int>(time.seconds().count()));
    if (withMilliseconds)
        length += std::snprintf(buffer + length, sizeof buffer - length, ".%03d",
                                static_cast<int>(time.subseconds().count()));
    return std::string(buffer, static_cast<std::size_t>(length)) + 'Z';
}

// A cursor over text it views but does not own, so the text must outlive it. A failed
// single-character read leaves the position alone, which lets the parser try an alternative;
// `number` may stop part-way, and the parser then gives up.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ == text_.size(); }

    bool digit(int& value) {
        if (atEnd() || text_[at_] < '0' || text_[at_] > '9') return false;
        value = text_[at_++] - '0';
        return true;
    }

    // Exactly `count` digits.
    bool number(int count, int& value) {
        value = 0;
        for (int i = 0, d; i < count; ++i) {
            if (!digit(d)) return false;
            value = value * 10 + d;
        }
        return true;
    }

    // One of the given characters; which one is `found`.
    bool oneOf(std::string_view choices, char& found) {
        if (atEnd() || choices.find(text_[at_]) == std::string_view::npos) return false;
        found = text_[at_++];
        return true;
    }

    bool literal(char c) {
        char found;
        return oneOf(std::string_view(&c, 1), found);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::string formatISO8601Seconds(Timestamp instant) { return formatInstant(instant, false); }

std::string formatISO8601Milliseconds(Timestamp instant) { return formatInstant(instant, true); }

std::optional<Timestamp> parseISO8601(std::string_view text) {
    // RFC 3339 date-time. Its ABNF is case-insensitive, hence "t" and "z" too.
    Reader in(text);
    int year, month, day, hour, minute, second;
    char found;
    if (!in.number(4, year) || !in.literal('-') || !in.number(2, month) || !in.literal('-') || !in.number(2, day) ||
        !in.oneOf("Tt", found) || !in.number(2, hour) || !in.literal(':') || !in.number(2, minute) ||
        !in.literal(':') || !in.number(2, second))
        return std::nullopt;

    // Digits past the clock's precision are dropped, which floors the instant.
    std::int64_t fraction = 0;
    if (in.literal('.')) {
        std::int64_t scale = 1;
        int d;
        if (!in.digit(d)) return std::nullopt;
        do {
            // The cap keeps `fraction` and `scale` from overflowing on long input; further digits
            // are still consumed, so that the offset comes next.
            if (scale < kTicksPerSecond) {
                fraction = fraction * 10 + d;
                scale *= 10;
            }
        } while (in.digit(d));
        // With nanosecond ticks, ".25" gives fraction 25 and scale 100, hence 25 * 10000000 =
        // 250000000 ticks.
        fraction *= kTicksPerSecond / scale;
    }

    int offsetSign = 0, offsetHour = 0, offsetMinute = 0;
    if (in.oneOf("+-", found)) {
        offsetSign = found == '+' ? 1 : -1;
        if (!in.number(2, offsetHour) || !in.literal(':') || !in.number(2, offsetMinute)) return std::nullopt;
    } else if (!in.oneOf("Zz", found)) {
        return std::nullopt;
    }
    if (!in.atEnd()) return std::nullopt;

    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // The calendar check catches days a month lacks, such as 2023-02-29. Second 60 passes here and
    // is narrowed down below.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60 || offsetHour > 23 || offsetMinute > 59)
        return std::nullopt;

    const bool leapSecond = second == 60;
    // Subtracting the offset leads to UTC: 01:00+02:00 becomes 23:00 of the day before.
    std::int64_t seconds = std::int64_t{sys_days{date}.time_since_epoch().count()} * 86400 + hour * 3600 +
                           minute * 60 + (leapSecond ? 59 : second) -
                           offsetSign * (offsetHour * 3600 + offsetMinute * 60);
    // The test uses UTC seconds, so 00:59:60+01:00 is accepted as 23:59:60Z. Adding a day before
    // the second remainder keeps it non-negative for instants before 1970.
    if (leapSecond) {
        // Leap seconds come only at the end of a UTC day; the clock has none, so one reads as the
        // last tick of 23:59:59, keeping the order with the instants around it.
        if (((seconds % 86400) + 86400) % 86400 != 86399) return std::nullopt;
        fraction = kTicksPerSecond - 1;
    }

    // Wide enough for any four-digit year; the clock itself spans only a few centuries.
    const __int128 ticks = static_cast<__int128>(seconds) * kTicksPerSecond + fraction;
    // With 64-bit nanosecond ticks, a well-formed year 9999 ends here without a value instead of
    // wrapping round.
    if (ticks < std::numeric_limits<Ticks::rep>::min() || ticks > std::numeric_limits<Ticks::rep>::max())
        return std::nullopt;
    return Timestamp{Ticks{static_cast<Ticks::rep>(ticks)}};
}

}  // namespace quiverbed
