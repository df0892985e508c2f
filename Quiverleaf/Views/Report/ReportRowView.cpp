/*
 * Builds the widget one report row shows, lays it out under its optional band, and carries it from
 * one evaluation of the report to the next. The constructor and rebind() run the same path:
 * makeContent() picks a view by the row's variant, setContent() puts it in the row, and
 * applyChrome() sets band and paddings. update() first tries to let the present view take the new
 * data and falls back on rebind() when it cannot. The order matters: applyChrome() comes last
 * because it stores the disposal and keeper of the new evaluation, while setContent() still needs
 * the previous ones for the view it replaces. The stored row, snapshot and issue list belong
 * together, for the row points into the other two.
 */
#include "Quiverleaf/Views/Report/ReportRowView.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Foundation/Overloaded.h"
#include "Quiverleaf/Model/Presentation/AlternativeTextDescription.h"
#include "Quiverleaf/Model/Presentation/ReaderLinkPresentation.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Views/Images/WebsiteImageCard.h"
#include "Quiverleaf/Views/Previews/WebsitePreviews.h"
#include "Quiverleaf/Views/Report/Content/ReaderDocumentSection.h"
#include "Quiverleaf/Views/Report/ReportDisclosureViews.h"
#include "Quiverleaf/Views/Report/ReportHeadingButton.h"
#include "Quiverleaf/Views/Report/ReportLinkGroupRow.h"
#include "Quiverleaf/Views/Report/ReportSectionViews.h"
#include "Quiverleaf/Views/Report/Panes/DestinationGroupCard.h"
#include "Quiverleaf/Views/Report/Panes/ReviewCard.h"
#include "Quiverleaf/Views/Foundation/LaterDisposal.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/WidthClamp.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"

