#include "Quiverleaf/Views/Foundation/PopupKeepsWindowActive.h"

namespace quiverleaf::Accessibility {

namespace {

// GTK 4.8 keeps its accessible interface to itself; its first members are laid out so, and stay so in later
// versions, which publish it.
struct AccessibleInterfaceHead {
    GTypeInterface parent;
    void* getContext;
    gboolean (*getPlatformState)(GtkAccessible* self, int state);
};
// GTK_ACCESSIBLE_PLATFORM_STATE_ACTIVE, named in the headers only from GTK 4.10.
constexpr int kActiveState = 2;

gboolean (*toolkitPlatformState)(GtkAccessible*, int) = nullptr;

gboolean platformState(GtkAccessible* accessible, int state) {
    if (state == kActiveState && GTK_IS_WINDOW(accessible) && focusIsInAPopup(GTK_WINDOW(accessible))) return TRUE;
    return toolkitPlatformState(accessible, state);
}

}  // namespace

bool focusIsInAPopup(GtkWindow* window) {
    for (auto* at = gtk_root_get_focus(GTK_ROOT(window)); at; at = gtk_widget_get_parent(at)) {
        if (GTK_IS_POPOVER(at)) return true;
    }
    return false;
}

void keepWindowsActiveWhileTheirPopupsHoldTheKeys() {
    if (toolkitPlatformState) return;
    // Kept for the process's life: the classes derived from the window share its interface.
    auto* windowClass = g_type_class_ref(GTK_TYPE_WINDOW);
    auto* accessible = static_cast<AccessibleInterfaceHead*>(g_type_interface_peek(windowClass, GTK_TYPE_ACCESSIBLE));
    if (!accessible || !accessible->getPlatformState) return;
    toolkitPlatformState = accessible->getPlatformState;
    accessible->getPlatformState = platformState;
}

}  // namespace quiverleaf::Accessibility
