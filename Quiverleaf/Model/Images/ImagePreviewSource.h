// Where a shown image comes from (a URL fetched through the image client, or inline SVG markup that is never
// fetched) and the bytes that source yields.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "Quiverleaf/Model/Images/ImageResourceClient.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"

namespace quiverleaf {

inline constexpr std::string_view kInlineSVGMimeType = "image/svg+xml";
inline constexpr std::string_view kInlineSVGFilename = "inline-image.svg";

struct ImagePreviewPayload {
    Bytes data;
    std::string mimeType;  // lower-cased
    std::string filename;  // to save the bytes under

    // The download's bytes, type and file name; the final URL is not kept.
    static ImagePreviewPayload fromResult(const ImageResourceResult& result);
    // The markup's UTF-8 bytes. Throws ImageResourceError tooLarge above the size limit; the markup itself is
    // examined only when it is decoded.
    static ImagePreviewPayload fromInlineSVG(const std::string& markup);

    bool operator==(const ImagePreviewPayload&) const = default;
};

// The identity of one load: a view restarts its load when this changes, and only then.
struct ImagePreviewSource {
    std::optional<AbsoluteURL> url;
    std::optional<std::string> inlineSVG;

    using Outcome = std::variant<ImagePreviewPayload, std::exception_ptr>;
    using Loader = std::function<ImageResourceClient::Subscription(const AbsoluteURL&, ImageResourceClient::Completion)>;

    // The image client's resource(), as a loader.
    static Loader clientLoader(ImageResourceClient& client);

    // Inline SVG first (no request, answered at once), else the URL through the loader, whose errors pass
    // through unchanged; with neither, invalidURL at once. The subscription cancels the wait for the loader.
    ImageResourceClient::Subscription payload(const Loader& loader, std::function<void(Outcome)> done) const;

    bool operator==(const ImagePreviewSource&) const = default;
};

}  // namespace quiverleaf
