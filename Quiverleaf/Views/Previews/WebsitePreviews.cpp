/*
 * Shows how a page may look as a search result and as a link in a message, with a table of the
 * metadata behind both. rebuild() derives content_ from the snapshot, the document and any
 * prepared metadata, and makes all the widgets from it; the constructor and a change of colour
 * scheme go through it. adopt() exchanges the data alone when nothing visible would differ. The
 * choice of full search text needs no rebuild, as applySearchTextMode() restyles the two labels in
 * place. The widget pointers kept as members belong to the latest build and are set again by the
 * next one.
 */
#include "Quiverleaf/Views/Previews/WebsitePreviews.h"

#include <gtkmm/image.h>
#include <gtkmm/separator.h>
#include <gtkmm/settings.h>

#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/Foundation/DeferredPart.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"

namespace quiverleaf {

namespace {

// View texts.
constexpr const char* kHeaderTitle = "Search & sharing previews";
// This text and those below it are handed to L10n::string where they are used, so rewording one
// here also changes what is looked up.
constexpr const char* kHeaderDetail =
    "Approximate layout from this page’s HTML. Search engines and messaging apps may change the result.";
constexpr const char* kSearchHeading = "Google-style search result";
constexpr const char* kShowFullText = "Show full text";
constexpr const char* kShowFullTextHelp =
    "Compact view truncates to fit the preview width. Full mode shows the complete HTML title and meta description.";
constexpr const char* kMessageHeading = "Message link preview";
constexpr const char* kOpenSharingImage = "Open sharing image";
constexpr const char* kNoSharingImage = "No sharing image declared";
constexpr const char* kPreviewMetadata = "Preview metadata";

// Where the report keeps the reader's choice of full search text for the page.
std::string fullSearchTextKey() { return ReportDisclosures::key("previews", "full-search-text"); }

constexpr int kStackSpacing = 20;
constexpr int kPreviewTableSpacing = 10;
constexpr int kSlotSpacing = 12;
constexpr int kResultBoxSpacing = 10;
// A floor, not a fixed height: a result with short texts keeps the box at 180, and full text can
// make it grow.
constexpr int kResultBoxMinimumHeight = 180;
constexpr int kSiteRowSpacing = 10;
constexpr int kFaviconSide = 28;
// Equal to PreviewCardArea::kMessageWidth, so the image spans the message card from edge to edge.
// A change to one needs the other.
constexpr int kSharingImageWidth = 360;
constexpr int kSharingImageHeight = 189;
constexpr int kSharingPlaceholderHeight = 90;
constexpr int kMessageFaviconSide = 16;
constexpr int kTableLabelWidth = 140;

// Each component runs from 0 to 1; setColour scales it to Pango's 16-bit range, so 0.10 becomes
// 6553.
struct RGB {
    double red, green, blue;
};
constexpr RGB kLightTitleColour{0.10, 0.05, 0.67};
constexpr RGB kDarkTitleColour{0.54, 0.70, 0.97};

using ViewStyle::LabelStyle;
using ViewStyle::TextRole;

// A symbol and a text, as a heading of a preview.
Gtk::Widget* headingLabel(Symbol symbol, const std::string& text) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    box->add_css_class(ViewStyle::kSecondaryClass);
    box->append(*ViewStyle::makeIcon(symbol, 14));
    auto* label = ViewStyle::makeLabel(text, {.size = ViewStyle::pointSize(TextRole::subheadline), .weight = 500,
                                              .singleLine = true});
    // -1 means no limit in characters, so the heading may ask for the full width of its text.
    label->set_max_width_chars(-1);
    box->append(*label);
    return box;
}

Gtk::Widget* paneHeader(const std::string& title, const std::string& detail) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    box->set_margin_bottom(12);
    auto* heading = ViewStyle::makeLabel(title, {.size = ViewStyle::pointSize(TextRole::title2), .weight = 600});
    // The previews' facts are read one by one below it: the heading is the first stop.
    Accessibility::makeHeading(*box, Accessibility::kReportSectionLevel, detail);
    // The stop is the box around both labels, and it is named by the title.
    Accessibility::makeReadingStop(*box, title);
    box->append(*heading);
    box->append(*ViewStyle::makeLabel(
        detail, {.size = ViewStyle::pointSize(TextRole::subheadline), .secondary = true}));
    return box;
}

