#include "QuiverbedCore/Extract/SemanticExtractor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "QuiverbedCore/Extract/ElementNames.h"
#include "QuiverbedCore/System/CancellationError.h"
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
    if (node.attributes.empty()) return false;  // most elements: no lookup
    const auto role = node.attributeValue(kRoleAttribute);
    if (!role) return false;
    const std::string lowered = toLowercase(*role);
    const auto tokens = splitAtUnicodeWhiteSpace(lowered);
    return std::find(tokens.begin(), tokens.end(), kMainRoleToken) != tokens.end();
}

bool isMainContentLandmark(Name name, bool mainRole) {
    return name == Name::main || name == Name::article || mainRole;
}

bool isMainContentLandmark(const ParsedNode& node, Name name) { return isMainContentLandmark(name, hasMainRole(node)); }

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

// Whether an element opens a block by its name, one entry for every value of the name's byte: the walk asks for
// every element.
static_assert(sizeof(Name) == 1);
const std::array<bool, 256> kOpensBlockByName = [] {
    std::array<bool, 256> opens{};
    for (std::size_t value = 0; value < opens.size(); ++value) {
        opens[value] = kindByName(static_cast<Name>(value)).has_value();
    }
    return opens;
}();

bool opensBlockByName(Name name) { return kOpensBlockByName[static_cast<std::size_t>(name)]; }

// What the walk asks of every element, with its role read once.
struct ElementFacts {
    bool mainRole = false;
    bool inMainLandmark = false;  // the element itself is a main/article landmark
    bool opensBlock = false;
};

ElementFacts elementFacts(const ParsedNode& node, Name name) {
    ElementFacts facts;
    facts.mainRole = hasMainRole(node);
    facts.inMainLandmark = isMainContentLandmark(name, facts.mainRole);
    // The main role makes a landmark of an element that opens no block by its name.
    facts.opensBlock = opensBlockByName(name) || facts.mainRole;
    return facts;
}

// The block of an element that opens one; the main role makes a landmark of a div.
ContentBlock::Kind blockKind(Name name, bool mainRole) {
    if (mainRole && (name == Name::div || !opensBlockByName(name))) {
        return ContentBlock::Kind{ContentBlock::Kind::Landmark{std::string(kMainRoleToken)}};
    }
    return *kindByName(name);
}

// Nearly every block is an element's, so their number is room for the blocks without moving them as the list
// grows; an eighth more leaves room for the loose text between them.
std::size_t expectedBlockCount(const ParsedDocument& document, const ElementNames& names, PeriodicStopCheck& stop) {
    std::size_t count = 0;
    for (const Position position : document.positions.outsideTemplates()) {
        stop.step();
        count += opensBlockByName(names.element(position));
    }
    return count + count / 8;
}

// Lets a vector or variant make a record in its own storage: the record the function returns is built there, not
// moved.
template <class Make>
struct MadeInPlace {
    Make make;
    operator std::invoke_result_t<Make&>() { return make(); }  // NOLINT: converting is the point
};
template <class Make>
MadeInPlace(Make) -> MadeInPlace<Make>;

// The node's evidence made in its final place, with no moves of the variant on the way.
EvidenceReference domEvidence(const ParsedNode& node) {
    using DOM = EvidenceReference::DOM;
    return EvidenceReference{decltype(EvidenceReference::value){
        std::in_place_type<DOM>, MadeInPlace{[&] { return DOM{std::string(node.id), node.childPath}; }}}};
}

// The hints an element adds, in the order they are listed.
Hints ownHints(const ParsedNode& node, Name name) {
    Hints hints;
    if (node.attributes.empty() && name != Name::noscript) return hints;
    if (node.attributeValue(kHiddenAttribute)) hints.push_back(ContentBlock::VisibilityHint::hiddenAttribute);
    if (const auto ariaHidden = node.attributeValue(kAriaHiddenAttribute);
        ariaHidden && toLowercase(*ariaHidden) == kAriaHiddenTrue) {
        hints.push_back(ContentBlock::VisibilityHint::ariaHidden);
    }
    if (name == Name::noscript) hints.push_back(ContentBlock::VisibilityHint::noscript);
    return hints;
}

// The style an element adds to the runs inside it, if any.
std::optional<InlineRun::Style> ownStyle(const ParsedNode& node, Name name) {
    using Style = InlineRun::Style;
    switch (name) {
        case Name::em:
        case Name::i:
        case Name::cite:
        case Name::dfn: return Style{Style::Emphasis{}};
        case Name::strong:
        case Name::b: return Style{Style::Strong{}};
        case Name::code: return Style{Style::Code{}};
        case Name::a: return Style{Style::Link{std::string(node.id)}};
        default: return std::nullopt;
    }
}