namespace quiverleaf {

namespace {

using ViewStyle::TextRole;

Gtk::Widget* findingRow(const quiverbed::ReviewIssue& issue, const ReportRowContext& context) {
    auto* card = Gtk::make_managed<ReviewCard>(issue, context.model);
    // The key joins the improvements pane's raw value with the issue's id, so it is the same for
    // one issue whichever card shows it.
    followDisclosure(card->disclosure(), context.disclosures,
                     ReportDisclosures::key(std::string(rawValue(ReaderPane::improvements)), issue.id));
    return card;
}

// --- Row content ------------------------------------------------------------------------------------------------

Gtk::Widget* contentRow(const ReaderContentItem& item, const ReportRowContext& context, bool endsPaneGroup,
                        ReaderDocumentSection*& section, const std::optional<ShownPart>& shown) {
    // Handed back twice: as the plain widget the row holds, and through `section` with its own
    // type, by which update() later gives it new input without a cast.
    section = Gtk::make_managed<ReaderDocumentSection>(context.model, context.snapshot, item, context.preferences,
                                                       context.imageViewer, /*headerOnly=*/false, endsPaneGroup,
                                                       shown);
    return section;
}

// A content row's text takes its whole frame before it wraps, from the column's leading edge; other rows fill the
// column.
// Text keeps a frame narrow enough to read; a table has the whole column, for a page laid out in one needs its width.
int contentWidth(const ReportRow& row) {
    const auto* content = std::get_if<ReportRow::Content>(&row.value);
    if (!content) return ReportRowLayout::kColumnWidth;
    const auto* block = content->item.asBlock();
    // Content that is no block gives a null pointer here, which the first test catches; it then
    // counts as text and gets the narrower frame.
    const bool table = block && std::holds_alternative<ContentBlock::Kind::Table>(block->block().kind.value);
    return table ? ReportRowLayout::kColumnWidth : ReportRowLayout::kContentItemWidth;
}

Gtk::Widget* imageRow(const ImageOccurrence& image, const ReportRowContext& context) {
    return Gtk::make_managed<WebsiteImageCard>(context.imageCards, context.imageViewer, *context.snapshot, image,
                                               /*showSourceDetails=*/true, /*inDocument=*/false);
}

// The parsed document and prepared metadata the previews draw from, besides the snapshot.
struct PreviewSources {
    // Null when the model has no render cache, or when its cache holds no document.
    std::shared_ptr<const ParsedDocument> document;
    std::optional<quiverbed::PagePresentationMetadata> metadata;
};

// Without a render cache both fields stay empty, and the previews are made from the snapshot
// alone.
PreviewSources previewSources(const ReportRowContext& context) {
    const auto& cache = context.model.renderCache();
    PreviewSources sources;
    if (cache) {
        // The document lives in the render cache; sharing the cache keeps it alive as long as the previews.
        if (cache->document()) sources.document = std::shared_ptr<const ParsedDocument>(cache, &*cache->document());
        sources.metadata = cache->pageMetadata();
    }
    return sources;
}

Gtk::Widget* previewRow(const ReportRowContext& context) {
    auto sources = previewSources(context);
    return Gtk::make_managed<WebsitePreviews>(context.imageViewer, context.snapshot, std::move(sources.document),
                                              std::move(sources.metadata), &context.disclosures);
}

// Another snapshot for the previews: kept when they would draw the same.
bool previewsAdopt(Gtk::Widget* content, const ReportRowContext& context) {
    // Content of another type gives false just as a refusal does, and update() then builds the
    // previews anew.
    auto* previews = dynamic_cast<WebsitePreviews*>(content);
    if (!previews) return false;
    auto sources = previewSources(context);
    return previews->adopt(context.snapshot, std::move(sources.document), std::move(sources.metadata));
}

} // namespace

// --- The window's reader model for image cards -----------------------------------------------------------------

// --- The row ----------------------------------------------------------------------------------------------------

ReportRowView::ReportRowView(const ReportRow& row, const ReportRowContext& context,
                             const std::optional<ShownPart>& shown)
    : kind_(kind(row)) {
    add_css_class("quiverleaf-report-row");
    set_hexpand(true);

    // A managed row is finalised by GTK before its C++ destructor runs, so its children go at dispose time.
    signal_destroy().connect([this] { release(); });

    // The content goes in before the band exists. Should applyChrome() make one, it is inserted at
    // the start and so still comes before the content.
    setContent(makeContent(row, context, shown), contentWidth(row));
    applyChrome(row, context);
}

// release() clears the pointers it has dealt with, so running here after the destroy signal does
// nothing more.
ReportRowView::~ReportRowView() { release(); }

// Only the rows above a pane's section show the band; the others never make it.
void ReportRowView::makeBand() {
    band_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    band_->add_css_class("quiverleaf-under-page");
    // Only the height is requested; -1 leaves the width to the row, which gives the band its full
    // width.
    band_->set_size_request(-1, ReportRowLayout::kBandHeight);
    band_->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
    auto* fill = Gtk::make_managed<Gtk::Box>();
    // The empty box takes all the height the two separators leave, which holds one at the top edge
    // and the other at the bottom.
    fill->set_vexpand(true);
    band_->append(*fill);
    band_->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
    // The band is decoration: hidden from assistive technology, it adds nothing to what is read
    // before the row.
    Accessibility::setHidden(*band_);
    band_->insert_at_start(*this);
}

// Unparents whatever the row still holds, as GTK expects of a widget that parents its children
// itself. It may run twice, from the destroy signal and from the destructor, hence the null checks
// and resets.
void ReportRowView::release() {
    if (content_) content_->unparent();
    content_ = nullptr;
    if (band_) band_->unparent();
    band_ = nullptr;
}

// The content may wrap, so its height follows from its width: GTK asks for the width first and
// passes it to the vertical measure as forSize.
Gtk::SizeRequestMode ReportRowView::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

// Measuring and allocating both take the band's height from here, so the content starts just where
// the measured height assumed. A band that was made once but is hidden now counts as 0.
int ReportRowView::bandHeight(int width) const {
    if (!band_ || !band_->get_visible()) return 0;
    int minimum = 0, natural = 0, ignored = -1;
    band_->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, ignored, ignored);
    return natural;
}

// Needs content_ to be set; both callers return before this call when the row is empty. Going
// through one function also means the height is measured for the same width that is later
// allocated.
ClampedSpan ReportRowView::contentSpan(int width) const {
    int minimum = 0, natural = 0, ignored = -1;
    content_->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    constexpr int sides = 2 * ReportRowLayout::kSideMargin;
    // The span is worked out within the width left between the side margins, floored at 0 for a
    // row narrower than the two margins. The text direction is passed along because the leading
    // edge is on the right in a right-to-left layout.
    auto span = clampedSpan(std::max(0, width - sides), minimum, ReportRowLayout::kColumnWidth, contentWidth_,
                            Gtk::Align::CENTER, content_->get_direction() == Gtk::TextDirection::RTL);
    // Back from the space between the margins to the row's own coordinates.
    span.x += ReportRowLayout::kSideMargin;
    return span;
}

