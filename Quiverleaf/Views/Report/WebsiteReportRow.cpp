/*
 * Builds the widget for one row of the website report and, for heading and link rows, points an
 * existing widget at another row of the same kind. The WebsiteReportRow constructor visits the
 * row's variant to pick the content view, puts it in a width-limited column below a decorative
 * band, and ends with applyChrome. rebind refills the stored heading or link view and runs the
 * same applyChrome, so fresh and recycled rows get their band and paddings by one path. The
 * snapshot in the context is dereferenced without a check, so it must not be null. Child views are
 * managed widgets that belong to their parents, and the raw pointers kept here do not own them.
 */
#include "Quiverleaf/Views/Report/WebsiteReportRow.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/AppLocalization.h"
#include "Quiverleaf/Model/Presentation/AlternativeTextDescription.h"
#include "Quiverleaf/Model/Presentation/ReaderLinkPresentation.h"
#include "Quiverleaf/Model/ReaderModel.h"
#include "Quiverleaf/Views/Images/WebsiteImageCard.h"
#include "Quiverleaf/Views/Previews/WebsitePreviews.h"
#include "Quiverleaf/Views/Report/PaneBuildingBlocks.h"
#include "Quiverleaf/Views/ViewStyle.h"
#include "Quiverleaf/Views/WidthClamp.h"

namespace quiverleaf {

namespace {

using ViewStyle::TextRole;

constexpr int kBadgeSpacing = 12;
constexpr int kHeadingLabelSpacing = 12;
// Applied both above and below, so a heading gains 10 in height beyond its tallest part.
constexpr int kHeadingVerticalPadding = 5;
constexpr int kHeadingIconSize = 14;
constexpr int kLinkGroupSpacing = 10;
// The arrow that says the heading takes you to its place in the content.
constexpr const char* kRevealIcon = "go-jump-symbolic";

// The row's own shapes; the colours are the theme's text background and the report's under-page band.
constexpr const char* kStyleSheet = R"CSS(
.quiverleaf-report-row { background-color: @theme_base_color; }
.quiverleaf-destination-card {
  background-color: @theme_base_color;
  border-radius: 8px;
  padding: 16px;
}
)CSS";

// Each row constructor calls this, and the flag makes calls after the first success return at
// once. The flag is set last, so a call that finds no default display leaves it false and the next
// row tries again. It is a plain static, so this belongs on the GTK thread.
void installRowStyles() {
    static bool installed = false;
    if (installed) return;
    ViewStyle::installStyles();
    auto display = Gdk::Display::get_default();
    if (!display) return;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(kStyleSheet);
    // The display keeps its own reference to the provider, so the local one may go out of scope.
    // Application priority ranks above the theme's rules and below the user's own stylesheet.
    Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    installed = true;
}

// The widget is still drawn; it just drops out of what assistive technologies see. The state list
// is variadic, and the -1 ends it.
void hideFromAccessibility(Gtk::Widget& widget) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

Gtk::Box* stack(int spacing) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing);
    box->set_halign(Gtk::Align::FILL);
    return box;
}

Gtk::Label* secondaryText(const std::string& text) {
    return ViewStyle::makeLabel(text, {.size = ViewStyle::pointSize(TextRole::body), .secondary = true});
}

// --- Until the panes' own views exist --------------------------------------------------------------------------
// Each stands in for one pane's view with that pane's header, so the report reads in order while the panes are
// built; the real view replaces the call here and nowhere else.

Gtk::Widget* overviewHeaderPlaceholder(const ReportRowContext& context) {
    return Gtk::make_managed<PaneHeader>(localizedTitle(ReaderPane::overview),
                                         context.snapshot->provenance.finalURL);
}

Gtk::Widget* contentSectionHeaderPlaceholder(const ReportRowContext&) {
    return Gtk::make_managed<PaneHeader>(L10n::string("Website Content"), "");
}

Gtk::Widget* schemaPanePlaceholder(const ReportRowContext&) {
    return Gtk::make_managed<PaneHeader>(
        "Structured data, explained",
        "Entities describe who and what this page is about. Properties connect them to names, places, images and "
        "other facts supplied by the website.");
}

Gtk::Widget* crawlingSectionPlaceholder(const ReportRowContext&) {
    return Gtk::make_managed<PaneHeader>(
        "Crawling, indexing & confidence",
        "A successful response is useful evidence. It does not tell us whether a search engine indexed the page or "
        "an LLM understood it.");
}

