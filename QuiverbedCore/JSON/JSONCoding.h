// One set of rules that turns every model value into JSON and back.
//
// Records are objects keyed by their field names (absent optionals left out, empty lists kept as []),
// raw-value enumerations are their case names, tagged unions are one-key objects keyed by the case name
// whose value holds the payload, timestamps are ISO 8601 in whole seconds and byte strings are Base64.
// A type with a form of its own specialises JSONCoder.
//
// The rules are written once, against a sink: JSONBuilder turns them into a DOM value (encodeJSON), JSONWriter
// streams them straight into text (encodeJSONText) with the very bytes writeJSON would give for that DOM.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "QuiverbedCore/Text/Base64.h"
#include "QuiverbedCore/Model/ChildPath.h"
#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/JSONValue.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/Shared.h"
#include "QuiverbedCore/Model/Timestamp.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverbed {

// Keys of every object come out sorted by code point (the writer's std::map).
using JSON = nlohmann::json;

class JSONDecodingError : public std::runtime_error {
public:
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

    std::string text() const { return steps_.empty() ? std::string("/") : steps_; }
    CodingPath key(std::string_view name) const { return CodingPath(steps_ + "/" + std::string(name)); }
    CodingPath index(std::size_t i) const { return CodingPath(steps_ + "/" + std::to_string(i)); }

    [[noreturn]] void fail(JSONDecodingError::Kind kind, const std::string& description) const {
        throw JSONDecodingError(kind, text(), description);
    }

private:
    explicit CodingPath(std::string steps) : steps_(std::move(steps)) {}
    std::string steps_;
};

template <class T>
struct JSONCoder;

// Writes a JSON document as text: always valid UTF-8, "/" never escaped, no trailing line feed.
std::string writeJSON(const JSON& json, bool pretty);

// Counts the bytes of a JSON text instead of keeping them, to size its buffer before it is written.
struct JSONTextLength {
    std::size_t bytes = 0;
};

// A buffer of a measured length that the text must fill exactly; writing past its end throws.
struct JSONFixedBuffer {
    std::uint8_t* next;
    std::uint8_t* end;

    // Throws when the text fell short of the length measured.
    void finish() const;
};

// Hands the text on in parts as it is written, so that a document of any length goes out while only about one part
// is held. finish() hands on the rest. A throw from `write` ends the writing and passes on.
struct JSONPartOutput {
    static constexpr std::size_t kPartBytes = 1 << 20;

    std::function<void(std::string_view)> write;
    std::string part;

    void finish();
};

// Streams one JSON document into its output (a std::string, a JSONTextLength, a JSONFixedBuffer or a
// JSONPartOutput), byte for byte what writeJSON gives for the same DOM: keys as handed in (the coders hand them
// in sorted), two-space indentation when pretty, texts repaired to valid UTF-8. The caller keeps the nesting well
// formed: a key before every member of an object, none in an array.
//
// Pretty text puts every member of a list on a line of its own. With numberListsOnOneLine a list of numbers (a
// child path) stays on one line instead, as [1,0,2]: a deep page's paths would otherwise take a line per step,
// several times the text of everything else. That text is no longer writeJSON's.
template <class Output>
class BasicJSONWriter {
public:
    BasicJSONWriter(Output& output, bool pretty, bool numberListsOnOneLine = false)
        : out_(output), pretty_(pretty), numberListsOnOneLine_(numberListsOnOneLine) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A list whose members are all numbers, written with integer() only.
    void beginNumberList();
    void endNumberList();
    void key(std::string_view name);
    void string(std::string_view text);
    void integer(std::int64_t number);
    void boolean(bool value);
    void null();
    // A finished DOM value, written in place; for coders that only build DOM values.
    void value(const JSON& json);

private:
    void separate();
    void beforeValue() {
        if (afterKey_) {
            afterKey_ = false;
        } else if (!hasMembers_.empty()) {
            separate();
        }
    }
    void close(char bracket);
    void quoted(std::string_view text);  // repaired to valid UTF-8 first when it is not
    void escaped(std::string_view text);
    void raw(std::string_view text);

    Output& out_;
    std::vector<char> hasMembers_;  // one flag per open object or array
    bool pretty_;
    bool numberListsOnOneLine_;
    bool onOneLine_ = false;  // inside a number list written on one line
    bool afterKey_ = false;
};

using JSONWriter = BasicJSONWriter<std::string>;

extern template class BasicJSONWriter<std::string>;
extern template class BasicJSONWriter<JSONTextLength>;
extern template class BasicJSONWriter<JSONFixedBuffer>;
extern template class BasicJSONWriter<JSONPartOutput>;

