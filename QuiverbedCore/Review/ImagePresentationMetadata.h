// The title, description, caption and loadable URL that an image card shows beside an extracted image.
#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "QuiverbedCore/Model/LinkImageMetadataRecords.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverbed {

// Texts are white-space collapsed and never empty; the URL is HTTP(S) with a host and no credentials.
struct ImagePresentationMetadata {
    // Elements named by aria-describedby are copied into every description that names them, and one attribute
    // may name a large element many times over. Each copied text costs its length plus
    // kCopiedTextOverheadBytes; from the first text that no longer fits within kMaximumCopiedBytes for the call,
    // no described-by text is copied any more.
    static constexpr std::size_t kMaximumCopiedBytes = 32 * 1024 * 1024;
    static constexpr std::size_t kCopiedTextOverheadBytes = 32;

    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> caption;
    std::optional<AbsoluteURL> url;

    ImagePresentationMetadata() = default;
    ImagePresentationMetadata(std::optional<std::string> title, std::optional<std::string> description,
                              std::optional<std::string> caption, std::optional<AbsoluteURL> url)
        : title(std::move(title)),
          description(std::move(description)),
          caption(std::move(caption)),
          url(std::move(url)) {}

    // One image; the document (which may be null) supplies inline SVG title and desc children and the elements
    // that aria-describedby names.
    ImagePresentationMetadata(const ImageOccurrence& image, const ParsedDocument* document);

    // One entry per image id; of images sharing an id, the later one's metadata is kept. Never fails, but ends
    // with CancellationError within a few hundred nodes or images once the stop is requested.
    static std::unordered_map<std::string, ImagePresentationMetadata> metadataByImageID(
        const std::vector<ImageOccurrence>& images, const ParsedDocument* document, const std::stop_token& stop = {});

    bool operator==(const ImagePresentationMetadata&) const = default;
};

}  // namespace quiverbed
