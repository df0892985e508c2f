/*
 * Decides whether a block, image, link or heading reads left to right or right to left. For each,
 * a direction is first sought in the item's own text, then passed to one shared step where a
 * direction declared in the document overrides it. Declarations are found by climbing from the
 * item's node through its ancestors, while "auto" works downwards, scanning an element's subtree
 * for a strong character.
 */
#include "Quiverleaf/Model/Presentation/TextDirection.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Presentation/DocumentNodes.h"

namespace quiverleaf::TextDirections {

namespace {

using quiverbed::ParsedDocument;
using quiverbed::ParsedNode;
using Position = DocumentNodes::Position;

constexpr std::string_view kLeftToRightIsolate = "\u2066";
constexpr std::string_view kRightToLeftIsolate = "\u2067";

// What a dir attribute says; an unknown value says nothing, as if the attribute were missing.
enum class Declaration { leftToRight, rightToLeft, automatic };

std::optional<Declaration> declaration(const ParsedNode& node) {
    if (node.kind != ParsedNode::Kind::element) return std::nullopt;
    const auto value = node.attributeValue("dir");
    if (!value) {
        // An isolate of the page's own: its text decides, as for "auto".
        if (node.name == "bdi") return Declaration::automatic;
        return std::nullopt;
    }
    if (quiverbed::equalsASCIICaseInsensitive(*value, "ltr")) return Declaration::leftToRight;
    if (quiverbed::equalsASCIICaseInsensitive(*value, "rtl")) return Declaration::rightToLeft;
    if (quiverbed::equalsASCIICaseInsensitive(*value, "auto")) return Declaration::automatic;
    return std::nullopt;
}

// Parts whose text does not count for an "auto" element around them.
bool leftOutOfContent(const ParsedNode& node) {
    if (node.kind != ParsedNode::Kind::element) return false;
    return declaration(node) || node.name == "script" || node.name == "style" || node.name == "textarea";
}

std::optional<TextDirection> contentDirection(const ParsedDocument& document, Position element) {
    const auto& positions = document.positions;
    const Position end = positions.subtreeEnd(element);
    std::size_t scanned = 0;
    // Nodes of a subtree lie at consecutive positions, so a plain walk up to its end reads the
    // text in order. It starts after the element itself: an "auto" element has a declaration and
    // would otherwise leave itself out.
    for (Position at = element + 1; at < end && scanned < kMaximumScannedNodes; ++scanned) {
        const ParsedNode& node = document.nodes[at];
        if (positions.insideTemplate(at) || leftOutOfContent(node)) {
            // Jumps over the whole subtree, which counts as one scanned node whatever its size.
            // With a script at 12 whose subtree ends at 14, the walk goes from 12 straight to 14.
            at = positions.subtreeEnd(at);
            continue;
        }
        if (node.kind == ParsedNode::Kind::text && node.value) {
            if (auto direction = firstStrong(*node.value)) return direction;
        }
        ++at;
    }
    return std::nullopt;
}

}  // namespace

std::optional<TextDirection> firstStrong(std::string_view text) {
    // Characters inside an isolate do not decide the text around it.
    int isolates = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < length;) {
        UChar32 character = 0;
        // Moves `at` past the character it reads, which is why the loop has no step of its own.
        // Ill-formed bytes give a negative value and are passed over.
        U8_NEXT(bytes, at, length, character);
        if (character < 0) continue;
        switch (u_charDirection(character)) {
            case U_LEFT_TO_RIGHT_ISOLATE:
            case U_RIGHT_TO_LEFT_ISOLATE:
            case U_FIRST_STRONG_ISOLATE: ++isolates; break;
            case U_POP_DIRECTIONAL_ISOLATE:
                // A closing mark with no open isolate is ignored. Were the count to fall below
                // zero, the tests for zero would fail and the letters after it would not decide.
                if (isolates > 0) --isolates;
                break;
            case U_LEFT_TO_RIGHT:
                if (isolates == 0) return TextDirection::leftToRight;
                break;
            case U_RIGHT_TO_LEFT:
            case U_RIGHT_TO_LEFT_ARABIC:
                if (isolates == 0) return TextDirection::rightToLeft;
                break;
            default: break;
        }
    }
    return std::nullopt;
}

std::optional<TextDirection> firstStrong(const std::vector<quiverbed::InlineRun>& runs) {
    for (const auto& run : runs) {
        if (auto direction = firstStrong(run.text)) return direction;
    }
    return std::nullopt;
}

