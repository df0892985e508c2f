#include "QuiverbedCore/Review/ImagePresentationMetadata.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "QuiverbedCore/Extract/CopyBudget.h"
#include "QuiverbedCore/Extract/LinkExtractor.h"
#include "QuiverbedCore/HTML/ParsedNodeIndex.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

// --- Attribute and element names ---
constexpr std::string_view kTitleAttribute = "title";
constexpr std::string_view kAriaDescriptionAttribute = "aria-description";
constexpr std::string_view kDescriptionAttribute = "description";
constexpr std::string_view kDescribedByAttribute = "aria-describedby";
constexpr std::string_view kIDAttribute = "id";
constexpr std::string_view kSVGTitleElement = "title";
constexpr std::string_view kSVGDescriptionElement = "desc";

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// An HTTP(S) URL with a host and no user information at all.
bool isLoadable(const std::optional<AbsoluteURL>& url) {
    if (!url || !DocumentURLResolver::isHTTPURL(*url)) return false;
    auto components = parseURLComponents(*url);
    return components && !components->user && !components->password;
}

std::optional<AbsoluteURL> loadableURL(const ImageOccurrence& image) {
    if (image.source && isLoadable(image.source->url)) return image.source->url;
    for (const auto& candidate : image.candidates) {
        if (isLoadable(candidate.destination.url)) return candidate.destination.url;
    }
    return std::nullopt;
}

// The document read once for all images of a call. Works on positions in the pre-order list of nodes outside
// template content, where a node's descendants are exactly the nodes after it up to the end of its subtree.
class DocumentIndex {
public:
    explicit DocumentIndex(const ParsedDocument& document)
        : nodes_(document.nodesOutsideTemplates()),
          children_(nodes_),
          subtreeEnd_(nodes_.size(), nodes_.size()),
          hiddenBy_(nodes_.size(), kNone) {
        elementByHTMLID_.reserve(nodes_.size());
        std::vector<std::size_t> open;  // the open ancestors; once finished subtrees are popped, the parent is on top
        for (std::size_t position = 0; position < nodes_.size(); ++position) {
            const ParsedNode& node = *nodes_[position];
            while (!open.empty() && (!node.parentID || nodes_[open.back()]->id != *node.parentID)) {
                subtreeEnd_[open.back()] = position;
                open.pop_back();
            }
            if (!open.empty()) hiddenBy_[position] = hiddenBy_[open.back()];
            if (node.isElement("script") || node.isElement("style")) hiddenBy_[position] = position;
            open.push_back(position);

            if (node.kind == ParsedNode::Kind::text) textPositions_.push_back(position);
            if (node.kind == ParsedNode::Kind::element) {
                if (auto htmlID = node.attributeValue(kIDAttribute)) elementByHTMLID_.try_emplace(*htmlID, position);
            }
        }
    }

    const ParsedNodeIndex& children() const { return children_; }
    const ParsedNode* node(std::string_view id) const { return children_.node(id); }

    std::optional<std::size_t> elementWithHTMLID(std::string_view htmlID) const {
        auto found = elementByHTMLID_.find(htmlID);
        if (found == elementByHTMLID_.end()) return std::nullopt;
        return found->second;
    }

    // The described-by text of the element at `position`: its text nodes in document order, leaving out
    // everything inside a script or style element at or below it. Nothing once it would pass `limit` bytes.
    std::optional<std::string> describedByText(std::size_t position, std::size_t limit) const {
        if (hiddenBy_[position] == position) return std::string();
        std::string text;
        auto next = std::upper_bound(textPositions_.begin(), textPositions_.end(), position);
        for (; next != textPositions_.end() && *next < subtreeEnd_[position]; ++next) {
            // A script or style above the element does not hide what the element itself holds.
            const std::size_t hider = hiddenBy_[*next];
            if (hider != kNone && hider > position) continue;
            const auto& value = nodes_[*next]->value;
            if (!value) continue;
            if (value->size() > limit - text.size()) return std::nullopt;
            text += *value;
        }
        return text;
    }

private:
    std::vector<const ParsedNode*> nodes_;
    ParsedNodeIndex children_;
    std::vector<std::size_t> subtreeEnd_;  // one past the last position of each node's subtree
    std::vector<std::size_t> hiddenBy_;    // the nearest script or style at or above each node, or kNone
    std::vector<std::size_t> textPositions_;
    // Keyed exactly as written; the first element in document order wins.
    std::unordered_map<std::string_view, std::size_t> elementByHTMLID_;
};