void ReportRowView::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                  int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    constexpr int sides = 2 * ReportRowLayout::kSideMargin;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        int ignored = -1;
        // The band runs from edge to edge, so its width counts without the side margins that are
        // added to the content's.
        if (band_ && band_->get_visible()) band_->measure(orientation, -1, minimum, natural, ignored, ignored);
        if (!content_) return;
        int contentMinimum = 0, contentNatural = 0;
        content_->measure(orientation, -1, contentMinimum, contentNatural, ignored, ignored);
        minimum = std::max(minimum, contentMinimum + sides);
        // The natural width is capped at contentWidth_, but never below the content's minimum.
        // With contentWidth_ at 1000, a natural width of 1400 counts as 1000, while a minimum of
        // 1100 gives 1100; the margins come on top.
        natural = std::max(natural, std::max(contentMinimum, std::min(contentNatural, contentWidth_)) + sides);
        return;
    }
    // A negative forSize means no width is given yet: the height is then that of a row wide enough
    // for the full column and its margins.
    const int width = forSize < 0 ? ReportRowLayout::kColumnWidth + sides : forSize;
    // The band's natural height goes into both results, for size_allocate_vfunc() gives it that
    // height whatever the row gets. An empty row measures as its band alone.
    minimum = natural = bandHeight(width);
    if (!content_) return;
    int contentMinimum = 0, contentNatural = 0, ignored = -1;
    content_->measure(orientation, contentSpan(width).width, contentMinimum, contentNatural, ignored, ignored);
    const int paddings = chrome_.topPadding + chrome_.bottomPadding;
    minimum += contentMinimum + paddings;
    natural += contentNatural + paddings;
}

void ReportRowView::size_allocate_vfunc(int width, int height, int) {
    const int band = bandHeight(width);
    if (band_ && band_->get_visible()) band_->size_allocate(Gtk::Allocation(0, 0, width, band), -1);
    if (!content_) return;
    const auto span = contentSpan(width);
    const int top = band + chrome_.topPadding;
    // The content gets what is left below the band and between the paddings. With a band of 40,
    // paddings of 10 and 20 and a height of 270, it starts at 50 and is 200 high. The floor at 0
    // keeps a row allocated too little from passing on a negative height.
    content_->size_allocate(Gtk::Allocation(span.x, top, span.width, std::max(0, height - top - chrome_.bottomPadding)),
                            -1);
}

// Rows that share a string may take over each other's view, so each variant has its own. There is
// no catch-all among the overloads: a new variant does not compile until it is named here.
std::string ReportRowView::kind(const ReportRow& row) {
    return std::visit(Overloaded{
                          [](const ReportRow::Section&) { return "section"; },
                          [](const ReportRow::Content&) { return "content"; },
                          [](const ReportRow::Heading&) { return "heading"; },
                          [](const ReportRow::Link&) { return "destination"; },
                          [](const ReportRow::Image&) { return "image"; },
                          [](const ReportRow::Preview&) { return "previews"; },
                          [](const ReportRow::Finding&) { return "finding"; },
                          [](const ReportRow::SectionEnd&) { return "section-end"; },
                      },
                      row.value);
}

// Makes the view but does not place it; the caller passes the result to setContent(). On the way
// it replaces all that is remembered of the row shown before.
Gtk::Widget* ReportRowView::makeContent(const ReportRow& row, const ReportRowContext& context,
                                        const std::optional<ShownPart>& shown) {
    // Only the branch taken below sets its own member again. Left as they were, the others would
    // still point at the view being replaced, and rebind() or update() would use it.
    headingButton_ = nullptr;
    linkGroup_ = nullptr;
    documentSection_ = nullptr;
    sectionContent_.reset();
    snapshot_ = context.snapshot;
    row_ = row;
    reviewIssues_ = context.reviewIssues;
    const bool endsPaneGroup = context.lastRowIDs.contains(row.id());
    return std::visit(
        Overloaded{
            [&](const ReportRow::Section& section) {
                // The parts are kept because update() compares them with those of a later
                // evaluation to tell whether the section must be drawn again.
                sectionContent_ = reportSectionRowParts(section.pane, *context.snapshot, context.linkGroups.size(),
                                                          endsPaneGroup);
                return ReportSectionViews::make(section.pane, context, *sectionContent_, documentSection_, shown);
            },
            [&](const ReportRow::Content& content) {
                return contentRow(content.item, context, endsPaneGroup, documentSection_, shown);
            },
            [&](const ReportRow::Heading& heading) -> Gtk::Widget* {
                // The member keeps the button's own type, so the lambda has to declare the return
                // type: std::visit needs the same one from every overload.
                headingButton_ = Gtk::make_managed<ReportHeadingButton>(context.model, *heading.heading);
                return headingButton_;
            },
            [&](const ReportRow::Link& link) -> Gtk::Widget* {
                linkGroup_ = Gtk::make_managed<ReportLinkGroupRow>(context.model, link.group, context.disclosures);
                return linkGroup_;
            },
            [&](const ReportRow::Image& image) { return imageRow(*image.image, context); },
            [&](const ReportRow::Preview&) { return previewRow(context); },
            [&](const ReportRow::Finding& finding) { return findingRow(*finding.issue, context); },
            [&](const ReportRow::SectionEnd& end) { return ReportSectionViews::makeEnd(end.pane, context); },
        },
        row.value);
}

