/*
 * Puts an unparented widget into a managed box and makes the box, rather than the widget, the stop
 * read as the text.
 */
#include "Quiverleaf/Views/Report/Panes/ReadingStop.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"

#include <gtkmm/box.h>


namespace quiverleaf {

Gtk::Widget* readingStop(Gtk::Widget& content, const std::string& spoken) {
    auto* stop = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    stop->append(content);
    Accessibility::makeReadingStop(*stop, spoken);
    return stop;
}

}  // namespace quiverleaf