// The walk over the tree below each root, written with an explicit stack instead of recursion. One frame stands
// for one element whose children are being visited. A context frame (the root or a block element) owns pending
// runs and the saw-nested-block flag; an inline frame adds its runs to the nearest context frame below it. When a
// frame runs out of children it closes, which is where a context hands its runs to its block or flushes them.
// A block flushes its context's runs before it opens its own, so only the innermost context ever has pending
// runs, and one list holds them for all.
// A frame's hints and styles are its parent's and perhaps a few more, so the frames on the stack share one list
// of each: a frame's own is the list's first entries, as many as it counts.
class Walk {
public:
    Walk(const ParsedDocument& document, const ElementNames& names, const std::stop_token& stop)
        : document_(document),
          names_(names),
          positions_(document.positions),
          stop_(stop),
          visited_(document.nodes.size(), 0) {
        blocks_.reserve(expectedBlockCount(document, names, stop_));
        blocksInLandmark_.reserve(blocks_.capacity());
    }

    // `rootInLandmark`: whether an ancestor of the root is a main/article landmark.
    void runRoot(Position root, bool rootInLandmark) {
        if (!markVisited(root)) return;
        const Name name = names_.name(root);
        if (isSkipped(name)) return;
        hints_.clear();
        styles_.clear();
        openElement(root, name, elementFacts(document_.nodes[root], name), Frame{}, kNoBlock, rootInLandmark);
        while (!stack_.empty()) {
            stop_.step();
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
    static constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);

    struct Frame {
        std::span<const Position> children;
        std::size_t nextChild = 0;
        std::size_t hintCount = 0;  // the first entries of the shared hints, passed to every child
        std::size_t styleCount = 0;  // the first entries of the shared styles
        std::size_t context = 0;  // index of the context frame whose pending runs this frame fills
        bool inLandmark = false;  // the element is or lies inside a main/article landmark
        // Context frames only.
        std::size_t blockIndex = kNoBlock;  // none for the root, which opens no block
        // Parent of what opens below: the frame's own block, or for the root its enclosing block (none).
        std::size_t parentBlockIndex = kNoBlock;
        bool sawNestedBlock = false;
        bool firstRunInLandmark = false;  // for the node of the first pending run
    };

    // Each node is walked at most once, which bounds the walk by the node count even for a malformed tree.
    bool markVisited(Position position) {
        if (visited_[position]) return false;
        visited_[position] = 1;
        return true;
    }

    void visit(Position position, std::size_t frameIndex) {
        if (!markVisited(position)) return;
        const ParsedNode& node = document_.nodes[position];
        const Name name = names_.name(position);
        if (isSkipped(name)) return;
        const Frame& parent = stack_[frameIndex];
        if (node.kind == ParsedNode::Kind::text) {
            if (!node.value || node.value->empty()) return;
            addRun(parent, parent.inLandmark || isMainContentLandmark(node, name), *node.value, node,
                   parent.hintCount);
            return;
        }
        const ElementFacts facts = elementFacts(node, name);
        if (!facts.opensBlock) {
            if (name == Name::br) {
                // A line break's children are not text a reader sees; its own hints mark its run.
                addRun(parent, parent.inLandmark || facts.inMainLandmark, kLineBreakText, node,
                       pushHints(parent.hintCount, node, name));
                return;
            }
            Frame frame{positions_.children(position), 0, pushHints(parent.hintCount, node, name),
                        pushStyle(parent.styleCount, node, name), parent.context,
                        parent.inLandmark || facts.inMainLandmark};
            stack_.push_back(frame);
            return;
        }
        // The block ends the loose text before it, flushed with the hints in force where the block starts.
        Frame& context = stack_[parent.context];
        context.sawNestedBlock = true;
        flushTextBlock(context.firstRunInLandmark, context.parentBlockIndex, parent.hintCount);
        openElement(position, name, facts, parent, context.parentBlockIndex, parent.inLandmark);
    }

    // The first `parentCount` hints and those the element adds; the new count.
    std::size_t pushHints(std::size_t parentCount, const ParsedNode& node, Name name) {
        hints_.resize(parentCount);
        for (const auto hint : ownHints(node, name)) {
            if (std::find(hints_.begin(), hints_.end(), hint) == hints_.end()) hints_.push_back(hint);
        }
        return hints_.size();
    }

    // The first `parentCount` styles and the one the element adds; the new count.
    std::size_t pushStyle(std::size_t parentCount, const ParsedNode& node, Name name) {
        styles_.resize(parentCount);
        auto style = ownStyle(node, name);
        // A link equals only a link to the same node, so a link inside another link adds its own style.
        if (style && std::find(styles_.begin(), styles_.end(), *style) == styles_.end()) {
            styles_.push_back(std::move(*style));
        }
        return styles_.size();
    }

    Hints hints(std::size_t count) const { return Hints(hints_.begin(), hints_.begin() + count); }

    // The run of a text node or line break inside `frame`, with the frame's styles and `hintCount` hints.
    void addRun(const Frame& frame, bool inLandmark, std::string_view text, const ParsedNode& node,
                std::size_t hintCount) {
        Frame& context = stack_[frame.context];
        if (pendingRuns_.empty()) context.firstRunInLandmark = inLandmark;
        const std::size_t styleCount = frame.styleCount;
        pendingRuns_.emplace_back(MadeInPlace{[&] {
            return InlineRun{std::string(text), Styles(styles_.begin(), styles_.begin() + styleCount),
                             domEvidence(node), hints(hintCount)};
        }});
    }

    std::optional<std::string> blockID(std::size_t blockIndex) const {
        if (blockIndex == kNoBlock) return std::nullopt;
        return blocks_[blockIndex].id;
    }

    // The element routine up to its children: record the block if the element opens one, then open its context.
    // The enclosing block is the block of the innermost context frame, which is the nearest block-opening
    // ancestor of the element. `parent`, whose hints and styles the element inherits, may live in the stack, so
    // it is read before the stack grows.
    void openElement(Position position, Name name, const ElementFacts& facts, const Frame& parent,
                     std::size_t parentBlockIndex, bool parentInLandmark) {
        const ParsedNode& node = document_.nodes[position];
        Frame frame{positions_.children(position), 0, pushHints(parent.hintCount, node, name),
                    pushStyle(parent.styleCount, node, name), stack_.size(),
                    parentInLandmark || facts.inMainLandmark, kNoBlock, parentBlockIndex};
        if (facts.opensBlock) {
            frame.blockIndex = blocks_.size();
            frame.parentBlockIndex = frame.blockIndex;
            blocksInLandmark_.push_back(frame.inLandmark);
            std::optional<std::string> parentID = blockID(parentBlockIndex);
            std::string id(kBlockIDPrefix);
            id += node.id;
            blocks_.emplace_back(MadeInPlace{[&] {
                return ContentBlock{std::move(id), std::move(parentID), blockKind(name, facts.mainRole), {},
                                    ownedAttributes(node.attributes), hints(frame.hintCount), domEvidence(node)};
            }});
        }
        stack_.push_back(frame);
    }

    // Turns the pending runs into a loose-text block, unless they add up to white space only; the block's node is
    // the first run's, whose landmark membership is `firstRunInLandmark`.
    void flushTextBlock(bool firstRunInLandmark, std::size_t parentBlockIndex, std::size_t hintCount) {
        if (pendingRuns_.empty()) return;
        // Texts are whole UTF-8 characters, so the runs are blank together exactly when each one is.
        if (!std::all_of(pendingRuns_.begin(), pendingRuns_.end(),
                         [](const InlineRun& run) { return isBlank(run.text); })) {
            blocksInLandmark_.push_back(firstRunInLandmark);
            std::optional<std::string> parentID = blockID(parentBlockIndex);
            EvidenceReference evidence = pendingRuns_.front().evidence;
            const auto* dom = std::get_if<EvidenceReference::DOM>(&evidence.value);
            std::string id(kTextBlockIDPrefix);
            id += dom ? dom->nodeID : std::to_string(blocks_.size());
            blocks_.emplace_back(MadeInPlace{[&] {
                return ContentBlock{std::move(id), std::move(parentID),
                                    ContentBlock::Kind{ContentBlock::Kind::Other{std::string(kLooseTextKindName)}},
                                    movedOutRuns(), {}, hints(hintCount), std::move(evidence)};
            }});
        }
        pendingRuns_.clear();
    }

    // The pending runs in a list of their own, exactly as long; the pending list keeps its room.
    std::vector<InlineRun> movedOutRuns() {
        return std::vector<InlineRun>(std::make_move_iterator(pendingRuns_.begin()),
                                      std::make_move_iterator(pendingRuns_.end()));
    }

    // The element routine after its children.
    void close() {
        Frame& frame = stack_.back();
        if (frame.context == stack_.size() - 1) {
            if (frame.blockIndex == kNoBlock || frame.sawNestedBlock) {
                // A block with nested blocks keeps no runs: its text lives in the loose-text blocks around them.
                flushTextBlock(frame.firstRunInLandmark, frame.parentBlockIndex, frame.hintCount);
            } else {
                // All of them, white-space-only runs included: text inside a block is never trimmed away.
                blocks_[frame.blockIndex].runs = movedOutRuns();
                pendingRuns_.clear();
            }
        }
        stack_.pop_back();
    }

    const ParsedDocument& document_;
    const ElementNames& names_;
    const ParsedNodePositions& positions_;
    PeriodicStopCheck stop_;
    std::vector<std::uint8_t> visited_;  // a byte per node: cheaper to test and set than a bit
    std::vector<Frame> stack_;
    Hints hints_;  // shared by the frames on the stack
    Styles styles_;  // shared by the frames on the stack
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

SemanticExtraction SemanticExtractor::extract(const ParsedDocument& document, const ElementNames& names,
                                              const std::stop_token& stop) const {
    Walk walk(document, names, stop);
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
