// One attribute of a parsed element, as the HTML parser reports it.
#pragma once

#include <string>

#include "QuiverbedCore/Model/Record.h"

namespace quiverbed {

struct HTMLAttribute {
    std::string name;
    std::string value;  // character references decoded; empty for an attribute written without a value

    QUIVERBED_FIELDS(HTMLAttribute, name, value)
    bool operator==(const HTMLAttribute&) const = default;
};

}  // namespace quiverbed