void ReportRowView::setContent(Gtk::Widget* content, int width) {
    // disposal_ and keeper_ still belong to the evaluation the old content was showing, since
    // applyChrome() has not run yet. Locking the weak keeper gives the disposal a strong reference
    // to hold along with the widget.
    if (content_ && disposal_) {
        disposal_->take(*content_, keeper_.lock());
    } else if (content_) {
        // Without a disposal the row just drops its hold, which can destroy the widget on the
        // spot.
        content_->unparent();
    }
    // Null is allowed: unbind() passes it, and neither insertion below then takes place.
    content_ = content;
    contentWidth_ = width;
    // After the band, when the row has one.
    if (content_ && band_) content_->insert_after(*this, *band_);
    else if (content_) content_->insert_at_start(*this);
}

bool ReportRowView::rebind(const ReportRow& row, const ReportRowContext& context,
                           const std::optional<ShownPart>& shown) {
    if (kind(row) != kind_) return false;
    // The pointer is null after unbind(), and a heading then goes the long way through
    // makeContent(), as a link group does.
    if (const auto* heading = std::get_if<ReportRow::Heading>(&row.value); heading && headingButton_) {
        // A heading button only shows its heading: it takes another in place.
        headingButton_->bind(*heading->heading);
        // The old snapshot is let go only after the button has taken the new heading, since the
        // old heading lived in it.
        snapshot_ = context.snapshot;
        row_ = row;
    } else if (const auto* link = std::get_if<ReportRow::Link>(&row.value); link && linkGroup_) {
        linkGroup_->bind(link->group);
        snapshot_ = context.snapshot;
        row_ = row;
    } else {
        // The new view is complete before setContent() takes the old one out of the row.
        setContent(makeContent(row, context, shown), contentWidth(row));
    }
    applyChrome(row, context);
    return true;
}

const ReaderNestedAnchors* ReportRowView::nestedAnchors() const {
    return documentSection_ ? &documentSection_->nestedAnchors() : nullptr;
}

