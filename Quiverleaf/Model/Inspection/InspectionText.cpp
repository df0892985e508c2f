/*
 * Builds one string by appending in order; an empty list gives an empty string, a single text no
 * separator.
 */
#include "Quiverleaf/Model/Inspection/InspectionText.h"

namespace quiverleaf {

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) text += separator;
        text += texts[i];
    }
    return text;
}

}  // namespace quiverleaf
