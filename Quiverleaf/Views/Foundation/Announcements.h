// News a screen reader says at once, such as a report that arrived.
#pragma once

#include <string>

#include <gtkmm/widget.h>

namespace quiverleaf::Accessibility {

// Through the window's Announcer: the control with the focus in the widget's window says the news as its
// description, which a screen reader reads out when it changes (GTK 4.8 has no way to announce). Once the focus
// moves on, that control says what it said before. Nothing without a focus. News for a control the focus has only
// just come to waits until a screen reader has read the control, and then goes to the control with the focus.
void announce(Gtk::Widget& inWindow, const std::string& news);
// The control the focus is about to come to says the news with it: told before the focus, a screen reader reads it
// once, with the control, however late it comes to read the focus. A text, whose focus a screen reader reads
// without its description, tells it as news once its focus has been read.
void tellAsTheFocusComes(Gtk::Widget& control, const std::string& news);
// The control stands for something else now, with the focus still in it (a list standing for another of its
// rows): the news it told is over, and it says its own description again.
void endNews(Gtk::Widget& control);

}  // namespace quiverleaf::Accessibility
