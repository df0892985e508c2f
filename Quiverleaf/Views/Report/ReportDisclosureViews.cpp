/*
 * Sets the expander from the remembered state before connecting the handler, so restoring a row
 * does not itself count as a change to record.
 */
#include "Quiverleaf/Views/Report/ReportDisclosureViews.h"

namespace quiverleaf {

void followDisclosure(Gtk::Expander& expander, ReportDisclosures& disclosures, std::string key) {
    expander.set_expanded(disclosures.isOpen(key));
    expander.property_expanded().signal_changed().connect(
        [&expander, &disclosures, key = std::move(key)] { disclosures.setOpen(key, expander.get_expanded()); });
}

}  // namespace quiverleaf
