#include "Quiverleaf/Views/Foundation/AccessibleCaptions.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/root.h>

#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"
#include "Quiverleaf/Views/Foundation/Announcements.h"
#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"

namespace quiverleaf::Accessibility {

namespace {
constexpr WidgetMark kDescribedByCaption{"quiverleaf-described-by-caption"};
constexpr WidgetText kValueText{"quiverleaf-value-text"};
constexpr WidgetMark kCaptionTold{"quiverleaf-caption-told"};
constexpr WidgetMark kCaptionHeard{"quiverleaf-caption-heard"};

void describe(Gtk::Widget& widget, Gtk::Label& caption) {
    gtk_accessible_update_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY,
                                   GTK_ACCESSIBLE(caption.gobj()), nullptr, -1);
    setDescription(widget, caption.get_text());
}
}  // namespace

void setDescribedBy(Gtk::Widget& widget, Gtk::Label& caption) {
    // Heard, the caption waits for the window's next showing, and is told with the text it has then.
    if (!kCaptionHeard.isOn(widget)) describe(widget, caption);
    if (kDescribedByCaption.isOn(widget)) return;
    kDescribedByCaption.set(widget);
    // Kept until the control's first focus, the caption would come again right after it ("17 pt. | 17 pt").
    flushPendingAccessibleStateOnceDrawn(widget);
    // Read with the control's first focus, the caption is heard: a screen reader reads a description at every
    // focus, and the focus coming back to the control said the caption again each time. Each showing of the
    // window reads it once more.
    auto heard = Gtk::EventControllerFocus::create();
    // Told is a focus that stays past the turn it came in: a window shown takes back the focus GTK gives it at once.
    heard->signal_enter().connect([&widget] {
        Glib::signal_idle().connect_once(sigc::track_obj(
            [&widget] {
                if (widget.is_focus()) kCaptionTold.set(widget);
            },
            widget));
    });
    heard->signal_leave().connect([&widget] {
        if (!kCaptionTold.isOn(widget) || kCaptionHeard.isOn(widget)) return;
        kCaptionHeard.set(widget);
        gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY);
        setDescription(widget, "");
    });
    widget.add_controller(heard);
    // A window hiding takes the focus after it unmapped its controls: no focus the reader was told of.
    widget.signal_unmap().connect([&widget] { kCaptionTold.clear(widget); });
    // Given back as the window shows again, before the focus comes: the caption may be gone with the window.
    widget.signal_map().connect([&widget, &caption] {
        if (!kCaptionHeard.isOn(widget)) return;
        kCaptionHeard.clear(widget);
        describe(widget, caption);
    });
}

void tellValueText(Gtk::Widget& slider, const std::string& text) {
    if (const auto* before = kValueText.find(slider); before && *before == text) return;
    kValueText.set(slider, text);
    gtk_accessible_update_property(GTK_ACCESSIBLE(slider.gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, text.c_str(),
                                   -1);
    auto* root = slider.get_root();
    if (root && root->get_focus() == &slider) announce(slider, text);
}

}  // namespace quiverleaf::Accessibility
