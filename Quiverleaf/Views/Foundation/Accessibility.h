// What assistive technologies are told about a widget beyond what GTK works out itself. Every name, heading and
// position the views give goes through here, so one rule holds for all of them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace quiverleaf::Accessibility {

// The name a screen reader reads; without one GTK offers the widget's type name ("gtkmm__GtkButton").
void setName(Gtk::Widget& widget, const std::string& name);
// The name given to the widget, else the text it shows (a label's, a button's), else its tooltip; without its place.
std::string nameOf(const Gtk::Widget& widget);
// What a screen reader reads as the widget's name now: the name given and its place.
std::string spokenNameOf(const Gtk::Widget& widget);
// Names each page of the stack by its title; GTK would call every page by its type.
void nameStackPages(Gtk::Stack& stack);
// Every page of the stacks GTK keeps inside one of its widgets, which no one titles, reads the name given.
void nameStackPagesWithin(Gtk::Widget& widget, const std::string& name);
// A menu reads the name of what opened it ("File", "Copy and export"), as do the pages it shows submenus on; GTK
// would call it by its type. Holds for the menu's later contents too: GTK builds them anew with each new model.
void nameMenu(Gtk::PopoverMenu& menu, const std::string& name);
// A row's menu of actions, named after the row's text: "Row actions: Tomatoes want sun".
void nameRowMenu(Gtk::PopoverMenu& menu, const std::string& rowText);
// The window's menu bar by the window's title, and each of its menus by the title that opens it.
void nameMenuBar(Gtk::Window& window);
// GTK reads a widget that has neither a role nor a name of its own by its type's name ("gtkmm__GtkWidget",
// "GtkRange"): our containers that only lay their children out, and the parts GTK builds inside its own widgets
// (a scroll bar's trough, a check box's indicator, a divider's handle), where no call of ours reaches before GTK
// settles how they read. From here on every such widget of the toolkit reads as a plain group as it is realised,
// keeping any name it has; a scroll bar that no one named reads its direction; and a menu the toolkit opens by
// itself (a text field's) reads the name of what opened it. Once, before the first window.
void installRoleDefaults();
// The caption drawn beside a value is read with it, as a sighted reader pairs them. Described rather than labelled
// by: GTK reads a label labelled by another as its own text followed by the caption's. GTK 4.8 does not read a
// description from the relation, so the caption's text is the description as well.
void setDescribedBy(Gtk::Widget& widget, Gtk::Label& caption);
// GTK 4.8 keeps every change of a control to itself until assistive technologies first meet the control, and the
// focus is what first shows a control to them: the changes it kept (name, description, states) come right after
// the focus, and a screen reader then reads the description a second time. Tells them now, before the focus comes
// to the control, while a screen reader still reads another one; a control with the focus has told them already.
void tellNow(Gtk::Widget& widget);
// Read after the name, as a hint.
void setDescription(Gtk::Widget& widget, const std::string& description);
// What the widget says after its name now: its own description and place, or the news it tells.
std::string descriptionOf(const Gtk::Widget& widget);
// Where the widget stands ("Row 3 of 850"), read after its name: GTK keeps a position to itself on the accessibility
// bus, so the focused control says it. Part of the name rather than of the description: GTK 4.8 tells a screen reader
// of a control's description again once the control has the focus, and the place would be read twice. A widget
// with no name of its own says it after its description. Replaces the place it said before.
void setPlace(Gtk::Widget& widget, const std::string& place);
// Both at once, told as one change: a screen reader reads every change of the focused control's name.
void setNameAndPlace(Gtk::Widget& widget, const std::string& name, const std::string& place);
// News a screen reader says at once, such as a report that arrived: the control with the focus in the widget's
// window says it as its description, which a screen reader reads out when it changes (GTK 4.8 has no way to
// announce). Once the focus moves on, that control says what it said before. Nothing without a focus.
void announce(Gtk::Widget& inWindow, const std::string& news);
// Seen but not said: a decorative symbol or a rule between parts. A hidden widget leaves the tree with its children.
void setHidden(Gtk::Widget& widget, bool hidden = true);
// A symbol that only decorates, beside a text or inside a named control: left out of the tree. Only before the
// widget is first shown.
void makeDecorative(Gtk::Widget& widget);
// The report's outline for screen readers: the page's title above each section's title, and a section's findings
// below it.
inline constexpr int kReportTitleLevel = 1;
inline constexpr int kReportSectionLevel = 2;
inline constexpr int kReportFindingLevel = 3;

// A heading of the given level, 1 the highest, with what it says after its level (a finding's priority). Only
// before the widget is first shown: a role is fixed from then on.
void makeHeading(Gtk::Widget& widget, int level, const std::string& detail = {});
// One of a set of linked toggle buttons of which one is on: read as a radio button, checked while active. GTK 4.8
// reads a toggle button as a plain push button and keeps its pressed state to itself. Only before the widget is
// first shown.
void makeChoice(Gtk::ToggleButton& button);
// A link to assistive technologies, which Enter follows as a click would. Only before the widget is first shown.
void makeLink(Gtk::Widget& widget, std::function<void()> follow);
// "3 of 850": the widget's place among its siblings, counting those not built.
void setPosition(Gtk::Widget& widget, std::size_t position, std::size_t setSize);

// Gives the widget the focus once its window is shown, or at once when it is. GTK announces a window to assistive
// technologies as soon as a focus is set in it: set before the window is shown, that announcement comes before
// the window's role is settled, and a screen reader then meets an unnamed, never showing filler instead of a frame.
void focusWhenShown(Gtk::Window& window, Gtk::Widget& widget);
// The window's focus is told to assistive technologies again, as if it had just come: for one whose first focus
// went out before a screen reader could hear it.
void tellFocusAgain(Gtk::Window& window);

// A fact a pane shows (a crawler's verdict, a property and its values, the counts) as a stop of its own: the keys
// stop on it, Up and Down in their turn through its row, and a screen reader reads the text given, its label and
// its value together. For a container, which reads as a label unless it was made a heading; only before the widget
// is first shown.
void makeReadingStop(Gtk::Widget& widget, const std::string& text);
bool isReadingStop(const Gtk::Widget& widget);

// A row's secondary action (inspecting the evidence, opening the destination) is no stop of its own for Tab:
// the keyboard reaches it from the row's main control with the arrow keys or the row's menu.
void markSecondary(Gtk::Widget& widget);
bool isSecondary(const Gtk::Widget& widget);

} // namespace quiverleaf::Accessibility
