/*
 * Works out the texts and URL to show for extracted images, either for one image or for a list. A
 * builder lives for one call and takes each image in turn: the image's own attributes come first,
 * then the children of an inline svg, then the elements that aria-describedby names. The last two
 * sources need a document, which is indexed once when the builder is constructed. The index, the
 * cache of described-by texts and the copy budget are shared by all images of the call, so an
 * earlier image can use up what a later one would have copied.
 */
#include "QuiverbedCore/Review/ImagePresentationMetadata.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "QuiverbedCore/Extract/CopyBudget.h"
#include "QuiverbedCore/Extract/LinkExtractor.h"
#include "QuiverbedCore/Extract/TextLookup.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

// --- Attribute and element names ---
constexpr std::string_view kTitleAttribute = "title";
constexpr std::string_view kAriaDescriptionAttribute = "aria-description";
constexpr std::string_view kDescriptionAttribute = "description";
constexpr std::string_view kDescribedByAttribute = "aria-describedby";
constexpr std::string_view kSVGTitleElement = "title";
constexpr std::string_view kSVGDescriptionElement = "desc";

// An HTTP(S) URL with a host and no user information at all.
bool isLoadable(const std::optional<AbsoluteURL>& url) {
    if (!url || !DocumentURLResolver::isHTTPURL(*url)) return false;
    auto components = parseURLComponents(*url);
    return components && !components->user && !components->password;
}

// The source wins when it is loadable; otherwise the first loadable candidate in list order is
// taken, and nothing if there is none.
std::optional<AbsoluteURL> loadableURL(const ImageOccurrence& image) {
    if (image.source && isLoadable(image.source->url)) return image.source->url;
    for (const auto& candidate : image.candidates) {
        if (isLoadable(candidate.destination.url)) return candidate.destination.url;
    }
    return std::nullopt;
}

using Position = ParsedNodePositions::Position;

// The document read once for all images of a call, on the document's positions.
class DocumentIndex {
public:
    explicit DocumentIndex(const ParsedDocument& document, PeriodicStopCheck* stop = nullptr)
        : document_(document),
          names_(document),
          texts_(document, names_),
          hiddenBy_(document.nodes.size(), ParsedNodePositions::kNone) {
        // Parents precede their children, so a parent's hider is known when its children are reached.
        for (Position position : document.positions.outsideTemplates()) {
            if (stop) stop->step();
            if (const Position parent = document.positions.parent(position); parent != ParsedNodePositions::kNone) {
                hiddenBy_[position] = hiddenBy_[parent];
            }
            const ElementName name = names_.element(position);
            // Overwrites the inherited value, so a style nested in a script is recorded as its own
            // hider: the nearest one wins.
            if (name == ElementName::script || name == ElementName::style) hiddenBy_[position] = position;
        }
    }

    const ParsedDocument& document() const { return document_; }
    Position elementWithHTMLID(std::string_view htmlID) { return texts_.elementWithHTMLID(htmlID); }

    // The described-by text of the element at `position`: its text nodes in document order, leaving out
    // everything inside a script or style element at or below it. Nothing once it would pass `limit` bytes.
    std::optional<std::string> describedByText(Position position, std::size_t limit) const {
        // A script or style that is itself named gives an empty text rather than nothing, so the
        // caller does not take it for an exhausted budget.
        if (hiddenBy_[position] == position) return std::string();
        std::string text;
        for (Position below : texts_.textsBelow(position)) {
            // A script or style above the element does not hide what the element itself holds.
            const Position hider = hiddenBy_[below];
            // Positions grow downwards in the tree, so comparing them tells where the hider sits.
            // For an element at 7, a text hidden by a script at 9 is skipped, while one whose
            // nearest hider is a style at 4 is kept.
            if (hider != ParsedNodePositions::kNone && hider > position) continue;
            const auto& value = document_.nodes[below].value;
            if (!value) continue;
            // The subtraction cannot wrap, because the text never grows past the limit. With a
            // limit of 100 and 60 bytes gathered, a node of 50 bytes exceeds the remaining 40 and
            // the whole text is given up, not cut.
            if (value->size() > limit - text.size()) return std::nullopt;
            text += *value;
        }
        return text;
    }

private:
    const ParsedDocument& document_;
    // Must stay declared before texts_, which is constructed from it; members are initialised in
    // declaration order.
    ElementNames names_;
    TextLookup texts_;
    std::vector<Position> hiddenBy_;  // the nearest script or style at or above each node, or none
};

