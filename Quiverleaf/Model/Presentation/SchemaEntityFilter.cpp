/*
 * Joins each schema entity's title, types, property labels and values into one lower-cased string
 * when the filter is made, then answers a find text by scanning those strings. The answer is
 * positions, not entities, so it holds only against the list the filter was built from, in the
 * same order.
 */
#include "Quiverleaf/Model/Presentation/SchemaEntityFilter.h"

#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"

namespace quiverleaf {

std::string entitySearchText(const quiverbed::SchemaEntityPresentation& entity) {
    std::string text = entity.title + " ";
    const auto append = [&text](const std::string& part, bool first) {
        if (!first) text += ' ';
        text += part;
    };
    for (std::size_t type = 0; type < entity.types.size(); ++type) append(entity.types[type], type == 0);
    text += ' ';
    // Covers the whole run of properties, not each one: the space before the first label is
    // already in place. Title A, type B and a property C with value D give "A B C D".
    bool first = true;
    for (const auto& property : entity.properties) {
        append(property.label, first);
        first = false;
        for (const auto& value : property.values) append(value, false);
    }
    return text;
}

SchemaEntityFilter::SchemaEntityFilter(const std::vector<quiverbed::SchemaEntityPresentation>& entities) {
    loweredSearchTexts_.reserve(entities.size());
    for (const auto& entity : entities) loweredSearchTexts_.push_back(quiverbed::toLowercase(entitySearchText(entity)));
}

std::vector<std::size_t> SchemaEntityFilter::visible(const std::string& findText) const {
    const FindText filter(findText);
    std::vector<std::size_t> visible;
    visible.reserve(filter.empty() ? loweredSearchTexts_.size() : 0);
    for (std::size_t entity = 0; entity < loweredSearchTexts_.size(); ++entity) {
        if (filter.matchesLowercased(loweredSearchTexts_[entity])) visible.push_back(entity);
    }
    return visible;
}

}  // namespace quiverleaf
