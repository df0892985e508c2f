#include "QuiverbedCore/Export/MarkdownWriter.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

#include "QuiverbedCore/Export/ExportedHeaders.h"
#include "QuiverbedCore/Model/Timestamp.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed::SnapshotExporter {
namespace {

// --- Fixed texts -----------------------------------------------------------------------------------

constexpr std::string_view kDocumentEvidencePrefix = "Document: ";
constexpr std::string_view kDOMEvidencePrefix = "Recovered DOM node ";
constexpr std::string_view kDOMEvidenceChildPath = ", child path ";
constexpr std::string_view kResponseHeaderUnavailable = "Response header unavailable";
constexpr std::string_view kResponseHeaderOmitted = "Response header omitted for privacy";
constexpr std::string_view kRedirectUnavailable = "Redirect unavailable";
constexpr std::string_view kRedirectEvidencePrefix = "Redirect HTTP ";
constexpr std::string_view kArrow = " \u2192 ";
constexpr std::string_view kPolicyEvidencePrefix = "Policy: ";
constexpr std::string_view kPolicyEvidenceFetched = ", fetched ";

constexpr std::string_view kLinkableSchemes[] = {"http", "https", "mailto", "tel"};

constexpr std::string_view kHardBreak = "  \n";
constexpr std::string_view kBlockHintsOpen = "**[";
constexpr std::string_view kInlineHintsOpen = "**[inline markup: ";
constexpr std::string_view kHintsClose = "]**";
constexpr std::string_view kTableRowPrefix = "- Row ";
constexpr std::string_view kHeaderCellPrefix = "Header: ";
constexpr std::string_view kTableCaptionPrefix = "Table caption: ";
constexpr std::string_view kQuotePrefix = "> ";
constexpr std::string_view kPreformattedInfo = "text";

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// --- Characters ------------------------------------------------------------------------------------

bool isHTMLWhitespaceCharacter(std::string_view character) {
    return character.size() == 1 && isHTMLWhitespace(static_cast<unsigned char>(character[0]));
}

// Line feeds as characters: the LF of a CR LF pair belongs to that pair and does not split.
std::vector<std::string_view> splitAtLineFeeds(std::string_view text) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && !(i > 0 && text[i - 1] == '\r')) {
            segments.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    segments.push_back(text.substr(start));
    return segments;
}

