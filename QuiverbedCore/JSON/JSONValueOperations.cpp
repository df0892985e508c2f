/*
 * Reads JSONValue trees without changing them: collects strings, measures a walk against node and
 * depth limits, and puts an object's members in normalised name order. The walk goes depth first
 * over a stack of its own, using two helpers that make objects and arrays look alike. The ordered
 * members are pointers into the map passed in, so they last only as long as that map stays alive
 * and unchanged.
 */
#include "QuiverbedCore/JSON/JSONValueOperations.h"

#include <algorithm>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

std::vector<std::string> stringValues(const JSONValue& value) {
    if (auto string = std::get_if<JSONValue::String>(&value.value)) return {string->text};
    std::vector<std::string> values;
    if (auto array = std::get_if<JSONValue::Array>(&value.value)) {
        for (const auto& element : array->elements) {
            if (auto string = std::get_if<JSONValue::String>(&element.value)) values.push_back(string->text);
        }
    }
    return values;
}

namespace {

// Zero for scalars and for empty containers alike, so neither is put on the walk's stack.
std::size_t childCount(const JSONValue& value) {
    if (auto object = std::get_if<JSONValue::Object>(&value.value)) return object->members.size();
    if (auto array = std::get_if<JSONValue::Array>(&value.value)) return array->elements.size();
    return 0;
}

// The index must be below childCount; a value that is neither object nor array throws
// std::bad_variant_access.
const JSONValue& child(const JSONValue& value, std::size_t index) {
    if (auto object = std::get_if<JSONValue::Object>(&value.value)) return (object->members.begin() + index)->value;
    return std::get<JSONValue::Array>(value.value).elements[index];
}

}  // namespace

// With maximumNodes 3, [1,2,3] counts the array, 1 and 2, then stops before 3 with visited still
// 3. With depth 0 and maximumDepth 1, [1] fits but [[1]] does not.
bool fitsTraversalBudget(const JSONValue& value, std::int64_t depth, std::int64_t& visited, std::int64_t maximumNodes,
                         std::int64_t maximumDepth) {
    if (visited >= maximumNodes || depth > maximumDepth) return false;
    ++visited;

    struct Open {
        const JSONValue* container;
        std::size_t next;
        std::int64_t depth;
    };
    std::vector<Open> open;
    if (childCount(value) > 0) open.push_back({&value, 0, depth});
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == childCount(*top.container)) {
            open.pop_back();
            continue;
        }
        // The index moves on before any push, since push_back may reallocate the stack and leave
        // top dangling.
        const JSONValue& element = child(*top.container, top.next++);
        // Compared before adding one, so a depth near the integer limit cannot overflow.
        if (visited >= maximumNodes || top.depth >= maximumDepth) return false;
        ++visited;
        if (childCount(element) > 0) {
            const std::int64_t elementDepth = top.depth + 1;
            open.push_back({&element, 0, elementDepth});
        }
    }
    return true;
}

std::vector<const JSONValue::Member*> membersInOrder(const JSONValue::Map& members) {
    std::vector<const JSONValue::Member*> ordered;
    ordered.reserve(members.size());
    bool allASCII = true;
    for (const auto& member : members) {
        ordered.push_back(&member);
        if (allASCII) {
            allASCII = std::all_of(member.name.begin(), member.name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        }
    }
    // ASCII names are their own NFC form, so the map's code point order already is the order wanted.
    if (allASCII) return ordered;

    std::vector<std::string> keys;
    keys.reserve(ordered.size());
    // Normalising can change the order: e followed by U+0301 sorts before z, but its NFC form
    // U+00E9 sorts after it.
    for (const auto* member : ordered) keys.push_back(toNFC(member->name));
    std::vector<std::size_t> order(ordered.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The map is in code point order, so a stable sort breaks ties between equivalent names the same way.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<const JSONValue::Member*> sorted;
    sorted.reserve(ordered.size());
    for (std::size_t i : order) sorted.push_back(ordered[i]);
    return sorted;
}

}  // namespace quiverbed
