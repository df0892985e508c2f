// The link a run lies in: the node id of its first link style, since a run may carry several.
#pragma once

#include <string>
#include <variant>

#include "QuiverbedCore/Model/ContentRecords.h"

namespace quiverleaf {

inline const std::string* linkNodeID(const quiverbed::InlineRun& run) {
    for (const auto& style : run.styles) {
        if (auto link = std::get_if<quiverbed::InlineRun::Style::Link>(&style.value)) return &link->nodeID;
    }
    return nullptr;
}

}  // namespace quiverleaf
