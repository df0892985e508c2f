/*
 * Makes small widgets for the report's panes and opens addresses in the desktop's browser. The
 * factory functions return managed widgets, which belong to the container they are put in, so a
 * caller appends the result and does not delete it. The inspect button is the one piece tied to
 * the model: a click passes it the selection the button was made with.
 */
#include "Quiverleaf/Views/Report/Panes/PaneParts.h"

#include <gtk/gtk.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/root.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"

namespace quiverleaf {

namespace {
constexpr const char* kCountFormat = "%lld";
constexpr const char* kInspectSourceHelp = "Inspect source evidence";
constexpr int kTileSpacing = 4;
constexpr int kSymbolSpacing = 6;
constexpr int kInspectIconSize = 14;
using ViewStyle::kSemibold;
}  // namespace

CountTileView::CountTileView(const CountTile& tile) : Gtk::Box(Gtk::Orientation::VERTICAL, kTileSpacing) {
    auto* count = ViewStyle::makeLabel(localizedFormat(kCountFormat, {tile.count}),
                                       {.size = ViewStyle::pointSize(ViewStyle::TextRole::title2),
                                        .weight = kSemibold, .singleLine = true});
    // Digits of one width, so counts of different values line up.
    auto attributes = count->get_attributes();
    auto digits = Pango::Attribute::create_attr_font_features("tnum");
    // set_attributes() replaces the whole list, so the feature joins the attributes the label
    // already has; a new list holding just the feature would drop them.
    attributes.insert(digits);
    count->set_attributes(attributes);
    append(*count);
    append(*ViewStyle::makeLabel(tile.label, {.size = ViewStyle::pointSize(ViewStyle::TextRole::caption),
                                              .secondary = true, .singleLine = true}));
    set_halign(Gtk::Align::START);
}

Gtk::Box* makeSymbolLabel(Symbol symbol, const std::string& text, const ViewStyle::LabelStyle& style) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kSymbolSpacing);
    // The symbol is 2 larger than the text, and the cast drops any fraction: a size of 12.5 gives
    // 14.
    auto* icon = ViewStyle::makeIcon(symbol, static_cast<int>(style.size + 2));
    // Beside one line the symbol is centred; beside a wrapping text it stays with the first line.
    icon->set_valign(style.singleLine ? Gtk::Align::CENTER : Gtk::Align::START);
    box->append(*icon);
    auto* label = ViewStyle::makeLabel(text, style);
    label->set_hexpand(true);
    box->append(*label);
    return box;
}

Gtk::Button* makeInspectSourceButton(ReaderModel& model, ReaderSelection selection, const std::string& subject) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* icon = ViewStyle::makeIcon(Symbol::markup, kInspectIconSize);
    icon->add_css_class("dim-label");
    button->set_child(*icon);
    button->add_css_class("flat");
    button->add_css_class("quiverleaf-plain");
    button->set_valign(Gtk::Align::CENTER);
    const auto help = L10n::string(kInspectSourceHelp);
    // The tooltip stays short; the subject goes into the accessible name alone. With the help
    // untranslated, a subject of "title" gives "Inspect source evidence: title".
    button->set_tooltip_text(help);
    // Several in one row (a card per crawler, a line per occurrence) are told apart by what each inspects.
    Accessibility::setName(*button, subject.empty() ? help : help + ": " + subject);
    Accessibility::markSecondary(*button);
    // The model outlives the report's widgets: it is the window's.
    button->signal_clicked().connect([&model, selection] { model.inspectMarkup(selection); });
    return button;
}

void openInBrowser(Gtk::Widget& from, const std::string& url) {
    // A widget outside any window has no root, and a root need not be a Gtk::Window; in both cases
    // the address opens without a parent window.
    auto* root = from.get_root();
    auto* window = root ? dynamic_cast<Gtk::Window*>(root) : nullptr;
    gtk_show_uri(window ? window->gobj() : nullptr, url.c_str(), GDK_CURRENT_TIME);
}

}  // namespace quiverleaf
