// The Settings window: the interface language and the two reading preferences, the optional PageSpeed API key
// kept in the keyring, and a short privacy statement with the way to Privacy & Credits. Preferences are written
// as soon as a control changes; there is no apply step.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>
#include <gtkmm/linkbutton.h>
#include <gtkmm/passwordentry.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Lighthouse/PageSpeedKeyField.h"
#include "Quiverleaf/Model/Settings/ReaderPreferences.h"
#include "Quiverleaf/Model/Foundation/SettingsStore.h"

namespace quiverleaf {

class SettingsWindow : public Gtk::Window {
public:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 600;

    // `language` and `defaults` are the application's and outlive the window. The key field's saved key is
    // loaded whenever the window is shown. `openPrivacyCredits` raises the Privacy & Credits window.
    SettingsWindow(AppLanguageSettings& language, SettingsStore& defaults, std::unique_ptr<PageSpeedKeyField> keyField,
                   std::function<void()> openPrivacyCredits);
    ~SettingsWindow() override;

    PageSpeedKeyField& keyField() { return *keyField_; }

private:
    void buildLanguageAndReading(Gtk::Box& group);
    void buildPageSpeed(Gtk::Box& group);
    void buildPrivacy(Gtk::Box& group);
    // Every text again, in the interface language chosen now.
    void translate();
    void showPreferences();
    void nameLanguagePicker();
    void showKeyField();

    AppLanguageSettings& language_;
    ReaderPreferences preferences_;
    std::unique_ptr<PageSpeedKeyField> keyField_;
    std::function<void()> openPrivacyCredits_;
    std::vector<sigc::connection> connections_;

    Gtk::ScrolledWindow scroller_;
    Gtk::Box stack_{Gtk::Orientation::VERTICAL, 18};

    Gtk::Label languageGroupTitle_;
    Gtk::Label languageTitle_;
    Glib::RefPtr<Gtk::StringList> languageTitles_ = Gtk::StringList::create({});
    Gtk::DropDown languagePicker_;
    Gtk::Label languageNote_;
    Gtk::Label textSizeTitle_;
    Gtk::Scale textSize_{Gtk::Orientation::HORIZONTAL};
    Gtk::Label textSizeValue_;
    Gtk::CheckButton markupLabels_;

    Gtk::Label pageSpeedGroupTitle_;
    Gtk::PasswordEntry keyEntry_;
    Gtk::Button saveKey_;
    Gtk::LinkButton getKey_;
    Gtk::Label keyMessage_;
    Gtk::Label keyNote_;

    Gtk::Label privacyGroupTitle_;
    Gtk::Button privacyCredits_;
    Gtk::Label privacyNote_;
};

} // namespace quiverleaf
