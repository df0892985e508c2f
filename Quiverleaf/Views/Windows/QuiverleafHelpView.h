// The Help page: what Quiverleaf shows and how to use it carefully, on one scrolling column of selectable text.
#pragma once

#include <gtkmm/scrolledwindow.h>

#include <string>

namespace quiverleaf {

class QuiverleafHelpView final : public Gtk::ScrolledWindow {
public:
    static constexpr double kDefaultContentWidth = 720;

    explicit QuiverleafHelpView(double contentWidth = kDefaultContentWidth);

    double contentWidth() const { return contentWidth_; }

private:
    double contentWidth_;
};

} // namespace quiverleaf
