#include "Quiverleaf/Views/MainWindow/StatusLine.h"

#include "Quiverleaf/Model/Reader/ReaderStatusTexts.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/MainWindow/MainWindowSupport.h"

namespace quiverleaf {

using MainWindowSupport::setVisibleIfChanged;

StatusLine::StatusLine(const ShownPage& model) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), model_(model) {
    for (auto* label : {&provenance_, &javaScript_, &time_}) {
        ViewStyle::apply(*label, {.size = ViewStyle::pointSize(ViewStyle::TextRole::caption), .secondary = true,
                                  .singleLine = true});
    }
    // Under a capture the provenance names what the original's server answered: it takes the line's width, and
    // a window too narrow for it still has it whole in the tooltip.
    provenance_.set_max_width_chars(-1);
    provenance_.set_hexpand(true);
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    append(provenance_);
    append(*spacer);
    append(javaScript_);
    append(time_);
    add_css_class("quiverleaf-bar");
    add_css_class("quiverleaf-status-line");
}

void StatusLine::update() {
    const auto texts = readerStatusTexts(model_);
    setVisibleIfChanged(*this, texts.has_value());
    if (!texts) return;
    ViewStyle::setText(provenance_, texts->provenance);
    ViewStyle::setTooltip(provenance_, texts->provenance);
    javaScript_.set_text(texts->javaScript);
    time_.set_text(texts->fetchTime.value_or(""));
    setVisibleIfChanged(time_, texts->fetchTime.has_value());
}

} // namespace quiverleaf