std::size_t longestBacktickRun(const std::vector<std::string_view>& characters) {
    std::size_t longest = 0, run = 0;
    for (auto character : characters) {
        run = character == "`" ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Markdown link destinations inside angle brackets may hold neither brackets nor line endings. Every such
// code point is encoded, also one that a combining mark joins into a larger character: left raw it would
// end the destination early.
std::string encodedDestination(std::string_view destination) {
    std::string encoded;
    encoded.reserve(destination.size());
    for (char c : destination) {
        switch (c) {
            case '<': encoded += "%3C"; break;
            case '>': encoded += "%3E"; break;
            case '\n': encoded += "%0A"; break;
            case '\r': encoded += "%0D"; break;
            default: encoded += c;
        }
    }
    return encoded;
}

std::size_t leadingBlanks(std::string_view text) {
    std::size_t count = 0;
    while (count < text.size() && text[count] == ' ') ++count;
    return count;
}

std::size_t trailingBlanks(std::string_view text) {
    std::size_t count = 0;
    while (count < text.size() && text[text.size() - 1 - count] == ' ') ++count;
    return count;
}

bool isLineBreakRun(const InlineRun& run, const NodeIDSet& lineBreakNodeIDs) {
    const auto* dom = std::get_if<EvidenceReference::DOM>(&run.evidence.value);
    return dom && lineBreakNodeIDs.contains(dom->nodeID);
}

const std::string* linkNodeID(const InlineRun::Style& style) {
    const auto* link = std::get_if<InlineRun::Style::Link>(&style.value);
    return link ? &link->nodeID : nullptr;
}

bool carriesLink(const InlineRun& run) {
    return std::any_of(run.styles.begin(), run.styles.end(),
                       [](const InlineRun::Style& style) { return linkNodeID(style) != nullptr; });
}

bool carriesLink(const InlineRun& run, const std::string& nodeID) {
    return std::any_of(run.styles.begin(), run.styles.end(), [&](const InlineRun::Style& style) {
        const auto* id = linkNodeID(style);
        return id && *id == nodeID;
    });
}

// An optional sign and one or more ASCII digits, within the signed 64-bit range.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated towards the negative side, which holds one more value than the positive one.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == lowest) return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<std::string_view> firstAttribute(const ContentBlock& block, std::string_view lowercaseName) {
    for (const auto& attribute : block.attributes) {
        if (equalsASCIICaseInsensitive(attribute.name, lowercaseName)) return std::string_view(attribute.value);
    }
    return std::nullopt;
}

bool isOrderedList(const ContentBlock& block) {
    const auto* list = std::get_if<ContentBlock::Kind::List>(&block.kind.value);
    return list && list->ordered;
}

template <class Case>
bool isKind(const ContentBlock& block) {
    return std::holds_alternative<Case>(block.kind.value);
}

// One marker per item of an ordered list, in order. A counter step that leaves the 64-bit range leaves
// that item and every later one without a number.
std::vector<std::string> orderedListMarkers(const ContentBlock& list, const std::vector<const ContentBlock*>& items) {
    const bool reversed = firstAttribute(list, "reversed").has_value();
    std::int64_t counter = reversed ? static_cast<std::int64_t>(items.size()) : 1;
    if (auto start = firstAttribute(list, "start")) {
        if (auto parsed = parseDecimalInteger(*start)) counter = *parsed;
    }
    std::vector<std::string> markers;
    markers.reserve(items.size());
    bool outOfRange = false;
    for (const ContentBlock* item : items) {
        if (outOfRange) {
            markers.emplace_back("-");
            continue;
        }
        if (auto value = firstAttribute(*item, "value")) {
            if (auto parsed = parseDecimalInteger(*value)) counter = *parsed;
        }
        markers.push_back(std::to_string(counter) + ".");
        if (reversed) {
            if (counter == std::numeric_limits<std::int64_t>::min())
                outOfRange = true;
            else
                --counter;
        } else {
            if (counter == std::numeric_limits<std::int64_t>::max())
                outOfRange = true;
            else
                ++counter;
        }
    }
    return markers;
}

bool isWordSeparator(char32_t c) {
    return c == U' ' || c == U'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The first letter of every word upper-cased, the others lower-cased.
std::string capitalized(std::string_view text) {
    std::string result;
    std::u32string word;
    auto flushWord = [&] {
        if (word.empty()) return;
        appendUTF8(result, static_cast<char32_t>(u_toupper(static_cast<UChar32>(word[0]))));
        std::string rest;
        for (std::size_t i = 1; i < word.size(); ++i) appendUTF8(rest, word[i]);
        result += toLowercase(rest);
        word.clear();
    };
    for (char32_t c : toScalars(text)) {
        if (isWordSeparator(c)) {
            flushWord();
            appendUTF8(result, c);
        } else {
            word.push_back(c);
        }
    }
    flushWord();
    return result;
}

std::string repeated(std::string_view text, std::size_t count) {
    std::string result;
    result.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i) result += text;
    return result;
}

// --- Content blocks ----------------------------------------------------------------------------------

// What a block inherits from its ancestors. Worked out once per block from its parent's, so deep nesting
// costs no walk per block.
struct Ancestry {
    bool computed = false;
    bool inProgress = false;
    std::size_t quoteDepth = 0;      // quotation ancestors
    std::size_t listItemIndent = 0;  // over every list-item ancestor: its marker's length + 1
    std::size_t nearestListItem = kNone;
    bool insideTable = false;
};

class BlockRenderer {
public:
    BlockRenderer(const std::vector<ContentBlock>& blocks, const std::vector<LinkOccurrence>& links,
                  const NodeIDSet& lineBreakNodeIDs)
        : blocks_(blocks), lineBreakNodeIDs_(lineBreakNodeIDs) {
        indexByID_.reserve(blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) indexByID_.try_emplace(blocks[i].id, i);
        parent_.assign(blocks.size(), kNone);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (!blocks[i].parentID) continue;
            auto found = indexByID_.find(*blocks[i].parentID);
            if (found == indexByID_.end()) continue;
            parent_[i] = found->second;
            if (isKind<ContentBlock::Kind::ListItem>(blocks[i])) listItems_[found->second].push_back(i);
        }
        ancestry_.resize(blocks.size());
        markers_.resize(blocks.size());
        for (const auto& link : links) {
            std::string destination =
                link.destination && link.destination->url ? *link.destination->url : std::string();
            linkDestinations_.try_emplace(link.id, std::move(destination));
        }
        firstContent_.assign(blocks.size(), kNone);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto& block = blocks[i];
            if (block.runs.empty()) continue;
            if (!isKind<ContentBlock::Kind::Paragraph>(block) && !isKind<ContentBlock::Kind::Other>(block)) continue;
            const std::size_t item = ancestry(i).nearestListItem;
            if (item != kNone && firstContent_[item] == kNone) firstContent_[item] = i;
        }
    }

    std::vector<std::string> render() {
        for (std::size_t i = 0; i < blocks_.size(); ++i) visit(i);
        flushTable();
        return std::move(output_);
    }

