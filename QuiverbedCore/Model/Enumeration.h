// Enumerations whose raw value is the case name.
//
// QUIVERBED_ENUM declares the enum class and, in the same place, the one table of its case names, so
// toString/fromString/allCases are generated once for every such enumeration instead of hand-written.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quiverbed::detail {

// Splits the stringised enumerator list "a, b, c" into its names. The views point into the string literal.
std::vector<std::string_view> splitCaseNames(std::string_view list);

}  // namespace quiverbed::detail

#define QUIVERBED_ENUM_NAMES_BODY(...)                                                              \
    static const std::vector<std::string_view> names = ::quiverbed::detail::splitCaseNames(#__VA_ARGS__); \
    return names;

// At namespace scope.
#define QUIVERBED_ENUM(Name, ...)                                                        \
    enum class Name { __VA_ARGS__ };                                                     \
    inline std::span<const std::string_view> enumCaseNames(Name) { QUIVERBED_ENUM_NAMES_BODY(__VA_ARGS__) }

// Inside a record: the names are found through the enclosing record by argument-dependent lookup.
#define QUIVERBED_NESTED_ENUM(Name, ...)                                                 \
    enum class Name { __VA_ARGS__ };                                                     \
    friend std::span<const std::string_view> enumCaseNames(Name) { QUIVERBED_ENUM_NAMES_BODY(__VA_ARGS__) }

// The same with an underlying type, for records held by the tens of thousands.
#define QUIVERBED_NESTED_ENUM_OF(Name, Underlying, ...)                                  \
    enum class Name : Underlying { __VA_ARGS__ };                                        \
    friend std::span<const std::string_view> enumCaseNames(Name) { QUIVERBED_ENUM_NAMES_BODY(__VA_ARGS__) }

namespace quiverbed {

template <class E>
concept RawValueEnum = std::is_enum_v<E> && requires(E e) {
    { enumCaseNames(e) } -> std::same_as<std::span<const std::string_view>>;
};

template <RawValueEnum E>
std::string_view toString(E value) {
    return enumCaseNames(value)[static_cast<std::size_t>(value)];
}

// Exact and case-sensitive: any other text gives no value.
template <RawValueEnum E>
std::optional<E> fromString(std::string_view text) {
    auto names = enumCaseNames(E{});
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

// Every case, in declaration order.
template <RawValueEnum E>
std::vector<E> allCases() {
    std::vector<E> cases;
    auto count = enumCaseNames(E{}).size();
    cases.reserve(count);
    for (std::size_t i = 0; i < count; ++i) cases.push_back(static_cast<E>(i));
    return cases;
}

}  // namespace quiverbed