// Takes one of three ways: an emptied row is bound anew; under another snapshot each kind is asked
// whether its view can carry on; under the same snapshot only a difference in what is drawn leads
// to a rebuild.
bool ReportRowView::update(const ReportRow& row, const ReportRowContext& context) {
    if (kind(row) != kind_) return false;
    // A row that was let go is drawn anew. One of another id is alike (ReportRow::likeness): it keeps what it shows.
    if (!content_ || !row_) return rebind(row, context);
    const bool endsPaneGroup = context.lastRowIDs.contains(row.id());
    if (context.snapshot != snapshot_) {
        // Another snapshot of the page, usually its rendered capture. A row that draws the same keeps its widgets,
        // the focus in them and the height the report measured for them; a pane's view or the previews that would
        // draw otherwise are drawn anew. An old snapshot stays alive as long as widgets refer to it.
        if (const auto* section = std::get_if<ReportRow::Section>(&row.value)) {
            auto parts = reportSectionRowParts(section->pane, *context.snapshot, context.linkGroups.size(),
                                               endsPaneGroup);
            // The adopting call stands last, so a view that must be replaced anyway is not asked
            // to take the new snapshot first.
            if (!(row == *row_) || parts != sectionContent_ ||
                !ReportSectionViews::adopt(*content_, section->pane, context))
                return rebind(row, context);
            sectionContent_ = std::move(parts);
            snapshot_ = context.snapshot;
            applyChrome(row, context);
            return true;
        }
        if (std::holds_alternative<ReportRow::Preview>(row.value)) {
            if (!previewsAdopt(content_, context)) return rebind(row, context);
            snapshot_ = context.snapshot;
            applyChrome(row, context);
            return true;
        }
        if (const auto* content = std::get_if<ReportRow::Content>(&row.value); content && documentSection_) {
            // The section takes the new input itself, so a content row keeps its widget here even
            // when its item differs.
            documentSection_->update(ReaderDocumentSectionInput::capture(context.model, context.snapshot,
                                                                        content->item, false, endsPaneGroup));
            snapshot_ = context.snapshot;
            row_ = row;
        } else if (const auto* link = std::get_if<ReportRow::Link>(&row.value); link && linkGroup_) {
            // A refusal does not cost the widget: rebind() finds linkGroup_ set and binds the same
            // one to the new group.
            if (!linkGroup_->adopt(link->group)) return rebind(row, context);
            snapshot_ = context.snapshot;
            row_ = row;
        } else if (const auto* image = std::get_if<ReportRow::Image>(&row.value)) {
            // A card that is missing or refuses the image is replaced by a new one through
            // rebind().
            auto* card = dynamic_cast<WebsiteImageCard*>(content_);
            if (!card || !card->adopt(*context.snapshot, *image->image)) return rebind(row, context);
            snapshot_ = context.snapshot;
            row_ = row;
        } else if (!(row == *row_)) {
            // Headings, findings and section ends come here. They have no way to adopt a snapshot,
            // so any difference means binding again.
            return rebind(row, context);
        }
        // When such a row is equal, snapshot_ stays at the old snapshot its view was made from.
        // The next update() therefore finds the snapshots differing again and repeats the
        // comparison.
        applyChrome(row, context);
        return true;
    }
    // row_ is compared while the snapshot and issue list it points into are still held; they are
    // replaced only further down.
    bool changed = !(row == *row_);
    if (const auto* section = std::get_if<ReportRow::Section>(&row.value)) {
        // The panes' own views follow the model themselves; only the parts drawn here, and the content section's
        // header, may need drawing again.
        changed = sectionContent_ != reportSectionRowParts(section->pane, *context.snapshot,
                                                             context.linkGroups.size(), endsPaneGroup);
        // Skipped when the parts differ, for the rebuild below draws the header as well.
        if (!changed && documentSection_) {
            documentSection_->update(ReaderDocumentSectionInput::capture(context.model, context.snapshot, std::nullopt,
                                                                        /*headerOnly=*/true));
        }
    } else if (const auto* content = std::get_if<ReportRow::Content>(&row.value); content && documentSection_) {
        documentSection_->update(
            ReaderDocumentSectionInput::capture(context.model, context.snapshot, content->item, false, endsPaneGroup));
        // The section has just taken the new item and its place in the group, so a row that
        // differs needs no rebuild.
        changed = false;
    }
    if (changed) return rebind(row, context);
    // Even an equal row is stored again, so that it points into the current issue list before the
    // old one is let go on the next line.
    row_ = row;
    reviewIssues_ = context.reviewIssues;
    applyChrome(row, context);
    return true;
}

// kind_, rowID_, chrome_ and the band stay as they are. The empty row can thus be bound only to a
// row of its own kind, and until then it measures as its band, if that is visible.
void ReportRowView::unbind() {
    // Comes first, while disposal_ and keeper_ still describe the view that leaves.
    setContent(nullptr, ReportRowLayout::kColumnWidth);
    headingButton_ = nullptr;
    linkGroup_ = nullptr;
    documentSection_ = nullptr;
    sectionContent_.reset();
    row_.reset();
    snapshot_.reset();
    reviewIssues_.reset();
}

void ReportRowView::applyChrome(const ReportRow& row, const ReportRowContext& context) {
    // Every binding ends here: the content now shows this evaluation.
    disposal_ = context.disposal;
    // Held weakly, so a row that merely stays on show does not keep the evaluation alive;
    // setContent() locks it only to hand the old view over.
    keeper_ = context.keeper;
    rowID_ = row.id();
    const auto before = chrome_;
    chrome_ = reportRowChrome(row.isSectionHeader(), row.pane(), context.lastRowIDs.contains(rowID_));
    // Made at the first need and from then on only shown or hidden, so a recycled row does not
    // build it again.
    if (chrome_.band && !band_) makeBand();
    if (band_) band_->set_visible(chrome_.band);
    // Only the paddings need this call: they are plain numbers GTK knows nothing of, whereas
    // showing or hiding the band queues a resize by itself.
    if (chrome_.topPadding != before.topPadding || chrome_.bottomPadding != before.bottomPadding) queue_resize();
}

// The view is managed, so it belongs to the parent it is put into and the caller does not delete
// it.
Gtk::Widget* makeReportRowView(const ReportRow& row, const ReportRowContext& context, const ShownPart& shown) {
    return Gtk::make_managed<ReportRowView>(row, context, shown);
}

} // namespace quiverleaf