// Works on the label's present attributes instead of a new list, so the size and weight it was
// made with are kept.
void setColour(Gtk::Label& label, const RGB& colour) {
    auto attributes = label.get_attributes();
    auto foreground = Pango::Attribute::create_attr_foreground(static_cast<guint16>(colour.red * 65535),
                                                               static_cast<guint16>(colour.green * 65535),
                                                               static_cast<guint16>(colour.blue * 65535));
    // change() replaces a foreground already set over the same range, where insert() would leave
    // two of them in the list.
    attributes.change(foreground);
    label.set_attributes(attributes);
}

// Without settings, as when there is no display, the answer is light. The explicit preference for
// dark comes next, and after it the theme's name, so a theme called "Adwaita-dark" counts as dark
// even with the preference off. The search is case-sensitive and knows only the two spellings.
bool desktopPrefersDark() {
    auto settings = Gtk::Settings::get_default();
    if (!settings) return false;
    if (settings->property_gtk_application_prefer_dark_theme().get_value()) return true;
    const Glib::ustring theme = settings->property_gtk_theme_name().get_value();
    return theme.find("dark") != Glib::ustring::npos || theme.find("Dark") != Glib::ustring::npos;
}

}  // namespace

// The snapshot must not be null, as rebuild() dereferences it. `disclosures` may be null: the
// search text then starts compact and the reader's choice lasts only as long as this view.
// Otherwise the stored choice is read before the first build, so the switch is made in the right
// position.
WebsitePreviews::WebsitePreviews(ImageViewer& viewer, std::shared_ptr<const PageSnapshot> snapshot,
                                 std::shared_ptr<const ParsedDocument> document,
                                 std::optional<PagePresentationMetadata> preparedMetadata,
                                 ReportDisclosures* disclosures)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kStackSpacing),
      viewer_(viewer),
      snapshot_(std::move(snapshot)),
      document_(std::move(document)),
      preparedMetadata_(std::move(preparedMetadata)),
      disclosures_(disclosures),
      showFullSearchText_(disclosures && disclosures->isOpen(fullSearchTextKey())) {
    set_hexpand(true);
    if (auto settings = Gtk::Settings::get_default()) {
        settings->property_gtk_application_prefer_dark_theme().signal_changed().connect([this] {
            // A scheme set through setColorScheme outranks the desktop's, so the change matters
            // only while none is set.
            if (!colorScheme_) rebuild();
        });
    }
    rebuild();
}

// Returns true if the new page's previews equal those on screen, in which case the widgets stay
// and only the data behind them is exchanged. On false nothing has changed, and the view still
// shows the earlier page.
bool WebsitePreviews::adopt(std::shared_ptr<const PageSnapshot> snapshot, std::shared_ptr<const ParsedDocument> document,
                            std::optional<PagePresentationMetadata> preparedMetadata) {
    // The new content is made first and kept apart, so that the old one is still there to compare
    // with. The metadata is passed without a move because it is stored further down.
    auto content = WebsitePreviewsContent::make(*snapshot, document.get(), preparedMetadata);
    // Building the cards again costs a report frame; a capture mostly declares what the fetched page did.
    const bool same = content.searchResult(*snapshot) == content_.searchResult(*snapshot_) &&
                      content.messagePreview(*snapshot) == content_.messagePreview(*snapshot_) &&
                      content.metadataTable(*snapshot) == content_.metadataTable(*snapshot_);
    if (!same) return false;
    snapshot_ = std::move(snapshot);
    document_ = std::move(document);
    preparedMetadata_ = std::move(preparedMetadata);
    // Needed even though the cards stay: the metadata table may not have been built yet, and it
    // reads content_ and snapshot_ when it is.
    content_ = std::move(content);
    return true;
}

// An empty scheme goes back to following the desktop. The title's colour is chosen while its label
// is made, so a new scheme takes effect through a rebuild.
void WebsitePreviews::setColorScheme(std::optional<ColorScheme> scheme) {
    colorScheme_ = scheme;
    rebuild();
}

WebsitePreviews::ColorScheme WebsitePreviews::colorScheme() const {
    if (colorScheme_) return *colorScheme_;
    return desktopPrefersDark() ? ColorScheme::dark : ColorScheme::light;
}

// The one way to change the mode, from code or from the switch: it keeps the flag, the stored
// choice, the switch and the labels in step.
void WebsitePreviews::setShowFullSearchText(bool show) {
    // The flag is set before the switch is touched. set_active below fires the switch's handler,
    // which finds the two equal and stops; in the other order it would call back in here.
    showFullSearchText_ = show;
    if (disclosures_) disclosures_->setOpen(fullSearchTextKey(), show);
    if (fullTextSwitch_ && fullTextSwitch_->get_active() != show) fullTextSwitch_->set_active(show);
    applySearchTextMode();
}

