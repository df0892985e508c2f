#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/stylecontext.h>

#include "Quiverleaf/Model/Presentation/SpokenStyledText.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

#include <algorithm>
#include <cmath>

namespace quiverleaf {

namespace {

// As light as the secondary texts around it, and as readable.
constexpr guint16 kStyledSecondaryAlpha = 0xCCCC;
constexpr double kLineHeightFactor = 1.2;
// A wrapping text's widths are estimated rather than laid out: asked for its widths, a wrapping label lays its
// whole text out on one line, which for a long paragraph costs more than drawing it, and for the hundreds of short
// texts of a table's cells costs a shaping each. Such a text fills whatever width its row or cell gives it, so the
// estimate never shows.
// What the label's natural width is capped at, in characters, as for every wrapping label.
constexpr int kNaturalWidthCharacters = 40;
constexpr double kCharacterWidthPerPoint = 0.5;

void insert(Pango::AttrList& list, PangoAttribute* attribute, std::size_t start, std::size_t end) {
    attribute->start_index = static_cast<guint>(start);
    attribute->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list.gobj(), attribute);
}

guint16 channel(float value) { return static_cast<guint16>(value * 65535.0f); }

}  // namespace

Pango::AttrList StyledTextLabel::attributes(const StyledText& text, const StyledTextFont& font,
                                            const Gdk::RGBA& accent) {
    auto list = ViewStyle::labelAttributes();
    const std::size_t all = text.text.size();
    // A point of the layout is one logical pixel: sizes are absolute.
    insert(list, pango_attr_size_new_absolute(static_cast<int>(font.size * PANGO_SCALE)), 0, all);
    if (font.semibold) insert(list, pango_attr_weight_new(PANGO_WEIGHT_SEMIBOLD), 0, all);
    if (font.monospace) insert(list, pango_attr_family_new("monospace"), 0, all);
    if (font.lineSpacing > 0) {
        const double height = font.size * kLineHeightFactor + font.lineSpacing;
        insert(list, pango_attr_line_height_new_absolute(static_cast<int>(height * PANGO_SCALE)), 0, all);
    }
    for (const auto& span : text.spans) {
        const auto& style = span.style;
        // Code and annotations set their own font; other pieces keep the label's.
        if (style.monospace) {
            insert(list, pango_attr_family_new("monospace"), span.start, span.end);
            insert(list, pango_attr_size_new_absolute(static_cast<int>(style.size * PANGO_SCALE)), span.start,
                   span.end);
        }
        if (style.italic) insert(list, pango_attr_style_new(PANGO_STYLE_ITALIC), span.start, span.end);
        if (style.bold) insert(list, pango_attr_weight_new(PANGO_WEIGHT_BOLD), span.start, span.end);
        if (style.colour == TextColourRole::secondary) {
            insert(list, pango_attr_foreground_alpha_new(kStyledSecondaryAlpha), span.start, span.end);
        } else if (style.colour == TextColourRole::accent) {
            insert(list,
                   pango_attr_foreground_new(channel(accent.get_red()), channel(accent.get_green()),
                                             channel(accent.get_blue())),
                   span.start, span.end);
        }
    }
    return list;
}

StyledTextLabel::StyledTextLabel(StyledText text, StyledTextFont font, TextDirection direction, OpenLink openLink)
    : DirectedLabel(direction), text_(std::move(text)), font_(font), openLink_(std::move(openLink)) {
    set_text(text_.text);
    ViewStyle::apply(*this, {.size = font.size, .selectable = true});
    Gdk::RGBA accent("#1c71d8");
    // The theme's accent where it names one.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    get_style_context()->lookup_color("accent_color", accent);
    G_GNUC_END_IGNORE_DEPRECATIONS
    auto list = attributes(text_, font, accent);
    set_attributes(list);
    // Read as its words, each link's address and kind after them as the description: read inline, the addresses
    // buried the words.
    if (text_.hasMarkup()) {
        Accessibility::setName(*this, spokenWords(text_));
        if (const auto description = spokenLinkDescription(text_); !description.empty())
            Accessibility::setDescription(*this, description);
    }
    if (!hasLinks()) return;

    set_focusable(true);
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    click->signal_pressed().connect([this, gesture = click.get()](int, double x, double y) {
        pressedLink_ = linkAt(x, y);
        // Claimed, or the label would start a selection and the release never come.
        if (pressedLink_) gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    });
    click->signal_released().connect([this](int, double x, double y) {
        auto link = linkAt(x, y);
        if (pressedLink_ && link == pressedLink_ && openLink_) openLink_(*link);
        pressedLink_.reset();
    });
    add_controller(click);

    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_motion().connect(
        [this](double x, double y) { set_cursor(linkAt(x, y) ? Gdk::Cursor::create("pointer") : nullptr); });
    add_controller(motion);

    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Return && key != GDK_KEY_KP_Enter && key != GDK_KEY_ISO_Enter) return false;
            return activateLinkAtCaret();
        },
        false);
    add_controller(keys);
}

void StyledTextLabel::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                    int& minimumBaseline, int& naturalBaseline) const {
    if (orientation == Gtk::Orientation::VERTICAL || !get_wrap()) {
        DirectedLabel::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
        return;
    }
    // At least one character, which a word-and-character wrap may break at; at most the usual natural width.
    minimum = static_cast<int>(std::ceil(std::max(font_.size, 1.0)));
    natural = std::max(minimum, static_cast<int>(std::ceil(kNaturalWidthCharacters * font_.size *
                                                            kCharacterWidthPerPoint)));
    minimumBaseline = naturalBaseline = -1;
}

bool StyledTextLabel::hasLinks() const {
    for (const auto& span : text_.spans) {
        if (span.style.linkURL) return true;
    }
    return false;
}

std::optional<std::string> StyledTextLabel::linkAtIndex(std::size_t index) const {
    for (const auto& span : text_.spans) {
        if (index >= span.start && index < span.end) return span.style.linkURL;
    }
    return std::nullopt;
}

std::optional<std::string> StyledTextLabel::linkAt(double x, double y) {
    int offsetX = 0, offsetY = 0;
    gtk_label_get_layout_offsets(gobj(), &offsetX, &offsetY);
    int index = 0, trailing = 0;
    auto layout = get_layout();
    if (!layout->xy_to_index(static_cast<int>((x - offsetX) * PANGO_SCALE),
                             static_cast<int>((y - offsetY) * PANGO_SCALE), index, trailing)) {
        return std::nullopt;
    }
    return linkAtIndex(static_cast<std::size_t>(index));
}

bool StyledTextLabel::activateLinkAtCaret() {
    int start = 0, end = 0;
    get_selection_bounds(start, end);
    // Bounds are in characters; spans in bytes.
    const auto text = get_text();
    const std::size_t caret = static_cast<std::size_t>(
        g_utf8_offset_to_pointer(text.c_str(), std::min(start, static_cast<int>(text.length()))) - text.c_str());
    const auto link = text_.linkAtCaret(caret);
    if (!link) return false;
    if (openLink_) openLink_(*link);
    return true;
}

}  // namespace quiverleaf