private:
    void visit(std::size_t index) {
        const auto& block = blocks_[index];
        if (const auto* cell = std::get_if<ContentBlock::Kind::TableCell>(&block.kind.value)) {
            if (rows_.empty()) rows_.emplace_back();
            rows_.back().push_back({cell->header, inlineText(block, false) + visibilityNote(block)});
        } else if (isKind<ContentBlock::Kind::TableRow>(block)) {
            if (rows_.empty() || !rows_.back().empty()) rows_.emplace_back();
        } else if (isKind<ContentBlock::Kind::Table>(block)) {
            writePendingRows();
            inTable_ = true;
        } else if (inTable_ && ancestry(index).insideTable) {
            std::string content =
                inlineText(block, isKind<ContentBlock::Kind::Preformatted>(block)) + visibilityNote(block);
            if (content.empty()) return;
            if (!rows_.empty() && !rows_.back().empty()) {
                auto& text = rows_.back().back().text;
                if (!text.empty()) text += ' ';
                text += content;
            } else {
                leaveListLines();
                output_.push_back(std::string(kTableCaptionPrefix) + content);
                output_.emplace_back();
            }
        } else {
            flushTable();
            write(index);
        }
    }

    void writePendingRows() {
        if (rows_.empty()) return;
        leaveListLines();
        for (std::size_t i = 0; i < rows_.size(); ++i) output_.push_back(tableRowLine(i, rows_[i]));
        output_.emplace_back();
        rows_.clear();
    }

    // Leaves the table only when it has rows to write: a caption alone keeps the table open.
    void flushTable() {
        if (rows_.empty()) return;
        writePendingRows();
        inTable_ = false;
    }

    void write(std::size_t index) {
        using Kind = ContentBlock::Kind;
        const auto& block = blocks_[index];
        const bool raw = isKind<Kind::Preformatted>(block);
        const std::string text = inlineText(block, raw);
        const std::string notes = visibilityNote(block);
        if (trimUnicodeWhiteSpace(text).empty() && block.visibilityHints.empty()) return;
        const bool listLine = isKind<Kind::List>(block) || isKind<Kind::ListItem>(block);
        const bool writesNothing = text.empty() && (isKind<Kind::Landmark>(block) || isKind<Kind::Other>(block));
        if (!listLine && !writesNothing) leaveListLines();

        const Ancestry& inherited = ancestry(index);
        const std::size_t nearest = inherited.nearestListItem;
        const std::size_t nearestWidth = nearest == kNone ? 0 : markerOf(nearest).size() + 1;
        const std::size_t listIndentWidth =
            isKind<Kind::ListItem>(block) ? inherited.listItemIndent : inherited.listItemIndent - nearestWidth;
        const std::string listIndent(listIndentWidth, ' ');
        const std::string quotePrefix = repeated(kQuotePrefix, inherited.quoteDepth);
        const std::string continuationIndent(listIndentWidth + nearestWidth, ' ');

        std::visit(
            [&](const auto& kind) {
                using Case = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<Case, Kind::Heading>) {
                    const auto level = static_cast<std::size_t>(std::clamp<std::int64_t>(kind.level, 1, 6));
                    output_.push_back(quotePrefix + std::string(level, '#') + " " + text + notes);
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::Paragraph>) {
                    writeParagraph(index, text + notes, quotePrefix, listIndent, continuationIndent);
                } else if constexpr (std::is_same_v<Case, Kind::List>) {
                    if (!text.empty()) output_.push_back(listIndent + (kind.ordered ? "1. " : "- ") + text);
                } else if constexpr (std::is_same_v<Case, Kind::ListItem>) {
                    output_.push_back(quotePrefix + listIndent + markerOf(index) + " " + text + notes);
                } else if constexpr (std::is_same_v<Case, Kind::Quotation>) {
                    const std::string quoted = text + notes;
                    for (auto segment : splitAtLineFeeds(quoted)) {
                        output_.push_back(quotePrefix + std::string(kQuotePrefix) + std::string(segment));
                    }
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::Preformatted>) {
                    output_.push_back(fencedBlock(text, kPreformattedInfo));
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::Landmark>) {
                    if (text.empty()) return;
                    output_.push_back("**" + escapeMarkdown(capitalized(kind.name)) + ":** " + text + notes);
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::Other>) {
                    if (text.empty()) return;
                    if (nearest != kNone) {
                        writeParagraph(index, text + notes, quotePrefix, listIndent, continuationIndent);
                    } else {
                        output_.push_back(quotePrefix + text + notes);
                        output_.emplace_back();
                    }
                }
                // Table kinds never reach here.
            },
            block.kind.value);
    }

    void writeParagraph(std::size_t index, const std::string& text, const std::string& quotePrefix,
                        const std::string& listIndent, const std::string& continuationIndent) {
        const std::size_t nearest = ancestry(index).nearestListItem;
        if (nearest == kNone) {
            appendLines(prefixedLines(text, "", quotePrefix, continuationIndent));
            output_.emplace_back();
            return;
        }
        // An item whose text lives in its paragraphs lends its marker to the first of them.
        const bool opensItem = blocks_[nearest].runs.empty() && firstContent_[nearest] == index;
        const std::string firstLinePrefix = opensItem ? listIndent + markerOf(nearest) + " " : continuationIndent;
        appendLines(prefixedLines(text, firstLinePrefix, quotePrefix, continuationIndent));
        output_.emplace_back();
    }

    // List lines follow one another without an empty line, so items stay together. Anything else after them
    // needs one: without it a Markdown reader continues the last item with the next paragraph.
    void leaveListLines() {
        if (!output_.empty() && !output_.back().empty()) output_.emplace_back();
    }

    void appendLines(std::vector<std::string> lines) {
        for (auto& line : lines) output_.push_back(std::move(line));
    }

    std::string inlineText(const ContentBlock& block, bool raw) const {
        return renderInline(block.runs, raw, linkDestinations_, lineBreakNodeIDs_);
    }

    const std::string& markerOf(std::size_t item) {
        if (!markers_[item].empty()) return markers_[item];
        const std::size_t list = parent_[item];
        if (list == kNone || !isOrderedList(blocks_[list])) {
            markers_[item] = "-";
            return markers_[item];
        }
        // Numbers depend on the earlier siblings, so the whole list is numbered at once.
        const auto& itemIndexes = listItems_[list];
        std::vector<const ContentBlock*> items;
        items.reserve(itemIndexes.size());
        for (std::size_t i : itemIndexes) items.push_back(&blocks_[i]);
        auto markers = orderedListMarkers(blocks_[list], items);
        for (std::size_t k = 0; k < itemIndexes.size(); ++k) markers_[itemIndexes[k]] = std::move(markers[k]);
        return markers_[item];
    }

    // Iterative, from the nearest worked-out ancestor down; a parent link that closes a cycle counts as none.
    const Ancestry& ancestry(std::size_t index) {
        if (ancestry_[index].computed) return ancestry_[index];
        std::vector<std::size_t> chain;
        for (std::size_t current = index;;) {
            chain.push_back(current);
            ancestry_[current].inProgress = true;
            const std::size_t parent = parent_[current];
            if (parent == kNone || ancestry_[parent].computed || ancestry_[parent].inProgress) break;
            current = parent;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const std::size_t current = *it;
            const std::size_t parent = parent_[current];
            Ancestry derived;
            if (parent != kNone && ancestry_[parent].computed) {
                const Ancestry& above = ancestry_[parent];
                const auto& parentBlock = blocks_[parent];
                const bool parentIsItem = isKind<ContentBlock::Kind::ListItem>(parentBlock);
                derived.quoteDepth = above.quoteDepth + (isKind<ContentBlock::Kind::Quotation>(parentBlock) ? 1 : 0);
                derived.listItemIndent = above.listItemIndent + (parentIsItem ? markerOf(parent).size() + 1 : 0);
                derived.nearestListItem = parentIsItem ? parent : above.nearestListItem;
                derived.insideTable = above.insideTable || isKind<ContentBlock::Kind::Table>(parentBlock);
            }
            derived.computed = true;
            ancestry_[current] = derived;
        }
        return ancestry_[index];
    }

    const std::vector<ContentBlock>& blocks_;
    const NodeIDSet& lineBreakNodeIDs_;
    std::unordered_map<std::string_view, std::size_t> indexByID_;  // the first block of an id
    std::vector<std::size_t> parent_;
    std::unordered_map<std::size_t, std::vector<std::size_t>> listItems_;  // list index to its items, in order
    std::vector<Ancestry> ancestry_;
    std::vector<std::string> markers_;
    std::vector<std::size_t> firstContent_;  // list item index to its first paragraph or other block with runs
    LinkDestinations linkDestinations_;

    std::vector<std::vector<TableCellText>> rows_;
    bool inTable_ = false;
    std::vector<std::string> output_;
};

}  // namespace

