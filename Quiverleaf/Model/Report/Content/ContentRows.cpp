/*
 * Turns the blocks and images of a page into the rows a report draws, and into measures that size
 * them without building every row. `ContentRowContext` supplies the page index, the item list and
 * the interface texts, from the render cache where there is one and otherwise made on first use.
 * Items pass through `itemView`, which picks an image, table or text row. A table builds its own
 * items at once and hands its lines to `ContentTableLines`, while `tableRow` and `tableLineShape`
 * give one line drawn or merely measured. Those two paths must agree, so a change to spacing,
 * padding or indentation belongs in both.
 */
#include "Quiverleaf/Model/Report/Content/ContentRows.h"

#include <algorithm>
#include <cctype>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Model/Presentation/ListItemLines.h"
#include "Quiverleaf/Model/Report/Content/PageHiddenElements.h"

namespace quiverleaf {

namespace {

// Interface-text keys.
constexpr const char* kInspectElementHelp = "Inspect this element’s markup";
constexpr const char* kInspectMarkup = "Inspect Markup";
constexpr const char* kInlineHintsNote = "Contains inline visibility hints; computed visibility is unknown.";
constexpr const char* kInspectTableHelp = "Inspect table markup";
constexpr const char* kSpansNote = "Cells follow document order. Row and column spans are available in the markup "
                                   "inspector.";
// Built in code and shown verbatim.
constexpr const char* kImageLabel = "IMAGE";
// The hint names stand between the two parts, joined by commas: hints a and b give "Markup hints:
// a, b; computed visibility is unknown."
constexpr const char* kHintsPrefix = "Markup hints: ";
constexpr const char* kHintsSuffix = "; computed visibility is unknown.";
constexpr CountedText kTableBadge{"TABLE · %lld row", "TABLE · %lld rows"};

constexpr int kIndentStep = 16;
constexpr int kMaximumIndentLevels = 6;
constexpr int kPreformattedPadding = 14;
constexpr int kImageLabelTopMargin = 13;
constexpr int kTopLevelFrameSpacing = 16;

using Kind = ContentBlock::Kind;

template <typename Case>
bool is(const ContentBlock::Kind& kind) {
    return std::holds_alternative<Case>(kind.value);
}

std::string upperCased(std::string text) {
    // `std::toupper` is undefined for negative values, which a plain char can have for bytes
    // outside ASCII, hence the cast.
    for (auto& character : text) character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    return text;
}

int labelTopMargin(const ContentBlock::Kind& kind) {
    if (auto heading = std::get_if<Kind::Heading>(&kind.value)) {
        if (heading->level == 1) return 13;
        if (heading->level == 2) return 8;
    }
    return 5;
}

// The list item whose line the block opens in the item's stead, if it opens one.
const ContentBlock* openedListItem(const ContentBlock& block, const ContentRowContext& context) {
    // The index maps a text block's id to the id of its list item. The result is null both for a
    // block that opens no item and for an item whose id the page does not have.
    const auto& items = context.index().textBlockListItems;
    auto item = items.find(block.id);
    return item == items.end() ? nullptr : context.block(item->second);
}

// `nested` marks an item inside a table. Nested images and tables get no frame spacing, while text
// rows keep theirs. `trimsTrailingSpacing` removes only the space below.
ContentItemView itemView(const ReaderContentItem& item, const ContentRowContext& context, bool nested,
                         bool trimsTrailingSpacing) {
    ContentItemView view;
    view.id = item.id();
    view.nestedAnchor = nested;
    if (auto image = item.asImage()) {
        view.direction = TextDirections::ofImage(*image->shared, context.document());
        view.body = ContentRows::imageRow(image->shared, context);
        if (!nested) {
            view.spacingAbove = kTopLevelFrameSpacing;
            view.spacingBelow = trimsTrailingSpacing ? 0 : kTopLevelFrameSpacing;
        }
        return view;
    }
    // An item that is not an image must hold a block, as the pointer is used unchecked. The image
    // case therefore has to return first.
    const auto& part = *item.asBlock();
    const ContentBlock& block = part.block();
    view.direction = TextDirections::ofBlock(block, context.document());
    if (is<Kind::Table>(block.kind)) {
        view.body = ContentRows::table(block, context);
        if (!nested) {
            view.spacingAbove = kTopLevelFrameSpacing;
            view.spacingBelow = trimsTrailingSpacing ? 0 : kTopLevelFrameSpacing;
        }
        return view;
    }
    view.body = ContentRows::blockRow(block, part.segment, context);
    // A paragraph cut into three rows gets 0 below the first two and 16 below the last, so that it
    // still reads as one paragraph.
    view.spacingAbove = ContentRows::spacingAbove(block, context.markup());
    // A text cut for being long reads on into its next row.
    view.spacingBelow =
        trimsTrailingSpacing || part.continues ? 0 : ContentRows::spacingBelow(block, context.markup());
    return view;
}

}  // namespace

// --- Context -----------------------------------------------------------------------------------------------------

ContentRowContext::ContentRowContext(const PageSnapshot& snapshot, const ParsedDocument* document,
                                     ReaderRenderCache* renderCache, bool mainOnly, std::string query,
                                     double textSize, bool markup)
    : snapshot_(snapshot),
      document_(document),
      renderCache_(renderCache),
      mainOnly_(mainOnly),
      query_(std::move(query)),
      textSize_(textSize),
      markup_(markup) {}

// Only the cache looks at `segment`. Without one, the whole block is styled anew on each call.
std::shared_ptr<const StyledText> ContentRowContext::text(const ContentBlock& block, std::int64_t segment) const {
    if (renderCache_) return renderCache_->renderedText(block, segment, textSize_);
    return std::make_shared<const StyledText>(
        styledBlockText(block, index(), textSize_, TextDirections::ofBlock(block, document_)));
}

// Measures the plain text of the whole block, whatever segment is asked about, and so needs no
// styling.
TextMeasure ContentRowContext::textMeasure(const ContentBlock& block) const {
    return ContentRows::measureText(blockText(block, index(), document_));
}

// The index is made at most once per context and kept, although the method is const. The same goes
// for the other values kept on first use, so two threads must not call into one context at the
// same time.
const ReaderPresentationIndex& ContentRowContext::index() const {
    if (renderCache_) return renderCache_->index();
    if (!index_) index_ = std::make_shared<const ReaderPresentationIndex>(snapshot_, document_);
    return *index_;
}

// Sees to it that an item's marker is drawn once. When a paragraph opens the item's line, the item
// itself gives no marker and the paragraph gives the item's.
std::optional<std::string> ContentRowContext::lineMarker(const ContentBlock& block) const {
    const auto& index = this->index();
    if (is<Kind::ListItem>(block.kind)) {
        if (index.listItemTextBlocks.contains(block.id)) return std::nullopt;
        return listMarker(block);
    }
    if (const ContentBlock* listItem = openedListItem(block, *this)) return listMarker(*listItem);
    return std::nullopt;
}

std::string ContentRowContext::listMarker(const ContentBlock& item) const {
    // The index holds every list item's marker; any other block has the bullet.
    const auto& markers = index().listMarkers;
    if (auto found = markers.find(item.id); found != markers.end()) return found->second;
    return std::string(ListNumbering::kBullet);
}

const std::vector<const ContentBlock*>& ContentRowContext::children(const std::string& blockID) const {
    // The empty list is static so that a block without children can return a reference too.
    static const std::vector<const ContentBlock*> kNone;
    const auto& children = index().childrenByParent;
    auto found = children.find(blockID);
    return found == children.end() ? kNone : found->second;
}

// Each key is looked up once per context. Table rows ask for the same few texts again and again. A
// text once found stays as it is for the life of the context.
const std::string& ContentRowContext::interfaceText(const std::string& key) const {
    auto found = interfaceTexts_.find(key);
    if (found == interfaceTexts_.end()) found = interfaceTexts_.emplace(key, L10n::string(key)).first;
    return found->second;
}

const std::vector<ReaderContentItem>& ContentRowContext::allItems() const {
    if (!allItems_) {
        allItems_ = renderCache_ ? renderCache_->items(mainOnly_, query_, false)
                                 : std::make_shared<const std::vector<ReaderContentItem>>(
                                       ReaderPresentation::items(snapshot_, document_, mainOnly_, query_));
    }
    return *allItems_;
}

// Covers the same scope and search as `allItems`. Without a cache the index is given its own copy
// of that list.
const ReaderItemIndex& ContentRowContext::itemIndex() const {
    if (!itemIndex_) {
        itemIndex_ = renderCache_ ? renderCache_->itemIndex(mainOnly_, query_)
                                  : std::make_shared<const ReaderItemIndex>(
                                        std::make_shared<const std::vector<ReaderContentItem>>(allItems()));
    }
    return *itemIndex_;
}

// Counts the lists and quotations from the block up to the root, the block itself included. For an
// item in a list in a quotation the item adds 0, the list 1 and the quotation 1, which makes 2.
int ContentRowContext::levelsFrom(const ContentBlock& block) const {
    // Neighbouring rows often share a parent, so remembering the last answer saves repeating the
    // walk. It is keyed by address, which relies on the page's blocks staying where they are while
    // the context is in use.
    if (levelsFrom_.first == &block) return levelsFrom_.second;
    int levels = 0;
    const ContentBlock* current = &block;
    // A page's parent ids form a tree; a damaged one must not keep the walk going for ever.
    for (std::size_t steps = 0; current && steps <= snapshot_.blocks.size(); ++steps) {
        if (is<Kind::List>(current->kind) || is<Kind::Quotation>(current->kind)) ++levels;
        current = current->parentID ? this->block(*current->parentID) : nullptr;
    }
    levelsFrom_ = {&block, levels};
    return levels;
}

// Null for an id the page does not have. Callers that follow parent ids must test for it.
const ContentBlock* ContentRowContext::block(const std::string& id) const {
    // From the page's index: every row asks, and a map of its own would cost each row a pass over the page.
    const auto& blocks = index().blocksByID;
    auto found = blocks.find(id);
    return found == blocks.end() ? nullptr : found->second;
}

// --- Rows ----------------------------------------------------------------------------------------------------------

namespace ContentRows {

std::string markupLabel(const ContentBlock::Kind& kind) {
    // The return type is spelled out because the branches return literals, strings and an empty
    // initializer, from which no single type could be deduced.
    return std::visit(
        [](const auto& value) -> std::string {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, Kind::Heading>) return "H" + std::to_string(value.level);
            if constexpr (std::is_same_v<Case, Kind::List>) return value.ordered ? "OL" : "UL";
            if constexpr (std::is_same_v<Case, Kind::TableCell>) return value.header ? "TH" : "TD";
            // These kinds show the name they carry, upper-cased, so nav becomes NAV. A kind that
            // no branch names ends with an empty label.
            if constexpr (std::is_same_v<Case, Kind::Landmark> || std::is_same_v<Case, Kind::Other>) {
                return upperCased(value.name);
            }
            if constexpr (std::is_same_v<Case, Kind::Paragraph>) return "P";
            if constexpr (std::is_same_v<Case, Kind::ListItem>) return "LI";
            if constexpr (std::is_same_v<Case, Kind::Table>) return "TABLE";
            if constexpr (std::is_same_v<Case, Kind::TableRow>) return "TR";
            if constexpr (std::is_same_v<Case, Kind::Quotation>) return "BLOCKQUOTE";
            if constexpr (std::is_same_v<Case, Kind::Preformatted>) return "PRE";
            return {};
        },
        kind.value);
}

BlockFont font(const ContentBlock::Kind& kind, double textSize) {
    if (auto heading = std::get_if<Kind::Heading>(&kind.value)) {
        // Added to the text size for levels 1 to 5: at size 16 the headings are 35, 27, 22, 19 and
        // 17.
        static constexpr double kHeadingIncrease[] = {19, 11, 6, 3, 1};
        // Other levels would index outside the table. They keep the plain text size, so a level 6
        // heading at size 16 stays 16 and differs only by the flag set for headings.
        const bool listed = heading->level >= 1 && heading->level <= 5;
        return {textSize + (listed ? kHeadingIncrease[heading->level - 1] : 0), true, false};
    }
    if (auto cell = std::get_if<Kind::TableCell>(&kind.value)) return {textSize, cell->header, false};
    if (is<Kind::Preformatted>(kind)) return {textSize - 1, false, true};
    return {textSize, false, false};
}

// For callers without a context: both texts are looked up on each call. The overload below takes
// them from the context, which keeps them for the next row.
MarkupLabelButton markupLabelButton(const std::string& label, ReaderSelection selection, int topMargin) {
    return {label, std::move(selection), L10n::string(kInspectElementHelp),
            L10n::string("Inspect " + label + " markup"), topMargin};
}

MarkupLabelButton markupLabelButton(const std::string& label, ReaderSelection selection, int topMargin,
                                    const ContentRowContext& context) {
    // The label is part of the key: H2 asks for "Inspect H2 markup". Each distinct label therefore
    // adds one more text to those the context keeps.
    return {label, std::move(selection), context.interfaceText(kInspectElementHelp),
            context.interfaceText("Inspect " + label + " markup"), topMargin};
}

// Counts from the parent, so a list is not indented by itself but its items are. An item of a
// top-level list has one level and gets 16. From six levels on the indentation stays at 96. A
// parent the page does not have counts as no level.
int indentation(const ContentBlock& block, const ContentRowContext& context) {
    if (!block.parentID) return 0;
    const ContentBlock* parent = context.block(*block.parentID);
    return kIndentStep * std::min(parent ? context.levelsFrom(*parent) : 0, kMaximumIndentLevels);
}

// Gives up to two notes, the block's own hints first. Hints on the block are named one by one,
// while hints on its runs are only reported as present, once however many runs have them.
std::vector<std::string> visibilityNotes(const ContentBlock& block) {
    std::vector<std::string> notes;
    if (!block.visibilityHints.empty()) {
        std::string note = kHintsPrefix;
        for (std::size_t index = 0; index < block.visibilityHints.size(); ++index) {
            if (index > 0) note += ", ";
            note += quiverbed::toString(block.visibilityHints[index]);
        }
        note += kHintsSuffix;
        notes.push_back(std::move(note));
    }
    const bool inlineHints =
        std::any_of(block.runs.begin(), block.runs.end(), [](const auto& run) { return !run.visibilityHints.empty(); });
    if (inlineHints) notes.push_back(L10n::string(kInlineHintsNote));
    return notes;
}

// A block without runs has no text to set apart: its kind does not matter, and it gets a little
// room only while the markup labels are shown.
int spacingAbove(const ContentBlock& block, bool markup) {
    if (block.runs.empty()) return markup ? 4 : 0;
    if (is<Kind::Heading>(block.kind)) return 24;
    if (is<Kind::Quotation>(block.kind) || is<Kind::Preformatted>(block.kind)) return 12;
    return 0;
}

int spacingBelow(const ContentBlock& block, bool markup) {
    if (block.runs.empty()) return markup ? 4 : 0;
    if (is<Kind::Paragraph>(block.kind) || is<Kind::Quotation>(block.kind) || is<Kind::Preformatted>(block.kind)) {
        return 16;
    }
    if (is<Kind::ListItem>(block.kind)) return 8;
    // Headings end up here with 12 below, half of the 24 they have above.
    return 12;
}

// `measure` for an item not yet built repeats these choices for sizing. Whatever here changes the
// height or width of a row has to change there too.
ContentBlockRow blockRow(const ContentBlock& block, std::int64_t segment, const ContentRowContext& context) {
    ContentBlockRow row;
    row.blockID = block.id;
    row.segment = segment;
    if (context.markup()) {
        // The line a list item's text opens is the item's: its label names and inspects the item.
        const ContentBlock* item = openedListItem(block, context);
        // The margin still follows the block whose text is drawn. A level 1 heading that opens a
        // list item is labelled LI but keeps the top margin of 13.
        const ContentBlock& labelled = item ? *item : block;
        row.markupLabel = markupLabelButton(markupLabel(labelled.kind),
                                            ReaderSelection{ReaderSelection::Block{labelled.id}},
                                            labelTopMargin(block.kind), context);
    }
    // Only the first row of a text cut into several shows the marker. Otherwise each part would
    // look like an item of its own.
    if (segment == 0) row.listMarker = context.lineMarker(block);
    // Without runs the row's text stays null, which `measure` checks before reading it.
    if (!block.runs.empty()) row.text = context.text(block, segment);
    row.font = font(block.kind, context.textSize());
    if (const auto* heading = std::get_if<Kind::Heading>(&block.kind.value)) row.headingLevel = heading->level;
    row.visibilityNotes = visibilityNotes(block);
    row.padding = is<Kind::Preformatted>(block.kind) ? kPreformattedPadding : 0;
    row.indentation = indentation(block, context);
    row.inListItem = ReaderPresentation::standsInListItem(
        block, [&context](const std::string& id) { return context.block(id); }, context.index().textBlockListItems,
        context.snapshot().blocks.size());
    row.inspectTitle = context.interfaceText(kInspectMarkup);
    // This selects the block itself, even where the label above selects the list item it opens.
    row.inspectSelection = ReaderSelection{ReaderSelection::Block{block.id}};
    return row;
}

ContentImageRow imageRow(std::shared_ptr<const ImageOccurrence> image, const ContentRowContext& context) {
    ContentImageRow row;
    // The label reads the image's id, so it has to be made before the image is moved into the row.
    // With markup shown the image must not be null.
    if (context.markup()) {
        row.markupLabel =
            markupLabelButton(kImageLabel, ReaderSelection{ReaderSelection::Image{image->id}}, kImageLabelTopMargin,
                              context);
    }
    row.image = std::move(image);
    return row;
}

// Tables can stand inside tables: a cell's items go through `nestedItem`, which comes back here
// for a table block.
ContentTable table(const ContentBlock& tableBlock, const ContentRowContext& context) {
    ContentTable view;
    view.tableID = tableBlock.id;
    view.badgeHelp = context.interfaceText(kInspectTableHelp);
    view.inspectSelection = ReaderSelection{ReaderSelection::Block{tableBlock.id}};

    const auto& items = context.itemIndex();
    for (const auto& item : items.tableItems(tableBlock, context.index())) {
        view.items.push_back(nestedItem(item, context));
    }
    // Made before the badge, which takes its count from here. One line reads "TABLE · 1 row" and
    // twelve read "TABLE · 12 rows" before translation.
    view.lines = std::make_shared<ContentTableLines>(tableBlock, context);
    view.badge = localizedCount(kTableBadge, static_cast<std::int64_t>(view.lines->size()));
    if (context.index().tablesWithSpans.contains(tableBlock.id)) view.spansNote = context.interfaceText(kSpansNote);
    return view;
}

// Builds one line in full. An empty cell is still added, with no items, so that the cells after it
// keep their places.
ContentTableRow tableRow(const ContentBlock& row, const ContentRowContext& context) {
    ContentTableRow line{row.id, {}, PageHiddenElements::hiddenByThePage(row)};
    const auto& cells = context.children(row.id);
    line.cells.reserve(cells.size());
    for (const ContentBlock* cell : cells) {
        ContentTableCell built{cell->id, {}};
        const auto* kind = std::get_if<Kind::TableCell>(&cell->kind.value);
        // A child of the row that is not a table cell still takes up a cell, as an ordinary one.
        built.header = kind && kind->header;
        // The cell's items are found through its evidence in the index of the whole item list, so
        // the scope and search in force apply inside tables as well.
        const auto cellItems = context.itemIndex().topLevelItems(cell->evidence);
        built.items.reserve(cellItems.size());
        for (const auto& item : cellItems) built.items.push_back(nestedItem(item, context));
        line.cells.push_back(std::move(built));
    }
    return line;
}

// Walks the same cells and items as `tableRow`, in the same order, but measures them instead of
// building rows. Shapes stand in for lines not built when tables are compared, so the two walks
// must not drift apart.
ContentTableLineShape tableLineShape(const ContentBlock& row, const ContentRowContext& context) {
    ContentTableLineShape line{row.id, PageHiddenElements::hiddenByThePage(row), {}};
    const auto& cells = context.children(row.id);
    line.cells.reserve(cells.size());
    for (const ContentBlock* cell : cells) {
        ContentTableLineShape::Cell shape;
        shape.id = cell->id;
        const auto* kind = std::get_if<Kind::TableCell>(&cell->kind.value);
        shape.header = kind && kind->header;
        const auto cellItems = context.itemIndex().topLevelItems(cell->evidence);
        shape.items.reserve(cellItems.size());
        for (const auto& item : cellItems) {
            shape.items.push_back(measure(item, context));
            const auto* part = item.asBlock();
            // The same rule as `holdsMoreThanItsText` applies to a built cell. The cell's own text
            // does not count, nor does an image; a block of another id or a nested table does.
            if (part && (part->block().id != cell->id || is<Kind::Table>(part->block().kind)))
                shape.holdsMoreThanItsText = true;
        }
        line.cells.push_back(std::move(shape));
    }
    return line;
}

// Words and lines are counted in characters, `bytes` in bytes without newlines. "Hi there", a
// newline and "you" give 11 bytes, a longest word of 5, a longest line of 8 and one more in
// `lines`.
TextMeasure measureText(std::string_view text) {
    constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
    TextMeasure measured;
    std::size_t word = 0, line = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char byte = text[at];
        if (byte == '\n') {
            // A newline ends the word and the line alike, so both are compared with the longest so
            // far before they start again at 0.
            measured.longestWord = std::max(measured.longestWord, word);
            measured.longestLine = std::max(measured.longestLine, line);
            word = line = 0;
            ++measured.lines;
            continue;
        }
        // Pages fill empty cells with no-break spaces: a character of a word, but blank.
        if (text.substr(at, kNoBreakSpace.size()) == kNoBreakSpace) {
            // Adds two bytes but one character, and leaves `shows` alone. This has to come before
            // the byte count below, where its first byte would pass for visible text.
            measured.bytes += kNoBreakSpace.size();
            at += kNoBreakSpace.size() - 1;
            ++word;
            ++line;
            continue;
        }
        ++measured.bytes;
        if (std::string_view(" \t\r\f").find(byte) == std::string_view::npos) measured.shows = true;
        // Later bytes of a UTF-8 character match this mask and add no width. An é adds 2 to
        // `bytes` but 1 to the word and to the line.
        if ((static_cast<unsigned char>(byte) & 0xC0) == 0x80) continue;  // inside a character
        ++line;
        // Only a space or a tab ends a word within a line. Both have already been counted in the
        // line's length.
        if (byte == ' ' || byte == '\t') {
            measured.longestWord = std::max(measured.longestWord, word);
            word = 0;
        } else {
            ++word;
        }
    }
    // The last word and line have no newline after them. Without this step "abc" would leave both
    // maxima untouched.
    measured.longestWord = std::max(measured.longestWord, word);
    measured.longestLine = std::max(measured.longestLine, line);
    return measured;
}

