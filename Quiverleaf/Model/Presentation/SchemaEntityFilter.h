// Which Schema.org entities the report's find text keeps. Each entity's search text is lower-cased once, when the
// presentation arrives, so a keystroke over thousands of entities only searches.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "QuiverbedCore/Schema/SchemaPresentation.h"

namespace quiverleaf {

// The title, the types and each property's stored label and values, joined with single spaces.
std::string entitySearchText(const quiverbed::SchemaEntityPresentation& entity);

class SchemaEntityFilter {
public:
    SchemaEntityFilter() = default;
    explicit SchemaEntityFilter(const std::vector<quiverbed::SchemaEntityPresentation>& entities);

    // Positions in the entity list, ascending, of the entities whose search text holds the find text as typed.
    std::vector<std::size_t> visible(const std::string& findText) const;

private:
    std::vector<std::string> loweredSearchTexts_;
};

}  // namespace quiverleaf
