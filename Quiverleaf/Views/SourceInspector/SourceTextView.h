#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/texttag.h>
#include <gtkmm/textview.h>

#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverleaf {

// A read-only, monospaced, wrapping view of one text. Its text is replaced only when it differs, and only then
// scrolled back to the start, so the reader's own selection and scroll position survive every redraw. Very long
// lines are shown in pieces and a NUL as a visible stand-in (see SourceDisplayBreaks); a copy gives the text as it
// was given.
class SourceTextView : public Gtk::ScrolledWindow {
public:
    SourceTextView();

    // The captured source is shared, not copied: the same capture is never compared byte by byte.
    void setText(std::shared_ptr<const quiverbed::SourceCapture> source);
    // A text of its own, such as one long value.
    void setText(std::string text);
    Gtk::TextView& textView() { return view_; }
    // The selected part of the source as it was captured: what a copy puts on the clipboard.
    std::string selectedText();

private:
    void show(std::string_view text);

    Gtk::TextView view_;
    Glib::RefPtr<Gtk::TextTag> displayBreak_;
    Glib::RefPtr<Gtk::TextTag> noHyphens_;
    Glib::RefPtr<Gtk::TextTag> nulReplacement_;
    std::shared_ptr<const quiverbed::SourceCapture> shown_;
    std::string shownText_;
};

}  // namespace quiverleaf
