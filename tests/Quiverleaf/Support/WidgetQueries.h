// What a test asks of a widget tree: the widgets of a type under a root (all of them, or only those shown), the texts
// its labels hold, whether one is shown, and a click on a button.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quiverleaf::testing {

// Which widgets a walk enters, each with all it holds: a widget it does not enter is passed over whole.
using WidgetsEntered = std::function<bool(Gtk::Widget&)>;

inline bool everyWidget(Gtk::Widget&) { return true; }

// Shown as far as the widget tree says: neither hidden nor in a part its parent hides (a collapsed disclosure's
// child, a stack's other pages), though perhaps out of sight.
inline bool isShown(Gtk::Widget& widget) { return widget.get_visible() && widget.get_child_visible(); }

// Every widget under root that the walk enters, root included, in tree order.
inline void forEachWidget(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& visit,
                          const WidgetsEntered& entered = everyWidget) {
    if (!entered(root)) return;
    visit(root);
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling())
        forEachWidget(*child, visit, entered);
}

// Every widget of type View in the tree under root that the walk enters, root included, in tree order.
template <typename View>
std::vector<View*> descendants(Gtk::Widget& root, const WidgetsEntered& entered = everyWidget) {
    std::vector<View*> found;
    forEachWidget(
        root,
        [&](Gtk::Widget& widget) {
            if (auto* view = dynamic_cast<View*>(&widget)) found.push_back(view);
        },
        entered);
    return found;
}

// The first widget of type View under root, root included, in tree order, that `accept` takes; null when none.
template <typename View>
View* findFirst(Gtk::Widget& root, const std::function<bool(View&)>& accept = [](View&) { return true; }) {
    if (auto* view = dynamic_cast<View*>(&root); view && accept(*view)) return view;
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* found = findFirst<View>(*child, accept)) return found;
    }
    return nullptr;
}

// The first widget under root, root included, whose GType is named so (a part GTK builds inside its own widgets).
inline Gtk::Widget* findByTypeName(Gtk::Widget& root, const std::string& typeName) {
    return findFirst<Gtk::Widget>(root, [&](Gtk::Widget& widget) { return G_OBJECT_TYPE_NAME(widget.gobj()) == typeName; });
}

// The texts of every label under root, hidden ones too, in tree order.
inline std::vector<std::string> labelTexts(Gtk::Widget& root) {
    std::vector<std::string> texts;
    for (auto* label : descendants<Gtk::Label>(root)) texts.push_back(label->get_text());
    return texts;
}

// Whether a label under root that is drawn on screen holds exactly the text.
inline bool showsText(Gtk::Widget& root, const std::string& text) {
    const auto labels = descendants<Gtk::Label>(root);
    return std::any_of(labels.begin(), labels.end(),
                       [&](Gtk::Label* label) { return label->get_text().raw() == text && label->is_drawable(); });
}

// The first button under root whose label, or a label inside it, reads the text; null when none.
inline Gtk::Button* findButton(Gtk::Widget& root, const std::string& text) {
    return findFirst<Gtk::Button>(root, [&](Gtk::Button& button) {
        const auto texts = labelTexts(button);
        return button.get_label().raw() == text || std::find(texts.begin(), texts.end(), text) != texts.end();
    });
}

// As a click of the user's, without the press animation that keyboard activation waits for.
inline void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

} // namespace quiverleaf::testing