Gtk::Widget* reviewListPlaceholder(const ReportRowContext&) {
    return Gtk::make_managed<PaneHeader>(
        "What to improve",
        "Specific observations, why they matter, and what a developer should check next. These are page checks, "
        "not a ranking score.");
}

// The block's text as the page holds it, white space collapsed; an image item's alternative text.
Gtk::Widget* contentItemPlaceholder(const ReaderContentItem& item) {
    std::string text;
    if (const auto* block = std::get_if<ReaderContentItem::Block>(&item.value)) {
        // Runs are joined without a separator and collapsed afterwards, so white space that
        // straddles two runs counts as one stretch: "a " followed by " b" ends as "a b".
        // Collapsing each run by itself would miss that.
        for (const auto& run : block->block().runs) text += run.text;
        text = quiverbed::collapseUnicodeWhiteSpace(text);
    } else {
        // std::get throws if the item holds neither a block nor an image, so a new kind of item
        // needs its own branch before this one.
        text = readerDescription(std::get<ReaderContentItem::Image>(item.value).image().alt);
    }
    auto* label = ViewStyle::makeLabel(text, {.size = ViewStyle::pointSize(TextRole::body)});
    // As wide as its text up to the frame, so long paragraphs fill it before they wrap.
    label->set_max_width_chars(-1);
    return label;
}

// --- Row content ------------------------------------------------------------------------------------------------

// The pane view that a section row holds before, or instead of, the parts the report draws itself.
Gtk::Widget* paneView(ReaderPane pane, const ReportRowContext& context) {
    // Outline, links and images give null, so a caller has to check the result before appending
    // it. The switch has no default, which lets the compiler warn about a pane that was added
    // without a case.
    switch (pane) {
        case ReaderPane::overview: return overviewHeaderPlaceholder(context);
        case ReaderPane::content: return contentSectionHeaderPlaceholder(context);
        case ReaderPane::schema: return schemaPanePlaceholder(context);
        case ReaderPane::access: return crawlingSectionPlaceholder(context);
        case ReaderPane::improvements: return reviewListPlaceholder(context);
        case ReaderPane::outline:
        case ReaderPane::links:
        case ReaderPane::images: return nullptr;
    }
    return nullptr;
}

// The order of the appends is the order on screen: the pane's view, the header, the link count
// badges, then the empty state text. Each part is optional and skipped when absent. Schema returns
// early, and its view can be returned unchecked because paneView has a widget for it.
Gtk::Widget* sectionRow(ReaderPane pane, const ReportRowContext& context, bool endsPaneGroup) {
    // The Schema pane lays itself out; it is not wrapped in a stack.
    if (pane == ReaderPane::schema) return paneView(pane, context);
    const auto content =
        reportSectionRowContent(pane, *context.snapshot, context.linkGroups.size(), endsPaneGroup);
    auto* box = stack(content.spacing);
    if (auto* view = paneView(pane, context)) box->append(*view);
    if (content.header) box->append(*Gtk::make_managed<PaneHeader>(content.header->title, content.header->detail));
    if (!content.linkCountBadges.empty()) {
        auto* badges = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kBadgeSpacing);
        badges->set_halign(Gtk::Align::START);
        for (const auto& text : content.linkCountBadges) badges->append(*Gtk::make_managed<MarkupBadge>(text));
        box->append(*badges);
    }
    if (content.emptyState) box->append(*secondaryText(*content.emptyState));
    return box;
}

Gtk::Widget* contentRow(const ReaderContentItem& item) {
    auto* frame = Gtk::make_managed<WidthClamp>(*contentItemPlaceholder(item), ReportRowLayout::kContentItemWidth);
    // START gives the frame its natural width at the column's leading edge; FILL would hand it the
    // whole column.
    frame->set_halign(Gtk::Align::START);
    return frame;
}

Gtk::Widget* imageRow(const ImageOccurrence& image, const ReportRowContext& context) {
    return Gtk::make_managed<WebsiteImageCard>(context.imageCards, context.imageViewer, *context.snapshot, image,
                                               /*showSourceDetails=*/true, /*inDocument=*/false);
}