// --- Text primitives -----------------------------------------------------------------------------------

std::string escapeMarkdown(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (auto character : graphemeClusters(text)) {
        if (character.size() != 1) {
            escaped += character;
            continue;
        }
        switch (character[0]) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '\\':
            case '`':
            case '*':
            case '_':
            case '{':
            case '}':
            case '[':
            case ']':
            case '(':
            case ')':
            case '#':
            case '+':
            case '-':
            case '!':
            case '|':
                escaped += '\\';
                escaped += character[0];
                break;
            case '\r': break;
            default: escaped += character[0];
        }
    }
    return escaped;
}

// Backticks are counted as code points, as a Markdown reader counts them: a backtick that a combining
// mark joins into a larger character still closes a shorter fence.
std::string inlineCode(std::string_view text) {
    std::size_t longest = 0, run = 0;
    for (char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const std::string fence(longest + 1, '`');
    const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`');
    const std::string_view padding = pad ? " " : "";
    std::string span;
    span.reserve(text.size() + 2 * fence.size() + 2);
    span.append(fence).append(padding).append(text).append(padding).append(fence);
    return span;
}

std::string fencedBlock(std::string_view text, std::string_view infoString) {
    const std::string fence(std::max<std::size_t>(3, longestBacktickRun(graphemeClusters(text)) + 1), '`');
    std::string block;
    block.reserve(text.size() + 2 * fence.size() + infoString.size() + 2);
    block.append(fence).append(infoString).append("\n").append(text).append("\n").append(fence);
    return block;
}

bool isLinkableDestination(std::string_view destination) {
    const auto components = parseURLComponents(destination);
    if (!components || components->scheme.empty()) return false;
    const std::string scheme = toASCIILowercase(components->scheme);
    if (std::find(std::begin(kLinkableSchemes), std::end(kLinkableSchemes), scheme) == std::end(kLinkableSchemes)) {
        return false;
    }
    return !components->user && !components->password;
}

std::string linkMarkup(std::string_view label, std::string_view destination) {
    std::string markup;
    markup.reserve(label.size() + destination.size() + 8);
    markup.append("[").append(label).append("](<").append(encodedDestination(destination)).append(">)");
    return markup;
}

std::string evidenceText(const EvidenceReference& reference, const PageSnapshot& snapshot) {
    const auto& provenance = snapshot.provenance;
    return std::visit(
        [&](const auto& payload) -> std::string {
            using Case = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Case, EvidenceReference::Document>) {
                return std::string(kDocumentEvidencePrefix) + provenance.finalURL;
            } else if constexpr (std::is_same_v<Case, EvidenceReference::DOM>) {
                std::string text =
                    std::string(kDOMEvidencePrefix) + payload.nodeID + std::string(kDOMEvidenceChildPath);
                const auto steps = payload.childPath.indexes();
                for (std::size_t i = 0; i < steps.size(); ++i) {
                    if (i > 0) text += '.';
                    text += std::to_string(steps[i]);
                }
                return text;
            } else if constexpr (std::is_same_v<Case, EvidenceReference::ResponseHeader>) {
                if (payload.index < 0 || static_cast<std::uint64_t>(payload.index) >= provenance.headers.size()) {
                    return std::string(kResponseHeaderUnavailable);
                }
                const auto& header = provenance.headers[static_cast<std::size_t>(payload.index)];
                if (!isExportedHeaderName(header.name)) return std::string(kResponseHeaderOmitted);
                return header.name + ": " + header.value;
            } else if constexpr (std::is_same_v<Case, EvidenceReference::Redirect>) {
                if (payload.index < 0 || static_cast<std::uint64_t>(payload.index) >= provenance.redirects.size()) {
                    return std::string(kRedirectUnavailable);
                }
                const auto& hop = provenance.redirects[static_cast<std::size_t>(payload.index)];
                return std::string(kRedirectEvidencePrefix) + std::to_string(hop.status) + ": " + hop.from +
                       std::string(kArrow) + hop.to;
            } else {
                return std::string(kPolicyEvidencePrefix) + payload.url + std::string(kPolicyEvidenceFetched) +
                       formatISO8601Milliseconds(payload.fetchedAt);
            }
        },
        reference.value);
}