// Builds the DOM value of the same calls JSONWriter streams.
class JSONBuilder {
public:
    void beginObject() { open_.push_back(&(slot() = JSON::object())); }
    void endObject() { open_.pop_back(); }
    void beginArray() { open_.push_back(&(slot() = JSON::array())); }
    void endArray() { open_.pop_back(); }
    void beginNumberList() { beginArray(); }
    void endNumberList() { endArray(); }
    void key(std::string_view name);
    void string(std::string_view text);
    void integer(std::int64_t number) { slot() = number; }
    void boolean(bool value) { slot() = value; }
    void null() { slot() = nullptr; }
    void value(JSON json) { slot() = std::move(json); }

    JSON take() { return std::move(root_); }

private:
    JSON& slot();

    JSON root_;
    std::vector<JSON*> open_;  // a container's children are only added while it is the innermost one
    std::string key_;
};

// Hands a value to a sink by its coder's rules; a coder that only builds DOM values hands in its DOM.
template <class T, class Sink>
void writeJSONValue(Sink& sink, const T& value) {
    if constexpr (requires { JSONCoder<T>::write(sink, value); }) {
        JSONCoder<T>::write(sink, value);
    } else {
        sink.value(JSONCoder<T>::encode(value));
    }
}

template <class T>
JSON encodeJSON(const T& value) {
    return JSONCoder<T>::encode(value);
}

// The same text as writeJSON(encodeJSON(value), pretty), without building the DOM.
template <class T>
std::string encodeJSONText(const T& value, bool pretty) {
    std::string text;
    JSONWriter writer(text, pretty);
    writeJSONValue(writer, value);
    return text;
}

// The same text as bytes. Measured first and then written once into a buffer of exactly that size: a large
// document costs a second walk, but no regrowing and no copy of tens of megabytes.
template <class T>
Bytes encodeJSONBytes(const T& value, bool pretty) {
    JSONTextLength length;
    BasicJSONWriter<JSONTextLength> measure(length, pretty);
    writeJSONValue(measure, value);
    Bytes bytes(length.bytes);
    JSONFixedBuffer buffer{bytes.data(), bytes.data() + bytes.size()};
    BasicJSONWriter<JSONFixedBuffer> writer(buffer, pretty);
    writeJSONValue(writer, value);
    buffer.finish();
    return bytes;
}

template <class T>
T decodeJSON(const JSON& json, const CodingPath& path = {}) {
    return JSONCoder<T>::decode(json, path);
}

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
struct IsNumberVector : std::false_type {};
template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct IsNumberVector<std::vector<T>> : std::true_type {};

template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<Shared<T>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

[[noreturn]] void failTypeMismatch(const CodingPath& path, std::string_view expected);
const JSON& requireKind(const JSON& json, JSON::value_t kind, const CodingPath& path, std::string_view expected);
JSON encodeText(std::string_view text);

template <class T>
inline constexpr auto kFields = T::fields();
template <class T>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::remove_cv_t<decltype(kFields<T>)>>;

// Field positions in ascending code-point order of their names, worked out once per type while compiling.
template <class T>
constexpr std::array<std::size_t, kFieldCount<T>> fieldsInKeyOrder() {
    constexpr std::size_t count = kFieldCount<T>;
    const auto names = std::apply(
        [](const auto&... fields) { return std::array<std::string_view, count>{fields.name...}; }, kFields<T>);
    std::array<std::size_t, count> order{};
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    return order;
}
template <class T>
inline constexpr auto kFieldKeyOrder = fieldsInKeyOrder<T>();

template <class Sink, class T, class F>
void writeField(Sink& sink, const T& record, const F& field) {
    const auto& member = record.*(field.member);
    using Member = std::decay_t<decltype(member)>;
    if constexpr (IsOptional<Member>::value) {
        if (!member) return;
        sink.key(field.name);
        writeJSONValue(sink, *member);
    } else {
        sink.key(field.name);
        writeJSONValue(sink, member);
    }
}

