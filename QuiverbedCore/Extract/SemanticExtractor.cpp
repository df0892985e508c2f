#include "QuiverbedCore/Extract/SemanticExtractor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "QuiverbedCore/Extract/ElementNames.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

constexpr std::string_view kMainContentMethod = "semantic main/article landmark heuristic";
constexpr std::string_view kMainContentLimitation =
    "Selection follows explicit main/article landmarks; it does not assess CSS visibility, prominence or "
    "editorial intent.";

constexpr std::string_view kBlockIDPrefix = "block-";
constexpr std::string_view kTextBlockIDPrefix = "text-";
constexpr std::string_view kLooseTextKindName = "text";
constexpr std::string_view kLineBreakText = "\n";
constexpr std::string_view kMainRoleToken = "main";
constexpr std::string_view kDivName = "div";
constexpr std::string_view kHiddenAttribute = "hidden";
constexpr std::string_view kAriaHiddenAttribute = "aria-hidden";
constexpr std::string_view kAriaHiddenTrue = "true";
constexpr std::string_view kRoleAttribute = "role";

using Hints = std::vector<ContentBlock::VisibilityHint>;
using Styles = std::vector<InlineRun::Style>;
using Name = ElementName;
using Position = ParsedNodePositions::Position;

// Whose whole subtree a reader never sees as text.
bool isSkipped(Name name) {
    switch (name) {
        case Name::script:
        case Name::style:
        case Name::head:
        case Name::title:
        case Name::template_:
        case Name::iframe:
        case Name::object:
        case Name::svg:
        case Name::canvas: return true;
        default: return false;
    }
}

// The role lists "main" as one of its white-space separated tokens, in any letter case.
bool hasMainRole(const ParsedNode& node) {
    const auto role = node.attributeValue(kRoleAttribute);
    if (!role) return false;
    const std::string lowered = toLowercase(*role);
    const auto tokens = splitAtUnicodeWhiteSpace(lowered);
    return std::find(tokens.begin(), tokens.end(), kMainRoleToken) != tokens.end();
}

bool isMainContentLandmark(const ParsedNode& node, Name name) {
    return name == Name::main || name == Name::article || hasMainRole(node);
}

// The block an element opens by its name alone.
std::optional<ContentBlock::Kind> kindByName(Name name) {
    using Kind = ContentBlock::Kind;
    switch (name) {
        case Name::h1: return Kind{Kind::Heading{1}};
        case Name::h2: return Kind{Kind::Heading{2}};
        case Name::h3: return Kind{Kind::Heading{3}};
        case Name::h4: return Kind{Kind::Heading{4}};
        case Name::h5: return Kind{Kind::Heading{5}};
        case Name::h6: return Kind{Kind::Heading{6}};
        case Name::p: return Kind{Kind::Paragraph{}};
        case Name::ol: return Kind{Kind::List{true}};
        case Name::ul: return Kind{Kind::List{false}};
        case Name::li: return Kind{Kind::ListItem{}};
        case Name::table: return Kind{Kind::Table{}};
        case Name::tr: return Kind{Kind::TableRow{}};
        case Name::th: return Kind{Kind::TableCell{true}};
        case Name::td: return Kind{Kind::TableCell{false}};
        case Name::blockquote: return Kind{Kind::Quotation{}};
        case Name::pre: return Kind{Kind::Preformatted{}};
        case Name::div: return Kind{Kind::Other{std::string(kDivName)}};
        case Name::nav: return Kind{Kind::Landmark{"nav"}};
        case Name::main: return Kind{Kind::Landmark{"main"}};
        case Name::article: return Kind{Kind::Landmark{"article"}};
        case Name::section: return Kind{Kind::Landmark{"section"}};
        case Name::aside: return Kind{Kind::Landmark{"aside"}};
        case Name::footer: return Kind{Kind::Landmark{"footer"}};
        case Name::header: return Kind{Kind::Landmark{"header"}};
        default: return std::nullopt;
    }
}

std::optional<ContentBlock::Kind> blockKind(const ParsedNode& node, Name name) {
    // The main role makes a landmark of a div, and of an element that opens no block by its name.
    auto kind = kindByName(name);
    if ((!kind || name == Name::div) && hasMainRole(node)) {
        return ContentBlock::Kind{ContentBlock::Kind::Landmark{std::string(kMainRoleToken)}};
    }
    return kind;
}