// --- Inline runs ---------------------------------------------------------------------------------------

std::vector<InlineRun> normalizedRuns(const std::vector<InlineRun>& runs, const NodeIDSet& lineBreakNodeIDs) {
    std::vector<InlineRun> copies;
    copies.reserve(runs.size());
    for (const auto& run : runs) copies.push_back(InlineRun{{}, run.styles, run.evidence, run.visibilityHints});

    bool pending = false, hasContent = false, afterBreak = false;
    std::size_t pendingIndex = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (isLineBreakRun(runs[i], lineBreakNodeIDs)) {
            copies[i].text = "\n";
            pending = false;  // white space before a break is dropped
            hasContent = afterBreak = true;
            continue;
        }
        for (auto character : graphemeClusters(runs[i].text)) {
            if (isHTMLWhitespaceCharacter(character)) {
                if (!pending) {
                    pending = true;
                    pendingIndex = i;
                }
                continue;
            }
            if (pending) {
                if (hasContent && !afterBreak) copies[pendingIndex].text += ' ';
                pending = false;
            }
            copies[i].text += character;
            hasContent = true;
            afterBreak = false;
        }
    }
    std::erase_if(copies, [](const InlineRun& run) { return run.text.empty(); });
    return copies;
}

std::string renderRuns(const std::vector<InlineRun>& runs, const NodeIDSet& lineBreakNodeIDs) {
    std::string rendered;
    for (const auto& run : runs) {
        if (run.text == "\n" && isLineBreakRun(run, lineBreakNodeIDs)) {
            rendered += kHardBreak;
            continue;
        }
        const std::string_view text = run.text;
        const std::size_t leading = leadingBlanks(text);
        if (leading == text.size()) {
            rendered += text;
            continue;
        }
        const std::size_t trailing = trailingBlanks(text);
        const std::string_view core = text.substr(leading, text.size() - leading - trailing);
        const bool code = std::any_of(run.styles.begin(), run.styles.end(), [](const InlineRun::Style& style) {
            return std::holds_alternative<InlineRun::Style::Code>(style.value);
        });
        std::string inner = code ? inlineCode(core) : escapeMarkdown(core);
        for (const auto& style : run.styles) {
            if (std::holds_alternative<InlineRun::Style::Strong>(style.value))
                inner = "**" + inner + "**";
            else if (std::holds_alternative<InlineRun::Style::Emphasis>(style.value))
                inner = "*" + inner + "*";
        }
        rendered.append(text.substr(0, leading)).append(inner).append(text.substr(text.size() - trailing));
    }
    return rendered;
}

