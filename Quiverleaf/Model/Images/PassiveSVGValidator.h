// Reduces an SVG document to passive drawing content, or refuses it: only listed elements, attributes and
// style properties survive; no script, event handler, external or data reference, entity, processing
// instruction or comment; every reference points inside the document and their expansion is bounded.
// The result is a self-contained document with an explicit pixel size.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    static constexpr double kMaximumSide = 32'768;
    static constexpr double kMaximumArea = 100'000'000;
    static constexpr int kLargestPixelBound = 4096;

    // Throws ImageResourceError unsafeSVG or unsupportedImage. maxPixelSize is clamped to 1...4096; the longer
    // side of the result is exactly that bound. Pure: no input, output or network.
    static Prepared prepare(std::string_view data, int maxPixelSize);

    // The rules the parse applies to every value, exposed for their tests.
    static bool isPassiveValue(std::string_view value);
    static bool isLocalFragment(std::string_view text);
    // The text without its one allowed document type declaration; throws unsafeSVG for any other.
    static std::string strippingDoctype(std::string_view text);
    // A length in user units: a number read completely in the C locale, with an optional final "px".
    static std::optional<double> parseLength(std::optional<std::string_view> text);
    // Numbers separated by white space or commas; empty when any piece is not a number.
    static std::vector<double> parseNumberList(std::string_view text);
};

}  // namespace quiverleaf
