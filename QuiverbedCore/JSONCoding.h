// One set of rules that turns every model value into JSON and back.
//
// Records are objects keyed by their field names (absent optionals left out, empty lists kept as []),
// raw-value enumerations are their case names, tagged unions are one-key objects keyed by the case name
// whose value holds the payload, timestamps are ISO 8601 in whole seconds and byte strings are Base64.
// A type with a form of its own specialises JSONCoder.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "QuiverbedCore/Base64.h"
#include "QuiverbedCore/Enumeration.h"
#include "QuiverbedCore/Record.h"
#include "QuiverbedCore/Timestamp.h"
#include "QuiverbedCore/Unicode.h"
#include "QuiverbedCore/Values.h"

namespace quiverbed {

// Keys of every object come out sorted by code point (the writer's std::map).
using JSON = nlohmann::json;

// Thrown at the first value that cannot be decoded. what() gives only the description; the place
// is kept apart in codingPath.
class JSONDecodingError : public std::runtime_error {
public:
    // keyNotFound is a required field left out, valueNotFound a required field that is null,
    // typeMismatch the wrong JSON kind or the wrong number of case keys, and dataCorrupted the
    // right kind with unusable content.
    QUIVERBED_NESTED_ENUM(Kind, keyNotFound, valueNotFound, typeMismatch, dataCorrupted)

    JSONDecodingError(Kind kind, std::string codingPath, const std::string& description)
        : std::runtime_error(description), kind(kind), codingPath(std::move(codingPath)) {}

    Kind kind;
    std::string codingPath;  // e.g. "/diagnostics/0/evidence/1"
};

inline constexpr std::string_view kInvalidNumberOfKeysMessage = "Invalid number of keys found, expected one.";

// Where in the document a decoder is, for its error.
class CodingPath {
public:
    CodingPath() = default;

    // The root is held as an empty string and only shown as "/", so a key added to it gives
    // "/name" and not "//name".
    std::string text() const { return steps_.empty() ? std::string("/") : steps_; }
    // Extending makes a new path and leaves this one as it was, so a decoder can derive the paths
    // of all its children from one parent.
    CodingPath key(std::string_view name) const { return CodingPath(steps_ + "/" + std::string(name)); }
    CodingPath index(std::size_t i) const { return CodingPath(steps_ + "/" + std::to_string(i)); }

