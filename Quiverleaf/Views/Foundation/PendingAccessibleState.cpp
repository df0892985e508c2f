#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"

#include <memory>

#include <glibmm/main.h>

#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"

namespace quiverleaf::Accessibility {

namespace {
constexpr WidgetMark kTellsBeforeFocus{"quiverleaf-tells-before-focus"};
// Shown to assistive technologies: GTK tells each change of the control as it happens, until the control leaves its
// window (and is unrealised on the way).
constexpr WidgetMark kShown{"quiverleaf-shown-to-readers"};

void markShown(Gtk::Widget& widget) {
    // An unrealised control would leave its window unmarked.
    if (kShown.isOn(widget) || !widget.get_realized()) return;
    kShown.set(widget);
    auto once = std::make_shared<sigc::connection>();
    *once = widget.signal_unrealize().connect([&widget, once] {
        once->disconnect();
        kShown.clear(widget);
    });
}

bool isInsideContainerThatTellsBeforeFocus(Gtk::Widget& widget) {
    for (auto* at = widget.get_parent(); at; at = at->get_parent()) {
        if (kTellsBeforeFocus.isOn(*at)) return true;
    }
    return false;
}
}  // namespace

void tellsItsControlsBeforeTheirFocus(Gtk::Widget& container) { kTellsBeforeFocus.set(container); }

void flushPendingAccessibleState(Gtk::Widget& widget) {
    if (widget.has_focus() || !widget.get_root()) return;
    // Setting a property again tells nothing while GTK keeps the control to itself; a change of whether the control
    // takes the focus makes GTK show it at once. The control takes the focus as before.
    const bool focusable = widget.get_focusable();
    widget.set_focusable(!focusable);
    widget.set_focusable(focusable);
    markShown(widget);
}

void flushPendingAccessibleStateOnceDrawn(Gtk::Widget& widget) {
    // After the first frame that shows the control: by then its window is shown, named and laid out, and what the
    // flush shows of the window too is whole. Shown earlier, as the control was realised or its window mapped, the
    // window came to assistive technologies half-made: an unnamed filler that was not showing.
    const auto afterNextFrame = [&widget] {
        if (isInsideContainerThatTellsBeforeFocus(widget)) return;
        widget.add_tick_callback([&widget](const Glib::RefPtr<Gdk::FrameClock>&) {
            Glib::signal_idle().connect_once(
                sigc::track_obj([&widget] { flushPendingAccessibleState(widget); }, widget));
            return false;
        });
    };
    if (widget.get_mapped()) return afterNextFrame();
    auto once = std::make_shared<sigc::connection>();
    *once = widget.signal_map().connect([once, afterNextFrame] {
        once->disconnect();
        afterNextFrame();
    });
}

void tellBeforeFocus(Gtk::Widget& widget) {
    // Shown once, a control keeps nothing back: flushed again, it would only send its focusable state twice more.
    if (kShown.isOn(widget)) return;
    if (descriptionOf(widget).empty() && widget.get_tooltip_text().empty()) return;
    flushPendingAccessibleState(widget);
}

}  // namespace quiverleaf::Accessibility
