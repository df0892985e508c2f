// A label that draws a StyledText: the page's text set as plain text, its spans turned into Pango attributes over
// their byte ranges, never into markup. Clickable spans open with a click, or with Enter when the caret stands in
// them (or before them); the label is focusable whenever it holds one.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/label.h>
#include <pangomm/attrlist.h>

#include "Quiverleaf/Model/Presentation/StyledText.h"
#include "Quiverleaf/Views/Foundation/DirectedLabel.h"

namespace quiverleaf {

// The label's own font; spans in the monospaced design bring their own size.
struct StyledTextFont {
    double size = 17;
    bool semibold = false;
    bool monospace = false;
    int lineSpacing = 0;  // points between lines
};

// Its text reads in the direction given, the one its block's row was decided to read in.
class StyledTextLabel : public DirectedLabel {
public:
    using OpenLink = std::function<void(const std::string& url)>;

    StyledTextLabel(StyledText text, StyledTextFont font, TextDirection direction, OpenLink openLink);

    const StyledText& styledText() const { return text_; }
    // The link under a point of the label, in its own coordinates.
    std::optional<std::string> linkAt(double x, double y);
    // Opens the link the caret stands in; false in plain text.
    bool activateLinkAtCaret();

    static Pango::AttrList attributes(const StyledText& text, const StyledTextFont& font, const Gdk::RGBA& accent);

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;

private:
    std::optional<std::string> linkAtIndex(std::size_t index) const;
    bool hasLinks() const;

    StyledText text_;
    StyledTextFont font_;
    OpenLink openLink_;
    std::optional<std::string> pressedLink_;
};

}  // namespace quiverleaf