    [[noreturn]] void fail(JSONDecodingError::Kind kind, const std::string& description) const {
        throw JSONDecodingError(kind, text(), description);
    }

private:
    explicit CodingPath(std::string steps) : steps_(std::move(steps)) {}
    std::string steps_;
};

// Declared ahead of encodeJSON and decodeJSON, which name it. A specialisation must be visible
// before the first use that would instantiate the coder for its type.
template <class T>
struct JSONCoder;

// Nested values are encoded through this function too, so a type's own JSONCoder specialisation
// also applies inside lists and records.
template <class T>
JSON encodeJSON(const T& value) {
    return JSONCoder<T>::encode(value);
}

template <class T>
T decodeJSON(const JSON& json, const CodingPath& path = {}) {
    return JSONCoder<T>::decode(json, path);
}

// Writes a JSON document as text: always valid UTF-8, "/" never escaped, no trailing line feed.
std::string writeJSON(const JSON& json, bool pretty);

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Being noreturn, it can end a decoder's branch that has no value to return.
[[noreturn]] void failTypeMismatch(const CodingPath& path, std::string_view expected);
// Returns the very value passed in, so the reference is good only while that document lives. The
// kind must match exactly; `expected` is used just for the error message.
const JSON& requireKind(const JSON& json, JSON::value_t kind, const CodingPath& path, std::string_view expected);
JSON encodeText(std::string_view text);

// Visits the field descriptions in T::fields(), each pairing a JSON name with a member pointer.
// The order of the fields does not show in the output, because the object sorts its keys.
template <class T>
void encodeFields(const T& record, JSON& object) {
    std::apply(
        [&](const auto&... fields) {
            (
                [&](const auto& field) {
                    const auto& member = record.*(field.member);
                    using Member = std::decay_t<decltype(member)>;
                    if constexpr (IsOptional<Member>::value) {
                        // An absent optional writes no key at all rather than null.
                        if (member) object[std::string(field.name)] = encodeJSON(*member);
                    } else {
                        object[std::string(field.name)] = encodeJSON(member);
                    }
                }(fields),
                ...);
        },
        T::fields());
}

// Fills the record field by field in the order of T::fields() and throws at the first bad one,
// leaving the earlier fields already set. Keys that match no field are ignored.
template <class T>
void decodeFields(const JSON& object, const CodingPath& path, T& record) {
    std::apply(
        [&](const auto&... fields) {
            (
                [&](const auto& field) {
                    auto& member = record.*(field.member);
                    using Member = std::decay_t<decltype(member)>;
                    auto found = object.find(std::string(field.name));
                    auto fieldPath = path.key(field.name);
                    if constexpr (IsOptional<Member>::value) {
                        // A missing key and an explicit null both mean absent, so what
                        // encodeFields leaves out comes back as an empty optional.
                        if (found == object.end() || found->is_null()) {
                            member.reset();
                        } else {
                            member = decodeJSON<typename Member::value_type>(*found, fieldPath);
                        }
                    } else {
                        if (found == object.end()) {
                            // Reported at the enclosing object's path, since the member itself is
                            // not there; the null case below is reported at the member's own path.
                            path.fail(JSONDecodingError::Kind::keyNotFound,
                                      "No value associated with key \"" + std::string(field.name) + "\".");
                        }
                        if (found->is_null()) {
                            fieldPath.fail(JSONDecodingError::Kind::valueNotFound,
                                           "Expected a value but found null instead.");
                        }
                        member = decodeJSON<Member>(*found, fieldPath);
                    }
                }(fields),
                ...);
        },
        T::fields());
}

// Compares the name with each alternative of the variant in turn and decodes the payload as the
// one that matches. With no match the result would be the default-constructed variant, so the
// caller must pass a name that isCaseName has accepted.
template <class Variant, std::size_t... I>
Variant decodeCase(std::string_view caseName, const JSON& payload, const CodingPath& path,
                   std::index_sequence<I...>) {
    Variant result;
    bool decoded = false;
    (
        [&] {
            using Case = std::variant_alternative_t<I, Variant>;
            // The fold visits every alternative; the flag turns the rest into no-ops once one has
            // been decoded.
            if (!decoded && Case::kCaseName == caseName) {
                Case value{};
                decodeFields(payload, path, value);
                result = std::move(value);
                decoded = true;
            }
        }(),
        ...);
    return result;
}

template <class Variant, std::size_t... I>
bool isCaseName(std::string_view name, std::index_sequence<I...>) {
    return ((std::variant_alternative_t<I, Variant>::kCaseName == name) || ...);
}

}  // namespace detail

