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

// Whose whole subtree a reader never sees as text.
constexpr std::array<std::string_view, 9> kSkippedElements = {"script", "style",  "head", "title", "template",
                                                              "iframe", "object", "svg",  "canvas"};
constexpr std::array<std::string_view, 7> kLandmarkElements = {"nav",   "main",   "article", "section",
                                                               "aside", "footer", "header"};
constexpr std::array<std::string_view, 2> kMainContentLandmarks = {"main", "article"};
constexpr std::array<std::string_view, 4> kEmphasisElements = {"em", "i", "cite", "dfn"};
constexpr std::array<std::string_view, 2> kStrongElements = {"strong", "b"};
constexpr std::string_view kCodeElement = "code";
constexpr std::string_view kLinkElement = "a";
constexpr std::string_view kLineBreakElement = "br";
constexpr std::string_view kNoscriptElement = "noscript";
constexpr std::string_view kHiddenAttribute = "hidden";
constexpr std::string_view kAriaHiddenAttribute = "aria-hidden";
constexpr std::string_view kAriaHiddenTrue = "true";
constexpr std::string_view kRoleAttribute = "role";

using Hints = std::vector<ContentBlock::VisibilityHint>;
using Styles = std::vector<InlineRun::Style>;

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Element names compare after full lower-casing, whatever the node's kind. The parser writes names in lower case
// already, so those are read in place; any other is lower-cased into `storage`.
std::string_view lowercasedName(const ParsedNode& node, std::string& storage) {
    const bool lowercaseASCII = std::none_of(node.name.begin(), node.name.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z');
    });
    if (lowercaseASCII) return node.name;
    storage = toLowercase(node.name);
    return storage;
}

// The role lists "main" as one of its white-space separated tokens, in any letter case.
bool hasMainRole(const ParsedNode& node) {
    const auto role = node.attributeValue(kRoleAttribute);
    if (!role) return false;
    const std::string lowered = toLowercase(*role);
    const auto tokens = splitAtUnicodeWhiteSpace(lowered);
    return std::find(tokens.begin(), tokens.end(), kMainRoleToken) != tokens.end();
}

bool isMainContentLandmark(const ParsedNode& node) {
    std::string storage;
    return isOneOf(lowercasedName(node, storage), kMainContentLandmarks) || hasMainRole(node);
}

std::optional<ContentBlock::Kind> blockKind(const ParsedNode& node, std::string_view name) {
    using Kind = ContentBlock::Kind;
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
        return Kind{Kind::Heading{name[1] - '0'}};
    }
    if (name == "p") return Kind{Kind::Paragraph{}};
    if (name == "ol") return Kind{Kind::List{true}};
    if (name == "ul") return Kind{Kind::List{false}};
    if (name == "li") return Kind{Kind::ListItem{}};
    if (name == "table") return Kind{Kind::Table{}};
    if (name == "tr") return Kind{Kind::TableRow{}};
    if (name == "th") return Kind{Kind::TableCell{true}};
    if (name == "td") return Kind{Kind::TableCell{false}};
    if (name == "blockquote") return Kind{Kind::Quotation{}};
    if (name == "pre") return Kind{Kind::Preformatted{}};
    if (name == "div") {
        if (hasMainRole(node)) return Kind{Kind::Landmark{std::string(kMainRoleToken)}};
        return Kind{Kind::Other{std::string(name)}};
    }
    if (isOneOf(name, kLandmarkElements)) return Kind{Kind::Landmark{std::string(name)}};
    if (hasMainRole(node)) return Kind{Kind::Landmark{std::string(kMainRoleToken)}};
    return std::nullopt;
}

void addHint(Hints& hints, ContentBlock::VisibilityHint hint) {
    if (std::find(hints.begin(), hints.end(), hint) == hints.end()) hints.push_back(hint);
}

Hints visibilityHints(const ParsedNode& node, std::string_view name, const Hints& inherited) {
    Hints hints = inherited;
    if (node.attributeValue(kHiddenAttribute)) addHint(hints, ContentBlock::VisibilityHint::hiddenAttribute);
    if (const auto ariaHidden = node.attributeValue(kAriaHiddenAttribute);
        ariaHidden && toLowercase(*ariaHidden) == kAriaHiddenTrue) {
        addHint(hints, ContentBlock::VisibilityHint::ariaHidden);
    }
    if (name == kNoscriptElement) addHint(hints, ContentBlock::VisibilityHint::noscript);
    return hints;
}

