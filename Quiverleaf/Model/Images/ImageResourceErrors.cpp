// The errors of image resources and the rule on their size, apart from the rules on addresses and file names: a
// program that needs only these (the image helper's raster server) links none of the text and address libraries.
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"

#include <string>

namespace quiverleaf {

namespace {

// These texts are fixed: the "five" and the "8 MiB" in them do not follow kMaximumRedirects and
// kMaximumBytes, and have to be changed along with those.
constexpr std::string_view kHTTPStatusMessage = "The image server returned HTTP ";
constexpr std::string_view kInvalidURLMessage = "Images require an HTTP or HTTPS URL without credentials.";
constexpr std::string_view kUnsafeRedirectMessage =
    "The image redirected to an unsupported URL or a URL with credentials.";
constexpr std::string_view kRedirectLimitMessage = "The image exceeded the five-redirect limit.";
constexpr std::string_view kTooLargeMessage = "The image exceeds the 8 MiB download limit.";
constexpr std::string_view kInvalidResponseMessage = "The image server returned an invalid response.";
constexpr std::string_view kUnsupportedTypeMessage = "The server did not identify this resource as an image.";
constexpr std::string_view kUnsupportedImageMessage =
    "This image format or image dimensions cannot be previewed safely on this computer.";
constexpr std::string_view kUnsafeSVGMessage =
    "This SVG uses unsupported active or external content and cannot be previewed.";
constexpr std::string_view kTooCostlyMessage = "This image is too costly to draw.";
constexpr std::string_view kSandboxUnavailableMessage =
    "Images cannot be previewed: this system cannot confine the program that draws them.";

// Only httpStatus uses the status: 404 gives "The image server returned HTTP 404."
std::string messageFor(ImageResourceError::Case errorCase, std::int64_t status) {
    using Case = ImageResourceError::Case;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new case without a text.
    switch (errorCase) {
        case Case::httpStatus: return std::string(kHTTPStatusMessage) + std::to_string(status) + ".";
        case Case::invalidURL: return std::string(kInvalidURLMessage);
        case Case::unsafeRedirect: return std::string(kUnsafeRedirectMessage);
        case Case::redirectLimit: return std::string(kRedirectLimitMessage);
        case Case::tooLarge: return std::string(kTooLargeMessage);
        case Case::invalidResponse: return std::string(kInvalidResponseMessage);
        case Case::unsupportedType: return std::string(kUnsupportedTypeMessage);
        case Case::unsupportedImage: return std::string(kUnsupportedImageMessage);
        case Case::unsafeSVG: return std::string(kUnsafeSVGMessage);
        case Case::tooCostly: return std::string(kTooCostlyMessage);
        case Case::sandboxUnavailable: return std::string(kSandboxUnavailableMessage);
    }
    // Reached only for a value outside the cases above.
    return {};
}

}  // namespace

// The status is kept for httpStatus and set to 0 for other cases. The message is built from case_
// and status_, and members are initialised in the order the class declares them, so both must be
// declared before message_.
ImageResourceError::ImageResourceError(Case errorCase, std::int64_t status)
    : case_(errorCase), status_(errorCase == Case::httpStatus ? status : 0), message_(messageFor(case_, status_)) {}

namespace ImageResourcePolicy {

void validateSize(std::int64_t byteCount) {
    // The limit itself is allowed; only a count above it throws.
    if (byteCount > kMaximumBytes) throw ImageResourceError::tooLarge();
}

void validateAppend(std::int64_t currentCount, std::int64_t incomingCount) {
    // With a limit of 100 and 90 bytes held, 10 more pass and 11 throw. Comparing with the room
    // left avoids adding two counts, which could overflow, and the first test keeps that room from
    // being negative.
    if (currentCount > kMaximumBytes || incomingCount < 0 || incomingCount > kMaximumBytes - currentCount) {
        throw ImageResourceError::tooLarge();
    }
}

}  // namespace ImageResourcePolicy

}  // namespace quiverleaf
