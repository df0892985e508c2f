// The side panel beside the report that shows what stands behind the selected report item: its evidence told in
// rows, or the whole captured source. It only reads the window's reader model; its one action closes it.
#pragma once

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Views/Foundation/ChoiceGroup.h"
#include "Quiverleaf/Views/SourceInspector/SourceTextView.h"

namespace quiverleaf {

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
    void removeEscape();

    std::shared_ptr<ReaderModel> model_;
    ReaderModel::Snapshot snapshot_;
    bool fullSource_ = false;
    std::vector<sigc::connection> connections_;

    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label title_;
    Gtk::Button close_;
    ChoiceGroup picker_;
    Gtk::CheckButton* selectionMode_ = nullptr;
    Gtk::CheckButton* fullSourceMode_ = nullptr;
    // The two modes, one shown: a stack's named page around the source was said again each time the focus came
    // back into it.
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 0};
    Gtk::ScrolledWindow rowsScroll_;
    Gtk::Box rows_{Gtk::Orientation::VERTICAL, 14};
    Gtk::Box fullBox_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Label caption_;
    Gtk::Label* captionStop_ = nullptr;  // what reads the caption
    SourceTextView source_;
    Gtk::Separator divider_;
    Gtk::Label footnote_;
    // Escape on the window around the panel, while the panel is realised in it.
    Glib::RefPtr<Gtk::EventControllerKey> escape_;
    Gtk::Window* escapeWindow_ = nullptr;
};

}  // namespace quiverleaf
