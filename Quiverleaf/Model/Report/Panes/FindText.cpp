/*
 * Lower-cases both texts and looks for one inside the other; an empty find text matches without
 * searching.
 */
#include "Quiverleaf/Model/Report/Panes/FindText.h"

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverleaf {

bool matchesFindText(std::string_view searchText, const std::string& findText) {
    if (findText.empty()) return true;
    return quiverbed::toLowercase(searchText).find(quiverbed::toLowercase(findText)) != std::string::npos;
}

}  // namespace quiverleaf