// Measures a row already built, so the text is that of the row's own segment and the spacing is
// taken as the row has it.
ContentItemMeasure measure(const ContentItemView& item) {
    ContentItemMeasure measured;
    measured.spacingAbove = item.spacingAbove;
    measured.spacingBelow = item.spacingBelow;
    std::visit(
        [&measured](const auto& body) {
            using Case = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<Case, ContentBlockRow>) {
                if (body.text) measured.text = measureText(body.text->text);
                measured.font = body.font;
                measured.padding = body.padding;
                measured.indentation = body.indentation;
                measured.markupLabel = body.markupLabel.has_value();
                measured.listMarker = body.listMarker.has_value();
                measured.inListItem = body.inListItem;
                measured.visibilityNotes = body.visibilityNotes;
            }
            if constexpr (std::is_same_v<Case, ContentImageRow>) {
                measured.image = body.image;
                measured.markupLabel = body.markupLabel.has_value();
            }
            // Not owned: a measure lives no longer than what it measures.
            if constexpr (std::is_same_v<Case, ContentTable>)
                measured.table = std::shared_ptr<const ContentTable>(std::shared_ptr<const ContentTable>(), &body);
        },
        item.body);
    return measured;
}

// Measures an item of a table cell before any row exists for it. The result has to match what
// `nestedItem` would build.
ContentItemMeasure measure(const ReaderContentItem& item, const ContentRowContext& context) {
    ContentItemMeasure measured;
    if (auto image = item.asImage()) {
        // No spacing is set, as `itemView` gives none to a nested image. The same holds for the
        // nested table below.
        measured.image = image->shared;
        measured.markupLabel = context.markup();
        return measured;
    }
    const auto& part = *item.asBlock();
    const ContentBlock& block = part.block();
    if (is<Kind::Table>(block.kind)) {
        // The table is built only for this measure, so the measure owns it, unlike the one taken
        // from a finished row.
        measured.table = std::make_shared<const ContentTable>(table(block, context));
        return measured;
    }
    // As blockRow and itemView have it, without the strings only a drawn row shows.
    if (!block.runs.empty()) measured.text = context.textMeasure(block);
    measured.font = font(block.kind, context.textSize());
    measured.padding = is<Kind::Preformatted>(block.kind) ? kPreformattedPadding : 0;
    measured.indentation = indentation(block, context);
    measured.markupLabel = context.markup();
    // As in `blockRow`, only the first segment has the marker.
    measured.listMarker = part.segment == 0 && context.lineMarker(block).has_value();
    measured.inListItem = ReaderPresentation::standsInListItem(
        block, [&context](const std::string& id) { return context.block(id); }, context.index().textBlockListItems,
        context.snapshot().blocks.size());
    measured.visibilityNotes = visibilityNotes(block);
    measured.spacingAbove = spacingAbove(block, context.markup());
    // A nested item is never trimmed, so only a text that continues in the next row loses the
    // space below.
    measured.spacingBelow = part.continues ? 0 : spacingBelow(block, context.markup());
    return measured;
}

