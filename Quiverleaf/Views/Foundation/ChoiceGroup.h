// A few choices of which one is on, drawn as linked buttons and met as a radio group: Tab stops once, on the choice
// that is on; the arrow keys move among the choices and choose as they go; a screen reader reads each as a radio
// button and hears its state once as it changes.
#pragma once

#include <string>
#include <vector>

#include <glibmm/extraclassinit.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>

namespace quiverleaf {

// One choice: GTK's check button in a group, which walks its group by the arrow keys and tells only its checked
// state (a toggle button tells its pressed state too, and both were read: "selected | selected"), in a button's
// look. Only within a ChoiceGroup.
class ChoiceButton final : public Glib::ExtraClassInit, public Gtk::CheckButton {
public:
    explicit ChoiceButton(const std::string& label);

private:
    static void classInit(void* gClass, void* classData);
};

class ChoiceGroup final : public Gtk::Box {
public:
    ChoiceGroup();

    // A choice at the end of the group. The first added is on until another is chosen.
    ChoiceButton& add(const std::string& label);
    const std::vector<ChoiceButton*>& choices() const { return choices_; }

private:
    std::vector<ChoiceButton*> choices_;
};

}  // namespace quiverleaf
