// The Lighthouse sheet: a dialog over a main window in which the user runs a PageSpeed audit of the page,
// reads the result, and copies or exports it. Each sheet owns its own audit model.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/linkbutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "Quiverleaf/Model/Foundation/Clipboard.h"
#include "Quiverleaf/Model/Foundation/FileDialogs.h"
#include "Quiverleaf/Model/Lighthouse/LighthouseAuditModel.h"
#include "Quiverleaf/Views/Foundation/ChoiceGroup.h"

namespace quiverleaf {

class LighthouseView : public Gtk::Window {
public:
    // The address of the PageSpeed Insights API's getting-started guide, shown with every error.
    static constexpr const char* kSetupGuideURL = "https://developers.google.com/speed/docs/insights/v5/get-started";

    // Shown over `parent`, which it never outlives in the application; clipboard and dialogs must outlive it.
    // "Done", Escape and the window's close hide the sheet; its owner may release it once hidden.
    LighthouseView(Gtk::Window& parent, std::unique_ptr<LighthouseAuditModel> model, Clipboard& clipboard,
                   FileDialogs& fileDialogs);
    ~LighthouseView() override;

    LighthouseAuditModel& model() { return *model_; }

private:
    void buildHeader();
    void buildControls();
    void buildResultsArea();
    void update();
    void showReport(const LighthouseReport& report);
    void runPressed();
    void exportReport();

    std::unique_ptr<LighthouseAuditModel> model_;
    Clipboard& clipboard_;
    FileDialogs& fileDialogs_;
    // The sheet's own message (a failed export), shown in place of the model's error until the next run.
    std::optional<std::string> keyError_;
    std::optional<LighthouseReport> shownReport_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    Gtk::Box content_{Gtk::Orientation::VERTICAL, 16};
    Gtk::Label url_;
    Gtk::Label disclosure_;
    Gtk::Label keyStatus_;
    Gtk::Box controls_{Gtk::Orientation::HORIZONTAL, 8};
    ChoiceGroup devicePicker_;
    Gtk::CheckButton* desktop_ = nullptr;
    Gtk::CheckButton* mobile_ = nullptr;
    Gtk::Button run_;
    Gtk::Button cancel_;
    Gtk::Box progress_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Spinner spinner_;
    Gtk::Label progressText_;
    Gtk::Box errorBox_{Gtk::Orientation::VERTICAL, 4};
    Gtk::Label error_;
    Gtk::LinkButton setupLink_;
    Gtk::Label note_;
    Gtk::ScrolledWindow results_;
    Gtk::Box actions_{Gtk::Orientation::HORIZONTAL, 8};
    bool updatingPicker_ = false;
    sigc::connection hidden_;
};

}  // namespace quiverleaf
