// Tree construction of the HTML parsing algorithm (WHATWG HTML 13.2.6 Tree construction), scripting off: turns
// tokens into an HTMLDocumentTree.
// The node and depth limits are tested before each node is added, as the parser adapter tests them on the
// finished tree: the count of nodes in the tree (the document and the doctype included) first, then the
// depth of the new node (the document's children are at depth 1). A breach throws HTMLParserFailure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QuiverbedCore/HTML/HTMLDocumentTree.h"
#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/HTMLToken.h"
#include "QuiverbedCore/HTML/HTMLTokenizer.h"
#include "QuiverbedCore/HTML/ListOfActiveFormattingElements.h"
#include "QuiverbedCore/HTML/StackOfOpenElements.h"

namespace quiverbed {

class HTMLTreeBuilder {
public:
    // Throws HTMLParserFailure when not even the document node fits the limits.
    HTMLTreeBuilder(std::int64_t maximumNodes, std::int64_t maximumDepth);
    HTMLTreeBuilder(const HTMLTreeBuilder&) = delete;
    HTMLTreeBuilder& operator=(const HTMLTreeBuilder&) = delete;

    // Sizes the tree's storage for a document of this many bytes, so it grows without copying. Optional.
    void reserveForInput(std::size_t bytes);

    // Processes one token. Throws HTMLParserFailure when a node would break a limit.
    void processToken(const HTMLToken& token);

    // The state the tokenizer must switch to before it reads the next token, once per request: after a
    // start tag such as <title>, <style>, <script> or <plaintext>.
    std::optional<HTMLTokenizer::State> takeTokenizerState();
    // The name of the start tag that asked for the switch; the end tag that closes its text.
    std::string_view lastStartTagName() const { return lastStartTagName_; }
    // True while the adjusted current node is a foreign element, where "<![CDATA[" opens a CDATA section.
    bool allowsCDATA() const;

    bool finished() const { return finished_; }
    const HTMLDocumentTree& tree() const { return tree_; }
    // The tree, once the end-of-file token has been processed; the builder is spent afterwards.
    HTMLDocumentTree takeTree();

private:
    using NodeIndex = HTMLDocumentTree::NodeIndex;
    using Node = HTMLDocumentTree::Node;
    using NodeKind = HTMLDocumentTree::NodeKind;

    enum class Mode : std::uint8_t {
        initial, beforeHTML, beforeHead, inHead, inHeadNoscript, afterHead, inBody, text, inTable, inTableText,
        inCaption, inColumnGroup, inTableBody, inRow, inCell, inTemplate, afterBody, inFrameset, afterFrameset,
        afterAfterBody, afterAfterFrameset,
    };

    struct Token {
        HTMLToken::Type type = HTMLToken::Type::endOfFile;
        HTMLTag tag = HTMLTag::unknown;
        std::uint32_t nameID = 0;
        std::string_view name;
        std::span<const HTMLTokenAttribute> attributes;
        bool selfClosing = false;
        std::string_view data;  // comment text, or the characters not yet processed
        const HTMLToken* source = nullptr;

        bool isStart(HTMLTag t) const { return type == HTMLToken::Type::startTag && tag == t; }
        bool isEnd(HTMLTag t) const { return type == HTMLToken::Type::endTag && tag == t; }
    };

    struct Name {
        std::uint32_t id = 0;
        HTMLTag tag = HTMLTag::unknown;
        HTMLDocumentTree::TextRange htmlName;
        HTMLDocumentTree::TextRange svgName;
        bool hasSVGName = false;
    };

    struct Location {
        NodeIndex parent = HTMLDocumentTree::kNoNode;
        NodeIndex before = HTMLDocumentTree::kNoNode;  // kNoNode: after the last child
    };
    static constexpr Location kEndOfDocument{HTMLDocumentTree::kDocumentNode, HTMLDocumentTree::kNoNode};

    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept;
    };

    // --- Dispatch ---
    void dispatch(Token& token);
    bool usesInsertionMode(const Token& token) const;
    void processIn(Mode mode, Token& token);
    void reprocessIn(Mode mode);

    // --- Insertion modes ---
    void initial(Token& token);
    void beforeHTML(Token& token);
    void beforeHead(Token& token);
    void inHead(Token& token);
    void inHeadNoscript(Token& token);
    void afterHead(Token& token);
    void inBody(Token& token);
    void inBodyStartTag(Token& token);
    void inBodyEndTag(Token& token);
    void inBodyCharacters(Token& token);
    void text(Token& token);
    void inTable(Token& token);
    void inTableAnythingElse(Token& token);
    void inTableText(Token& token);
    void inCaption(Token& token);
    void inColumnGroup(Token& token);
    void inTableBody(Token& token);
    void inRow(Token& token);
    void inCell(Token& token);
    void inTemplate(Token& token);
    void afterBody(Token& token);
    void inFrameset(Token& token);
    void afterFrameset(Token& token);
    void afterAfterBody(Token& token);
    void afterAfterFrameset(Token& token);
    void foreignContent(Token& token);

