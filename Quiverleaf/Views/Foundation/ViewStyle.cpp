#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/DirectedLabel.h"
#include "Quiverleaf/Platform/KeptOnObject.h"
#include "Quiverleaf/Views/Foundation/TextLabel.h"

#include "Quiverleaf/Model/Foundation/OneLineValue.h"

#include <gdkmm/display.h>
#include <giomm/themedicon.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <pangomm/attrlist.h>

#include <map>
#include <utility>

namespace quiverleaf::ViewStyle {

namespace {

// The icon the toolkit's busy spinner draws, at the size its style gives it.
constexpr const char* kSpinnerIcon = "process-working-symbolic";
constexpr int kSpinnerSize = 16;

// What a wrapping label asks for when it could have more; the layout hands out the real width.
constexpr int kNaturalWidthCharacters = 40;

}  // namespace

const char* iconName(Symbol symbol) {
    switch (symbol) {
        case Symbol::photo: return "image-x-generic-symbolic";
        case Symbol::photoFailed: return "image-missing-symbolic";
        case Symbol::globe: return "web-browser-symbolic";
        case Symbol::link: return "insert-link-symbolic";
        case Symbol::message: return "mail-unread-symbolic";
        case Symbol::magnifyingGlass: return "system-search-symbolic";
        case Symbol::verticalEllipsis: return "view-more-symbolic";
        case Symbol::download: return "document-save-symbolic";
        case Symbol::markup: return "text-x-generic-symbolic";
        case Symbol::checkmark: return "object-select-symbolic";
        case Symbol::checkmarkCircle: return "emblem-ok-symbolic";
        case Symbol::copy: return "edit-copy-symbolic";
        case Symbol::openExternally: return "send-to-symbolic";
        case Symbol::attention: return "emblem-important-symbolic";
        case Symbol::information: return "dialog-information-symbolic";
        case Symbol::intentional: return "changes-prevent-symbolic";
        case Symbol::warningTriangle: return "dialog-warning-symbolic";
        case Symbol::reveal: return "go-jump-symbolic";
    }
    return "image-x-generic-symbolic";
}

int symbolSizeWithin(int side) {
    int size = kSymbolSizes[0];
    for (const int candidate : kSymbolSizes) {
        if (candidate <= side) size = candidate;
    }
    return size;
}

std::vector<Glib::RefPtr<Gtk::IconPaintable>> loadSymbolIcons(Gtk::Widget& widget, int size) {
    auto theme = Gtk::IconTheme::get_for_display(widget.get_display());
    const int scale = widget.get_scale_factor();
    // Held by the theme: an icon it no longer holds is looked up again from its file.
    using Held = std::vector<Glib::RefPtr<Gtk::IconPaintable>>;
    static constexpr KeptOnObject<std::map<int, Held>> kLoadedAhead{"quiverleaf-symbols-loaded-ahead"};
    auto* held = &kLoadedAhead.ensure(*theme);
    Held icons;
    // The theme finds an icon again only when asked the same way. An image asks by a themed icon in its direction:
    // to load it in the background as it is styled, and again without when its style changes before it is drawn.
    // A style asks by name alone.
    for (const Symbol symbol : kAllSymbols) {
        const auto icon = Gio::ThemedIcon::create(iconName(symbol));
        for (const auto flags : {Gtk::IconLookupFlags::PRELOAD, Gtk::IconLookupFlags(0)}) {
            icons.push_back(theme->lookup_icon(icon, size, scale, widget.get_direction(), flags));
        }
    }
    if (size == kSpinnerSize) {
        icons.push_back(theme->lookup_icon(kSpinnerIcon, size, scale, Gtk::TextDirection::NONE, Gtk::IconLookupFlags(0)));
    }
    std::erase(icons, nullptr);
    (*held)[size] = icons;
    return icons;
}

Gtk::Image* makeIcon(Symbol symbol, int size) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(iconName(symbol));
    image->set_pixel_size(size);
    // A symbol goes with a text or a named control that says what it means; alone it would be an unnamed image.
    Accessibility::makeDecorative(*image);
    return image;
}

double pointSize(TextRole style) {
    switch (style) {
        case TextRole::title2: return 17;
        case TextRole::body: return 13;
        case TextRole::subheadline: return 11;
        case TextRole::caption: return 10;
        case TextRole::caption2: return 10;
    }
    return 13;
}

Pango::AttrList labelAttributes() {
    Pango::AttrList attributes;
    auto noHyphens = Pango::Attribute::create_attr_insert_hyphens(false);
    attributes.insert(noHyphens);
    return attributes;
}