// The render cache may be missing. Then the document stays null and the metadata empty, and the
// previews are still built from the snapshot.
Gtk::Widget* previewRow(const ReportRowContext& context) {
    const auto& cache = context.model.renderCache();
    std::shared_ptr<const ParsedDocument> document;
    std::optional<quiverbed::PagePresentationMetadata> metadata;
    if (cache) {
        // The document lives in the render cache; sharing the cache keeps it alive as long as the previews.
        if (cache->document()) document = std::shared_ptr<const ParsedDocument>(cache, &*cache->document());
        // Read whether or not the cache holds a document, so the previews can receive metadata
        // with a null document.
        metadata = cache->pageMetadata();
    }
    return Gtk::make_managed<WebsitePreviews>(context.imageViewer, *context.snapshot, std::move(document),
                                              std::move(metadata));
}

// Merges the lambdas into one callable whose overloads std::visit selects by the type the variant
// holds. If a row kind has no matching lambda, the visit does not compile, so a new kind cannot be
// forgotten here.
template <typename... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};

} // namespace

// --- The window's reader model for image cards -----------------------------------------------------------------

const ReaderRenderCache* ReaderModelImageCards::renderCache() const { return model_.renderCache().get(); }

const ParsedDocument* ReaderModelImageCards::parsedDocument() const { return model_.parsedDocument(); }

void ReaderModelImageCards::inspectMarkup(const ReaderSelection& selection) { model_.inspectMarkup(selection); }

// --- Heading button ---------------------------------------------------------------------------------------------

ReportHeadingButton::ReportHeadingButton(ReaderModel& model, const HeadingEntry& heading) : model_(model) {
    add_css_class("flat");
    add_css_class("quiverleaf-plain");
    set_halign(Gtk::Align::FILL);
    label_.set_spacing(kHeadingLabelSpacing);
    label_.set_margin_top(kHeadingVerticalPadding);
    label_.set_margin_bottom(kHeadingVerticalPadding);
    // The badge and the text start empty and are filled by the bind call at the end, so a new
    // button and a reused one show a heading through the same code.
    badge_ = Gtk::make_managed<MarkupBadge>("");
    // The badge, text and arrow share the baseline alignment, so parts of different heights still
    // sit on one line of text.
    badge_->set_valign(Gtk::Align::BASELINE);
    label_.append(*badge_);
    text_ = ViewStyle::makeLabel("", {.size = ViewStyle::pointSize(TextRole::subheadline)});
    text_->set_valign(Gtk::Align::BASELINE);
    // The text takes the spare width, which pushes the arrow to the trailing edge.
    text_->set_hexpand(true);
    label_.append(*text_);
    auto* arrow = Gtk::make_managed<Gtk::Image>();
    arrow->set_from_icon_name(kRevealIcon);
    arrow->set_pixel_size(kHeadingIconSize);
    arrow->add_css_class("dim-label");
    arrow->set_valign(Gtk::Align::BASELINE);
    label_.append(*arrow);
    // label_ is a member and lives as long as the button, while the parts appended to it are
    // managed and go with it.
    set_child(label_);
    // The block id is read at the click, so a rebound button reveals the heading it shows now.
    signal_clicked().connect([this] { model_.revealBlock(blockID_); });
    // Has to follow the creation of badge_ and text_, since bind dereferences both.
    bind(heading);
}

// Replaces everything that depends on the heading: the click target, the texts, the indent and the
// accessible name. Anything left out would keep the previous heading's value when the button is
// reused.
void ReportHeadingButton::bind(const HeadingEntry& heading) {
    blockID_ = heading.blockID;
    content_ = reportHeadingRowContent(heading);
    badge_->set_text(content_.badge);
    text_->set_text(content_.text);
    // The indent moves the label inside the button, not the button itself, so a deeply nested
    // heading can still be clicked across the full width.
    label_.set_margin_start(content_.indent);
    // A button with a composed child has no name of its own for assistive technologies.
    const auto name = content_.badge + " " + content_.text;
    // A badge of "H2" with the text "Prices" is announced as "H2 Prices".
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

// --- Destination group placeholder ------------------------------------------------------------------------------

ReportLinkGroupPlaceholder::ReportLinkGroupPlaceholder(const LinkGroup& group)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kLinkGroupSpacing) {
    add_css_class("quiverleaf-destination-card");
    set_halign(Gtk::Align::FILL);
    destination_ = ViewStyle::makeLabel("", {.size = ViewStyle::pointSize(TextRole::body), .monospace = true});
    append(*destination_);
    count_ = Gtk::make_managed<MarkupBadge>("");
    append(*count_);
    bind(group);
}

void ReportLinkGroupPlaceholder::bind(const LinkGroup& group) {
    if (group.empty()) return;  // the row list never holds an empty group
    // The first link speaks for the whole group; front() on an empty group would be undefined,
    // hence the return above.
    destination_->set_text(ReaderLinkPresentation::destinationText(*group.front()));
    // One link reads "1 link", three read "3 links".
    count_->set_text(std::to_string(group.size()) + (group.size() == 1 ? " link" : " links"));
}

