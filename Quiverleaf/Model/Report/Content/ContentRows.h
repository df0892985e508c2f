// What the Website Content section draws for each content item, computed without a toolkit: a block row (markup
// label, list marker, styled text in the block's font, visibility notes, indentation and spacing), an image row,
// and a content table with its caption, its grid of cells and the tables nested in them. Views only draw these
// values and forward their actions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/PageSnapshot.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Presentation/StyledText.h"
#include "Quiverleaf/Model/Presentation/TextDirection.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"

namespace quiverleaf {

// What sizing reads of a text, without the text: a table of ten thousand cells keeps this much of each, not its
// styled text. Lengths in characters, but the bytes that a height estimate wraps.
struct TextMeasure {
    std::size_t longestWord = 0;  // between spaces and line breaks
    std::size_t longestLine = 0;
    std::size_t lines = 1;
    std::size_t bytes = 0;  // line breaks left out
    bool shows = false;     // more than white space and no-break spaces

    bool operator==(const TextMeasure&) const = default;
};

// Everything a row reads: the page, its parsed document and render cache (either may be missing), the filter the
// section captured, and the two reading preferences. The page, document and cache must outlive it.
class ContentRowContext {
public:
    ContentRowContext(const PageSnapshot& snapshot, const ParsedDocument* document, ReaderRenderCache* renderCache,
                      bool mainOnly, std::string query, double textSize, bool markup);

    const PageSnapshot& snapshot() const { return snapshot_; }
    const ParsedDocument* document() const { return document_; }
    ReaderRenderCache* renderCache() const { return renderCache_; }
    bool mainOnly() const { return mainOnly_; }
    const std::string& query() const { return query_; }
    double textSize() const { return textSize_; }
    bool markup() const { return markup_; }

    // The styled text of a block part: the render cache's, else built from an index of the page made once.
    std::shared_ptr<const StyledText> text(const ContentBlock& block, std::int64_t segment) const;
    // What sizing reads of that text, worked out without styling it or keeping it.
    TextMeasure textMeasure(const ContentBlock& block) const;
    // The cache's marker when it has one for the item, else the marker worked out from the page.
    std::string listMarker(const ContentBlock& item) const;
    // The marker a block row shows on its first segment: a list item's own, unless its first text opens its line
    // instead, which then shows it.
    std::optional<std::string> lineMarker(const ContentBlock& block) const;
    // The render cache's index, else one made from the page on first use.
    const ReaderPresentationIndex& index() const;
    // The block's children in document order: the page's own, as the index holds them.
    const std::vector<const ContentBlock*>& children(const std::string& blockID) const;
    // Every item of the filter, nested ones included, in presentation order.
    const std::vector<ReaderContentItem>& allItems() const;
    // The same items indexed by where they stand: the render cache's, else one made on first use.
    const ReaderItemIndex& itemIndex() const;
    // The first block of the page with the id, if any.
    const ContentBlock* block(const std::string& id) const;
    // The lists and quotations among the block and its ancestors. The cells of a table's line share their line's,
    // so the last block asked about is remembered.
    int levelsFrom(const ContentBlock& block) const;
    // An interface text in the reader's language, looked up once per context: a table asks for the same few
    // texts for each of its cells.
    const std::string& interfaceText(const std::string& key) const;
    // Keeps what the page, document and cache live in alive as long as the context or a copy of it: a table's lines
    // are built from a copy long after the section made it.
    void keep(std::shared_ptr<const void> owner) { kept_.push_back(std::move(owner)); }

private:
    const PageSnapshot& snapshot_;
    const ParsedDocument* document_;
    ReaderRenderCache* renderCache_;
    bool mainOnly_;
    std::string query_;
    double textSize_;
    bool markup_;
    // Filled on first use.
    mutable std::shared_ptr<const ReaderPresentationIndex> index_;
    mutable std::shared_ptr<const std::vector<ReaderContentItem>> allItems_;
    mutable std::shared_ptr<const ReaderItemIndex> itemIndex_;
    mutable std::unordered_map<std::string, std::string> interfaceTexts_;
    mutable std::pair<const ContentBlock*, int> levelsFrom_{nullptr, 0};
    std::vector<std::shared_ptr<const void>> kept_;
};

// Shared values are equal when they are the same one or hold equal values.
template <typename T>
bool sameValue(const std::shared_ptr<const T>& left, const std::shared_ptr<const T>& right) {
    return left == right || (left && right && *left == *right);
}

// A row's main font: sizes in points; code and annotations inside the text carry their own.
struct BlockFont {
    double size = 17;
    bool semibold = false;
    bool monospace = false;

