// The ids another capture of a page gives its nodes: a node more or less before them numbers them anew. A view
// drawn from the old capture takes the new ids through this, keeping its widgets.
#pragma once

#include <string>
#include <unordered_map>

namespace quiverleaf {

struct IDRenaming {
    std::unordered_map<std::string, std::string> ids;  // old id → new id; ids not named here stay

    void apply(std::string& id) const {
        if (const auto found = ids.find(id); found != ids.end()) id = found->second;
    }
};

} // namespace quiverleaf
