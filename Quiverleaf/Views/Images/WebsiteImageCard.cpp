#include "Quiverleaf/Views/Images/WebsiteImageCard.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Report/Panes/PaneSpokenText.h"
#include "Quiverleaf/Views/Foundation/DirectedLabel.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"

namespace quiverleaf {

namespace {

// View texts.
constexpr const char* kImageHeading = "Image";
constexpr const char* kMarkup = "Markup";
constexpr const char* kOpenHelp = "Open the full image in a window and download the original";

constexpr int kCardSpacing = 12;
constexpr int kSideInset = 12;
constexpr int kDocumentVerticalInset = 8;
constexpr int kPaneVerticalInset = 12;
constexpr int kDocumentColumnSpacing = 4;
constexpr int kPaneColumnSpacing = 6;
constexpr int kHeaderSpacing = 8;

using ViewStyle::LabelStyle;
using ViewStyle::TextRole;

// A caption-2 label over a selectable monospaced caption value; an address or other page value on one line. Both
// read in the image's direction.
Gtk::Widget* labelledValue(const std::string& label, const std::string& value, TextDirection direction, int spacing,
                           bool oneLine = false) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing);
    box->set_direction(gtkDirection(direction));
    box->append(*ViewStyle::makeLabel(
        label, {.size = ViewStyle::pointSize(TextRole::caption2), .secondary = true, .direction = direction}));
    const ViewStyle::LabelStyle style{.size = ViewStyle::pointSize(TextRole::caption), .monospace = true,
                                      .selectable = true, .direction = direction};
    box->append(oneLine ? *ViewStyle::makeValueLabel(value, style) : *ViewStyle::makePageValueLabel(value, style));
    return box;
}

void makePlain(Gtk::Button& button) {
    button.add_css_class("flat");
    button.add_css_class("quiverleaf-plain");
}

void makeMarkupButton(Gtk::Button& button) {
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    content->append(*ViewStyle::makeIcon(Symbol::markup, 12));
    auto* label = ViewStyle::makeLabel(L10n::string(kMarkup),
                                       {.size = ViewStyle::pointSize(TextRole::caption), .singleLine = true});
    label->set_max_width_chars(-1);
    content->append(*label);
    content->add_css_class(ViewStyle::kSecondaryClass);
    button.set_child(*content);
    makePlain(button);
}

Gtk::Label* headingLabel(TextDirection direction) {
    auto* heading = ViewStyle::makeLabel(L10n::string(kImageHeading),
                                         {.size = ViewStyle::pointSize(TextRole::subheadline), .weight = 600,
                                          .singleLine = true, .direction = direction});
    heading->set_max_width_chars(-1);
    heading->set_hexpand(true);
    heading->set_valign(Gtk::Align::BASELINE);
    return heading;
}

int naturalWidth(Gtk::Widget& widget) {
    int least = 0, natural = 0, baseline = 0;
    widget.measure(Gtk::Orientation::HORIZONTAL, -1, least, natural, baseline, baseline);
    return natural;
}

// A fact of the card, read where the keys stop on it as `spoken`.
Gtk::Widget* spokenFact(Gtk::Widget& fact, const std::string& spoken) {
    auto* stop = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    stop->set_direction(fact.get_direction());
    stop->append(fact);
    Accessibility::makeReadingStop(*stop, spoken);
    return stop;
}

}  // namespace

WebsiteImageCard::WebsiteImageCard(ImageCardReaderModel& model, ImageViewer& viewer,
                                   const quiverbed::PageSnapshot& snapshot, ImageOccurrence image,
                                   bool showSourceDetails, bool inDocument)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, kCardSpacing),
      model_(model),
      viewer_(viewer),
      origin_(snapshot.provenance.origin),
      image_(std::move(image)),
      showSourceDetails_(showSourceDetails),
      inDocument_(inDocument) {
    add_css_class("quiverleaf-image-card");
    set_hexpand(true);
    const int vertical = inDocument_ ? kDocumentVerticalInset : kPaneVerticalInset;
    // The insets are margins of the children, so the card's background spans them.
    set_valign(Gtk::Align::START);

    makePlain(openButton_);
    openButton_.set_valign(Gtk::Align::START);
    ViewStyle::setTooltip(openButton_, L10n::string(kOpenHelp));
    openButton_.signal_clicked().connect(sigc::mem_fun(*this, &WebsiteImageCard::open));
    openButton_.set_margin_start(kSideInset);
    openButton_.set_margin_top(vertical);
    openButton_.set_margin_bottom(vertical);
    append(openButton_);

    details_.set_spacing(inDocument_ ? kDocumentColumnSpacing : kPaneColumnSpacing);
    details_.set_hexpand(true);
    details_.set_margin_end(kSideInset);
    details_.set_margin_top(vertical);
    details_.set_margin_bottom(vertical);
    append(details_);

    makeMarkupButton(markupButton_);
    markupButton_.set_valign(Gtk::Align::BASELINE);
    // A button with a composed child has no name of its own; the card's image names it (see rebuild).
    markupButton_.signal_clicked().connect(
        [this] { model_.inspectMarkup(ReaderSelection{ReaderSelection::Image{image_.id}}); });
    rebuild();
}

