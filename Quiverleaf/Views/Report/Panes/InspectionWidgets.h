// Small widgets the Schema and Access panes build their rows from.
#pragma once

#include <functional>
#include <set>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Report/ReportDisclosures.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf::InspectionWidgets {

enum class Tint { none, green, orange };

Gtk::Label* caption(const std::string& text, bool selectable, bool secondary = true);
Gtk::Label* subheadline(const std::string& text, bool selectable, int weight = 400);
// The headline style: body size, semibold.
Gtk::Label* headline(const std::string& text, bool selectable = false);
Gtk::Box* vertical(int spacing);
// An expanding gap that pushes what follows to the trailing edge.
Gtk::Widget* flexibleSpace();
Gtk::Button* textButton(const std::string& title, std::function<void()> action);
Gtk::Button* iconButton(Symbol symbol, const std::string& help, std::function<void()> action);
// A selectable text: in a label when a label can lay it out at once, otherwise its start in a label, with
// buttons that show the whole in a text view and copy it.
// copy puts a text on the clipboard.
Gtk::Widget* longText(const std::string& text, const ViewStyle::LabelStyle& style,
                      const std::function<void(const std::string&)>& copy);

// A symbol beside a headline, both tinted.
Gtk::Box* statusLabel(Symbol symbol, const std::string& title, Tint tint);

// Which disclosure groups the user opened, by a key of the pane's choosing, so a rebuild (another find text)
// keeps them open. In the report they are kept in the report's store, so the pane built again when its row comes
// back into view opens the same.
class Expansions {
public:
    Expansions() = default;
    Expansions(const Expansions&) = delete;
    Expansions& operator=(const Expansions&) = delete;

    // Keeps them in the store, which must outlive this, under the prefix; call before any expander is made.
    void rememberIn(ReportDisclosures& store, std::string prefix);
    // A group collapsed at first that remembers its state under the key.
    Gtk::Expander* expander(const std::string& key, Gtk::Widget& label, Gtk::Widget& content);
    Gtk::Expander* expander(const std::string& key, const std::string& label, Gtk::Widget& content);

private:
    ReportDisclosures own_;
    ReportDisclosures* store_ = &own_;
    std::string prefix_;
};

}  // namespace quiverleaf::InspectionWidgets