// Replaces everything in the view. The order matters: content first, as both cards and the table
// are made from it, then the old widgets, then the new ones.
void WebsitePreviews::rebuild() {
    content_ = WebsitePreviewsContent::make(*snapshot_, document_.get(), preparedMetadata_);
    // The card area is owned by a member and not by the box, so it is only taken out here and
    // destroyed below. The loop after it clears the managed children, which go with their removal.
    if (cardArea_) remove(*cardArea_);
    while (auto* child = get_first_child()) remove(*child);
    // The area's destructor unparents the two slots through references, so it has to run while
    // they still exist, before new ones replace them below.
    cardArea_.reset();

    append(*paneHeader(kHeaderTitle, L10n::string(kHeaderDetail)));

    // Both slots are held by members because the card area only refers to them; they must last
    // until the next rebuild or the end of the view.
    searchSlot_ = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, kSlotSpacing);
    searchSlot_->append(*searchResultCard(content_.searchResult(*snapshot_)));
    messageSlot_ = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, kSlotSpacing);
    messageSlot_->append(*messagePreview(content_.messagePreview(*snapshot_)));
    cardArea_ = std::make_unique<PreviewCardArea>(*searchSlot_, *messageSlot_);
    append(*cardArea_);

    // The table lies below the cards, most often below the view's edge when the report first shows; its wrapped
    // values take longer to lay out than everything above them.
    append(*Gtk::make_managed<DeferredPart>([this] {
        // Reads content_ and snapshot_ at the time the part is built, not when rebuild() ran, so a
        // page taken over by adopt() in between is the one shown.
        auto* table = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kPreviewTableSpacing);
        table->append(*metadataTable());
        return table;
    }));
    // The labels were just made in compact form, with one and two lines, so a choice of full text
    // has to be applied again after each build.
    applySearchTextMode();
}

// Builds the card and also sets the members that later calls work on: the switch, the favicon, and
// the title and description labels.
Gtk::Widget* WebsitePreviews::searchResultCard(const SearchResultContent& result) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kSlotSpacing);

    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* title = headingLabel(Symbol::magnifyingGlass, L10n::string(kSearchHeading));
    title->set_hexpand(true);
    title->set_valign(Gtk::Align::CENTER);
    heading->append(*title);
    auto* switchLabel = ViewStyle::makeLabel(L10n::string(kShowFullText),
                                             {.size = ViewStyle::pointSize(TextRole::caption), .singleLine = true});
    switchLabel->set_max_width_chars(-1);
    switchLabel->set_valign(Gtk::Align::CENTER);
    heading->append(*switchLabel);
    fullTextSwitch_ = Gtk::make_managed<Gtk::Switch>();
    fullTextSwitch_->set_valign(Gtk::Align::CENTER);
    fullTextSwitch_->add_css_class("quiverleaf-small");
    // Set before the handler is connected, so restoring the choice does not count as the reader
    // changing it.
    fullTextSwitch_->set_active(showFullSearchText_);
    ViewStyle::setTooltip(*fullTextSwitch_, L10n::string(kShowFullTextHelp));
    Accessibility::setName(*fullTextSwitch_, L10n::string(kShowFullText));
    fullTextSwitch_->property_active().signal_changed().connect([this] {
        // Acts only when the switch and the flag differ, that is, when the reader moved the
        // switch. If setShowFullSearchText moved it, the flag already agrees and nothing more
        // happens.
        if (fullTextSwitch_->get_active() != showFullSearchText_) setShowFullSearchText(fullTextSwitch_->get_active());
    });
    heading->append(*fullTextSwitch_);
    card->append(*heading);

    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kResultBoxSpacing);
    box->add_css_class("quiverleaf-result-box");
    box->set_size_request(-1, kResultBoxMinimumHeight);
    box->set_valign(Gtk::Align::START);

    auto* siteRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kSiteRowSpacing);
    auto* disc = Gtk::make_managed<Gtk::Box>();
    disc->add_css_class("quiverleaf-favicon-disc");
    // Clips the favicon to the outline that the style class gives the disc.
    disc->set_overflow(Gtk::Overflow::HIDDEN);
    disc->set_valign(Gtk::Align::CENTER);
    favicon_ = Gtk::make_managed<ResourceThumbnail>(viewer_.images(), ResourceThumbnail::Configuration{
        result.faviconURL, std::nullopt, kFaviconSide, kFaviconSide, false, false, Symbol::globe});
    disc->append(*favicon_);
    siteRow->append(*disc);
    auto* siteTexts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
    siteTexts->set_hexpand(true);
    siteTexts->set_valign(Gtk::Align::CENTER);
    siteTexts->append(*ViewStyle::makeLabel(result.siteLabel, {.size = 14, .singleLine = true}));
    siteTexts->append(*ViewStyle::makeValueLabel(result.displayURL, {.size = 12, .secondary = true}));
    siteRow->append(*siteTexts);
    auto* more = ViewStyle::makeIcon(Symbol::verticalEllipsis, 12);
    more->add_css_class("dim-label");
    more->set_valign(Gtk::Align::CENTER);
    // The icon only imitates the look of a result and does nothing here, so a screen reader is
    // kept from it.
    Accessibility::setHidden(*more);
    siteRow->append(*more);
    box->append(*siteRow);

    searchTitle_ = ViewStyle::makeLabel(result.title, {.size = 20, .selectable = true, .lines = 1});
    // The colour is fixed at this point and does not follow the scheme by itself.
    setColour(*searchTitle_, colorScheme() == ColorScheme::dark ? kDarkTitleColour : kLightTitleColour);
    box->append(*searchTitle_);
    searchDescription_ = ViewStyle::makeLabel(result.description, {.size = 14, .selectable = true, .lines = 2});
    box->append(*searchDescription_);
    // The result is one stop, its words made from `result` and not from the labels, so switching
    // between compact and full text does not alter what is spoken.
    Accessibility::makeReadingStop(*box, spokenSearchResult(L10n::string(kSearchHeading), result));
    card->append(*box);
    return card;
}

