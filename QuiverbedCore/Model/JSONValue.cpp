/*
 * Tears down JSON values without recursion and keeps the member map sorted by name with each name
 * held once. Lookup and insertion share one binary search, which is correct only while that order
 * holds. Building in bulk sorts once and then folds repeated names together.
 */
#include "QuiverbedCore/Model/JSONValue.h"

#include <algorithm>

namespace quiverbed {

namespace {

bool hasChildren(const JSONValue& value) {
    if (auto object = std::get_if<JSONValue::Object>(&value.value)) return !object->members.empty();
    if (auto array = std::get_if<JSONValue::Array>(&value.value)) return !array->elements.empty();
    return false;
}

auto lowerBound(const std::vector<JSONValue::Member>& members, std::string_view name) {
    return std::lower_bound(members.begin(), members.end(), name,
                            [](const JSONValue::Member& member, std::string_view key) { return member.name < key; });
}

}  // namespace

// Children are moved onto a work list and released one level at a time, so a deep value never recurses.
JSONValue::~JSONValue() {
    // Values without children stop here. This ends the recursion, because each node popped below
    // has already given up its children when its own destructor runs.
    if (!hasChildren(*this)) return;
    std::vector<JSONValue> pending;
    auto takeChildren = [&pending](JSONValue& node) {
        if (auto object = std::get_if<Object>(&node.value)) {
            for (auto& member : object->members.members_) pending.push_back(std::move(member.value));
            object->members.members_.clear();
        } else if (auto array = std::get_if<Array>(&node.value)) {
            for (auto& element : array->elements) pending.push_back(std::move(element));
            array->elements.clear();
        }
    };
    takeChildren(*this);
    while (!pending.empty()) {
        JSONValue node = std::move(pending.back());
        pending.pop_back();
        takeChildren(node);
    }
}

// The pointer can go stale after a later set, since inserting may move the vector's elements.
const JSONValue* JSONValue::Map::find(std::string_view name) const {
    auto found = lowerBound(members_, name);
    if (found == members_.end() || found->name != name) return nullptr;
    return &found->value;
}

void JSONValue::Map::set(std::string name, JSONValue value) {
    auto found = lowerBound(members_, name);
    if (found != members_.end() && found->name == name) {
        // The search returns a const iterator, so the element is reached again by its offset to
        // make it writable.
        members_[found - members_.begin()].value = std::move(value);
        return;
    }
    members_.insert(found, Member{std::move(name), std::move(value)});
}

JSONValue::Map JSONValue::Map::fromMembers(std::vector<Member> members) {
    // The sort must be stable for the last repeat to win: a:1, b:2, a:3 becomes a:1, a:3, b:2, and
    // the loop then overwrites a, leaving a:3, b:2.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.name < b.name; });
    Map map;
    map.members_.reserve(members.size());
    for (auto& member : members) {
        if (!map.members_.empty() && map.members_.back().name == member.name) {
            map.members_.back().value = std::move(member.value);
        } else {
            map.members_.push_back(std::move(member));
        }
    }
    return map;
}

}  // namespace quiverbed
