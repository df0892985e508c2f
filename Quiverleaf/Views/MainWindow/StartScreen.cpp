/*
 * Builds the whole start screen in its constructor: one column of managed widgets, centred in the
 * scroller, with the mark, a title, a subtitle and a row of two buttons. The buttons carry action
 * names instead of click handlers, so a press goes to the "win." action found in the window around
 * them, and GTK greys a button out while its action is missing or disabled.
 */
#include "Quiverleaf/Views/MainWindow/StartScreen.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/MainWindow/ReaderSidebar.h"

namespace quiverleaf {


StartScreen::StartScreen() {
    auto* start = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 18);
    start->set_halign(Gtk::Align::CENTER);
    start->set_valign(Gtk::Align::CENTER);
    start->set_margin(32);
    auto* mark = makeApplicationMark(55);
    auto* title = ViewStyle::makeLabel(L10n::string("See beneath your website."), {.size = 29, .weight = 600});
    title->set_halign(Gtk::Align::CENTER);
    auto* subtitle = ViewStyle::makeLabel(
        L10n::string(
            "See the headings, text, links, images and data that search engines, web crawlers and AI bots can read."),
        {.size = 16, .secondary = true});
    // Centres the lines of a wrapped subtitle against one another; the halign below only centres
    // the label as a whole.
    subtitle->set_justify(Gtk::Justification::CENTER);
    subtitle->set_halign(Gtk::Align::CENTER);
    subtitle->set_xalign(0.5);
    // Caps the line length, so that in a wide window the subtitle wraps at about 60 characters.
    subtitle->set_max_width_chars(60);
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    buttons->set_halign(Gtk::Align::CENTER);
    buttons->set_margin_top(8);
    auto* enter = Gtk::make_managed<Gtk::Button>(L10n::string("Enter a URL"));
    enter->add_css_class("suggested-action");
    enter->set_action_name("win.open-location");
    auto* open = Gtk::make_managed<Gtk::Button>(L10n::string("Open HTML File…"));
    open->set_action_name("win.open-file");
    buttons->append(*enter);
    buttons->append(*open);
    start->append(*mark);
    start->append(*title);
    start->append(*subtitle);
    start->append(*buttons);
    // It scrolls in a short window rather than push the bars below it out of the window.
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    set_child(*start);
}

} // namespace quiverleaf
