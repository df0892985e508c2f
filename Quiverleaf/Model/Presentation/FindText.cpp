/*
 * Tests texts against a query lower-cased once at construction; each text must go through the same
 * lower-casing, either in matches or beforehand by the caller.
 */
#include "Quiverleaf/Model/Presentation/FindText.h"

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverleaf {

FindText::FindText(std::string_view query) : lowered_(quiverbed::toLowercase(query)), empty_(query.empty()) {}

bool FindText::matches(std::string_view text) const {
    return empty_ || matchesLowercased(quiverbed::toLowercase(text));
}

bool FindText::matchesLowercased(std::string_view loweredText) const {
    return empty_ || loweredText.find(lowered_) != std::string_view::npos;
}

}  // namespace quiverleaf
