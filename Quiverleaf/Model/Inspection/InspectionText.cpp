#include "Quiverleaf/Model/Inspection/InspectionText.h"

#include <array>

#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"

namespace quiverleaf {

std::string fillPlaceholders(std::string_view format, const std::vector<std::string>& arguments) {
    static constexpr std::array<std::string_view, 2> kPlaces = {"%@", "%lld"};
    std::string text;
    std::size_t next = 0;
    std::size_t at = 0;
    while (at < format.size()) {
        bool filled = false;
        if (format[at] == '%' && next < arguments.size()) {
            for (auto place : kPlaces) {
                if (format.substr(at, place.size()) != place) continue;
                text += arguments[next++];
                at += place.size();
                filled = true;
                break;
            }
        }
        if (!filled) text += format[at++];
    }
    return text;
}

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) text += separator;
        text += texts[i];
    }
    return text;
}

}  // namespace quiverleaf
