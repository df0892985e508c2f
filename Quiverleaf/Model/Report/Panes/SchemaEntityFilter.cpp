/*
 * Finds the entities that match a find text. The constructor lowercases each entity's search text
 * once, so each call of visible only compares against stored texts and returns matching positions
 * in the vector the constructor was given.
 */
#include "Quiverleaf/Model/Report/Panes/SchemaEntityFilter.h"

#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Report/Panes/SchemaPaneContent.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"

namespace quiverleaf {

SchemaEntityFilter::SchemaEntityFilter(const std::vector<quiverbed::SchemaEntityPresentation>& entities) {
    loweredSearchTexts_.reserve(entities.size());
    for (const auto& entity : entities) loweredSearchTexts_.push_back(quiverbed::toLowercase(entitySearchText(entity)));
}

std::vector<std::size_t> SchemaEntityFilter::visible(const std::string& findText) const {
    const FindText filter(findText);
    std::vector<std::size_t> visible;
    // Only a size hint: room for all entities when the find text is empty, none reserved
    // otherwise.
    visible.reserve(filter.empty() ? loweredSearchTexts_.size() : 0);
    for (std::size_t entity = 0; entity < loweredSearchTexts_.size(); ++entity) {
        if (filter.matchesLowercased(loweredSearchTexts_[entity])) visible.push_back(entity);
    }
    return visible;
}

}  // namespace quiverleaf