bool sameImageAnywhere(const ImageOccurrence& left, const ImageOccurrence& right) {
    // What an image shows: not its id, nor where its page's nodes hold it.
    const auto placeless = [](const ImageOccurrence& image) {
        // Works on copies, as the occurrences are shared. Whatever is not cleared here counts as a
        // visible difference, and so will a field added to the type later.
        auto copy = image;
        copy.id.clear();
        copy.evidence = {};
        for (auto& candidate : copy.candidates) candidate.evidence = {};
        return copy;
    };
    return placeless(left) == placeless(right);
}

// True for a nested table or a row of another block. The row of the cell's own text carries the
// cell's id and does not count, and neither does an image.
bool holdsMoreThanItsText(const ContentTableCell& cell) {
    return std::any_of(cell.items.begin(), cell.items.end(), [&cell](const ContentItemView& nested) {
        const auto* row = std::get_if<ContentBlockRow>(&nested.body);
        return std::holds_alternative<ContentTable>(nested.body) || (row && row->blockID != cell.id);
    });
}

// For items standing directly in the report, where images and tables get their frame spacing.
ContentItemView item(const ReaderContentItem& item, const ContentRowContext& context, bool trimsTrailingSpacing) {
    return itemView(item, context, false, trimsTrailingSpacing);
}