    bool operator==(const BlockFont&) const = default;
};

// The small monospaced button that names an element and opens its markup in the inspector.
struct MarkupLabelButton {
    std::string text;
    ReaderSelection selection;
    std::string help;
    std::string accessibilityLabel;
    int topMargin = 0;  // aligns the label with the first line of the text beside it

    bool operator==(const MarkupLabelButton&) const = default;
};

struct ContentBlockRow {
    std::string blockID;
    std::int64_t segment = 0;
    std::optional<MarkupLabelButton> markupLabel;  // only while markup labels are shown
    std::optional<std::string> listMarker;          // list items, first segment only
    std::shared_ptr<const StyledText> text;        // none when the block has no inline runs
    BlockFont font;
    int headingLevel = 0;  // the page's own level for a heading, 0 for any other block
    std::vector<std::string> visibilityNotes;
    int padding = 0;  // on every side
    int indentation = 0;
    // Stands in a list item below the line its marker opens: its text lines up with that line's, past the marker.
    bool inListItem = false;
    // The one entry of the row's context menu.
    std::string inspectTitle;
    ReaderSelection inspectSelection;

    bool operator==(const ContentBlockRow& other) const {
        return blockID == other.blockID && segment == other.segment && markupLabel == other.markupLabel &&
               listMarker == other.listMarker && sameValue(text, other.text) && font == other.font &&
               headingLevel == other.headingLevel &&
               visibilityNotes == other.visibilityNotes && padding == other.padding &&
               indentation == other.indentation && inListItem == other.inListItem && inspectTitle == other.inspectTitle &&
               inspectSelection == other.inspectSelection;
    }
};

struct ContentImageRow {
    std::optional<MarkupLabelButton> markupLabel;
    std::shared_ptr<const ImageOccurrence> image;

    bool operator==(const ContentImageRow& other) const {
        return markupLabel == other.markupLabel && sameValue(image, other.image);
    }
};

struct ContentItemView;
struct ContentTable;

struct ContentTableCell {
    std::string id;
    std::vector<ContentItemView> items;
    bool header = false;  // a TH: its text names the cells below it

    bool operator==(const ContentTableCell&) const = default;
};

struct ContentTableRow {
    std::string id;
    std::vector<ContentTableCell> cells;
    bool hiddenByThePage = false;  // hidden from sight and from a screen reader on the page itself

    bool operator==(const ContentTableRow&) const = default;
};

// What sizing a table and telling whether a line shows read of one item of a cell, without the item built: a
// block's text, font and what stands beside it, an image, or a table in the cell. ContentRows::measure gives the
// same of an item whether built or not.
struct ContentItemMeasure {
    std::optional<TextMeasure> text;  // a block's with inline runs
    BlockFont font;
    int padding = 0;
    int indentation = 0;
    bool markupLabel = false;
    bool listMarker = false;
    bool inListItem = false;
    std::vector<std::string> visibilityNotes;
    int spacingAbove = 0;
    int spacingBelow = 0;
    std::shared_ptr<const ImageOccurrence> image;
    std::shared_ptr<const ContentTable> table;
};

// One line of a table as the whole table reads it: its id, whether the page hides it, and for each cell its id, its
// kind, its items measured and whether it holds more than its own text.
struct ContentTableLineShape {
    struct Cell {
        std::string id;
        bool header = false;
        std::vector<ContentItemMeasure> items;
        bool holdsMoreThanItsText = false;  // a table, or blocks other than the cell's own
    };
    std::string id;
    bool hiddenByThePage = false;
    std::vector<Cell> cells;
};

// A table's lines, each built as it is first asked for: a table of ten thousand lines is drawn and reached a few
// lines at a time, while what the whole table needs of every line (its columns' widths, the lines shown, their
// heights, its size) is read from the lines' shapes, made in one pass. Lines built are never moved.
class ContentTableLines {
public:
    // Lines given whole, as a table drawn from values rather than a page has them.
    explicit ContentTableLines(std::vector<ContentTableRow> rows = {});
    // The lines of the table block of the context's page; the page, document and cache must outlive the lines.
    ContentTableLines(const ContentBlock& table, const ContentRowContext& context);
    ~ContentTableLines();
    ContentTableLines(const ContentTableLines&) = delete;
    ContentTableLines& operator=(const ContentTableLines&) = delete;

    std::size_t size() const { return shapes_->size(); }
    const ContentTableLineShape& shape(std::size_t line) const { return (*shapes_)[line]; }
    // The line with its cells' items, built on the first ask.
    const ContentTableRow& row(std::size_t line) const;
    ContentTableRow* builtRow(std::size_t line) { return built_[line].get(); }
    const ContentTableRow* builtRow(std::size_t line) const { return built_[line].get(); }
    // The page the lines not built yet are read from; none for lines given whole.
    const PageSnapshot* page() const;
    // How many cells have been built, over all lines.
    std::size_t cellsBuilt() const { return cellsBuilt_; }
    // The ids of the anchors the line's items carry, nested tables' included, without building it.
    std::vector<std::string> anchorIDs(std::size_t line) const;