// Nearly every block is an element's, so their number is room for the blocks without moving them as the list
// grows; an eighth more leaves room for the loose text between them.
std::size_t expectedBlockCount(const ParsedDocument& document, const ElementNames& names) {
    static_assert(sizeof(Name) == 1);
    static const auto opensBlock = [] {
        std::array<bool, 256> table{};  // one entry for every value of the name's byte
        for (std::size_t name = 0; name < table.size(); ++name) {
            table[name] = kindByName(static_cast<Name>(name)).has_value();
        }
        return table;
    }();
    std::size_t count = 0;
    for (const Position position : document.positions.outsideTemplates()) {
        count += opensBlock[static_cast<std::size_t>(names.element(position))];
    }
    return count + count / 8;
}

void addHint(Hints& hints, ContentBlock::VisibilityHint hint) {
    if (std::find(hints.begin(), hints.end(), hint) == hints.end()) hints.push_back(hint);
}

Hints visibilityHints(const ParsedNode& node, Name name, const Hints& inherited) {
    Hints hints = inherited;
    if (node.attributeValue(kHiddenAttribute)) addHint(hints, ContentBlock::VisibilityHint::hiddenAttribute);
    if (const auto ariaHidden = node.attributeValue(kAriaHiddenAttribute);
        ariaHidden && toLowercase(*ariaHidden) == kAriaHiddenTrue) {
        addHint(hints, ContentBlock::VisibilityHint::ariaHidden);
    }
    if (name == Name::noscript) addHint(hints, ContentBlock::VisibilityHint::noscript);
    return hints;
}

Styles inlineStyles(const ParsedNode& node, Name name, const Styles& inherited) {
    using Style = InlineRun::Style;
    std::optional<Style> style;
    switch (name) {
        case Name::em:
        case Name::i:
        case Name::cite:
        case Name::dfn: style = Style{Style::Emphasis{}}; break;
        case Name::strong:
        case Name::b: style = Style{Style::Strong{}}; break;
        case Name::code: style = Style{Style::Code{}}; break;
        case Name::a: style = Style{Style::Link{std::string(node.id)}}; break;
        default: break;
    }
    Styles styles = inherited;
    // A link equals only a link to the same node, so a link inside another link adds its own style.
    if (style && std::find(styles.begin(), styles.end(), *style) == styles.end()) styles.push_back(std::move(*style));
    return styles;
}

// Turns a context's pending runs into a loose-text block, unless they add up to white space only; the block's
// node is the first run's, whose landmark membership is `firstRunInLandmark`.
// The runs in a list of their own, exactly as long; the reused pending list keeps its room.
std::vector<InlineRun> movedOut(std::vector<InlineRun>& runs) {
    return std::vector<InlineRun>(std::make_move_iterator(runs.begin()), std::make_move_iterator(runs.end()));
}

void flushTextBlock(std::vector<InlineRun>& pendingRuns, bool firstRunInLandmark,
                    const std::optional<std::string>& parentBlockID, const Hints& hints,
                    std::vector<ContentBlock>& blocks, std::vector<bool>& blocksInLandmark) {
    if (pendingRuns.empty()) return;
    // Texts are whole UTF-8 characters, so the runs are blank together exactly when each one is.
    if (!std::all_of(pendingRuns.begin(), pendingRuns.end(), [](const InlineRun& run) { return isBlank(run.text); })) {
        const auto* dom = std::get_if<EvidenceReference::DOM>(&pendingRuns.front().evidence.value);
        std::string id(kTextBlockIDPrefix);
        id += dom ? dom->nodeID : std::to_string(blocks.size());
        EvidenceReference evidence = pendingRuns.front().evidence;
        blocksInLandmark.push_back(firstRunInLandmark);
        blocks.push_back(ContentBlock{std::move(id), parentBlockID,
                                      ContentBlock::Kind{ContentBlock::Kind::Other{std::string(kLooseTextKindName)}},
                                      movedOut(pendingRuns), {}, hints, std::move(evidence)});
    }
    pendingRuns.clear();
}

// The walk over the tree below each root, written with an explicit stack instead of recursion. One frame stands
// for one element whose children are being visited. A context frame (the root or a block element) owns pending
// runs and the saw-nested-block flag; an inline frame adds its runs to the nearest context frame below it. When a
// frame runs out of children it closes, which is where a context hands its runs to its block or flushes them.
// A block flushes its context's runs before it opens its own, so only the innermost context ever has pending
// runs, and one list holds them for all.
class Walk {
public:
    Walk(const ParsedDocument& document, const ElementNames& names)
        : document_(document), names_(names), positions_(document.positions), visited_(document.nodes.size(), false) {
        blocks_.reserve(expectedBlockCount(document, names));
        blocksInLandmark_.reserve(blocks_.capacity());
    }

