// Field tables of plain records.
//
// A record lists its fields once with QUIVERBED_FIELDS; the JSON coding walks that table, so a JSON key is
// always the field's own name and fields are handed to the writer in declaration order.
#pragma once

#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace quiverbed {

template <class Record, class Member>
struct Field {
    std::string_view name;
    Member Record::*member;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view name, Member Record::*member) {
    return {name, member};
}

// A record with a field table.
template <class T>
concept Record = requires { T::fields(); };

template <class T>
struct IsVariant : std::false_type {};
template <class... Cases>
struct IsVariant<std::variant<Cases...>> : std::true_type {};

// A tagged union: a record holding `value`, a std::variant of case records that each name their case.
template <class T>
concept TaggedUnion = requires { &T::value; } && IsVariant<std::remove_cvref_t<decltype(std::declval<T&>().value)>>::value;

}  // namespace quiverbed

#define QUIVERBED_PARENS ()
#define QUIVERBED_EXPAND(...) QUIVERBED_EXPAND3(QUIVERBED_EXPAND3(QUIVERBED_EXPAND3(QUIVERBED_EXPAND3(__VA_ARGS__))))
#define QUIVERBED_EXPAND3(...) QUIVERBED_EXPAND2(QUIVERBED_EXPAND2(QUIVERBED_EXPAND2(QUIVERBED_EXPAND2(__VA_ARGS__))))
#define QUIVERBED_EXPAND2(...) QUIVERBED_EXPAND1(QUIVERBED_EXPAND1(QUIVERBED_EXPAND1(QUIVERBED_EXPAND1(__VA_ARGS__))))
#define QUIVERBED_EXPAND1(...) __VA_ARGS__
#define QUIVERBED_FIELD_ENTRY(Type, name) ::quiverbed::field(#name, &Type::name)
#define QUIVERBED_FOR_EACH_FIELD(Type, ...) \
    __VA_OPT__(QUIVERBED_EXPAND(QUIVERBED_FOR_EACH_FIELD_STEP(Type, __VA_ARGS__)))
#define QUIVERBED_FOR_EACH_FIELD_STEP(Type, first, ...) \
    QUIVERBED_FIELD_ENTRY(Type, first) __VA_OPT__(, QUIVERBED_FOR_EACH_FIELD_AGAIN QUIVERBED_PARENS(Type, __VA_ARGS__))
#define QUIVERBED_FOR_EACH_FIELD_AGAIN() QUIVERBED_FOR_EACH_FIELD_STEP

// Inside a record: QUIVERBED_FIELDS(Diagnostic, code, severity, message, evidence)
#define QUIVERBED_FIELDS(Type, ...) \
    static constexpr auto fields() { return std::make_tuple(QUIVERBED_FOR_EACH_FIELD(Type, __VA_ARGS__)); }

// A case of a tagged union: its JSON key, and its payload fields (none, labelled, or one unlabelled "_0").
#define QUIVERBED_CASE(Type, caseName, ...)                \
    static constexpr std::string_view kCaseName = caseName; \
    QUIVERBED_FIELDS(Type __VA_OPT__(, ) __VA_ARGS__)

#define QUIVERBED_UNLABELLED_CASE(Type, caseName, member)  \
    static constexpr std::string_view kCaseName = caseName; \
    static constexpr auto fields() { return std::make_tuple(::quiverbed::field("_0", &Type::member)); }
