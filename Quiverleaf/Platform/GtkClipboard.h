#pragma once

#include <gdkmm/clipboard.h>

#include "Quiverleaf/Model/Foundation/Clipboard.h"

namespace quiverleaf {

// The desktop clipboard of the default display.
class GtkClipboard final : public Clipboard {
public:
    GtkClipboard();
    // The clipboard given, for a display other than the default one.
    explicit GtkClipboard(Glib::RefPtr<Gdk::Clipboard> clipboard);

    void setText(const std::string& text) override;
    void takeText(std::string text) override;

private:
    Glib::RefPtr<Gdk::Clipboard> clipboard_;
};

} // namespace quiverleaf
