// The bar under the toolbar: reading or live view, the JavaScript switch, the original HTML and the Lighthouse
// audit. Its controls are the window's commands by name and follow them; it only decides when to offer the
// original.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/switch.h>

#include "Quiverleaf/Model/Reader/ShownPage.h"
#include "Quiverleaf/Views/Foundation/ChoiceGroup.h"

namespace quiverleaf {

class ModeBar final : public Gtk::Box {
public:
    explicit ModeBar(const ShownPage& model);

    void update();

private:
    const ShownPage& model_;
    ChoiceGroup modes_;
    Gtk::Switch javaScript_;
    Gtk::Button originalHTML_, lighthouse_;
};

} // namespace quiverleaf