void WebsiteImageCard::rebuild() {
    content_ = WebsiteImageCardContent::make(image_, origin_, model_.renderCache(), model_.parsedDocument(),
                                             showSourceDetails_);
    ResourceThumbnail::Configuration thumbnail{content_.thumbnailURL, image_.inlineSVG, kThumbnailWidth,
                                               kThumbnailHeight, true, false, Symbol::photo};
    if (thumbnail_) {
        thumbnail_->setConfiguration(thumbnail);
    } else {
        thumbnail_ = Gtk::make_managed<ResourceThumbnail>(viewer_.images(), thumbnail);
        openButton_.set_child(*thumbnail_);
    }
    openButton_.set_sensitive(content_.canOpen);
    Accessibility::setName(openButton_, content_.buttonAccessibilityLabel);
    // One of many on a page: named for the image whose markup it shows.
    Accessibility::setName(markupButton_, L10n::string(kMarkup) + ": " + content_.descriptionText);
    // The card is read through its image; its markup is a step aside, with the arrows or the row's menu.
    Accessibility::markSecondary(markupButton_);

    if (auto* header = dynamic_cast<Gtk::Box*>(markupButton_.get_parent())) header->remove(markupButton_);
    while (auto* child = details_.get_first_child()) details_.remove(*child);

    // The card starts from the image's side: its thumbnail there, its texts reading from there.
    const auto direction = gtkDirection(content_.direction);
    set_direction(direction);
    details_.set_direction(direction);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kHeaderSpacing);
    header->set_direction(direction);
    header->set_valign(Gtk::Align::BASELINE);
    header->append(*headingLabel(content_.direction));
    header->append(markupButton_);
    details_.append(*header);

    // The image pane reads each fact beside the image where the keys stop on it, the alternative text first with
    // its label, as shown: the button only names what it opens. In the page's content the card is read through its
    // image alone.
    const auto fact = [this](Gtk::Widget& shown, const std::string& spoken) -> Gtk::Widget& {
        return inDocument_ ? shown : *spokenFact(shown, spoken);
    };
    details_.append(fact(*labelledValue(content_.altLabel, content_.descriptionText, content_.direction, 2),
                         PaneSpokenText::labelled(content_.altLabel, content_.descriptionText)));
    for (const auto& row : content_.rows) {
        details_.append(fact(*labelledValue(row.label, row.value, content_.direction, 1, true),
                             PaneSpokenText::labelled(row.label, row.value)));
    }
    for (std::size_t index = 0; index < content_.sourceLines.size(); ++index) {
        // Addresses read left to right, on the card's side.
        auto* label = ViewStyle::makeLabel(content_.sourceLines[index],
                                           {.size = ViewStyle::pointSize(TextRole::caption2), .monospace = true,
                                            .secondary = true, .selectable = true,
                                            .direction = TextDirection::leftToRight});
        if (content_.direction == TextDirection::rightToLeft) label->set_xalign(1);
        details_.append(fact(*label, content_.spokenSourceLines[index]));
    }
}

// Built from the very parts the card shows, so that what it asks for follows their fonts and language.
int WebsiteImageCard::leastWidth() {
    Gtk::Box thumbnail;
    thumbnail.set_size_request(kThumbnailWidth, kThumbnailHeight);
    Gtk::Button open;
    makePlain(open);
    open.set_child(thumbnail);
    Gtk::Button markup;
    makeMarkupButton(markup);
    Gtk::Box header(Gtk::Orientation::HORIZONTAL, kHeaderSpacing);
    header.append(*headingLabel(TextDirection::leftToRight));
    header.append(markup);
    const int width = kSideInset + naturalWidth(open) + kCardSpacing + naturalWidth(header) + kSideInset;
    header.remove(markup);
    open.unset_child();
    return width;
}

bool WebsiteImageCard::adopt(const quiverbed::PageSnapshot& snapshot, const ImageOccurrence& image) {
    const auto origin = snapshot.provenance.origin;
    if (WebsiteImageCardContent::make(image, origin, model_.renderCache(), model_.parsedDocument(),
                                      showSourceDetails_) != content_ ||
        image.inlineSVG != image_.inlineSVG)
        return false;
    origin_ = origin;
    image_ = image;
    return true;
}

void WebsiteImageCard::open() {
    if (!content_.canOpen) return;
    viewer_.open(content_.viewerRequest, this);
}

}  // namespace quiverleaf
