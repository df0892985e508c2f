// The side panel beside the report that shows what stands behind the selected report item: its evidence told in
// rows, or the whole captured source. It only reads the window's reader model; its one action closes it.
#pragma once

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>
#include <gtkmm/texttag.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include "Quiverleaf/Model/Reader/ReaderModel.h"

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

class SourceInspector : public Gtk::Box {
public:
    static constexpr int kWidth = 340;

    // Shows the model's snapshot on display, in the Selection mode.
    explicit SourceInspector(std::shared_ptr<ReaderModel> model);
    ~SourceInspector() override;
    SourceInspector(const SourceInspector&) = delete;
    SourceInspector& operator=(const SourceInspector&) = delete;

    bool fullSource() const { return fullSource_; }
    void setFullSource(bool fullSource);

    // What tests look at.
    Gtk::Box& selectionRows() { return rows_; }
    Gtk::Label& sourceCaptionLabel() { return caption_; }
    SourceTextView& sourceText() { return source_; }
    Gtk::Button& closeButton() { return close_; }

private:
    void followSnapshot();
    void rebuildRows();
    void showMode();

    std::shared_ptr<ReaderModel> model_;
    ReaderModel::Snapshot snapshot_;
    bool fullSource_ = false;
    std::vector<sigc::connection> connections_;

    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label title_;
    Gtk::Button close_;
    Gtk::Box picker_{Gtk::Orientation::HORIZONTAL, 0};
    Gtk::ToggleButton selectionMode_;
    Gtk::ToggleButton fullSourceMode_;
    Gtk::Stack content_;
    Gtk::ScrolledWindow rowsScroll_;
    Gtk::Box rows_{Gtk::Orientation::VERTICAL, 14};
    Gtk::Box fullBox_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Label caption_;
    SourceTextView source_;
    Gtk::Separator divider_;
    Gtk::Label footnote_;
};

}  // namespace quiverleaf