std::string renderInline(const std::vector<InlineRun>& runs, bool raw, const LinkDestinations& linkDestinations,
                         const NodeIDSet& lineBreakNodeIDs) {
    std::string rendered;
    if (raw) {
        for (const auto& run : runs) rendered += run.text;
        return rendered;
    }
    const auto normalized = normalizedRuns(runs, lineBreakNodeIDs);
    std::size_t lastPartSize = 0;
    for (std::size_t i = 0; i < normalized.size();) {
        const std::string* linkID = nullptr;
        for (const auto& style : normalized[i].styles) {
            if ((linkID = linkNodeID(style))) break;
        }
        std::size_t end = i + 1;
        while (end < normalized.size() &&
               (linkID ? carriesLink(normalized[end], *linkID) : !carriesLink(normalized[end]))) {
            ++end;
        }

        std::vector<InlineRun> group(normalized.begin() + static_cast<std::ptrdiff_t>(i),
                                     normalized.begin() + static_cast<std::ptrdiff_t>(end));
        for (auto& run : group) {
            std::erase_if(run.styles, [](const InlineRun::Style& style) { return linkNodeID(style) != nullptr; });
        }
        const std::size_t leading = leadingBlanks(group.front().text);
        group.front().text.erase(0, leading);
        const std::size_t trailing = trailingBlanks(group.back().text);
        group.back().text.erase(group.back().text.size() - trailing);
        const std::string inner = renderRuns(group, lineBreakNodeIDs);

        const std::string before(leading, ' '), after(trailing, ' ');
        std::optional<std::string_view> destination;
        if (linkID) {
            if (auto found = linkDestinations.find(*linkID); found != linkDestinations.end()) {
                destination = found->second;
            }
        }
        const std::size_t sizeBefore = rendered.size();
        if (destination && isLinkableDestination(*destination) && !inner.empty()) {
            // Two links written back to back would read as one: a blank keeps them apart.
            if (leading == 0 && lastPartSize >= 2 && rendered.ends_with(">)")) rendered += ' ';
            const std::size_t partStart = rendered.size();
            rendered.append(before).append(linkMarkup(inner, *destination)).append(after);
            lastPartSize = rendered.size() - partStart;
        } else {
            rendered.append(before).append(inner).append(after);
            lastPartSize = rendered.size() - sizeBefore;
        }
        i = end;
    }
    return rendered;
}