class MetadataBuilder {
public:
    explicit MetadataBuilder(const ParsedDocument* document) {
        if (document) index_ = std::make_unique<DocumentIndex>(*document);
    }

    ImagePresentationMetadata metadata(const ImageOccurrence& image) {
        std::unordered_map<std::string, std::string_view> attributes;
        for (const auto& attribute : image.attributes)
            attributes.try_emplace(toLowercase(attribute.name), attribute.value);
        const auto attribute = [&](std::string_view name) {
            auto found = attributes.find(std::string(name));
            return found == attributes.end() ? std::string() : collapseUnicodeWhiteSpace(found->second);
        };

        std::string title = attribute(kTitleAttribute);
        std::string description = attribute(kAriaDescriptionAttribute);
        if (description.empty()) description = attribute(kDescriptionAttribute);

        auto dom = std::get_if<EvidenceReference::DOM>(&image.evidence.value);
        if (image.inlineSVG && index_ && dom) {
            if (title.empty()) title = svgChildText(dom->nodeID, kSVGTitleElement);
            if (description.empty()) description = svgChildText(dom->nodeID, kSVGDescriptionElement);
        }
        if (description.empty() && index_) {
            if (auto found = attributes.find(std::string(kDescribedByAttribute)); found != attributes.end()) {
                description = describedBy(found->second);
            }
        }

        ImagePresentationMetadata metadata;
        metadata.title = nonEmpty(std::move(title));
        metadata.description = nonEmpty(std::move(description));
        if (image.caption) metadata.caption = nonEmpty(collapseUnicodeWhiteSpace(**image.caption));
        metadata.url = loadableURL(image);
        return metadata;
    }

private:
    // Only direct children of the svg element count.
    std::string svgChildText(std::string_view svgID, std::string_view childName) const {
        for (const ParsedNode* child : index_->children().children(svgID)) {
            if (child->isElement(childName)) {
                return collapseUnicodeWhiteSpace(LinkExtractor::textContent(*child, index_->children()));
            }
        }
        return {};
    }

    std::string describedBy(std::string_view ids) {
        std::string joined;
        for (std::string_view id : splitAtUnicodeWhiteSpace(ids)) {
            if (budget_.spent()) break;
            auto position = index_->elementWithHTMLID(id);
            if (!position) continue;
            const auto& text = describedByText(*position);
            if (!text || text->empty() || !budget_.take(text->size())) continue;
            if (!joined.empty()) joined.push_back(' ');
            joined += *text;
        }
        return joined;
    }

    // Collapsed, computed once per element and call; only a text the budget can still copy is kept.
    const std::optional<std::string>& describedByText(std::size_t position) {
        static const std::optional<std::string> none;
        if (auto cached = describedByCache_.find(position); cached != describedByCache_.end()) return cached->second;
        if (budget_.spent()) return none;
        std::optional<std::string> text;
        if (auto content = index_->describedByText(position, budget_.available())) {
            text = collapseUnicodeWhiteSpace(*content);
        } else {
            budget_.spend();
        }
        return describedByCache_.emplace(position, std::move(text)).first->second;
    }

    std::unique_ptr<DocumentIndex> index_;
    CopyBudget budget_{ImagePresentationMetadata::kMaximumCopiedBytes,
                       ImagePresentationMetadata::kCopiedTextOverheadBytes};
    std::unordered_map<std::size_t, std::optional<std::string>> describedByCache_;
};

}  // namespace

ImagePresentationMetadata::ImagePresentationMetadata(const ImageOccurrence& image, const ParsedDocument* document)
    : ImagePresentationMetadata(MetadataBuilder(document).metadata(image)) {}

std::unordered_map<std::string, ImagePresentationMetadata> ImagePresentationMetadata::metadataByImageID(
    const std::vector<ImageOccurrence>& images, const ParsedDocument* document) {
    MetadataBuilder builder(document);
    std::unordered_map<std::string, ImagePresentationMetadata> metadata;
    metadata.reserve(images.size());
    for (const auto& image : images) metadata.insert_or_assign(image.id, builder.metadata(image));
    return metadata;
}

}  // namespace quiverbed
