#include "Quiverleaf/Views/Foundation/TextLabel.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace quiverleaf {

namespace {

// GTK's width of one character, for a label's widths in characters, in Pango units: the wider of the font's average
// character and digit. The font works it out by shaping a sample text each time it is asked, so each font's is kept.
int characterWidth(const Gtk::Label& label) {
    auto* context = gtk_widget_get_pango_context(GTK_WIDGET(const_cast<GtkLabel*>(label.gobj())));
    const auto* font = pango_context_get_font_description(context);
    auto* language = pango_context_get_language(context);
    auto* fontMap = pango_context_get_font_map(context);
    const auto* options = pango_cairo_context_get_font_options(context);
    char* described = pango_font_description_to_string(font);
    using Key = std::tuple<std::string, std::string, double, unsigned long, const void*, unsigned>;
    const Key key{described, pango_language_to_string(language), pango_cairo_context_get_resolution(context),
                  options ? cairo_font_options_hash(options) : 0, fontMap, pango_font_map_get_serial(fontMap)};
    g_free(described);
    static std::map<Key, int> widths;
    if (const auto found = widths.find(key); found != widths.end()) return found->second;
    auto* metrics = pango_context_get_metrics(context, font, language);
    const int width = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                               pango_font_metrics_get_approximate_digit_width(metrics));
    pango_font_metrics_unref(metrics);
    widths.emplace(key, width);
    return width;
}

// The widest run of characters a word-and-character wrap cannot break, in Pango units: each character's width as
// the layout shaped it (a ligature's shared among its characters), summed between the chances to break. White
// space takes no width: a line ending in it is as wide as its other characters.
int widestUnbreakable(PangoLayout* layout) {
    const char* text = pango_layout_get_text(layout);
    int attributeCount = 0;
    const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(layout, &attributeCount);
    // The runs, in logical order: a line holds them in visual order.
    std::vector<PangoGlyphItem*> runs;
    PangoLayoutIter* at = pango_layout_get_iter(layout);
    do {
        if (auto* run = pango_layout_iter_get_run_readonly(at)) runs.push_back(run);
    } while (pango_layout_iter_next_run(at));
    pango_layout_iter_free(at);
    std::sort(runs.begin(), runs.end(), [](auto* a, auto* b) { return a->item->offset < b->item->offset; });

    std::vector<int> widths(static_cast<std::size_t>(std::max(attributeCount, 1)), 0);
    const char* walked = text;
    long character = 0;
    for (auto* run : runs) {
        character += g_utf8_pointer_to_offset(walked, text + run->item->offset);
        walked = text + run->item->offset;
        std::vector<int> runWidths(static_cast<std::size_t>(run->item->num_chars));
        pango_glyph_item_get_logical_widths(run, text, runWidths.data());
        for (std::size_t i = 0; i < runWidths.size() && character + static_cast<long>(i) < attributeCount; ++i) {
            widths[static_cast<std::size_t>(character) + i] = runWidths[i];
        }
    }
    int widest = 0, piece = 0;
    for (int i = 0; i + 1 < attributeCount; ++i) {
        if (attributes[i].is_line_break || attributes[i].is_char_break) piece = 0;
        if (!attributes[i].is_white) piece += widths[static_cast<std::size_t>(i)];
        widest = std::max(widest, piece);
    }
    return widest;
}

}  // namespace

std::optional<LabelWidths> wordAndCharacterWrapWidths(const Gtk::Label& label) {
    auto* gtkLabel = const_cast<GtkLabel*>(label.gobj());
    if (!gtk_label_get_wrap(gtkLabel) || gtk_label_get_wrap_mode(gtkLabel) != PANGO_WRAP_WORD_CHAR ||
        gtk_label_get_ellipsize(gtkLabel) != PANGO_ELLIPSIZE_NONE ||
        gtk_label_get_natural_wrap_mode(gtkLabel) != GTK_NATURAL_WRAP_INHERIT) {
        return std::nullopt;
    }
    const int widthCharacters = gtk_label_get_width_chars(gtkLabel);
    const int maximumCharacters = gtk_label_get_max_width_chars(gtkLabel);
    const int character = widthCharacters >= 0 || maximumCharacters >= 0 ? characterWidth(label) : 0;
    const int leastWidth = widthCharacters >= 0 ? character * widthCharacters : 0;
    const int naturalLayoutWidth = maximumCharacters >= 0 ? character * std::max(widthCharacters, maximumCharacters) : -1;

    // As GTK measures: a copy of the label's layout, so the one it draws keeps the lines it has.
    PangoLayout* layout = pango_layout_copy(gtk_label_get_layout(gtkLabel));
    pango_layout_set_width(layout, naturalLayoutWidth);
    int naturalWidth = 0;
    pango_layout_get_size(layout, &naturalWidth, nullptr);
    const int minimumWidth = std::max(widestUnbreakable(layout), leastWidth);
    g_object_unref(layout);
    return LabelWidths{PANGO_PIXELS_CEIL(minimumWidth), PANGO_PIXELS_CEIL(std::max(naturalWidth, minimumWidth))};
}

void TextLabel::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                              int& minimumBaseline, int& naturalBaseline) const {
    if (orientation == Gtk::Orientation::HORIZONTAL && forSize < 0) {
        if (const auto widths = wordAndCharacterWrapWidths(*this)) {
            minimum = widths->minimum;
            natural = widths->natural;
            minimumBaseline = naturalBaseline = -1;
            return;
        }
    }
    Gtk::Label::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
}

}  // namespace quiverleaf
