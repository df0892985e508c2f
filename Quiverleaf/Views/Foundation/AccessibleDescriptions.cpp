#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"

#include <gtk/gtk.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Foundation/OneLineValue.h"
#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"

namespace quiverleaf::Accessibility {

namespace {
constexpr WidgetText kSaidDescription{"quiverleaf-said-description"};
}  // namespace

void setDescription(Gtk::Widget& widget, const std::string& description) {
    kOwnDescription.set(widget, description);
    tellDescription(widget);
}

std::string composedDescription(const DescriptionParts& parts) {
    return parts.news ? *parts.news : spokenSentences(parts.own, parts.place);
}

std::string descriptionOf(const Gtk::Widget& widget) {
    const auto* news = kNews.find(widget);
    return composedDescription({kOwnDescription.valueOrEmpty(widget),
                                saysPlaceInName(widget) ? std::string() : kPlace.valueOrEmpty(widget),
                                news ? std::optional(*news) : std::nullopt});
}

void tellDescription(Gtk::Widget& widget) {
    const auto said = shortenedAtTheEnd(spokenText(descriptionOf(widget)));
    if (const auto* before = kSaidDescription.find(widget); before && *before == said) return;
    kSaidDescription.set(widget, said);
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, said.c_str(),
                                   -1);
}

void tellTooltip(Gtk::Widget& widget) {
    // The name given, else a label's own text (a value label's tooltip shows its whole text); a widget named by
    // nothing else than its tooltip keeps it.
    const auto* given = kGivenName.find(widget);
    const auto* label = dynamic_cast<const Gtk::Label*>(&widget);
    if (!given && !label) return;
    const auto name = given ? *given : label->get_text().raw();
    if (spokenText(widget.get_tooltip_text().raw()) != spokenText(name)) return;
    // GTK changed the description behind the back of what was said last: told again whatever it was.
    kSaidDescription.clear(widget);
    tellDescription(widget);
}

}  // namespace quiverleaf::Accessibility
