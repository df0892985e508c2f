// The few drawing conventions the views share: icons for the interface's symbols, text styles applied with
// attributes (page text never goes through markup), and the application's style classes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/iconpaintable.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Foundation/Symbol.h"
#include "Quiverleaf/Model/Presentation/TextDirection.h"

namespace quiverleaf::ViewStyle {

const char* iconName(Symbol symbol);
// The sizes symbols are drawn at, in points. The theme loads an icon from its file once per size, as it is first
// drawn; the report's warm-up loads every symbol at each of these sizes ahead, so every symbol is drawn at one.
inline constexpr int kSymbolSizes[] = {12, 13, 14, 15, 16, 20, 32};
// The largest symbol size that fits in `side` points, the smallest when none does.
int symbolSizeWithin(int side);
// The symbol's icon at the size in points, one of kSymbolSizes.
Gtk::Image* makeIcon(Symbol symbol, int size);
// Looks up every symbol's icon at one of kSymbolSizes, and the busy spinner's at its size, as the widget's window
// will draw them, and keeps them loaded as long as the icon theme lasts: the
// theme itself keeps only the few drawn last. Returns them, to be drawn.
std::vector<Glib::RefPtr<Gtk::IconPaintable>> loadSymbolIcons(Gtk::Widget& widget, int size);

// Sizes in points (one logical pixel each).
enum class TextRole { title2, body, subheadline, caption, caption2 };
double pointSize(TextRole style);

// Pango weights besides the regular 400.
inline constexpr int kMedium = 500;
inline constexpr int kSemibold = 600;

// Text drawn in a lighter tone than the body text, still readable: at least 4.5:1 against the window's and the
// text area's backgrounds. A container with this class dims what it holds once; its texts are not secondary again.
inline constexpr const char* kSecondaryClass = "quiverleaf-secondary";

struct LabelStyle {
    double size = 13;
    int weight = 400;  // Pango weight
    bool monospace = false;
    bool secondary = false;
    bool selectable = false;
    std::optional<int> lines = std::nullopt;  // wraps and ends in an ellipsis after so many lines; none: wraps in full
    bool singleLine = false;   // one line, ellipsized
    Pango::EllipsizeMode ellipsize = Pango::EllipsizeMode::END;
    // Page text: placed and read in the direction the page gives it (a DirectedLabel). None for the interface's
    // own texts, which read as their words do.
    std::optional<TextDirection> direction = std::nullopt;
};

// Pango marks a line it breaks inside a word with a hyphen, a character the text does not hold. A label shows its
// text's characters only: every list of a label's attributes starts here.
Pango::AttrList labelAttributes();
// A leading-aligned label with the text as plain text.
void apply(Gtk::Label& label, const LabelStyle& style);
Gtk::Label* makeLabel(const std::string& text, const LabelStyle& style);
// Every text a label shows goes in here: a text from a page or an address may run to any length, and a label lays
// out all it holds. A label on one line holds at most kMaximumOneLineBytes of it (its ends when it is ellipsized
// in the middle, its start otherwise), a wrapping one at most kMaximumWrappedBytes. A copy of the whole label
// copies the whole text. Set the label's style first: it decides the bound.
void setText(Gtk::Label& label, const std::string& text);
// A tooltip wraps and is laid out whole too: at most kMaximumTooltipBytes, shortened in the middle. Every tooltip
// goes in here: GTK asks the display server where the pointer is each time a tooltip is set, a round trip, which
// is needless while the widget is outside a window or keeps its tooltip.
void setTooltip(Gtk::Widget& widget, const std::string& text);
// A value a page controls that may run to any length, such as an address: on one line, shortened in the middle,
// selectable. The tooltip shows it, and a copy of the whole label copies it, whole.
Gtk::Label* makeValueLabel(const std::string& value, LabelStyle style);
// A value a page gave that is usually short (a title, a description, an address in a table): wrapped in the
// style while it is, on one line as makeValueLabel past kMaximumOneLineBytes, since a wrapping label lays its
// text out again at every width it is measured at.
Gtk::Label* makePageValueLabel(const std::string& value, const LabelStyle& style);

}  // namespace quiverleaf::ViewStyle
