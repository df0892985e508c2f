#include "Quiverleaf/Views/Foundation/FocusRing.h"

#include <gtk/gtk.h>

#include "Quiverleaf/Platform/KeptOnObject.h"

namespace quiverleaf::FocusRing {

namespace {

// GTK hides the ring itself while it handles some keys; a ring hidden outside any key's handling was hidden by
// its timer.
struct LastInput {
    bool keyboard = false;  // the keyboard was used after the pointer
    bool handlingKey = false;
    guint handled = 0;

    ~LastInput() {
        if (handled) g_source_remove(handled);
    }
};

// Kept on each window the ring follows.
constexpr KeptOnObject<LastInput> kLastInput{"quiverleaf-last-input"};

gboolean noteInput(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
    auto* last = static_cast<LastInput*>(data);
    switch (gdk_event_get_event_type(event)) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
        last->keyboard = true;
        last->handlingKey = true;
        // Once the key has been handled: nothing else runs on the loop before that.
        if (!last->handled) {
            last->handled = g_idle_add_full(
                G_PRIORITY_HIGH,
                [](gpointer data) {
                    auto* last = static_cast<LastInput*>(data);
                    last->handlingKey = false;
                    last->handled = 0;
                    return G_SOURCE_REMOVE;
                },
                last, nullptr);
        }
        break;
    case GDK_BUTTON_PRESS:
    case GDK_TOUCH_BEGIN: last->keyboard = false; break;
    default: break;
    }
    return FALSE;
}

void keepShown(GtkWindow* window, GParamSpec*, gpointer data) {
    const auto* last = static_cast<const LastInput*>(data);
    if (!gtk_window_get_focus_visible(window) && last->keyboard && !last->handlingKey)
        gtk_window_set_focus_visible(window, TRUE);
}

gboolean follow(GSignalInvocationHint*, guint, const GValue* parameters, gpointer) {
    auto* object = g_value_get_object(&parameters[0]);
    if (!GTK_IS_WINDOW(object) || kLastInput.find(G_OBJECT(object))) return TRUE;
    auto* last = &kLastInput.ensure(G_OBJECT(object));
    // Seen before any widget of the window handles it, and handed on.
    auto* input = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(input, GTK_PHASE_CAPTURE);
    g_signal_connect(input, "event", G_CALLBACK(noteInput), last);
    gtk_widget_add_controller(GTK_WIDGET(object), input);
    g_signal_connect(object, "notify::focus-visible", G_CALLBACK(keepShown), last);
    return TRUE;
}

}  // namespace

void keepWhileTyping() {
    static const bool installed = [] {
        auto* widgetClass = g_type_class_ref(GTK_TYPE_WIDGET);
        g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, follow, nullptr, nullptr);
        g_type_class_unref(widgetClass);
        return true;
    }();
    (void)installed;
}

}  // namespace quiverleaf::FocusRing
