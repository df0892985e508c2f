#include "Quiverleaf/Views/Foundation/ChoiceGroup.h"

#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"

namespace quiverleaf {

void ChoiceButton::classInit(void* gClass, void*) {
    // Styled by the theme as a button, so a group of them is drawn as linked toggle buttons are.
    gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(gClass), "button");
    // GTK 4.8 reads a grouped check button as a check box.
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(gClass), GTK_ACCESSIBLE_ROLE_RADIO);
}

ChoiceButton::ChoiceButton(const std::string& label)
    : Glib::ObjectBase("QuiverleafChoiceButton"), Glib::ExtraClassInit(&ChoiceButton::classInit) {
    set_label(label);
    // A button shows no check mark, and centres its text.
    for (auto* child = get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* text = dynamic_cast<Gtk::Label*>(child)) text->set_xalign(0.5f);
        else child->set_visible(false);
    }
    // Drawn pressed while the pointer holds it, as a button is.
    auto press = Gtk::GestureClick::create();
    press->signal_pressed().connect([this](int, double, double) { set_state_flags(Gtk::StateFlags::ACTIVE, false); });
    const auto release = [this] { unset_state_flags(Gtk::StateFlags::ACTIVE); };
    press->signal_released().connect([release](int, double, double) { release(); });
    press->signal_stopped().connect(release);
    press->signal_cancel().connect([release](Gdk::EventSequence*) { release(); });
    add_controller(press);
    // Kept until its first focus, the state would come again right after it.
    Accessibility::flushPendingAccessibleStateOnceDrawn(*this);
}

ChoiceGroup::ChoiceGroup() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 0) { add_css_class("linked"); }

ChoiceButton& ChoiceGroup::add(const std::string& label) {
    auto* choice = Gtk::make_managed<ChoiceButton>(label);
    if (choices_.empty()) choice->set_active(true);
    else choice->set_group(*choices_.front());
    append(*choice);
    choices_.push_back(choice);
    return *choice;
}

}  // namespace quiverleaf
