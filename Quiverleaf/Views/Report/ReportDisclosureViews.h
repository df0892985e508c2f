// Ties an expander to what the reader left open in the report, so a row built again opens the same.
#pragma once

#include <string>

#include <gtkmm/expander.h>

#include "Quiverleaf/Model/Report/ReportDisclosures.h"

namespace quiverleaf {

// Opens the expander as the disclosures hold it under the key and records every change; they must outlive it.
void followDisclosure(Gtk::Expander& expander, ReportDisclosures& disclosures, std::string key);

}  // namespace quiverleaf
