#include "Quiverleaf/Platform/GtkClipboard.h"

#include <gdkmm/display.h>

namespace quiverleaf {

GtkClipboard::GtkClipboard() : GtkClipboard(Gdk::Display::get_default()->get_clipboard()) {}

GtkClipboard::GtkClipboard(Glib::RefPtr<Gdk::Clipboard> clipboard) : clipboard_(std::move(clipboard)) {}

// Setting content replaces all formats the clipboard offered before with this one text.
void GtkClipboard::setText(const std::string& text) { clipboard_->set_text(text); }

} // namespace quiverleaf
