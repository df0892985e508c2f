/*
 * Builds the texts and links of the information pages from a TextLook. The style becomes a font
 * scale and weight, which go onto a label together with the look's opacity, wrapping and
 * alignment. Texts and link captions take the same path, so a link looks like a text of the same
 * style. The widgets returned are managed: the caller puts them into a container, which then owns
 * them.
 */
#include "Quiverleaf/Views/Windows/InformationText.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"

#include <glibmm/value.h>
#include <pangomm/attrlist.h>

namespace quiverleaf {
namespace {

// Pango's alpha runs to 0xFFFF, so this is about 75% opacity.
constexpr guint16 kSecondaryAlpha = 0xC000;

struct Font {
    // Multiplies the label's own font size, so 2.0 doubles it and the text still follows the
    // desktop's font setting.
    double scale;
    Pango::Weight weight;
};

Font fontFor(InformationTextStyle style) {
    switch (style) {
    case InformationTextStyle::largeTitle: return {2.0, Pango::Weight::SEMIBOLD};
    case InformationTextStyle::title: return {1.7, Pango::Weight::SEMIBOLD};
    case InformationTextStyle::title2: return {1.35, Pango::Weight::SEMIBOLD};
    case InformationTextStyle::title3: return {1.15, Pango::Weight::NORMAL};
    case InformationTextStyle::headline: return {1.0, Pango::Weight::SEMIBOLD};
    case InformationTextStyle::body: return {1.0, Pango::Weight::NORMAL};
    case InformationTextStyle::bodyMedium: return {1.0, Pango::Weight::MEDIUM};
    case InformationTextStyle::callout: return {0.93, Pango::Weight::NORMAL};
    case InformationTextStyle::caption: return {0.85, Pango::Weight::NORMAL};
    }
    // Reached only by a value outside the enumeration; without a default case the compiler can
    // warn about a style left out above.
    return {1.0, Pango::Weight::NORMAL};
}

void applyLook(Gtk::Label& label, const TextLook& look) {
    const auto font = fontFor(look.style);
    Pango::AttrList attributes;
    // No start or end index is set, so each attribute covers the whole text.
    auto scale = Pango::Attribute::create_attr_scale(font.scale);
    auto weight = Pango::Attribute::create_attr_weight(font.weight);
    attributes.insert(scale);
    attributes.insert(weight);
    // Softer than the primary text but still well readable: the theme's dimmed style fades small text too far.
    if (look.secondary) {
        auto alpha = Pango::Attribute::create_attr_foreground_alpha(kSecondaryAlpha);
        attributes.insert(alpha);
    }
    label.set_attributes(attributes);
    label.set_wrap(true);
    // Breaks inside a word only when it does not fit on a line, so a long address cannot force the
    // page wider.
    label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    label.set_xalign(look.centred ? 0.5f : 0.0f);
    // xalign places the text as a block; only the justification centres its wrapped lines against
    // each other.
    if (look.centred) label.set_justify(Gtk::Justification::CENTER);
}

} // namespace

Gtk::Label* makeText(const std::string& text, TextLook look) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    applyLook(*label, look);
    label->set_halign(look.centred ? Gtk::Align::CENTER : Gtk::Align::FILL);
    label->set_selectable(true);
    // Titles are headings to a screen reader, which moves between them.
    switch (look.style) {
        case InformationTextStyle::largeTitle:
        case InformationTextStyle::title: Accessibility::makeHeading(*label, 1); break;
        case InformationTextStyle::title2: Accessibility::makeHeading(*label, 2); break;
        case InformationTextStyle::headline: Accessibility::makeHeading(*label, 3); break;
        // The other styles, title3 among them, stay plain text.
        default: break;
    }
    return label;
}

Gtk::LinkButton* makeLink(const std::string& label, const std::string& uri, const std::optional<std::string>& hint,
                          TextLook look) {
    auto* link = Gtk::make_managed<Gtk::LinkButton>(uri, label);
    // The button makes its own caption label; a child of another kind would keep its default look.
    if (auto* text = dynamic_cast<Gtk::Label*>(link->get_child())) applyLook(*text, look);
    // START keeps the button as wide as its caption instead of stretching it across the page.
    link->set_halign(look.centred ? Gtk::Align::CENTER : Gtk::Align::START);
    if (hint) Accessibility::setDescription(*link, *hint);
    return link;
}

} // namespace quiverleaf
