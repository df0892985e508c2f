// Input: any bytes, read as JSON text. Whatever reads must encode to valid UTF-8 JSON, agree with a plain
// JSON parser, and hold numbers whose texts read back as themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/JSON/JSONReader.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace {

using quiverbed::JSONReader;
using quiverbed::JSONValue;

// Unlike assert, this still aborts in a build that defines NDEBUG.
void check(bool condition) {
    if (!condition) std::abort();
}

// Visits every value with an explicit stack instead of recursion. The stack holds pointers into
// root, so root must not change during the walk.
void checkLeaves(const JSONValue& root) {
    std::vector<const JSONValue*> pending{&root};
    while (!pending.empty()) {
        const JSONValue* value = pending.back();
        pending.pop_back();
        if (auto object = std::get_if<JSONValue::Object>(&value->value)) {
            for (const auto& member : object->members) {
                check(quiverbed::isValidUTF8(member.name));
                pending.push_back(&member.value);
            }
        } else if (auto array = std::get_if<JSONValue::Array>(&value->value)) {
            for (const auto& element : array->elements) pending.push_back(&element);
        } else if (auto string = std::get_if<JSONValue::String>(&value->value)) {
            check(quiverbed::isValidUTF8(string->text));
        } else if (auto number = std::get_if<JSONValue::Number>(&value->value)) {
            // The number's stored text is itself a JSON document, and reading it must give back an
            // equal value.
            auto again = JSONReader::read(number->text);
            check(again.has_value() && *again == *value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = JSONReader::read(text);
    const bool plainAccepts = nlohmann::json::accept(text);
    if (!value) {
        // Only nesting may make the reader stricter than a plain parser.
        std::size_t openings = 0;
        for (char c : text) openings += (c == '[' || c == '{') ? 1 : 0;
        // The count covers every opening bracket, also closed ones and those inside strings, so it
        // is never below the real depth. "[[],[]]" counts 3 although it nests 2 deep. A count
        // within the limit thus proves that nesting cannot explain the rejection.
        check(!plainAccepts || openings > JSONReader::kMaximumNestingDepth);
        return 0;
    }
    check(plainAccepts);
    checkLeaves(*value);
    const std::string written = quiverbed::writeJSON(quiverbed::encodeJSON(*value), false);
    check(quiverbed::isValidUTF8(written));
    check(nlohmann::json::accept(written));
    // The written text goes through the other parser before it is decoded, so writer and decoder
    // are compared by way of an independent reading.
    check(quiverbed::decodeJSON<JSONValue>(nlohmann::json::parse(written)) == *value);
    return 0;
}
