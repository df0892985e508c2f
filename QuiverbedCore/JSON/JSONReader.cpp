#include "QuiverbedCore/JSON/JSONReader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quiverbed {

namespace {

// 2^53: every integer up to here is exactly a double, so such a value reads as the integer it stands for.
constexpr double kLargestExactInteger = 9007199254740992.0;

// Builds the value from the parser's events with a stack of open containers of its own, so nesting never
// turns into recursion here; an object's members are collected and sorted once when it closes.
class ValueBuilder final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::optional<JSONValue> result;

    bool null() override { return add(JSONValue::null()); }
    bool boolean(bool value) override { return add(JSONValue::boolean(value)); }
    bool number_integer(number_integer_t value) override { return add(JSONValue::number(std::to_string(value))); }
    bool number_unsigned(number_unsigned_t value) override {
        return add(JSONValue::number(std::to_string(value)));
    }
    bool number_float(number_float_t value, const string_t&) override {
        return add(JSONValue::number(JSONReader::numberText(value)));
    }
    // The parser hands over its own buffer and clears it before reading on, so taking it is safe.
    bool string(string_t& value) override { return add(JSONValue::string(std::move(value))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& name) override {
        open_.back().key = std::move(name);
        return true;
    }
    bool end_object() override {
        auto members = std::move(open_.back().members);
        open_.pop_back();
        return add(JSONValue::object(JSONValue::Map::fromMembers(std::move(members))));
    }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override {
        auto elements = std::move(open_.back().elements);
        open_.pop_back();
        return add(JSONValue::array(std::move(elements)));
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Container {
        bool isObject = false;
        std::vector<JSONValue> elements;
        std::vector<JSONValue::Member> members;
        std::string key;  // the name of the member whose value comes next
    };

    bool open(bool isObject) {
        if (open_.size() >= JSONReader::kMaximumNestingDepth) return false;
        open_.push_back(Container{isObject, {}, {}, {}});
        return true;
    }

    bool add(JSONValue value) {
        if (open_.empty()) {
            result = std::move(value);
            return true;
        }
        auto& container = open_.back();
        if (container.isObject) {
            container.members.push_back(JSONValue::Member{std::move(container.key), std::move(value)});
        } else {
            container.elements.push_back(std::move(value));
        }
        return true;
    }

    std::vector<Container> open_;
};

}  // namespace

std::optional<JSONValue> JSONReader::read(std::string_view text) {
    ValueBuilder builder;
    // Strict: nothing but white space may follow the value. Comments are not JSON.
    const bool succeeded = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                                     nlohmann::json::input_format_t::json, true, false);
    if (!succeeded) return std::nullopt;
    return std::move(builder.result);
}

// A number is held as the text of the value read, not as written. Integers read as such are written in plain
// decimal ("-0" gives "0"). A number read as a double that is a whole number within 2^53 is written as that
// integer ("1.0" gives "1", "1e2" gives "100", "-0.0" gives "0"); any other double as printf's "%.Ng" with
// the least N that reads back to the same double ("0.5", "1e-07", "1.5e+300", "1e+20").
std::string JSONReader::numberText(double value) {
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) <= kLargestExactInteger) {
        return std::to_string(static_cast<std::int64_t>(value));
    }
    char buffer[64];
    // The shortest form that reads back exactly; its significant digits are the N wanted.
    auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    int digits = 0;
    for (const char* p = buffer; p < shortest.ptr && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') ++digits;
    }
    if (digits == 0) return std::string(buffer, shortest.ptr);  // not finite
    auto general = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return std::string(buffer, general.ptr);
}

}  // namespace quiverbed