    // Lines with the same shapes, built where these are, for comparing with: tables nested in them get lines of
    // their own.
    std::shared_ptr<ContentTableLines> copyOfBuilt() const;
    // Takes the page and shapes of other lines shaped alike (another capture of the page): lines built from now on
    // read it; those built keep theirs.
    void adopt(const ContentTableLines& other);

    // Whether the lines' shapes are alike, their ids too unless told otherwise.
    bool sameShapes(const ContentTableLines& other, bool ids) const;

private:
    struct Source;

    ContentTableRow buildRow(std::size_t line) const;

    std::shared_ptr<const Source> source_;
    // Shared with the lines of copies and with those that adopt them.
    std::shared_ptr<const std::vector<ContentTableLineShape>> shapes_;
    mutable std::vector<std::unique_ptr<ContentTableRow>> built_;
    mutable std::size_t cellsBuilt_ = 0;
};

struct ContentTable {
    std::string tableID;
    std::string badge;  // "TABLE · 3 rows"
    std::string badgeHelp;
    ReaderSelection inspectSelection;
    std::vector<ContentItemView> items;  // the caption and whatever lies outside the rows
    // Shared by the copies of the table: the lines built are built once.
    std::shared_ptr<ContentTableLines> lines = std::make_shared<ContentTableLines>();
    std::optional<std::string> spansNote;

    std::size_t lineCount() const { return lines ? lines->size() : 0; }
    bool operator==(const ContentTable& other) const;
};

// One item as drawn, with the spacing around it. Items inside tables carry the anchor that report navigation
// scrolls to.
struct ContentItemView {
    std::string id;  // the item's id
    std::variant<ContentBlockRow, ContentImageRow, ContentTable> body;
    int spacingAbove = 0;
    int spacingBelow = 0;
    bool nestedAnchor = false;
    // The item's own (TextDirections): the side a row starts from, where its marker and label stand and its text
    // reads from; the side a table's first column stands on; the side an image's card starts from.
    TextDirection direction = TextDirection::leftToRight;

    // Two items that draw the same: a row showing one need not be drawn again for the other.
    bool operator==(const ContentItemView&) const = default;
};

namespace ContentRows {

// "H1" ... "PRE", or the element's name upper-cased.
std::string markupLabel(const ContentBlock::Kind& kind);
BlockFont font(const ContentBlock::Kind& kind, double textSize);
MarkupLabelButton markupLabelButton(const std::string& label, ReaderSelection selection, int topMargin);
MarkupLabelButton markupLabelButton(const std::string& label, ReaderSelection selection, int topMargin,
                                    const ContentRowContext& context);
// The block's list and quotation ancestors, 16 points each, at most 96.
int indentation(const ContentBlock& block, const ContentRowContext& context);
std::vector<std::string> visibilityNotes(const ContentBlock& block);
int spacingAbove(const ContentBlock& block, bool markup);
int spacingBelow(const ContentBlock& block, bool markup);

ContentBlockRow blockRow(const ContentBlock& block, std::int64_t segment, const ContentRowContext& context);
ContentImageRow imageRow(std::shared_ptr<const ImageOccurrence> image, const ContentRowContext& context);
// The table with its lines' shapes; each line's cells are built as it is asked for.
ContentTable table(const ContentBlock& table, const ContentRowContext& context);
// A line of a table: built whole, or its shape alone.
ContentTableRow tableRow(const ContentBlock& row, const ContentRowContext& context);
ContentTableLineShape tableLineShape(const ContentBlock& row, const ContentRowContext& context);
// What sizing reads of a text: its text as drawn, without its styles.
TextMeasure measureText(std::string_view text);
// What sizing reads of an item, built or not; an item of a table's cell, so without outer spacing.
ContentItemMeasure measure(const ContentItemView& item);
ContentItemMeasure measure(const ReaderContentItem& item, const ContentRowContext& context);
// Whether two images show the same wherever their page's nodes hold them.
bool sameImageAnywhere(const ImageOccurrence& left, const ImageOccurrence& right);
// Whether a cell holds more than its own text: a table, or blocks other than its own.
bool holdsMoreThanItsText(const ContentTableCell& cell);

// A top-level item of the section; trimsTrailingSpacing drops the spacing below it.
ContentItemView item(const ReaderContentItem& item, const ContentRowContext& context, bool trimsTrailingSpacing);
// An item inside a table: images and tables without outer spacing, blocks spaced by kind and never trimmed.
ContentItemView nestedItem(const ReaderContentItem& item, const ContentRowContext& context);

}  // namespace ContentRows

}  // namespace quiverleaf
