// A widget that refers to the page's nodes by id, and can take the ids another capture of the page gives them
// while it keeps showing the same.
#pragma once

#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Report/IDRenaming.h"

namespace quiverleaf {

class TakesNewIDs {
public:
    virtual ~TakesNewIDs() = default;
    virtual void takeNewIDs(const IDRenaming& renaming) = 0;
};

// Every widget under the root, the root included, that refers to nodes takes its new ids.
void takeNewIDs(Gtk::Widget& root, const IDRenaming& renaming);

}  // namespace quiverleaf
