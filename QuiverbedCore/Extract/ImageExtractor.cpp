#include "QuiverbedCore/Extract/ImageExtractor.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "QuiverbedCore/Extract/CopyBudget.h"
#include "QuiverbedCore/Extract/TextLookup.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

constexpr std::string_view kImageIDPrefix = "image-";

using AlternativeText = ImageOccurrence::AlternativeText;
using Candidate = ImageOccurrence::Candidate;

std::optional<std::string> copied(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::size_t length(const std::optional<std::string>& text) { return text ? text->size() : 0; }

std::size_t length(const ResolvedReference& reference) {
    return reference.original.size() + length(reference.url);
}

// One candidate of a srcset value before resolution: its URL text and its first descriptor token.
struct SrcsetCandidate {
    std::string url;
    std::optional<std::string> descriptor;
};

std::string utf8(std::u32string_view scalars) {
    std::string text;
    text.reserve(scalars.size());
    for (char32_t scalar : scalars) appendUTF8(text, scalar);
    return text;
}

std::string utf8(std::string_view asciiText) { return std::string(asciiText); }

// The candidates of a text already cut into scalars: a std::u32string_view, or a std::string_view of ASCII text,
// whose bytes are its scalars.
template <class View, class Visit>
void forEachSrcsetCandidateOf(View text, Visit&& visit) {
    using Unit = typename View::value_type;
    const std::size_t end = text.size();
    const auto isSpace = [&](std::size_t at) {
        return isUnicodeWhiteSpace(static_cast<char32_t>(static_cast<std::make_unsigned_t<Unit>>(text[at])));
    };
    std::size_t position = 0;
    while (true) {
        while (position < end && (isSpace(position) || text[position] == Unit(','))) ++position;
        if (position >= end) return;

        const std::size_t urlStart = position;
        while (position < end && !isSpace(position)) ++position;
        SrcsetCandidate candidate;
        if (text[position - 1] == Unit(',')) {
            std::size_t urlEnd = position;
            while (urlEnd > urlStart && text[urlEnd - 1] == Unit(',')) --urlEnd;
            candidate.url = utf8(text.substr(urlStart, urlEnd - urlStart));
            while (position < end && isSpace(position)) ++position;
        } else {
            candidate.url = utf8(text.substr(urlStart, position - urlStart));
            while (position < end && isSpace(position)) ++position;
            // Up to the first comma outside parentheses; the text starts after white space, so its first token
            // starts at once.
            const std::size_t descriptorStart = position;
            std::size_t tokenEnd = View::npos;
            std::size_t depth = 0;
            for (; position < end; ++position) {
                const Unit c = text[position];
                if (tokenEnd == View::npos && isSpace(position)) tokenEnd = position;
                if (c == Unit('(')) {
                    ++depth;
                } else if (c == Unit(')')) {
                    if (depth > 0) --depth;
                } else if (c == Unit(',') && depth == 0) {
                    break;
                }
            }
            const std::size_t descriptorEnd = position;
            if (position < end) ++position;  // past the comma
            if (tokenEnd == View::npos || tokenEnd > descriptorEnd) tokenEnd = descriptorEnd;
            if (tokenEnd > descriptorStart) {
                candidate.descriptor = utf8(text.substr(descriptorStart, tokenEnd - descriptorStart));
            }
        }
        if (!visit(std::move(candidate))) return;
        if (position >= end) return;
    }
}

// Cuts a srcset value into candidates, calling `visit` for each in order until it returns false. Descriptors are
// neither validated nor interpreted: only the first token is kept, as written.
template <class Visit>
void forEachSrcsetCandidate(std::string_view value, Visit&& visit) {
    if (value.empty()) return;
    // Most values are ASCII, whose bytes need no decoding.
    if (std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        forEachSrcsetCandidateOf(value, visit);
        return;
    }
    const std::u32string scalars = toScalars(value);
    forEachSrcsetCandidateOf(std::u32string_view(scalars), visit);
}

// A candidate of a picture's source elements, parsed once per picture and handed to each img inside it.
struct SourceCandidate {
    std::string original;
    ResolvedReference destination;
    std::optional<std::string> descriptor;
    std::size_t source = 0;
};

using Position = ParsedNodePositions::Position;
constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);

// What an element is to image extraction, worked out once per element.
enum class Role : std::uint8_t { none, img, source, picture, figure, figcaption, svg };