// --- The row ----------------------------------------------------------------------------------------------------

WebsiteReportRow::WebsiteReportRow(const ReaderReportRow& row, const ReportRowContext& context)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0) {
    installRowStyles();
    add_css_class("quiverleaf-report-row");
    set_hexpand(true);

    // The band is built for every row, even those that hide it, so applyChrome can switch it by
    // visibility alone.
    band_.add_css_class("quiverleaf-under-page");
    // -1 leaves the width to the layout; the height is a minimum.
    band_.set_size_request(-1, ReportRowLayout::kBandHeight);
    band_.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
    auto* fill = Gtk::make_managed<Gtk::Box>();
    // The expanding filler holds the two separators apart, at the band's top and bottom edges.
    fill->set_vexpand(true);
    band_.append(*fill);
    band_.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
    hideFromAccessibility(band_);
    append(band_);

    // Used just for section content, which is fixed once built. applyChrome looks the row up
    // again, because a rebound row can have a different place in its group.
    const bool endsPaneGroup = context.lastRowIDs.contains(row.id());
    content_ = std::visit(
        Overloaded{
            [&](const ReaderReportRow::Section& section) { return sectionRow(section.pane, context, endsPaneGroup); },
            [&](const ReaderReportRow::Content& content) { return contentRow(content.item); },
            [&](const ReaderReportRow::Heading& heading) -> Gtk::Widget* {
                // The lambda names its return type because std::visit needs the same one from each
                // case. The concrete pointer is kept as well: rebind tests it to learn whether
                // this row can take another heading.
                headingButton_ = Gtk::make_managed<ReportHeadingButton>(context.model, *heading.heading);
                return headingButton_;
            },
            [&](const ReaderReportRow::Link& link) -> Gtk::Widget* {
                linkGroup_ = Gtk::make_managed<ReportLinkGroupPlaceholder>(link.group);
                return linkGroup_;
            },
            [&](const ReaderReportRow::Image& image) { return imageRow(*image.image, context); },
            [&](const ReaderReportRow::Preview&) { return previewRow(context); },
        },
        row.value);

    auto* column = Gtk::make_managed<WidthClamp>(*content_, ReportRowLayout::kColumnWidth);
    column->set_hexpand(true);
    // The margins lie outside the clamp, so the column keeps its distance from the edges even when
    // the window is narrower than the column's limit.
    column->set_margin_start(ReportRowLayout::kSideMargin);
    column->set_margin_end(ReportRowLayout::kSideMargin);
    column_ = column;
    append(*column);
    // Comes last because it sets margins through column_, which has to exist by now.
    applyChrome(row, context);
}

// Both the new row's kind and the view built here must match. A heading row offered to a view that
// holds a link group fails both tests and gives false.
bool WebsiteReportRow::rebind(const ReaderReportRow& row, const ReportRowContext& context) {
    if (const auto* heading = std::get_if<ReaderReportRow::Heading>(&row.value); heading && headingButton_) {
        headingButton_->bind(*heading->heading);
    } else if (const auto* link = std::get_if<ReaderReportRow::Link>(&row.value); link && linkGroup_) {
        linkGroup_->bind(link->group);
    } else {
        // Nothing has been changed at this point, so the caller can keep this view as it is and
        // build another for the row.
        return false;
    }
    // Needed even within one kind: the new row may close its pane group where the old one did not,
    // which can change the paddings.
    applyChrome(row, context);
    return true;
}

// rowID_ is set first because the lookup in lastRowIDs uses it. A hidden band takes no space, so
// such a row begins directly with the column's top margin.
void WebsiteReportRow::applyChrome(const ReaderReportRow& row, const ReportRowContext& context) {
    rowID_ = row.id();
    chrome_ = reportRowChrome(row.isSectionHeader(), row.pane(), context.lastRowIDs.contains(rowID_));
    band_.set_visible(chrome_.band);
    column_->set_margin_top(chrome_.topPadding);
    column_->set_margin_bottom(chrome_.bottomPadding);
}

// The result is managed and has no parent yet; the container it is added to takes ownership.
Gtk::Widget* makeReportRowView(const ReaderReportRow& row, const ReportRowContext& context) {
    return Gtk::make_managed<WebsiteReportRow>(row, context);
}

} // namespace quiverleaf
