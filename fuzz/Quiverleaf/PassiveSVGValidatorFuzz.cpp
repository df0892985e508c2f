// Input: a first byte choosing the pixel bound, then any bytes read as an SVG document. A document that is
// accepted must come out as one root "svg" element of the chosen pixel size, and its output, read again,
// must be accepted at the same size: what the validator writes it also accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Quiverleaf/Model/Images/PassiveSVGValidator.h"

namespace {

using quiverleaf::ImageResourceError;
using quiverleaf::PassiveSVGValidator;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int bound = data[0] * 17 - 100;  // below 1, inside, and above 4096
    std::string_view document(reinterpret_cast<const char*>(data + 1), size - 1);
    PassiveSVGValidator::Prepared prepared;
    try {
        prepared = PassiveSVGValidator::prepare(document, bound);
    } catch (const ImageResourceError& error) {
        check(error.errorCase() == ImageResourceError::Case::unsafeSVG ||
              error.errorCase() == ImageResourceError::Case::unsupportedImage);
        return 0;
    }
    const int clamped = bound < 1 ? 1 : bound > 4096 ? 4096 : bound;
    check(prepared.width >= 1 && prepared.height >= 1);
    check(prepared.width <= clamped && prepared.height <= clamped);
    check(prepared.width == clamped || prepared.height == clamped);
    check(prepared.data.starts_with("<svg ") && prepared.data.ends_with("</svg>"));
    // Only the four escapes are written, so a tab or line end in an attribute value reads back as a blank
    // (XML's attribute normalisation); such outputs are not read again.
    if (prepared.data.size() > PassiveSVGValidator::kMaximumInputBytes ||
        prepared.data.find_first_of("\t\n\r") != std::string_view::npos) {
        return 0;
    }
    try {
        auto again = PassiveSVGValidator::prepare(prepared.data, clamped);
        check(again.width == prepared.width && again.height == prepared.height);
    } catch (const ImageResourceError&) {
        check(false);
    }
    return 0;
}