// Compact mode holds the title to one line and the description to two, each cut with an ellipsis
// at the end. Full mode lifts the line limits with -1 and turns the ellipsis off. It does nothing
// before the labels exist.
void WebsitePreviews::applySearchTextMode() {
    if (!searchTitle_ || !searchDescription_) return;
    const auto ellipsize = showFullSearchText_ ? Pango::EllipsizeMode::NONE : Pango::EllipsizeMode::END;
    searchTitle_->set_wrap(showFullSearchText_);
    // Allows a break inside a word, so that in full mode a long unbroken title wraps instead of
    // widening the card.
    searchTitle_->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    // Single-line mode must go off along with the wrapping going on, as it would hold the label to
    // the height of one line.
    searchTitle_->set_single_line_mode(!showFullSearchText_);
    searchTitle_->set_lines(showFullSearchText_ ? -1 : 1);
    searchTitle_->set_ellipsize(ellipsize);
    searchDescription_->set_lines(showFullSearchText_ ? -1 : 2);
    searchDescription_->set_ellipsize(ellipsize);
}

// The card opens with a button holding the sharing image if the page declares one, or else with a
// lower placeholder that says so. The texts below are the same in both cases.
Gtk::Widget* WebsitePreviews::messagePreview(const MessagePreviewContent& preview) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kSlotSpacing);
    column->append(*headingLabel(Symbol::message, L10n::string(kMessageHeading)));

    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    card->add_css_class("quiverleaf-message-card");
    card->set_overflow(Gtk::Overflow::HIDDEN);
    // The widgets of an earlier build are gone by now. Without this, a page with no sharing image
    // would leave both pointers aimed at them.
    sharingImage_ = nullptr;
    sharingImageButton_ = nullptr;
    if (preview.imageURL) {
        sharingImageButton_ = Gtk::make_managed<Gtk::Button>();
        sharingImageButton_->add_css_class("flat");
        sharingImageButton_->add_css_class("quiverleaf-plain");
        ViewStyle::setTooltip(*sharingImageButton_, L10n::string(kOpenSharingImage));
        Accessibility::setName(*sharingImageButton_, L10n::string(kOpenSharingImage));
        sharingImage_ = Gtk::make_managed<ResourceThumbnail>(viewer_.images(), ResourceThumbnail::Configuration{
            preview.thumbnailURL, std::nullopt, kSharingImageWidth, kSharingImageHeight, false, true, Symbol::photo});
        sharingImageButton_->set_child(*sharingImage_);
        // The handler keeps its own copy of the request, since `preview` is a temporary of
        // rebuild() and is gone by the time of a click. viewerRequest is read without a check, so
        // it must be set whenever imageURL is.
        sharingImageButton_->signal_clicked().connect(
            [this, request = *preview.viewerRequest] { viewer_.open(request, this); });
        card->append(*sharingImageButton_);
    } else {
        auto* placeholder = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
        placeholder->add_css_class("quiverleaf-sharing-placeholder");
        placeholder->set_size_request(-1, kSharingPlaceholderHeight);
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
        inner->add_css_class(ViewStyle::kSecondaryClass);
        inner->set_halign(Gtk::Align::CENTER);
        inner->set_valign(Gtk::Align::CENTER);
        // Takes the placeholder's full width, so that the centring set above has room to act.
        inner->set_hexpand(true);
        inner->append(*ViewStyle::makeIcon(Symbol::link, 20));
        auto* text = ViewStyle::makeLabel(L10n::string(kNoSharingImage),
                                          {.size = ViewStyle::pointSize(TextRole::caption), .singleLine = true});
        text->set_max_width_chars(-1);
        inner->append(*text);
        placeholder->append(*inner);
        card->append(*placeholder);
    }

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 7);
    texts->set_margin(14);
    texts->append(*ViewStyle::makeLabel(preview.title, {.size = 16, .weight = 600, .selectable = true, .lines = 2}));
    // A missing description adds no label at all, so no empty row or doubled spacing shows in its
    // place.
    if (preview.description) {
        texts->append(*ViewStyle::makeLabel(*preview.description,
                                            {.size = 13, .secondary = true, .selectable = true, .lines = 3}));
    }
    auto* siteLine = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    siteLine->set_margin_top(3);
    messageFavicon_ = Gtk::make_managed<ResourceThumbnail>(viewer_.images(), ResourceThumbnail::Configuration{
        preview.faviconURL, std::nullopt, kMessageFaviconSide, kMessageFaviconSide, false, false, Symbol::globe});
    messageFavicon_->set_valign(Gtk::Align::CENTER);
    siteLine->append(*messageFavicon_);
    auto* host = ViewStyle::makeLabel(preview.host, {.size = 12, .secondary = true, .singleLine = true});
    host->set_hexpand(true);
    host->set_valign(Gtk::Align::CENTER);
    siteLine->append(*host);
    texts->append(*siteLine);
    card->append(*texts);
    // The whole card is the stop, read before the image button inside it: the preview's heading comes first, as
    // it stands above the image.
    Accessibility::makeReadingStop(
        *card, spokenMessagePreview(L10n::string(kMessageHeading), preview,
                                     preview.imageURL ? std::string() : L10n::string(kNoSharingImage)));
    column->append(*card);

    column->append(*ViewStyle::makeValueLabel(preview.inspectedURL, {.size = ViewStyle::pointSize(TextRole::caption),
                                                                     .secondary = true}));
    // Holds the notes as shown, in the reader's language. It is emptied first because each rebuild
    // fills it again.
    shownNotes_.clear();
    for (const auto& note : preview.notes) {
        shownNotes_.push_back(L10n::string(note));
        column->append(*ViewStyle::makeLabel(shownNotes_.back(),
                                             {.size = ViewStyle::pointSize(TextRole::caption), .secondary = true}));
    }
    return column;
}

