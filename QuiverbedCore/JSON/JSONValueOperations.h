// Reading operations on JSONValue that the JSON-LD context, the vocabulary check and the entity
// presentation share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/JSONValue.h"

namespace quiverbed {

// A string gives itself; an array gives its string elements in order (nested arrays and other elements are
// passed over); anything else gives nothing.
std::vector<std::string> stringValues(const JSONValue& value);

// Whether the value, standing at `depth`, can be walked within the budgets: false as soon as `visited` has
// reached `maximumNodes` before a value, or a value lies deeper than `maximumDepth`. Every value walked adds
// one to `visited`, which is left where the walk stopped. Iterative, so any nesting is safe.
bool fitsTraversalBudget(const JSONValue& value, std::int64_t depth, std::int64_t& visited, std::int64_t maximumNodes,
                         std::int64_t maximumDepth);

// An object's members in ascending order of their names, compared the way every sorted text is (NFC form,
// then scalar values), so that which member comes first never depends on how a name was normalised.
std::vector<const JSONValue::Member*> membersInOrder(const JSONValue::Map& members);

}  // namespace quiverbed
