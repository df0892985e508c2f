/*
 * Keeps an open row as a key in a set, so repeating a state changes nothing.
 */
#include "Quiverleaf/Model/Report/ReportDisclosures.h"

namespace quiverleaf {

void ReportDisclosures::setOpen(const std::string& key, bool open) {
    if (open) {
        open_.insert(key);
    } else {
        open_.erase(key);
    }
}

}  // namespace quiverleaf