Role roleOf(ElementName element) {
    switch (element) {
        case ElementName::img: return Role::img;
        case ElementName::source: return Role::source;
        case ElementName::picture: return Role::picture;
        case ElementName::figure: return Role::figure;
        case ElementName::figcaption: return Role::figcaption;
        case ElementName::svg: return Role::svg;
        default: return Role::none;
    }
}

// An image element and its nearest picture and figure ancestors, or none.
struct Image {
    Position position;
    Position picture;
    Position figure;
};

// Works on the document's positions, over the nodes outside template content. Pictures and figures are searched
// once each and only through the elements that matter to them, whatever number of images share them.
class ImageExtraction {
public:
    ImageExtraction(const ParsedDocument& document, const ElementNames& names, std::stop_token stop = {})
        : document_(document),
          names_(names),
          nodes_(document.nodes),
          positions_(document.positions),
          stop_(std::move(stop)),
          texts_(document, names),
          budget_(ImageExtractor::kMaximumCopiedBytes, ImageExtractor::kCopiedTextOverheadBytes) {
        // The picture, figure and svg elements that hold the current node, innermost last. Parents precede
        // their children, so an element whose subtree has not ended by the node is one of its ancestors; ended
        // ones are dropped when a node of interest is reached.
        std::vector<Position> pictures;
        std::vector<Position> figures;
        std::vector<Position> drawings;
        const auto nearest = [&](std::vector<Position>& open, Position position) {
            while (!open.empty() && positions_.subtreeEnd(open.back()) <= position) open.pop_back();
            return open.empty() ? ParsedNodePositions::kNone : open.back();
        };
        for (Position position : positions_.outsideTemplates()) {
            stop_.step();
            const Role role = roleOf(names.element(position));
            if (role == Role::none) continue;
            const Position picture = nearest(pictures, position);
            const Position figure = nearest(figures, position);
            const bool insideSVG = nearest(drawings, position) != ParsedNodePositions::kNone;
            if (role == Role::img || role == Role::source) pictureItems_.push_back(position);
            if (role == Role::figure || role == Role::figcaption) figureItems_.push_back(position);
            if (role == Role::img || (role == Role::svg && !insideSVG)) images_.push_back({position, picture, figure});
            if (role == Role::picture) pictures.push_back(position);
            if (role == Role::figure) figures.push_back(position);
            if (role == Role::svg) drawings.push_back(position);
        }
    }

    ImageExtractor::Extraction run() {
        ImageExtractor::Extraction extraction;
        auto& images = extraction.images;
        images.reserve(images_.size());
        for (const Image& place : images_) {
            stop_.step();
            images.push_back(roleAt(place.position) == Role::img ? image(place) : inlineSVG(place));
        }
        extraction.copyBudgetReached = budget_.spent();
        return extraction;
    }

private:
    ImageOccurrence occurrence(const ParsedNode& node) {
        ImageOccurrence image;
        image.id = std::string(kImageIDPrefix).append(node.id);
        image.width = copied(node.attributeValue("width"));
        image.height = copied(node.attributeValue("height"));
        image.attributes = ownedAttributes(node.attributes);
        image.evidence = node.evidence();
        return image;
    }

    Role roleAt(Position position) const { return roleOf(names_.element(position)); }

    ImageOccurrence image(const Image& place) {
        const ParsedNode& node = nodes_[place.position];
        ImageOccurrence image = occurrence(node);
        if (auto source = node.attributeValue("src")) image.source = resolved(*source);
        if (place.picture != ParsedNodePositions::kNone) {
            for (const auto& candidate : pictureCandidates(place.picture)) {
                if (budget_.spent()) break;
                const ParsedNode& source = nodes_[candidate.source];
                append(image.candidates, candidate.original, candidate.destination, candidate.descriptor, source,
                       copied(source.attributeValue("media")), copied(source.attributeValue("type")));
            }
        }
        if (auto srcset = node.attributeValue("srcset")) {
            forEachSrcsetCandidate(*srcset, [&](SrcsetCandidate candidate) {
                append(image.candidates, candidate.url, resolved(candidate.url),
                       candidate.descriptor, node, std::nullopt, std::nullopt);
                return !budget_.spent();
            });
        }
        image.alt = imageAlternative(node);
        image.caption = caption(place.figure);
        image.loading = copied(node.attributeValue("loading"));
        return image;
    }

    ImageOccurrence inlineSVG(const Image& place) {
        const ParsedNode& node = nodes_[place.position];
        ImageOccurrence image = occurrence(node);
        image.inlineSVG = node.serializedSVG;
        image.alt = svgAlternative(place.position);
        image.caption = caption(place.figure);
        return image;
    }

