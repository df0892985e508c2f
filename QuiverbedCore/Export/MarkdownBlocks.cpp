#include "QuiverbedCore/Export/MarkdownBlocks.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <variant>

#include "QuiverbedCore/Export/MarkdownCode.h"
#include "QuiverbedCore/Export/MarkdownEscaping.h"
#include "QuiverbedCore/Export/MarkdownLines.h"
#include "QuiverbedCore/Export/MarkdownListMarkers.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed::SnapshotExporter {
namespace {

constexpr std::string_view kBlockHintsOpen = "**[";
constexpr std::string_view kInlineHintsOpen = "**[inline markup: ";
constexpr std::string_view kHintsClose = "]**";
constexpr std::string_view kTableRowPrefix = "- Row ";
constexpr std::string_view kHeaderCellPrefix = "Header: ";
constexpr std::string_view kTableCaptionPrefix = "Table caption: ";
constexpr std::string_view kQuotePrefix = "> ";
constexpr std::string_view kPreformattedInfo = "text";

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

template <class Case>
bool isKind(const ContentBlock& block) {
    return std::holds_alternative<Case>(block.kind.value);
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

// What a block inherits from its ancestors. Worked out once per block from its parent's, so deep nesting
// costs no walk per block.
struct Ancestry {
    bool computed = false;
    bool inProgress = false;
    std::size_t container = kNone;  // the nearest quotation or list-item ancestor
    std::size_t nearestListItem = kNone;
    bool insideTable = false;
};

// What follows a list marker and its one blank. A reader takes further blanks as part of the separator and moves
// the item's content column past them, so the item's indented lines would fall out of it; a text that begins
// with a blank, or an item with only a note, starts at the column the continuation indent assumes.
std::string afterMarker(std::string_view content) {
    const auto first = content.find_first_not_of(" \t");
    return std::string(first == std::string_view::npos ? std::string_view() : content.substr(first));
}

// Preformatted text inside a table row: a code span on the row's one line, its lines joined as the row
// joins a cell's lines.
std::string codeOnOneLine(std::string_view raw) {
    const auto isLineEndingByte = [](char c) { return c == '\n' || c == '\r'; };
    while (!raw.empty() && isLineEndingByte(raw.front())) raw.remove_prefix(1);
    while (!raw.empty() && isLineEndingByte(raw.back())) raw.remove_suffix(1);
    std::string joined;
    const auto lines = splitAtLineEndings(raw);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += "; ";
        joined += lines[i];
    }
    return inlineCode(joined);
}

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
        markerPending_.assign(blocks.size(), false);
        for (const auto& link : links) {
            std::string destination =
                link.destination && link.destination->url ? *link.destination->url : std::string();
            linkDestinations_.try_emplace(link.id, std::move(destination));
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
            rows_.back().push_back({cell->header, inlineText(block, false, false) + visibilityNote(block)});
        } else if (isKind<ContentBlock::Kind::TableRow>(block)) {
            if (rows_.empty() || !rows_.back().empty()) rows_.emplace_back();
        } else if (isKind<ContentBlock::Kind::Table>(block)) {
            writePendingRows();
            inTable_ = true;
        } else if (inTable_ && ancestry(index).insideTable) {
            std::string content = tableContent(block) + visibilityNote(block);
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

    // Inside a table every block adds to one line, so preformatted text comes as a code span: written raw it
    // would be page markup.
    std::string tableContent(const ContentBlock& block) const {
        if (!isKind<ContentBlock::Kind::Preformatted>(block)) return inlineText(block, false, false);
        const std::string raw = inlineText(block, true, false);
        return trimUnicodeWhiteSpace(raw).empty() ? std::string() : codeOnOneLine(raw);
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
        // A heading's or landmark's text follows its markup on the line; any other block's begins a line.
        const std::string text =
            inlineText(block, raw, !isKind<Kind::Heading>(block) && !isKind<Kind::Landmark>(block));
        const std::string notes = visibilityNote(block);
        if (trimUnicodeWhiteSpace(text).empty() && block.visibilityHints.empty()) {
            // An item without text of its own lends its marker to the first block written inside it.
            if (isKind<Kind::ListItem>(block)) markerPending_[index] = true;
            return;
        }
        const bool listLine = isKind<Kind::List>(block) || isKind<Kind::ListItem>(block);
        const bool writesNothing = text.empty() && (isKind<Kind::Landmark>(block) || isKind<Kind::Other>(block));
        if (!listLine && !writesNothing) leaveListLines();

        // Inside a list item every block is written inside it: a line that falls out of the item ends the
        // list, and the item's later content, indented, would read as code.
        const bool insideItem = ancestry(index).nearestListItem != kNone;
        const bool writes = !writesNothing && !(isKind<Kind::List>(block) && text.empty());
        const std::string firstPrefix = writes ? containerPrefix(index, true) : std::string();
        const std::string prefix = containerPrefix(index, false);
        // The first line carries a marker exactly when its prefix differs from the indent of the rest.
        const bool opensItem = writes && firstPrefix != prefix;

        std::visit(
            [&](const auto& kind) {
                using Case = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<Case, Kind::Heading>) {
                    const auto level = static_cast<std::size_t>(std::clamp<std::int64_t>(kind.level, 1, 6));
                    output_.push_back(firstPrefix + std::string(level, '#') + " " + singleLine(text + notes));
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::Paragraph>) {
                    appendLines(prefixedLines(opensItem ? afterMarker(text + notes) : text + notes, firstPrefix, "",
                                              prefix));
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::List>) {
                    if (text.empty()) return;
                    output_.push_back((insideItem ? firstPrefix : std::string()) + (kind.ordered ? "1. " : "- ") +
                                      text);
                } else if constexpr (std::is_same_v<Case, Kind::ListItem>) {
                    const std::string content = afterMarker(text + notes);
                    const std::string& label = labelOf(index);
                    output_.push_back(firstPrefix + markerOf(index) + " " + label +
                                      (label.empty() || content.empty() ? "" : " ") + content);
                } else if constexpr (std::is_same_v<Case, Kind::Quotation>) {
                    const std::string quoted = text + notes;  // the segments point into it
                    const auto segments = splitAtLineFeeds(quoted);
                    for (std::size_t i = 0; i < segments.size(); ++i) {
                        output_.push_back((i == 0 ? firstPrefix : prefix) + std::string(kQuotePrefix) +
                                          std::string(segments[i]));
                    }
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::Preformatted>) {
                    const std::string fenced = fencedBlock(text, kPreformattedInfo);
                    if (!insideItem) {
                        output_.push_back(fenced);
                    } else {
                        const auto lines = splitAtLineEndings(fenced);
                        for (std::size_t i = 0; i < lines.size(); ++i) {
                            output_.push_back((i == 0 ? firstPrefix : prefix) + std::string(lines[i]));
                        }
                    }
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::Landmark>) {
                    if (text.empty()) return;
                    output_.push_back((insideItem ? firstPrefix : std::string()) + "**" +
                                      escapeMarkdown(capitalized(kind.name)) + ":** " + text + notes);
                    output_.emplace_back();
                } else if constexpr (std::is_same_v<Case, Kind::Other>) {
                    if (text.empty()) return;
                    if (insideItem) {
                        appendLines(prefixedLines(opensItem ? afterMarker(text + notes) : text + notes, firstPrefix,
                                                  "", prefix));
                    } else {
                        output_.push_back(firstPrefix + text + notes);
                    }
                    output_.emplace_back();
                }
                // Table kinds never reach here.
            },
            block.kind.value);
    }