// For items inside a table. They are never trimmed, so text rows keep the space below them.
ContentItemView nestedItem(const ReaderContentItem& item, const ContentRowContext& context) {
    return itemView(item, context, true, false);
}

}  // namespace ContentRows

bool ContentTable::operator==(const ContentTable& other) const {
    if (!(tableID == other.tableID && badge == other.badge && badgeHelp == other.badgeHelp &&
          inspectSelection == other.inspectSelection && items == other.items && spansNote == other.spansNote))
        return false;
    // Shared lines are equal without a look at any of them, which spares long tables the walk
    // below.
    if (lines == other.lines) return true;
    // A table without a lines object equals one whose lines object is empty.
    if (!lines || !other.lines) return lineCount() == 0 && other.lineCount() == 0;
    if (!lines->sameShapes(*other.lines, true)) return false;
    // A shape tells how a line sizes, not what it says: a line built on one side only builds alike from the same
    // page alone.
    const bool samePage = lines->page() == other.lines->page();
    for (std::size_t line = 0; line < lines->size(); ++line) {
        const auto* left = lines->builtRow(line);
        const auto* right = other.lines->builtRow(line);
        // Lines built on both sides are compared directly; any other line is taken as equal only
        // when both tables read the same page. Tables from two captures are therefore equal only
        // if every line is built on both sides and matches.
        if (left && right ? !(*left == *right) : !samePage) return false;
    }
    return true;
}

}  // namespace quiverleaf