class MetadataBuilder {
public:
    explicit MetadataBuilder(const ParsedDocument* document, PeriodicStopCheck* stop = nullptr) {
        if (document) index_ = std::make_unique<DocumentIndex>(*document, stop);
    }

    ImagePresentationMetadata metadata(const ImageOccurrence& image) {
        std::unordered_map<std::string, std::string_view> attributes;
        // Of attributes whose names differ only in case, the first is kept. The views point into
        // the image, so the map must not outlive it.
        for (const auto& attribute : image.attributes)
            attributes.try_emplace(toLowercase(attribute.name), attribute.value);
        const auto attribute = [&](std::string_view name) {
            auto found = attributes.find(std::string(name));
            return found == attributes.end() ? std::string() : collapseUnicodeWhiteSpace(found->second);
        };

        std::string title = attribute(kTitleAttribute);
        std::string description = attribute(kAriaDescriptionAttribute);
        // An attribute that is missing or collapses to nothing leaves the text empty, which is
        // what lets the next source step in here and below.
        if (description.empty()) description = attribute(kDescriptionAttribute);

        auto dom = std::get_if<EvidenceReference::DOM>(&image.evidence.value);
        if (image.inlineSVG && index_ && dom) {
            const Position svg = index_->document().positions.position(dom->nodeID);
            if (svg != ParsedNodePositions::kNone && !index_->document().positions.insideTemplate(svg)) {
                if (title.empty()) title = svgChildText(svg, kSVGTitleElement);
                if (description.empty()) description = svgChildText(svg, kSVGDescriptionElement);
            }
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
    std::string svgChildText(Position svg, std::string_view childName) const {
        const ParsedDocument& document = index_->document();
        for (Position child : document.positions.children(svg)) {
            // The first matching child decides, even if its text is empty; later ones are not
            // tried.
            if (document.nodes[child].isElement(childName)) {
                return collapseUnicodeWhiteSpace(LinkExtractor::textContent(document, child));
            }
        }
        return {};
    }

    std::string describedBy(std::string_view ids) {
        std::string joined;
        for (std::string_view id : splitAtUnicodeWhiteSpace(ids)) {
            // Texts joined before the budget ran out are kept, so the description may cover only
            // the first ids.
            if (budget_.spent()) break;
            const Position position = index_->elementWithHTMLID(id);
            if (position == ParsedNodePositions::kNone) continue;
            const auto& text = describedByText(position);
            // Each mention is charged, even when the text comes from the cache: an id listed three
            // times is copied and paid for three times. Empty texts are skipped before they cost
            // anything.
            if (!text || text->empty() || !budget_.take(text->size())) continue;
            if (!joined.empty()) joined.push_back(' ');
            joined += *text;
        }
        return joined;
    }

    // Collapsed, computed once per element and call; only a text the budget can still copy is kept.
    const std::optional<std::string>& describedByText(Position position) {
        static const std::optional<std::string> none;
        // The returned reference stays good while further texts are cached, since an unordered_map
        // does not move its elements when it rehashes.
        if (auto cached = describedByCache_.find(position); cached != describedByCache_.end()) return cached->second;
        if (budget_.spent()) return none;
        std::optional<std::string> text;
        // The limit applies to the raw text, before white space is collapsed, so a text padded
        // with white space can fail although its collapsed form would fit.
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
    std::unordered_map<Position, std::optional<std::string>> describedByCache_;
};

}  // namespace

// Indexes the whole document for this single image and gives it a full budget of its own. For many
// images of one document, metadataByImageID does the indexing once.
ImagePresentationMetadata::ImagePresentationMetadata(const ImageOccurrence& image, const ParsedDocument* document)
    : ImagePresentationMetadata(MetadataBuilder(document).metadata(image)) {}

std::unordered_map<std::string, ImagePresentationMetadata> ImagePresentationMetadata::metadataByImageID(
    const std::vector<ImageOccurrence>& images, const ParsedDocument* document, const std::stop_token& stop) {
    // One counter serves both the indexing and the image loop, so a stop is noticed in either
    // phase.
    PeriodicStopCheck stopCheck(stop);
    MetadataBuilder builder(document, &stopCheck);
    std::unordered_map<std::string, ImagePresentationMetadata> metadata;
    metadata.reserve(images.size());
    for (const auto& image : images) {
        stopCheck.step();
        metadata.insert_or_assign(image.id, builder.metadata(image));
    }
    return metadata;
}

}  // namespace quiverbed