    // --- Algorithms shared by the modes ---
    void flushPendingTableText();
    void anyOtherEndTagInBody(const Token& token);
    void adoptionAgency(const Token& token);
    void reconstructActiveFormattingElements();
    void resetInsertionMode();
    void closePElement();
    void closeCell();
    void generateImpliedEndTags(HTMLTag except = HTMLTag::unknown);
    void generateImpliedEndTagsThoroughly();
    void popCurrent();
    void popUntilHTML(HTMLTag tag);
    void popUntilNode(NodeIndex node);
    void popUntilOneOf(std::initializer_list<HTMLTag> tags);
    void clearStackBackTo(std::initializer_list<HTMLTag> tags);
    void stopParsing();
    void genericTextElement(const Token& token, HTMLTokenizer::State state);
    void addMissingAttributes(NodeIndex element, std::span<const HTMLTokenAttribute> attributes);
    void removeBodyForFrameset();
    void cloneSelectedOption(NodeIndex option);

    // --- Tree building ---
    const Name& internName(std::string_view lowercaseName);
    const Name& nameOf(HTMLTag tag);
    Location appropriatePlace(NodeIndex overrideTarget = HTMLDocumentTree::kNoNode) const;
    NodeIndex insertElement(const Name& name, HTMLNamespace elementNamespace,
                            std::span<const HTMLTokenAttribute> attributes, bool onlyAddToStack = false);
    NodeIndex insertHTMLElement(const Token& token);
    NodeIndex insertHTMLElement(HTMLTag tag);
    NodeIndex insertForeignElement(const Token& token, HTMLNamespace elementNamespace);
    NodeIndex createElement(const Name& name, HTMLNamespace elementNamespace,
                            std::span<const HTMLTokenAttribute> attributes);
    NodeIndex cloneElement(NodeIndex element);
    void pushElement(NodeIndex element, std::uint32_t nameID);
    void insertCharacters(std::string_view characters);
    void insertComment(std::string_view data, Location location);
    void insertComment(std::string_view data) { insertComment(data, appropriatePlace()); }
    void insertDoctype(const HTMLToken& token);

    NodeIndex newNode(NodeKind kind);
    void insertNode(NodeIndex node, Location location);
    void detachNode(NodeIndex node);
    void appendText(NodeIndex textNode, std::string_view characters);
    HTMLDocumentTree::TextRange storeString(std::string_view text);
    void growStrings(std::size_t bytes);

    void checkNodeLimit() const;
    void checkLimitsForChildOf(NodeIndex parent);
    std::int64_t depthOf(NodeIndex node);
    void noteMovedNodes() { ++depthEpoch_; }

    // --- Questions about nodes ---
    const Node& node(NodeIndex index) const { return tree_.nodes_[index]; }
    bool isHTML(NodeIndex element, HTMLTag tag) const;
    bool isMathMLTextIntegrationPoint(const StackOfOpenElements::Entry& entry) const;
    bool isHTMLIntegrationPoint(const StackOfOpenElements::Entry& entry) const;
    const StackOfOpenElements::Entry* adjustedCurrentNode() const;
    bool currentIsHTML(HTMLTag tag) const { return !stack_.empty() && stack_.current().isHTML(tag); }
    bool hasInScope(HTMLTag tag, StackOfOpenElements::Scope scope = StackOfOpenElements::Scope::normal) const;
    bool templateOnStack() const;

    HTMLDocumentTree tree_;
    StackOfOpenElements stack_;
    ListOfActiveFormattingElements formattingElements_{tree_};
    std::unordered_map<std::string, Name, StringHash, std::equal_to<>> names_;
    std::vector<const Name*> knownNames_;  // by HTMLTag, filled as names are first seen
    std::uint32_t nextNameID_ = static_cast<std::uint32_t>(kHTMLTagCount);

    Mode mode_ = Mode::initial;
    Mode originalMode_ = Mode::initial;
    std::vector<Mode> templateModes_;
    NodeIndex headElement_ = HTMLDocumentTree::kNoNode;
    NodeIndex formElement_ = HTMLDocumentTree::kNoNode;
    bool framesetOK_ = true;
    bool fosterParenting_ = false;
    bool skipNextLineFeed_ = false;
    bool reprocess_ = false;
    bool finished_ = false;
    std::string pendingTableText_;
    bool pendingTableTextIsWhitespace_ = true;

    std::optional<HTMLTokenizer::State> tokenizerState_;
    std::string lastStartTagName_;

    struct MergeTarget {
        NodeIndex element = HTMLDocumentTree::kNoNode;
        std::uint32_t capacity = 0;  // attribute slots at the element's range
        std::unordered_set<std::string, StringHash, std::equal_to<>> names;
    };
    std::vector<MergeTarget> mergeTargets_;

    // selectedcontent elements, each with the select it belongs to.
    std::vector<std::pair<NodeIndex, NodeIndex>> selectedContents_;
    std::vector<NodeIndex> selectedOptions_;  // by select, in the same order

    const std::int64_t maximumNodes_;
    const std::int64_t maximumDepth_;
    // Depth of each node, valid while its epoch is the current one; moving nodes starts a new epoch.
    struct Depth {
        std::uint32_t depth = 0;
        std::uint32_t epoch = 0;
    };
    std::vector<Depth> depths_;
    std::uint32_t depthEpoch_ = 1;
    std::vector<NodeIndex> depthPath_;
};

}  // namespace quiverbed