    // Pages repeat their image URLs (icons, sizes of one picture in several places), and resolving one costs far
    // more than copying the answer, so each URL text is resolved once per call.
    const ResolvedReference& resolved(std::string_view url) {
        auto known = resolvedURLs_.find(url);
        if (known != resolvedURLs_.end()) return known->second;
        return resolvedURLs_.emplace(std::string(url), document_.urlResolver.resolve(url, true)).first->second;
    }

    void append(std::vector<Candidate>& candidates, const std::string& original, ResolvedReference destination,
                const std::optional<std::string>& descriptor, const ParsedNode& owner, std::optional<std::string> media,
                std::optional<std::string> type) {
        const std::size_t size = original.size() + length(destination) + length(descriptor) + length(media) +
                                 length(type);
        if (!budget_.take(size)) return;
        candidates.push_back(Candidate{original, std::move(destination), descriptor, std::move(media), std::move(type),
                                       owner.evidence()});
    }

    // The picture's source candidates in document order: an img is passed over with everything inside it, a
    // source gives its srcset candidates and then its src and is not entered, anything else is entered.
    const std::vector<SourceCandidate>& pictureCandidates(Position picture) {
        auto cached = pictureCandidates_.find(picture);
        if (cached != pictureCandidates_.end()) return cached->second;
        std::vector<SourceCandidate> candidates;
        // Each is resolved here once, not once per img.
        const auto keep = [&](std::string original, std::optional<std::string> descriptor, std::size_t source) {
            ResolvedReference destination = resolved(original);
            if (!budget_.take(original.size() + length(destination) + length(descriptor))) return false;
            candidates.push_back(
                SourceCandidate{std::move(original), std::move(destination), std::move(descriptor), source});
            return true;
        };
        const Position end = positions_.subtreeEnd(picture);
        auto item = firstAtOrAfter(pictureItems_, picture + 1);
        while (item != pictureItems_.end() && *item < end && !budget_.spent()) {
            const Position position = *item;
            const ParsedNode& element = nodes_[position];
            if (roleAt(position) == Role::source) {
                if (auto srcset = element.attributeValue("srcset")) {
                    forEachSrcsetCandidate(*srcset, [&](SrcsetCandidate candidate) {
                        return keep(std::move(candidate.url), std::move(candidate.descriptor), position);
                    });
                }
                if (auto src = element.attributeValue("src")) keep(std::string(*src), std::nullopt, position);
            }
            item = firstAtOrAfter(pictureItems_, positions_.subtreeEnd(position));
        }
        return pictureCandidates_.emplace(picture, std::move(candidates)).first->second;
    }

    // Only the alt attribute counts for an img; role, aria-* and title do not change its state.
    static AlternativeText imageAlternative(const ParsedNode& node) {
        auto alt = node.attributeValue("alt");
        if (!alt) return {AlternativeText::Missing{}};
        if (alt->empty()) return {AlternativeText::Empty{}};
        return {AlternativeText::Text{std::string(*alt)}};
    }

    // aria-hidden="true" in any letter case marks the drawing decorative whatever its label says.
    AlternativeText svgAlternative(Position position) {
        auto hidden = nodes_[position].attributeValue("aria-hidden");
        if (hidden && toLowercase(*hidden) == "true") return {AlternativeText::Empty{}};
        const std::optional<std::string> label = svgLabel(position);
        if (!label) return {AlternativeText::Missing{}};
        // A label is read as one line, like every other text taken from the page; markup indents its title.
        std::string collapsed = collapseUnicodeWhiteSpace(*label);
        if (collapsed.empty()) return {AlternativeText::Missing{}};
        return {AlternativeText::Text{std::move(collapsed)}};
    }

    // aria-label, else aria-labelledby, else the first title child, as the document holds them.
    std::optional<std::string> svgLabel(Position position) {
        const ParsedNode& node = nodes_[position];
        if (auto label = node.attributeValue("aria-label")) return std::string(*label);
        if (auto labelledBy = node.attributeValue("aria-labelledby")) {
            std::string label;
            bool first = true;
            for (auto token : splitAtUnicodeWhiteSpace(*labelledBy)) {
                if (budget_.spent()) break;
                const Position element = texts_.elementWithHTMLID(token);
                if (element == ParsedNodePositions::kNone) continue;
                const auto& text = labelText(element);
                // Empty texts take part in the join.
                if (!text || !budget_.take(text->size())) continue;
                if (!first) label += ' ';
                label += *text;
                first = false;
            }
            return label;
        }
        // Direct children only: each child's subtree is stepped over as a whole.
        for (Position child : positions_.children(position)) {
            if (names_.element(child) == ElementName::title) return texts_.textContent(child, kUnlimited);
        }
        return std::nullopt;
    }