Styles inlineStyles(const ParsedNode& node, std::string_view name, const Styles& inherited) {
    using Style = InlineRun::Style;
    std::optional<Style> style;
    if (isOneOf(name, kEmphasisElements)) {
        style = Style{Style::Emphasis{}};
    } else if (isOneOf(name, kStrongElements)) {
        style = Style{Style::Strong{}};
    } else if (name == kCodeElement) {
        style = Style{Style::Code{}};
    } else if (name == kLinkElement) {
        style = Style{Style::Link{node.id}};
    }
    Styles styles = inherited;
    // A link equals only a link to the same node, so a link inside another link adds its own style.
    if (style && std::find(styles.begin(), styles.end(), *style) == styles.end()) styles.push_back(std::move(*style));
    return styles;
}

using Position = ParsedNodePositions::Position;

// Turns a context's pending runs into a loose-text block, unless they add up to white space only; the block's
// node is the first run's, whose landmark membership is `firstRunInLandmark`.
void flushTextBlock(std::vector<InlineRun>& pendingRuns, bool firstRunInLandmark,
                    const std::optional<std::string>& parentBlockID, const Hints& hints,
                    std::vector<ContentBlock>& blocks, std::vector<bool>& blocksInLandmark) {
    if (pendingRuns.empty()) return;
    std::string joined;
    for (const auto& run : pendingRuns) joined += run.text;
    if (!trimUnicodeWhiteSpace(joined).empty()) {
        const auto* dom = std::get_if<EvidenceReference::DOM>(&pendingRuns.front().evidence.value);
        std::string id(kTextBlockIDPrefix);
        id += dom ? dom->nodeID : std::to_string(blocks.size());
        EvidenceReference evidence = pendingRuns.front().evidence;
        blocksInLandmark.push_back(firstRunInLandmark);
        blocks.push_back(ContentBlock{std::move(id), parentBlockID,
                                      ContentBlock::Kind{ContentBlock::Kind::Other{std::string(kLooseTextKindName)}},
                                      std::move(pendingRuns), {}, hints, std::move(evidence)});
    }
    pendingRuns.clear();
}

// The walk over the tree below each root, written with an explicit stack instead of recursion. One frame stands
// for one element whose children are being visited. A context frame (the root or a block element) owns pending
// runs and the saw-nested-block flag; an inline frame adds its runs to the nearest context frame below it. When a
// frame runs out of children it closes, which is where a context hands its runs to its block or flushes them.
class Walk {
public:
    explicit Walk(const ParsedDocument& document)
        : document_(document), positions_(document.positions), visited_(document.nodes.size(), false) {}

