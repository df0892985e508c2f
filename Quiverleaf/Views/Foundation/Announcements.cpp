/*
 * Hands news to the Announcer of the widget's root, and takes it back from a single control by way
 * of its kept text.
 */
#include "Quiverleaf/Views/Foundation/Announcements.h"

#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"
#include "Quiverleaf/Views/Foundation/Announcer.h"

namespace quiverleaf::Accessibility {

void endNews(Gtk::Widget& control) {
    // Without kept news the description is not told again.
    if (!kNews.find(control)) return;
    kNews.clear(control);
    tellDescription(control);
}

void announce(Gtk::Widget& inWindow, const std::string& news) {
    // A widget outside a window has no root, and its news is dropped.
    if (auto* root = inWindow.get_root()) Announcer::of(*root).announce(news, &inWindow);
}

void tellAsTheFocusComes(Gtk::Widget& control, const std::string& news) {
    if (auto* root = control.get_root()) Announcer::of(*root).tellAsTheFocusComes(control, news);
}

}  // namespace quiverleaf::Accessibility