    // The text content of a labelling element, computed once per call. Only a text the budget can still copy is
    // kept, so the cache never outgrows the budget.
    const std::optional<std::string>& labelText(Position position) {
        static const std::optional<std::string> none;
        auto cached = labelTextCache_.find(position);
        if (cached != labelTextCache_.end()) return cached->second;
        if (budget_.spent()) return none;
        std::optional<std::string> text = texts_.textContent(position, budget_.available());
        if (!text) budget_.spend();
        return labelTextCache_.emplace(position, std::move(text)).first->second;
    }

    // Every image of a figure shares its caption.
    std::optional<Shared<std::string>> caption(Position figure) {
        if (figure == ParsedNodePositions::kNone) return std::nullopt;
        return figureCaption(figure);
    }

    // The collapsed text of the figure's first figcaption in pre-order, not looking inside nested figures; absent
    // when there is none or it is blank. Computed and charged once per figure.
    const std::optional<Shared<std::string>>& figureCaption(Position figure) {
        auto cached = captions_.find(figure);
        if (cached != captions_.end()) return cached->second;
        std::optional<Shared<std::string>> caption;
        const Position end = positions_.subtreeEnd(figure);
        auto item = firstAtOrAfter(figureItems_, figure + 1);
        while (item != figureItems_.end() && *item < end) {
            const Position position = *item;
            if (roleAt(position) == Role::figcaption) {
                if (budget_.spent()) break;
                if (auto content = texts_.textContent(position, budget_.available())) {
                    std::string text = collapseUnicodeWhiteSpace(*content);
                    if (!text.empty() && budget_.take(text.size())) caption = std::move(text);
                } else {
                    budget_.spend();
                }
                break;
            }
            item = firstAtOrAfter(figureItems_, positions_.subtreeEnd(position));
        }
        return captions_.emplace(figure, std::move(caption)).first->second;
    }

    const ParsedDocument& document_;
    const ElementNames& names_;
    const std::vector<ParsedNode>& nodes_;
    const ParsedNodePositions& positions_;
    PeriodicStopCheck stop_;
    TextLookup texts_;
    CopyBudget budget_;
    std::vector<Position> pictureItems_;   // img and source elements
    std::vector<Position> figureItems_;    // figure and figcaption elements
    std::vector<Image> images_;            // img elements and outermost svg elements
    std::unordered_map<Position, std::vector<SourceCandidate>> pictureCandidates_;
    std::unordered_map<Position, std::optional<Shared<std::string>>> captions_;
    std::unordered_map<Position, std::optional<std::string>> labelTextCache_;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, ResolvedReference, TextHash, std::equal_to<>> resolvedURLs_;
};

}  // namespace

std::vector<ImageOccurrence> ImageExtractor::extract(const ParsedDocument& document) const {
    return ImageExtraction(document, ElementNames(document)).run().images;
}

std::vector<ImageOccurrence> ImageExtractor::extract(const ParsedDocument& document, const ElementNames& names) const {
    return ImageExtraction(document, names).run().images;
}

ImageExtractor::Extraction ImageExtractor::extractWithBudget(const ParsedDocument& document) const {
    return ImageExtraction(document, ElementNames(document)).run();
}

ImageExtractor::Extraction ImageExtractor::extractWithBudget(const ParsedDocument& document,
                                                             const ElementNames& names,
                                                             const std::stop_token& stop) const {
    return ImageExtraction(document, names, stop).run();
}

bool ImageExtractor::labelMayHaveBeenCut(const ImageOccurrence& image, bool textsWereCut) {
    if (!textsWereCut || !image.inlineSVG) return false;
    if (!std::holds_alternative<AlternativeText::Missing>(image.alt.value)) return false;
    const auto has = [&](std::string_view name) {
        return std::any_of(image.attributes.begin(), image.attributes.end(), [&](const HTMLAttribute& attribute) {
            return equalsASCIICaseInsensitive(attribute.name, name);
        });
    };
    return !has("aria-label") && has("aria-labelledby");
}

}  // namespace quiverbed
