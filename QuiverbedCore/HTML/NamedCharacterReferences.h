#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quiverbed {

// One entry of the HTML named character reference table.
struct NamedCharacterReference {
    std::string_view name;        // without the "&"; ends in ";" except for the legacy forms such as "amp"
    std::string_view characters;  // what it stands for, one or two code points in UTF-8
};

// The whole table, sorted by name in byte order.
std::span<const NamedCharacterReference> namedCharacterReferences();

// The entry with the longest name that `text` begins with, or nullptr when none does: for "notit;" that is
// "not", for "notin;" it is "notin;". Allocates nothing; reads at most as many characters as the longest name.
const NamedCharacterReference* longestNamedCharacterReference(std::string_view text);

}  // namespace quiverbed