void apply(Gtk::Label& label, const LabelStyle& style) {
    auto attributes = labelAttributes();
    // Absolute sizes: a point of the layout is one logical pixel.
    auto size = Pango::Attribute::create_attr_size_absolute(static_cast<int>(style.size * PANGO_SCALE));
    attributes.insert(size);
    if (style.weight != 400) {
        auto weight = Pango::Attribute::create_attr_weight(Pango::Weight(style.weight));
        attributes.insert(weight);
    }
    if (style.monospace) {
        auto family = Pango::Attribute::create_attr_family("monospace");
        attributes.insert(family);
    }
    label.set_attributes(attributes);
    label.set_xalign(0);
    label.set_halign(Gtk::Align::FILL);
    label.set_selectable(style.selectable);
    if (style.secondary) label.add_css_class(kSecondaryClass);
    // One line is drawn unwrapped: a wrapped label limited to one line measures wrongly when its text is
    // narrower than the ellipsis.
    if (style.singleLine || style.lines == 1) {
        label.set_wrap(false);
        label.set_ellipsize(style.ellipsize);
        label.set_single_line_mode(true);
    } else {
        label.set_wrap(true);
        label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
        label.set_lines(style.lines.value_or(-1));
        label.set_ellipsize(style.lines ? style.ellipsize : Pango::EllipsizeMode::NONE);
    }
    // Without a width in characters a wrapped label measures slowly and asks for its whole text's width. An
    // ellipsized one keeps none: its minimum is then the shorter of its text and the ellipsis, never more than
    // its natural width.
    const bool ellipsized = style.singleLine || style.lines;
    label.set_width_chars(ellipsized ? -1 : 1);
    label.set_max_width_chars(kNaturalWidthCharacters);
}

Gtk::Label* makeLabel(const std::string& text, const LabelStyle& style) {
    Gtk::Label* label = style.direction ? Gtk::make_managed<DirectedLabel>(*style.direction)
                                        : Gtk::make_managed<TextLabel>();
    // A selectable label that shortens its text lays the text out as it is set, to keep its selection within what
    // it shows; made selectable after, it lays the text out only once measured.
    auto unselectable = style;
    unselectable.selectable = false;
    apply(*label, unselectable);
    setText(*label, text);
    label->set_selectable(style.selectable);
    return label;
}

namespace {
// The whole text of a label that shows only part of it, kept on the label itself so that a later setText replaces
// it and the label's end frees it.
constexpr KeptOnObject<std::string> kWholeText{"quiverleaf-whole-text"};
constexpr KeptOnObject<bool> kCopiesWholeText{"quiverleaf-copies-whole-text"};

// A copy of the whole label is a copy of the whole value, though the label holds only part of it. GTK keeps the
// selection of a label ellipsized at its end within what it shows, so there a selection from the start counts.
void copyWholeText(GtkLabel* label, gpointer) {
    const auto* whole = kWholeText.find(G_OBJECT(label));
    int start = 0, end = 0;
    if (!whole || !gtk_label_get_selection_bounds(label, &start, &end) || start != 0) return;
    const bool cutAtTheEnd = gtk_label_get_ellipsize(label) == PANGO_ELLIPSIZE_END;
    if (end != g_utf8_strlen(gtk_label_get_text(label), -1) && !cutAtTheEnd) return;
    gdk_clipboard_set_text(gtk_widget_get_clipboard(GTK_WIDGET(label)), whole->c_str());
    g_signal_stop_emission_by_name(label, "copy-clipboard");
}

std::string boundedText(const Gtk::Label& label, const std::string& text) {
    if (label.get_wrap()) return shortenedForWrapping(text);
    if (label.get_ellipsize() == Pango::EllipsizeMode::MIDDLE) return shortenedInTheMiddle(text, kMaximumOneLineBytes);
    return shortenedAtTheEnd(text, kMaximumOneLineBytes);
}
}  // namespace

void setText(Gtk::Label& label, const std::string& text) {
    auto shown = boundedText(label, text);
    if (shown.size() == text.size()) {
        kWholeText.clear(label);
    } else {
        kWholeText.set(label, text);
        if (!kCopiesWholeText.find(label)) {
            g_signal_connect(label.gobj(), "copy-clipboard", G_CALLBACK(copyWholeText), nullptr);
            kCopiesWholeText.set(label, true);
        }
    }
    if (label.get_text().raw() != shown) label.set_text(shown);
}

void setTooltip(Gtk::Widget& widget, const std::string& text) {
    const auto shown = shortenedInTheMiddle(text, kMaximumTooltipBytes);
    if (widget.get_tooltip_text().raw() == shown) return;
    // GTK looks for the pointer only for a widget shown; one outside a window shows no tooltip yet.
    const bool outsideAWindow = widget.get_visible() && !widget.get_root();
    if (outsideAWindow) widget.set_visible(false);
    widget.set_tooltip_text(shown);
    if (outsideAWindow) widget.set_visible(true);
}

Gtk::Label* makeValueLabel(const std::string& value, LabelStyle style) {
    style.singleLine = true;
    style.lines = std::nullopt;
    style.ellipsize = Pango::EllipsizeMode::MIDDLE;
    style.selectable = true;
    auto* label = makeLabel(value, style);
    setTooltip(*label, value);
    return label;
}

Gtk::Label* makePageValueLabel(const std::string& value, const LabelStyle& style) {
    return value.size() > kMaximumOneLineBytes ? makeValueLabel(value, style) : makeLabel(value, style);
}

}  // namespace quiverleaf::ViewStyle