    // `rootInLandmark`: whether an ancestor of the root is a main/article landmark.
    void runRoot(Position root, bool rootInLandmark) {
        if (!markVisited(root)) return;
        const ParsedNode& node = document_.nodes[root];
        std::string storage;
        const std::string_view name = lowercasedName(node, storage);
        if (isOneOf(name, kSkippedElements)) return;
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
        std::vector<InlineRun> pendingRuns;
        bool sawNestedBlock = false;
        bool firstRunInLandmark = false;  // for the node of pendingRuns.front()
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
        std::string storage;
        const std::string_view name = lowercasedName(node, storage);
        if (isOneOf(name, kSkippedElements)) return;
        const std::size_t contextIndex = stack_[frameIndex].context;
        if (node.kind == ParsedNode::Kind::text) {
            if (!node.value || node.value->empty()) return;
            const Frame& frame = stack_[frameIndex];
            addRun(contextIndex, frame.inLandmark || isMainContentLandmark(node),
                   InlineRun{*node.value, frame.styles, node.evidence(), frame.hints});
            return;
        }
        auto kind = blockKind(node, name);
        if (!kind) {
            Hints hints = visibilityHints(node, name, stack_[frameIndex].hints);
            if (name == kLineBreakElement) {
                // A line break's children are not text a reader sees.
                addRun(contextIndex, stack_[frameIndex].inLandmark || isMainContentLandmark(node),
                       InlineRun{std::string(kLineBreakText), stack_[frameIndex].styles, node.evidence(),
                                 std::move(hints)});
                return;
            }
            Styles styles = inlineStyles(node, name, stack_[frameIndex].styles);
            const bool inLandmark = stack_[frameIndex].inLandmark || isMainContentLandmark(node);
            stack_.push_back(Frame{positions_.children(position), 0, std::move(hints), std::move(styles),
                                   contextIndex, inLandmark, std::nullopt, std::nullopt, {}, false});
            return;
        }
        // The block ends the loose text before it, flushed with the hints in force where the block starts.
        Frame& context = stack_[contextIndex];
        context.sawNestedBlock = true;
        flushTextBlock(context.pendingRuns, context.firstRunInLandmark, context.blockID, stack_[frameIndex].hints,
                       blocks_, blocksInLandmark_);
        openElement(position, name, std::move(kind), stack_[frameIndex].hints, stack_[frameIndex].styles,
                    context.blockID, stack_[frameIndex].inLandmark);
    }

    void addRun(std::size_t contextIndex, bool inLandmark, InlineRun run) {
        Frame& context = stack_[contextIndex];
        if (context.pendingRuns.empty()) context.firstRunInLandmark = inLandmark;
        context.pendingRuns.push_back(std::move(run));
    }

    // The element routine up to its children: record the block if the element opens one, then open its context.
    // The enclosing block is the block of the innermost context frame, which is the nearest block-opening
    // ancestor of the element. The arguments may live in the stack, so they are read before it grows.
    void openElement(Position position, std::string_view name, std::optional<ContentBlock::Kind> kind,
                     const Hints& inheritedHints, const Styles& inheritedStyles,
                     const std::optional<std::string>& parentBlockID, bool parentInLandmark) {
        const ParsedNode& node = document_.nodes[position];
        Hints hints = visibilityHints(node, name, inheritedHints);
        Styles styles = inlineStyles(node, name, inheritedStyles);
        Frame frame{positions_.children(position), 0, std::move(hints), std::move(styles), stack_.size(),
                    parentInLandmark || isMainContentLandmark(node), std::nullopt, parentBlockID, {}, false};
        if (kind) {
            std::string id(kBlockIDPrefix);
            id += node.id;
            frame.blockIndex = blocks_.size();
            frame.blockID = id;
            blocksInLandmark_.push_back(frame.inLandmark);
            blocks_.push_back(ContentBlock{std::move(id), parentBlockID, std::move(*kind), {}, node.attributes,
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
                flushTextBlock(frame.pendingRuns, frame.firstRunInLandmark, frame.blockID, frame.hints, blocks_,
                               blocksInLandmark_);
            } else {
                // All of them, white-space-only runs included: text inside a block is never trimmed away.
                blocks_[*frame.blockIndex].runs = std::move(frame.pendingRuns);
            }
        }
        stack_.pop_back();
    }

    const ParsedDocument& document_;
    const ParsedNodePositions& positions_;
    std::vector<bool> visited_;
    std::vector<Frame> stack_;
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
    explicit LandmarkAncestry(const ParsedDocument& document)
        : document_(document), state_(document.nodes.size(), State::unknown) {}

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
            if (isMainContentLandmark(document_.nodes[position])) {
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
    std::vector<State> state_;
};

std::optional<ContentSelection> mainContentSelection(const std::vector<ContentBlock>& blocks,
                                                     const std::vector<bool>& blocksInLandmark) {
    std::vector<std::string> selected;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocksInLandmark[i]) selected.push_back(blocks[i].id);
    }
    if (selected.empty()) return std::nullopt;
    return ContentSelection{std::move(selected), std::string(kMainContentMethod),
                            {std::string(kMainContentLimitation)}};
}

}  // namespace

SemanticExtraction SemanticExtractor::extract(const ParsedDocument& document) const {
    Walk walk(document);
    LandmarkAncestry ancestry(document);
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