// --- Content blocks ------------------------------------------------------------------------------------

std::vector<std::string> renderBlocks(const std::vector<ContentBlock>& blocks, const std::vector<LinkOccurrence>& links,
                                      const NodeIDSet& lineBreakNodeIDs) {
    return BlockRenderer(blocks, links, lineBreakNodeIDs).render();
}

std::string listMarker(const ContentBlock& item, const std::vector<ContentBlock>& blocks) {
    if (!item.parentID) return "-";
    auto list = std::find_if(blocks.begin(), blocks.end(),
                             [&](const ContentBlock& block) { return block.id == *item.parentID; });
    if (list == blocks.end() || !isOrderedList(*list)) return "-";
    std::vector<const ContentBlock*> items;
    for (const auto& block : blocks) {
        if (block.parentID == list->id && isKind<ContentBlock::Kind::ListItem>(block)) items.push_back(&block);
    }
    const auto markers = orderedListMarkers(*list, items);
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k]->id == item.id) return markers[k];
    }
    return "-";
}

std::string visibilityNote(const ContentBlock& block) {
    std::vector<std::string> parts;
    if (!block.visibilityHints.empty()) {
        std::string part(kBlockHintsOpen);
        for (std::size_t i = 0; i < block.visibilityHints.size(); ++i) {
            if (i > 0) part += ", ";
            part += toString(block.visibilityHints[i]);
        }
        parts.push_back(part + std::string(kHintsClose));
    }
    std::vector<ContentBlock::VisibilityHint> inlineHints;
    for (const auto& run : block.runs) {
        for (auto hint : run.visibilityHints) {
            if (std::find(inlineHints.begin(), inlineHints.end(), hint) == inlineHints.end())
                inlineHints.push_back(hint);
        }
    }
    if (!inlineHints.empty()) {
        std::string part(kInlineHintsOpen);
        for (std::size_t i = 0; i < inlineHints.size(); ++i) {
            if (i > 0) part += ", ";
            part += toString(inlineHints[i]);
        }
        parts.push_back(part + std::string(kHintsClose));
    }
    std::string note;
    for (const auto& part : parts) note += " " + part;
    return note;
}

std::vector<std::string> prefixedLines(std::string_view text, std::string_view firstLinePrefix,
                                       std::string_view quotePrefix, std::string_view continuationIndent) {
    std::vector<std::string> lines;
    const auto segments = splitAtLineFeeds(text);
    lines.reserve(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        std::string line(quotePrefix);
        if (i == 0)
            line += firstLinePrefix;
        else if (!firstLinePrefix.empty())
            line += continuationIndent;
        line += segments[i];
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string tableRowLine(std::size_t index, const std::vector<TableCellText>& row) {
    std::string line = std::string(kTableRowPrefix) + std::to_string(index + 1) + ": ";
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) line += "; ";
        if (row[i].header) line += kHeaderCellPrefix;
        // The row is one line: bars get a second backslash and line feeds become separators.
        std::string barsEscaped;
        for (auto character : graphemeClusters(row[i].text)) {
            if (character == "|")
                barsEscaped += "\\|";
            else
                barsEscaped += character;
        }
        const auto segments = splitAtLineFeeds(barsEscaped);
        for (std::size_t k = 0; k < segments.size(); ++k) {
            if (k > 0) line += "; ";
            line += segments[k];
        }
    }
    return line;
}

}  // namespace quiverbed::SnapshotExporter