// Picks the JSON form at compile time by the first branch that fits T, so the order of the
// branches counts. bool stands before the integers because it is an integral type itself and would
// otherwise become a number. Bytes stands before the vectors, so it is Base64 text even if it is a
// vector type. Encode and decode must keep the same order and forms, or a value would not read
// back.
template <class T>
struct JSONCoder {
    static JSON encode(const T& value) {
        if constexpr (std::is_same_v<T, std::string>) {
            return detail::encodeText(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            return JSON(value);
        } else if constexpr (std::is_integral_v<T>) {
            return JSON(static_cast<std::int64_t>(value));
        } else if constexpr (std::is_same_v<T, Timestamp>) {
            return JSON(formatISO8601Seconds(value));
        } else if constexpr (std::is_same_v<T, Bytes>) {
            return JSON(base64Encode(value));
        } else if constexpr (RawValueEnum<T>) {
            return JSON(std::string(toString(value)));
        } else if constexpr (detail::IsVector<T>::value) {
            // Started as an array explicitly: a default JSON value is null, which is what an empty
            // list would otherwise become.
            JSON array = JSON::array();
            for (const auto& element : value) array.push_back(encodeJSON(element));
            return array;
        } else if constexpr (TaggedUnion<T>) {
            return std::visit(
                [](const auto& payload) {
                    // A case named "a" with one field n holding 2 gives {"a":{"n":2}}; a case
                    // without fields still gets an empty object as its payload.
                    JSON object = JSON::object();
                    JSON inner = JSON::object();
                    detail::encodeFields(payload, inner);
                    object[std::string(std::decay_t<decltype(payload)>::kCaseName)] = std::move(inner);
                    return object;
                },
                value.value);
        } else if constexpr (Record<T>) {
            // Explicitly an object, so a record whose optionals are all absent gives {} and not
            // null, which decode would refuse.
            JSON object = JSON::object();
            detail::encodeFields(value, object);
            return object;
        } else {
            // The condition depends on T, so it fails only when this branch is really
            // instantiated, not when the template is parsed.
            static_assert(sizeof(T) == 0, "no JSON form for this type");
        }
    }

    static T decode(const JSON& json, const CodingPath& path) {
        if constexpr (std::is_same_v<T, std::string>) {
            return detail::requireKind(json, JSON::value_t::string, path, "String").template get<std::string>();
        } else if constexpr (std::is_same_v<T, bool>) {
            return detail::requireKind(json, JSON::value_t::boolean, path, "Bool").template get<bool>();
        } else if constexpr (std::is_integral_v<T>) {
            // True for both of the library's integer kinds, signed and unsigned; a number held as
            // a double, such as 1.0, is a type mismatch.
            if (json.is_number_integer()) {
                // The parser holds non-negative integers as unsigned. 9223372036854775807 passes,
                // while 9223372036854775808 is refused here because as an int64 it would turn
                // negative.
                if (json.is_number_unsigned() &&
                    json.template get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
                    path.fail(JSONDecodingError::Kind::dataCorrupted, "Number does not fit in Int64.");
                }
                return static_cast<T>(json.template get<std::int64_t>());
            }
            detail::failTypeMismatch(path, "Int64");
        } else if constexpr (std::is_same_v<T, Timestamp>) {
            auto text = detail::requireKind(json, JSON::value_t::string, path, "Date").template get<std::string>();
            auto instant = parseISO8601(text);
            if (!instant) path.fail(JSONDecodingError::Kind::dataCorrupted, "Expected date string to be ISO8601-formatted.");
            return *instant;
        } else if constexpr (std::is_same_v<T, Bytes>) {
            auto text = detail::requireKind(json, JSON::value_t::string, path, "Data").template get<std::string>();
            auto bytes = base64Decode(text);
            if (!bytes) path.fail(JSONDecodingError::Kind::dataCorrupted, "Encountered Data is not valid Base64.");
            return *bytes;
        } else if constexpr (RawValueEnum<T>) {
            auto text = detail::requireKind(json, JSON::value_t::string, path, "String").template get<std::string>();
            auto value = fromString<T>(text);
            if (!value) {
                path.fail(JSONDecodingError::Kind::dataCorrupted, "Cannot initialize from invalid String value " + text);
            }
            return *value;
        } else if constexpr (detail::IsVector<T>::value) {
            const auto& array = detail::requireKind(json, JSON::value_t::array, path, "Array");
            T result;
            result.reserve(array.size());
            // One bad element fails the whole list, and its index ends the error's path, as in
            // "/evidence/1".
            for (std::size_t i = 0; i < array.size(); ++i) {
                result.push_back(decodeJSON<typename T::value_type>(array[i], path.index(i)));
            }
            return result;
        } else if constexpr (TaggedUnion<T>) {
            using Variant = decltype(T::value);
            constexpr auto cases = std::make_index_sequence<std::variant_size_v<Variant>>{};
            const auto& object = detail::requireKind(json, JSON::value_t::object, path, "Dictionary");
            // Points at the key stored inside the object itself, so it stays valid after the loop.
            const std::string* caseName = nullptr;
            std::size_t caseKeys = 0;
            // Only keys that name a case are counted. With a case "a", {"a":{},"x":1} decodes as
            // that case, while {} and an object with two case keys are refused.
            for (const auto& [key, unused] : object.items()) {
                if (detail::isCaseName<Variant>(key, cases)) {
                    ++caseKeys;
                    caseName = &key;
                }
            }
            if (caseKeys != 1) {
                path.fail(JSONDecodingError::Kind::typeMismatch, std::string(kInvalidNumberOfKeysMessage));
            }
            auto casePath = path.key(*caseName);
            const auto& payload = detail::requireKind(object.at(*caseName), JSON::value_t::object, casePath, "Dictionary");
            T result{};
            // The name passed isCaseName for this same variant, so one alternative is sure to
            // match.
            result.value = detail::decodeCase<Variant>(*caseName, payload, casePath, cases);
            return result;
        } else if constexpr (Record<T>) {
            const auto& object = detail::requireKind(json, JSON::value_t::object, path, "Dictionary");
            // Value-initialised first; decodeFields then sets every listed field or throws.
            T result{};
            detail::decodeFields(object, path, result);
            return result;
        } else {
            static_assert(sizeof(T) == 0, "no JSON form for this type");
        }
    }
};

}  // namespace quiverbed