    // `rootInLandmark`: whether an ancestor of the root is a main/article landmark.
    void runRoot(Position root, bool rootInLandmark) {
        if (!markVisited(root)) return;
        const ParsedNode& node = document_.nodes[root];
        const Name name = names_.name(root);
        if (isSkipped(name)) return;
        openElement(root, name, blockKind(node, name), {}, {}, std::nullopt, rootInLandmark);
        while (!stack_.empty()) {
            const std::size_t top = stack_.size() - 1;
            Frame& frame = stack_[top];
            if (frame.nextChild < frame.children.size()) {
                const Position child = frame.children[frame.nextChild++];
                visit(child, top);
            } else {
                close();
            }
        }
    }

    std::vector<ContentBlock> takeBlocks() { return std::move(blocks_); }
    // Whether each block's node is or lies inside a main/article landmark, in block order.
    std::vector<bool> takeBlocksInLandmark() { return std::move(blocksInLandmark_); }

private:
    struct Frame {
        std::span<const Position> children;
        std::size_t nextChild = 0;
        Hints hints;  // passed to every child
        Styles styles;
        std::size_t context;  // index of the context frame whose pending runs this frame fills
        bool inLandmark = false;  // the element is or lies inside a main/article landmark
        // Context frames only.
        std::optional<std::size_t> blockIndex;  // absent for the root, which opens no block
        std::optional<std::string> blockID;  // parent of what opens below; for the root, its own enclosing block
        bool sawNestedBlock = false;
        bool firstRunInLandmark = false;  // for the node of the first pending run
    };

    // Each node is walked at most once, which bounds the walk by the node count even for a malformed tree.
    bool markVisited(Position position) {
        if (visited_[position]) return false;
        visited_[position] = true;
        return true;
    }

    void visit(Position position, std::size_t frameIndex) {
        if (!markVisited(position)) return;
        const ParsedNode& node = document_.nodes[position];
        const Name name = names_.name(position);
        if (isSkipped(name)) return;
        const std::size_t contextIndex = stack_[frameIndex].context;
        if (node.kind == ParsedNode::Kind::text) {
            if (!node.value || node.value->empty()) return;
            const Frame& frame = stack_[frameIndex];
            addRun(contextIndex, frame.inLandmark || isMainContentLandmark(node, name), std::string(*node.value),
                   frame.styles, node.evidence(), frame.hints);
            return;
        }
        auto kind = blockKind(node, name);
        if (!kind) {
            Hints hints = visibilityHints(node, name, stack_[frameIndex].hints);
            if (name == Name::br) {
                // A line break's children are not text a reader sees.
                addRun(contextIndex, stack_[frameIndex].inLandmark || isMainContentLandmark(node, name),
                       std::string(kLineBreakText), stack_[frameIndex].styles, node.evidence(), std::move(hints));
                return;
            }
            Styles styles = inlineStyles(node, name, stack_[frameIndex].styles);
            const bool inLandmark = stack_[frameIndex].inLandmark || isMainContentLandmark(node, name);
            stack_.push_back(Frame{positions_.children(position), 0, std::move(hints), std::move(styles),
                                   contextIndex, inLandmark, std::nullopt, std::nullopt, false, false});
            return;
        }
        // The block ends the loose text before it, flushed with the hints in force where the block starts.
        Frame& context = stack_[contextIndex];
        context.sawNestedBlock = true;
        flushTextBlock(pendingRuns_, context.firstRunInLandmark, context.blockID, stack_[frameIndex].hints,
                       blocks_, blocksInLandmark_);
        openElement(position, name, std::move(kind), stack_[frameIndex].hints, stack_[frameIndex].styles,
                    context.blockID, stack_[frameIndex].inLandmark);
    }

    // Makes the run from its fields: text, styles, evidence and hints.
    template <class... Fields>
    void addRun(std::size_t contextIndex, bool inLandmark, Fields&&... fields) {
        Frame& context = stack_[contextIndex];
        if (pendingRuns_.empty()) context.firstRunInLandmark = inLandmark;
        pendingRuns_.push_back(InlineRun{std::forward<Fields>(fields)...});
    }

    // The element routine up to its children: record the block if the element opens one, then open its context.
    // The enclosing block is the block of the innermost context frame, which is the nearest block-opening
    // ancestor of the element. The arguments may live in the stack, so they are read before it grows.
    void openElement(Position position, Name name, std::optional<ContentBlock::Kind> kind,
                     const Hints& inheritedHints, const Styles& inheritedStyles,
                     const std::optional<std::string>& parentBlockID, bool parentInLandmark) {
        const ParsedNode& node = document_.nodes[position];
        Hints hints = visibilityHints(node, name, inheritedHints);
        Styles styles = inlineStyles(node, name, inheritedStyles);
        Frame frame{positions_.children(position), 0, std::move(hints), std::move(styles), stack_.size(),
                    parentInLandmark || isMainContentLandmark(node, name), std::nullopt, parentBlockID, false, false};
        if (kind) {
            std::string id(kBlockIDPrefix);
            id += node.id;
            frame.blockIndex = blocks_.size();
            frame.blockID = id;
            blocksInLandmark_.push_back(frame.inLandmark);
            blocks_.push_back(ContentBlock{std::move(id), parentBlockID, std::move(*kind), {},
                                           ownedAttributes(node.attributes),
                                           frame.hints, node.evidence()});
        }
        stack_.push_back(std::move(frame));
    }

