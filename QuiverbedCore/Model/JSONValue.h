// A parsed JSON value whose numbers are held as text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "QuiverbedCore/Model/Record.h"

namespace quiverbed {

struct JSONValue {
    // The deepest nesting the JSON reader accepts. Copying, comparing and encoding recurse once per level, so
    // they stay within this; destruction is iterative and survives any depth.
    static constexpr std::size_t kMaximumNestingDepth = 512;

    struct Member;

    // A map from member name to value: names are unique and kept sorted, so two objects built in different
    // orders are equal. The source order of members is not kept.
    class Map {
    public:
        const JSONValue* find(std::string_view name) const;
        // Inserts, or replaces the value of an existing name.
        void set(std::string name, JSONValue value);
        // Builds a map from members in any order in one sort; of repeated names the last one wins.
        static Map fromMembers(std::vector<Member> members);
        std::size_t size() const;
        bool empty() const;
        std::vector<Member>::const_iterator begin() const;
        std::vector<Member>::const_iterator end() const;
        bool operator==(const Map& other) const;

    private:
        friend struct JSONValue;
        std::vector<Member> members_;  // sorted by name, code point order
    };

    struct Object {
        Map members;
        QUIVERBED_UNLABELLED_CASE(Object, "object", members)
        bool operator==(const Object&) const = default;
    };
    struct Array {
        std::vector<JSONValue> elements;
        QUIVERBED_UNLABELLED_CASE(Array, "array", elements)
        bool operator==(const Array&) const = default;
    };
    struct String {
        std::string text;
        QUIVERBED_UNLABELLED_CASE(String, "string", text)
        bool operator==(const String&) const = default;
    };
    // Compared and written as text: "1" and "1.0" are different numbers.
    struct Number {
        std::string text;
        QUIVERBED_UNLABELLED_CASE(Number, "number", text)
        bool operator==(const Number&) const = default;
    };
    struct Bool {
        bool value;
        QUIVERBED_UNLABELLED_CASE(Bool, "bool", value)
        bool operator==(const Bool&) const = default;
    };
    struct Null {
        QUIVERBED_CASE(Null, "null")
        bool operator==(const Null&) const = default;
    };

    std::variant<Object, Array, String, Number, Bool, Null> value;

    // Defined below, once Member is complete: some compilers instantiate the members' destructors here.
    JSONValue();
    JSONValue(Object object);
    JSONValue(Array array);
    JSONValue(String string);
    JSONValue(Number number);
    JSONValue(Bool boolean);
    JSONValue(Null null);
    JSONValue(const JSONValue&) = default;
    JSONValue(JSONValue&&) noexcept = default;
    JSONValue& operator=(const JSONValue&) = default;
    JSONValue& operator=(JSONValue&&) noexcept = default;
    ~JSONValue();

    static JSONValue string(std::string text);
    static JSONValue number(std::string text);
    static JSONValue boolean(bool value);
    static JSONValue null();
    static JSONValue array(std::vector<JSONValue> elements);
    static JSONValue object(Map members);

    bool operator==(const JSONValue&) const = default;
};

struct JSONValue::Member {
    std::string name;
    JSONValue value;
    bool operator==(const Member&) const = default;
};

// The value as `Case`, or null when it holds another case or there is no value.
template <class Case>
const Case* valueAs(const JSONValue* value) {
    return value ? std::get_if<Case>(&value->value) : nullptr;
}
template <class Case>
const Case* valueAs(const JSONValue& value) {
    return std::get_if<Case>(&value.value);
}

// A member's text when it is a string, else null (also when there is no such member).
inline const std::string* stringMember(const JSONValue::Map& members, std::string_view name) {
    const auto* string = valueAs<JSONValue::String>(members.find(name));
    return string ? &string->text : nullptr;
}

inline JSONValue::JSONValue() : value(Null{}) {}
inline JSONValue::JSONValue(Object object) : value(std::move(object)) {}
inline JSONValue::JSONValue(Array array) : value(std::move(array)) {}
inline JSONValue::JSONValue(String string) : value(std::move(string)) {}
inline JSONValue::JSONValue(Number number) : value(std::move(number)) {}
inline JSONValue::JSONValue(Bool boolean) : value(boolean) {}
inline JSONValue::JSONValue(Null null) : value(null) {}
inline JSONValue JSONValue::string(std::string text) { return String{std::move(text)}; }
inline JSONValue JSONValue::number(std::string text) { return Number{std::move(text)}; }
inline JSONValue JSONValue::boolean(bool value) { return Bool{value}; }
inline JSONValue JSONValue::null() { return Null{}; }
inline JSONValue JSONValue::array(std::vector<JSONValue> elements) { return Array{std::move(elements)}; }
inline JSONValue JSONValue::object(Map members) { return Object{std::move(members)}; }

inline std::size_t JSONValue::Map::size() const { return members_.size(); }
inline bool JSONValue::Map::empty() const { return members_.empty(); }
inline std::vector<JSONValue::Member>::const_iterator JSONValue::Map::begin() const { return members_.begin(); }
inline std::vector<JSONValue::Member>::const_iterator JSONValue::Map::end() const { return members_.end(); }
inline bool JSONValue::Map::operator==(const Map& other) const { return members_ == other.members_; }

}  // namespace quiverbed
