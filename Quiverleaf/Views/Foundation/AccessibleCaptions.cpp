#include "Quiverleaf/Views/Foundation/AccessibleCaptions.h"

#include <gtk/gtk.h>
#include <gtkmm/root.h>

#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"
#include "Quiverleaf/Views/Foundation/Announcements.h"
#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"

namespace quiverleaf::Accessibility {

namespace {
constexpr WidgetMark kDescribedByCaption{"quiverleaf-described-by-caption"};
constexpr WidgetText kValueText{"quiverleaf-value-text"};
}  // namespace

void setDescribedBy(Gtk::Widget& widget, Gtk::Label& caption) {
    gtk_accessible_update_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY,
                                   GTK_ACCESSIBLE(caption.gobj()), nullptr, -1);
    setDescription(widget, caption.get_text());
    // Kept until the control's first focus, the caption would come again right after it ("17 pt. | 17 pt").
    if (kDescribedByCaption.isOn(widget)) return;
    kDescribedByCaption.set(widget);
    flushPendingAccessibleStateOnceDrawn(widget);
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