    // What puts a line inside every quotation and list item around the block, outermost first: "> " for a
    // quotation, blanks as wide as its marker and one more for a list item. On a block's first line an
    // item whose marker is still to be written gets it there instead, once. An item whose number is text
    // lends it only to text: before a heading, list, quotation or code block it is written on a line of its own
    // and an empty one, as that text would otherwise run on into it or swallow its first line.
    std::string containerPrefix(std::size_t index, bool firstLine) {
        std::vector<std::size_t> containers;
        for (std::size_t c = ancestry(index).container; c != kNone; c = ancestry_[c].container) containers.push_back(c);
        std::string prefix;
        for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
            const std::size_t container = *it;
            if (isKind<ContentBlock::Kind::Quotation>(blocks_[container])) {
                prefix += kQuotePrefix;
            } else if (firstLine && markerPending_[container]) {
                markerPending_[container] = false;
                const std::string& label = labelOf(container);
                if (label.empty()) {
                    prefix += markerOf(container) + " ";
                } else if (opensWithText(blocks_[index])) {
                    prefix += markerOf(container) + " " + label + " ";
                } else {
                    output_.push_back(prefix + markerOf(container) + " " + label);
                    output_.emplace_back(prefix.substr(0, prefix.find_last_not_of(' ') + 1));
                    prefix.append(markerOf(container).size() + 1, ' ');
                }
            } else {
                prefix.append(markerOf(container).size() + 1, ' ');
            }
        }
        return prefix;
    }

    // Blocks whose first line is text after the prefix.
    static bool opensWithText(const ContentBlock& block) {
        return isKind<ContentBlock::Kind::Paragraph>(block) || isKind<ContentBlock::Kind::Other>(block) ||
               isKind<ContentBlock::Kind::Landmark>(block);
    }

    // List lines follow one another without an empty line, so items stay together. Anything else after them
    // needs one: without it a Markdown reader continues the last item with the next paragraph.
    void leaveListLines() {
        if (!output_.empty() && !output_.back().empty()) output_.emplace_back();
    }

    void appendLines(std::vector<std::string> lines) {
        for (auto& line : lines) output_.push_back(std::move(line));
    }

    std::string inlineText(const ContentBlock& block, bool raw, bool atLineStart = true) const {
        return renderInline(block.runs, raw, linkDestinations_, lineBreakNodeIDs_, atLineStart);
    }

    const std::string& markerOf(std::size_t item) { return itemMarker(item).marker; }
    const std::string& labelOf(std::size_t item) { return itemMarker(item).label; }

    const ItemMarker& itemMarker(std::size_t item) {
        if (!markers_[item].marker.empty()) return markers_[item];
        const std::size_t list = parent_[item];
        if (list == kNone || !isOrderedList(blocks_[list])) {
            markers_[item] = {"-", ""};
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
                const bool parentIsContainer = parentIsItem || isKind<ContentBlock::Kind::Quotation>(parentBlock);
                derived.container = parentIsContainer ? parent : above.container;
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
    std::vector<ItemMarker> markers_;
    std::vector<bool> markerPending_;  // list items not yet written whose marker waits for their first block
    LinkDestinations linkDestinations_;

    std::vector<std::vector<TableCellText>> rows_;
    bool inTable_ = false;
    std::vector<std::string> output_;
};

}  // namespace

std::vector<std::string> renderBlocks(const std::vector<ContentBlock>& blocks, const std::vector<LinkOccurrence>& links,
                                      const NodeIDSet& lineBreakNodeIDs) {
    return BlockRenderer(blocks, links, lineBreakNodeIDs).render();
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
        // The row is one line: line feeds become separators. It is a list item, not a table, so a bar in the
        // cell's text is text and takes no escape.
        const auto segments = splitAtLineFeeds(row[i].text);
        for (std::size_t k = 0; k < segments.size(); ++k) {
            if (k > 0) line += "; ";
            line += segments[k];
        }
    }
    // Any other line ending would still end the row early.
    return singleLine(line);
}

}  // namespace quiverbed::SnapshotExporter
