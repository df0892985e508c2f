// What a thumbnail shows in each of its states, apart from the drawing itself.
#pragma once

#include <optional>
#include <string>

#include "Quiverleaf/Model/Foundation/Symbol.h"

namespace quiverleaf {

struct ResourceThumbnailState {
    bool hasImage = false;
    std::optional<std::string> error;  // the failed load's message
    bool loading = false;

    enum class Layer { image, progress, symbol };
    Layer layer() const;
    // The placeholder, except that a failed "photo" shows the failure symbol; other placeholders stay.
    Symbol symbol(Symbol placeholder) const;
    std::string accessibilityLabel() const;
    std::string helpText(bool inlineSVG) const;

    bool operator==(const ResourceThumbnailState&) const = default;
};

}  // namespace quiverleaf
