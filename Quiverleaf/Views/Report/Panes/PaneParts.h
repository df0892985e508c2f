// Small pieces several report panes draw: the count tile, a symbol beside a text, the inspect-source button,
// and opening an address in the desktop's browser.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"
#include "Quiverleaf/Model/Report/Panes/OverviewContent.h"
#include "Quiverleaf/Model/Foundation/Symbol.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {

// A count over its label; the label is shown as given.
class CountTileView : public Gtk::Box {
public:
    explicit CountTileView(const CountTile& tile);
};

// A symbol and a text in one row; the text is shown as given.
Gtk::Box* makeSymbolLabel(Symbol symbol, const std::string& text, const ViewStyle::LabelStyle& style);

// The small plain button that opens the source inspector on the selection.
// Named by what it inspects where a row holds several.
Gtk::Button* makeInspectSourceButton(ReaderModel& model, ReaderSelection selection, const std::string& subject = {});

// Opens an address outside the application. The report's outside links take the desktop's browser, never the
// reader, which would load the address inside the window.
using OpenExternally = std::function<void(Gtk::Widget& from, const std::string& url)>;
void openInBrowser(Gtk::Widget& from, const std::string& url);

}  // namespace quiverleaf
