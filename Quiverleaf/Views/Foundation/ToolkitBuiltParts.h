// What the toolkit builds and tells by itself, where no call of ours reaches before a screen reader meets it. Each
// rule is one case, with its reason, applied as a widget is realised (before it is shown):
// - a part GTK builds inside its own widgets, of a class it keeps to itself and gives no role (a scroll bar's
//   trough, a check box's indicator, a divider's handle), reads as a plain container (kPrivatePartClasses);
// - a scroll bar no one named (those a scrolled window builds) reads its direction;
// - a menu GTK opens by itself (a text's Copy and Select All) reads the name of what it acts on;
// - GTK tells every tooltip as the widget's description: a button's or a label's is said once, and not when it
//   only says the name again;
// - in a window GTK builds whole (a file chooser, named in Platform/GtkFileDialogs), only tooltips are told.
#pragma once

#include <string_view>

namespace quiverleaf::Accessibility {

// The toolkit's private classes met inside its widgets, by name: no function of GTK's gives their types.
struct PrivatePartClass {
    std::string_view typeName;
    const char* builtBy;
};

inline constexpr PrivatePartClass kPrivatePartClasses[] = {
    {"GtkGizmo", "a scroll bar's trough and slider, a spin button's parts"},
    {"GtkBuiltinIcon", "a check box's indicator, an expander's arrow"},
    {"GtkPanedHandle", "a divider's handle"},
    {"GtkPopoverContent", "a popover's frame around its content"},
    {"GtkListItemWidget", "a drop-down list's row around the row's own widget"},
};

// Once, before the first window.
void watchToolkitBuiltParts();

}  // namespace quiverleaf::Accessibility
