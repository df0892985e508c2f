// Reduces an SVG document to passive drawing content, or refuses it: only listed elements, attributes and
// style properties survive; no script, event handler, external or data reference, entity, processing
// instruction or comment; every reference points inside the document and their expansion is bounded.
// The result is a self-contained document with an explicit pixel size.
#pragma once

#include <string>
#include <string_view>

#include "Quiverleaf/Model/Images/ImageResourceBounds.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"

namespace quiverleaf {

class PassiveSVGValidator {
public:
    struct Prepared {
        std::string data;  // the rewritten document, UTF-8
        int width = 0;     // pixels
        int height = 0;

        bool operator==(const Prepared&) const = default;
    };

    static constexpr std::size_t kMaximumInputBytes = 524'288;
    static constexpr std::size_t kMaximumOpenElements = 64;
    static constexpr int kMaximumElements = 10'000;
    static constexpr std::size_t kMaximumUses = 256;
    static constexpr std::size_t kMaximumReferenceChain = 64;
    static constexpr int kMaximumTreeDepth = 63;
    static constexpr double kMaximumSide = ImageResourceBounds::kMaximumSourceSide;
    static constexpr double kMaximumArea = ImageResourceBounds::kMaximumSourceArea;
    static constexpr int kLargestPixelBound = ImageResourceBounds::kLargestPixelBound;

    // Throws ImageResourceError unsafeSVG or unsupportedImage. maxPixelSize is clamped to 1...4096; the longer
    // side of the result is exactly that bound. Pure: no input, output or network.
    static Prepared prepare(std::string_view data, int maxPixelSize);
};

}  // namespace quiverleaf
