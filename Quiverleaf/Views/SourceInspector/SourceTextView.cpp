#include "Quiverleaf/Views/SourceInspector/SourceTextView.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "Quiverleaf/Model/SourceInspector/SourceDisplayBreaks.h"
#include "Quiverleaf/Platform/GtkClipboard.h"

namespace quiverleaf {

namespace {

void copySource(GtkTextView* view, gpointer sourceTextView) {
    // The captured bytes, a NUL included, through the clipboard that hands large texts to other programs whole.
    GtkClipboard(Glib::wrap(gtk_widget_get_clipboard(GTK_WIDGET(view)), /*take_copy=*/true))
        .setText(static_cast<SourceTextView*>(sourceTextView)->selectedText());
    g_signal_stop_emission_by_name(view, "copy-clipboard");
}

}  // namespace

SourceTextView::SourceTextView() {
    set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
    set_vexpand(true);
    // The text is the stop, not the pane around it: a stop of its own, the pane took a Down that said nothing.
    set_focusable(false);
    view_.set_editable(false);
    // A caret the arrows move line by line, which a screen reader reads: without one they only scroll, unheard.
    view_.set_cursor_visible(true);
    view_.set_monospace(true);
    view_.add_css_class("quiverleaf-source-text");
    // Long lines wrap at the panel's width, between words where there is room and anywhere where there is not.
    view_.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    view_.set_left_margin(12);
    view_.set_right_margin(12);
    view_.set_top_margin(12);
    view_.set_bottom_margin(12);
    displayBreak_ = view_.get_buffer()->create_tag();
    // A wrap inside a long attribute value must not look like a hyphen of the source.
    noHyphens_ = view_.get_buffer()->create_tag();
    noHyphens_->property_insert_hyphens() = false;
    nulReplacement_ = view_.get_buffer()->create_tag();
    // Runs before the text view's own copy, which would take the display breaks along, and stops it.
    g_signal_connect(view_.gobj(), "copy-clipboard", G_CALLBACK(copySource), this);
    set_child(view_);
}

std::string SourceTextView::selectedText() {
    auto buffer = view_.get_buffer();
    Gtk::TextIter start, end;
    if (!buffer->get_selection_bounds(start, end)) return {};
    std::string text;
    while (start < end) {
        auto next = start;
        next.forward_to_tag_toggle({});
        if (next > end) next = end;
        if (start.has_tag(nulReplacement_)) {
            text.append(static_cast<std::size_t>(next.get_offset() - start.get_offset()), '\0');
        } else if (!start.has_tag(displayBreak_)) {
            text += buffer->get_text(start, next, true).raw();
        }
        start = next;
    }
    return text;
}

void SourceTextView::setText(std::shared_ptr<const quiverbed::SourceCapture> source) {
    if (source == shown_) return;
    const bool differs = !shown_ || !source || shown_->decodedHTML != source->decodedHTML;
    shown_ = std::move(source);
    if (!differs) return;
    show(shown_ ? std::string_view(shown_->decodedHTML) : std::string_view());
}

void SourceTextView::setText(std::string text) {
    if (shown_ == nullptr && text == shownText_) return;
    shown_ = nullptr;
    shownText_ = std::move(text);
    show(shownText_);
}

void SourceTextView::show(std::string_view text) {
    const auto shown = sourceDisplayText(text);
    auto buffer = view_.get_buffer();
    buffer->set_text(shown.text);
    buffer->apply_tag(noHyphens_, buffer->begin(), buffer->end());
    const auto mark = [&](const Glib::RefPtr<Gtk::TextTag>& tag, std::size_t offset) {
        const int at = static_cast<int>(offset);
        buffer->apply_tag(tag, buffer->get_iter_at_offset(at), buffer->get_iter_at_offset(at + 1));
    };
    for (const auto offset : shown.breakOffsets) mark(displayBreak_, offset);
    for (const auto offset : shown.nulOffsets) mark(nulReplacement_, offset);
    buffer->place_cursor(buffer->begin());
    get_vadjustment()->set_value(0);
    get_hadjustment()->set_value(0);
}

}  // namespace quiverleaf
