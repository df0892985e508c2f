#include "Quiverleaf/Views/Foundation/AccessibleCaptions.h"

#include <gtk/gtk.h>

#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"
#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"

namespace quiverleaf::Accessibility {

namespace {
constexpr WidgetMark kDescribedByCaption{"quiverleaf-described-by-caption"};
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

}  // namespace quiverleaf::Accessibility