// Called from the deferred part, so it takes its rows from content_ and not from an argument that
// would have to outlive rebuild().
Gtk::Widget* WebsitePreviews::metadataTable() {
    auto* table = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kPreviewTableSpacing);
    auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL);
    divider->set_margin_bottom(4);
    table->append(*divider);
    auto* title = ViewStyle::makeLabel(L10n::string(kPreviewMetadata),
                                       {.size = ViewStyle::pointSize(TextRole::subheadline), .weight = 600});
    // The table's rows are read one by one after its title.
    auto* heading = Gtk::make_managed<Gtk::Box>();
    heading->append(*title);
    Accessibility::makeHeading(*heading, Accessibility::kReportFindingLevel);
    Accessibility::makeReadingStop(*heading, L10n::string(kPreviewMetadata));
    table->append(*heading);
    for (const auto& row : content_.metadataTable(*snapshot_)) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 16);
        auto* label = ViewStyle::makeLabel(L10n::string(row.label), {.size = ViewStyle::pointSize(TextRole::caption),
                                                                     .secondary = true});
        // Each row is a box of its own, with no grid to line them up; the shared label width is
        // what makes the values start in one column.
        label->set_size_request(kTableLabelWidth, -1);
        // Keeps the label beside the first line of a value that wraps over several.
        label->set_valign(Gtk::Align::START);
        line->append(*label);
        auto* value = ViewStyle::makePageValueLabel(
            row.value, {.size = ViewStyle::pointSize(TextRole::caption), .monospace = true, .selectable = true});
        value->set_hexpand(true);
        value->set_valign(Gtk::Align::START);
        line->append(*value);
        // Label and value are one stop, spoken together, so the value is not heard without its
        // name.
        Accessibility::makeReadingStop(*line, spokenSentences(L10n::string(row.label) + ":", row.value));
        table->append(*line);
    }
    return table;
}

}  // namespace quiverleaf