// The fields of a record or a union case, sorted by key.
template <class Sink, class T>
void writeFields(Sink& sink, const T& record) {
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        (writeField(sink, record, std::get<kFieldKeyOrder<T>[K]>(kFields<T>)), ...);
    }(std::make_index_sequence<kFieldCount<T>>{});
}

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
                        if (found == object.end() || found->is_null()) {
                            member.reset();
                        } else {
                            member = decodeJSON<typename Member::value_type>(*found, fieldPath);
                        }
                    } else {
                        if (found == object.end()) {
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

template <class Variant, std::size_t... I>
Variant decodeCase(std::string_view caseName, const JSON& payload, const CodingPath& path,
                   std::index_sequence<I...>) {
    Variant result;
    bool decoded = false;
    (
        [&] {
            using Case = std::variant_alternative_t<I, Variant>;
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

template <class T>
struct JSONCoder {
    template <class Sink>
    static void write(Sink& sink, const T& value) {
        if constexpr (std::is_same_v<T, std::string>) {
            sink.string(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            sink.boolean(value);
        } else if constexpr (std::is_integral_v<T>) {
            sink.integer(static_cast<std::int64_t>(value));
        } else if constexpr (std::is_same_v<T, Timestamp>) {
            sink.string(formatISO8601Seconds(value));
        } else if constexpr (std::is_same_v<T, Bytes>) {
            sink.string(base64Encode(value));
        } else if constexpr (RawValueEnum<T>) {
            sink.string(toString(value));
        } else if constexpr (detail::IsShared<T>::value) {
            writeJSONValue(sink, *value);
        } else if constexpr (std::is_same_v<T, ChildPath>) {
            sink.beginNumberList();
            for (std::int64_t index : value.indexes()) sink.integer(index);
            sink.endNumberList();
        } else if constexpr (detail::IsNumberVector<T>::value) {
            sink.beginNumberList();
            for (const auto element : value) sink.integer(static_cast<std::int64_t>(element));
            sink.endNumberList();
        } else if constexpr (detail::IsVector<T>::value) {
            sink.beginArray();
            for (const auto& element : value) writeJSONValue(sink, element);
            sink.endArray();
        } else if constexpr (TaggedUnion<T>) {
            std::visit(
                [&](const auto& payload) {
                    sink.beginObject();
                    sink.key(std::decay_t<decltype(payload)>::kCaseName);
                    sink.beginObject();
                    detail::writeFields(sink, payload);
                    sink.endObject();
                    sink.endObject();
                },
                value.value);
        } else if constexpr (Record<T>) {
            sink.beginObject();
            detail::writeFields(sink, value);
            sink.endObject();
        } else {
            static_assert(sizeof(T) == 0, "no JSON form for this type");
        }
    }

    static JSON encode(const T& value) {
        JSONBuilder builder;
        write(builder, value);
        return builder.take();
    }

    static T decode(const JSON& json, const CodingPath& path) {
        if constexpr (std::is_same_v<T, std::string>) {
            return detail::requireKind(json, JSON::value_t::string, path, "String").template get<std::string>();
        } else if constexpr (std::is_same_v<T, bool>) {
            return detail::requireKind(json, JSON::value_t::boolean, path, "Bool").template get<bool>();
        } else if constexpr (std::is_integral_v<T>) {
            if (json.is_number_integer()) {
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
        } else if constexpr (detail::IsShared<T>::value) {
            return T(decodeJSON<std::remove_cvref_t<decltype(*std::declval<const T&>())>>(json, path));
        } else if constexpr (std::is_same_v<T, ChildPath>) {
            return ChildPath(decodeJSON<std::vector<std::int64_t>>(json, path));
        } else if constexpr (detail::IsVector<T>::value) {
            const auto& array = detail::requireKind(json, JSON::value_t::array, path, "Array");
            T result;
            result.reserve(array.size());
            for (std::size_t i = 0; i < array.size(); ++i) {
                result.push_back(decodeJSON<typename T::value_type>(array[i], path.index(i)));
            }
            return result;
        } else if constexpr (TaggedUnion<T>) {
            using Variant = decltype(T::value);
            constexpr auto cases = std::make_index_sequence<std::variant_size_v<Variant>>{};
            const auto& object = detail::requireKind(json, JSON::value_t::object, path, "Dictionary");
            const std::string* caseName = nullptr;
            std::size_t caseKeys = 0;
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
            result.value = detail::decodeCase<Variant>(*caseName, payload, casePath, cases);
            return result;
        } else if constexpr (Record<T>) {
            const auto& object = detail::requireKind(json, JSON::value_t::object, path, "Dictionary");
            T result{};
            detail::decodeFields(object, path, result);
            return result;
        } else {
            static_assert(sizeof(T) == 0, "no JSON form for this type");
        }
    }
};

// A JSON value's object members are written as a JSON object of tagged values (JSONValueCoding.cpp).
template <>
struct JSONCoder<JSONValue::Map> {
    static JSON encode(const JSONValue::Map& map);
    static JSONValue::Map decode(const JSON& json, const CodingPath& path);
};

}  // namespace quiverbed