std::optional<TextDirection> declared(std::string_view nodeID, const ParsedDocument& document) {
    // A node the document does not know gives kNone at once, so the loop does not run and the
    // answer is none.
    for (auto at = document.positions.position(nodeID); at != DocumentNodes::kNone;
         at = document.positions.parent(at)) {
        const auto said = declaration(document.nodes[at]);
        if (!said) continue;
        if (said == Declaration::leftToRight) return TextDirection::leftToRight;
        if (said == Declaration::rightToLeft) return TextDirection::rightToLeft;
        // An "auto" without a strong character does not end the climb. A paragraph with dir="auto"
        // holding only "123" inside a div with dir="rtl" comes out right to left.
        if (auto direction = contentDirection(document, at)) return direction;
    }
    return std::nullopt;
}

std::optional<TextDirection> ofContent(std::string_view nodeID, const ParsedDocument& document) {
    const auto at = document.positions.position(nodeID);
    if (at == DocumentNodes::kNone) return std::nullopt;
    // Reads only what lies below the element; its own dir plays no part here and is left to
    // declared().
    return contentDirection(document, at);
}

TextDirection resolve(const quiverbed::EvidenceReference& evidence, const ParsedDocument* document,
                      std::optional<TextDirection> ownText) {
    // The declaration comes before the text: an English paragraph inside an element with dir="rtl"
    // resolves to right to left. Without a document, or with evidence that is not a DOM node, only
    // the item's own text counts.
    if (document) {
        if (const auto* dom = std::get_if<quiverbed::EvidenceReference::DOM>(&evidence.value)) {
            if (auto direction = declared(dom->nodeID, *document)) return *direction;
        }
    }
    return ownText.value_or(TextDirection::leftToRight);
}

TextDirection ofBlock(const quiverbed::ContentBlock& block, const ParsedDocument* document) {
    auto text = firstStrong(block.runs);
    // A block without text of its own (a list, a table, a section) reads as what it holds.
    const auto* dom = std::get_if<quiverbed::EvidenceReference::DOM>(&block.evidence.value);
    // Parts with a dir of their own do not count here, so a list whose items each declare one gets
    // no direction from them. Unless the list or an ancestor declares a direction, it then reads
    // left to right.
    if (!text && document && dom) text = ofContent(dom->nodeID, *document);
    return resolve(block.evidence, document, text);
}

TextDirection ofImage(const quiverbed::ImageOccurrence& image, const ParsedDocument* document) {
    std::optional<TextDirection> text;
    if (const auto* alt = std::get_if<quiverbed::ImageOccurrence::AlternativeText::Text>(&image.alt.value)) {
        text = firstStrong(alt->text);
    }
    // An alternative text without a strong character, such as "2024", gives way to the caption
    // just as a missing one does.
    if (!text && image.caption) text = firstStrong(**image.caption);
    return resolve(image.evidence, document, text);
}

TextDirection ofLink(const quiverbed::LinkOccurrence& link, const ParsedDocument* document) {
    auto text = firstStrong(link.text);
    for (const auto& alt : link.imageAltDescriptions) {
        if (!text) text = firstStrong(alt);
    }
    // Reached with no direction yet only if neither the words nor the image descriptions had a
    // strong character. The two names rank equally: whichever comes first in the link's attributes
    // and has a strong character decides.
    for (const auto& attribute : link.attributes) {
        if (!text && (attribute.name == "aria-label" || attribute.name == "title")) text = firstStrong(attribute.value);
    }
    return resolve(link.evidence, document, text);
}

TextDirection ofHeading(const quiverbed::HeadingEntry& heading, const ParsedDocument* document) {
    return resolve(heading.evidence, document, firstStrong(heading.text));
}

std::string_view isolateStart(TextDirection direction) {
    return direction == TextDirection::rightToLeft ? kRightToLeftIsolate : kLeftToRightIsolate;
}

// The marks are invisible but take three bytes each in UTF-8, so "abc" grows from three bytes to
// nine. Byte offsets into the text must be moved on by the opening mark.
std::string isolated(std::string_view text, TextDirection direction) {
    std::string out(isolateStart(direction));
    out += text;
    out += kIsolateEnd;
    return out;
}

}  // namespace quiverleaf::TextDirections