    // The element routine after its children.
    void close() {
        Frame& frame = stack_.back();
        if (frame.context == stack_.size() - 1) {
            if (!frame.blockIndex || frame.sawNestedBlock) {
                // A block with nested blocks keeps no runs: its text lives in the loose-text blocks around them.
                flushTextBlock(pendingRuns_, frame.firstRunInLandmark, frame.blockID, frame.hints, blocks_,
                               blocksInLandmark_);
            } else {
                // All of them, white-space-only runs included: text inside a block is never trimmed away.
                blocks_[*frame.blockIndex].runs = movedOut(pendingRuns_);
                pendingRuns_.clear();
            }
        }
        stack_.pop_back();
    }

    const ParsedDocument& document_;
    const ElementNames& names_;
    const ParsedNodePositions& positions_;
    std::vector<bool> visited_;
    std::vector<Frame> stack_;
    std::vector<InlineRun> pendingRuns_;  // the innermost context's
    std::vector<ContentBlock> blocks_;
    std::vector<bool> blocksInLandmark_;
};

std::vector<HeadingEntry> headingEntries(const std::vector<ContentBlock>& blocks) {
    std::vector<HeadingEntry> headings;
    for (const auto& block : blocks) {
        const auto* heading = std::get_if<ContentBlock::Kind::Heading>(&block.kind.value);
        if (!heading) continue;
        std::string text;
        for (const auto& run : block.runs) text += run.text;
        headings.push_back(HeadingEntry{block.id, heading->level, std::move(text), block.evidence});
    }
    return headings;
}

// Whether a node or one of its ancestors is a main/article landmark. The walk carries the answer down from its
// roots; this answers for what lies above a root. Answers are remembered per node.
class LandmarkAncestry {
public:
    LandmarkAncestry(const ParsedDocument& document, const ElementNames& names)
        : document_(document), names_(names), state_(document.nodes.size(), State::unknown) {}

    bool isInLandmark(Position start) {
        std::vector<Position> chain;
        bool answer = false;
        // Parents precede their children, so every chain ends.
        for (Position position = start; position != ParsedNodePositions::kNone;
             position = document_.positions.parent(position)) {
            if (state_[position] != State::unknown) {
                answer = state_[position] == State::inside;
                break;
            }
            chain.push_back(position);
            if (isMainContentLandmark(document_.nodes[position], names_.name(position))) {
                answer = true;
                break;
            }
        }
        for (const Position position : chain) state_[position] = answer ? State::inside : State::outside;
        return answer;
    }

private:
    enum class State : std::uint8_t { unknown, inside, outside };

    const ParsedDocument& document_;
    const ElementNames& names_;
    std::vector<State> state_;
};

std::optional<ContentSelection> mainContentSelection(const std::vector<ContentBlock>& blocks,
                                                     const std::vector<bool>& blocksInLandmark) {
    std::vector<std::string> selected;
    selected.reserve(static_cast<std::size_t>(std::count(blocksInLandmark.begin(), blocksInLandmark.end(), true)));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocksInLandmark[i]) selected.push_back(blocks[i].id);
    }
    if (selected.empty()) return std::nullopt;
    return ContentSelection{std::move(selected), std::string(kMainContentMethod),
                            {std::string(kMainContentLimitation)}};
}

}  // namespace

SemanticExtraction SemanticExtractor::extract(const ParsedDocument& document) const {
    return extract(document, ElementNames(document));
}

SemanticExtraction SemanticExtractor::extract(const ParsedDocument& document, const ElementNames& names) const {
    Walk walk(document, names);
    LandmarkAncestry ancestry(document, names);
    for (const Position position : document.positions.outsideTemplates()) {
        if (document.nodes[position].kind != ParsedNode::Kind::document) continue;
        const Position parent = document.positions.parent(position);
        walk.runRoot(position, parent != ParsedNodePositions::kNone && ancestry.isInLandmark(parent));
    }
    SemanticExtraction extraction;
    extraction.blocks = walk.takeBlocks();
    extraction.headings = headingEntries(extraction.blocks);
    extraction.mainContent = mainContentSelection(extraction.blocks, walk.takeBlocksInLandmark());
    return extraction;
}

}  // namespace quiverbed
