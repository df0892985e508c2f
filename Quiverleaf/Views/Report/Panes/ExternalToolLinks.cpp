#include "Quiverleaf/Views/Report/Panes/ExternalToolLinks.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Report/Panes/PaneSpokenText.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Report/Panes/ReadingStop.h"
#include "Quiverleaf/Views/Report/Panes/SymbolLabel.h"

namespace quiverleaf {

namespace {
constexpr const char* kGTmetrixHint = "GTmetrix opens its homepage; paste the copied URL to start a test.";

constexpr int kToolRowSpacing = 8;
constexpr int kMinimumColumnWidth = 220;
using ViewStyle::kSemibold;

using ViewStyle::TextRole;

Gtk::Label* caption(const std::string& text) {
    return ViewStyle::makeLabel(text, {.size = ViewStyle::pointSize(TextRole::caption), .secondary = true});
}

// The tool's title beside the outward arrow; a long title wraps rather than being cut.
Gtk::Button* toolButton(const std::string& title) {
    auto* label = makeSymbolLabel(Symbol::openExternally, title,
                                  {.size = ViewStyle::pointSize(TextRole::body)});
    // The arrow follows the title, as it points away from it.
    label->reorder_child_after(*label->get_first_child(), *label->get_last_child());
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_child(*label);
    button->set_hexpand(true);
    // A button with a composed child has no name of its own for assistive technologies.
    Accessibility::setName(*button, title);
    return button;
}
}  // namespace

ExternalToolLinks::ExternalToolLinks(const quiverbed::PageSnapshot& snapshot,
                                     std::vector<quiverbed::ExternalInspectionTool> tools, std::string title,
                                     std::shared_ptr<Clipboard> clipboard, OpenExternally open)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kToolRowSpacing),
      tools_(std::move(tools)),
      title_(std::move(title)),
      clipboard_(std::move(clipboard)),
      open_(open ? std::move(open) : OpenExternally(openInBrowser)),
      content_(ExternalToolLinksContent::make(snapshot, tools_)) {
    set_halign(Gtk::Align::FILL);
    set_hexpand(true);
    rebuild();
}

void ExternalToolLinks::setSnapshot(const quiverbed::PageSnapshot& snapshot) {
    // Another snapshot of the same page keeps the links, and the focus on one of them.
    auto content = ExternalToolLinksContent::make(snapshot, tools_);
    if (content == content_) return;
    content_ = std::move(content);
    rebuild();
}

void ExternalToolLinks::rebuild() {
    while (auto* child = get_first_child()) remove(*child);
    copyButton_ = nullptr;
    auto* title = ViewStyle::makeLabel(L10n::string(title_),
                                       {.size = ViewStyle::pointSize(TextRole::subheadline), .weight = kSemibold});
    if (!content_.pageURL) {
        // Without tools to offer the group is one fact, read with its title where the keys stop.
        auto* group = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kToolRowSpacing);
        group->append(*title);
        group->append(*caption(L10n::string(content_.note)));
        append(*readingStop(*group, PaneSpokenText::labelled(L10n::string(title_), L10n::string(content_.note))));
        return;
    }
    append(*title);
    // As many columns of at least 220 points as fit the width.
    auto* grid = Gtk::make_managed<Gtk::FlowBox>();
    grid->set_selection_mode(Gtk::SelectionMode::NONE);
    grid->set_homogeneous(true);
    grid->set_row_spacing(kToolRowSpacing);
    grid->set_column_spacing(kToolRowSpacing);
    grid->set_min_children_per_line(1);
    grid->set_max_children_per_line(static_cast<guint>(std::max<std::size_t>(content_.buttons.size(), 1)));
    grid->set_valign(Gtk::Align::START);
    // The grid and its cells read their titles: GTK would call them by their types.
    Accessibility::setName(*grid, L10n::string(title_));
    for (const auto& tool : content_.buttons) {
        auto* button = toolButton(L10n::string(tool.title));
        button->set_size_request(kMinimumColumnWidth, -1);
        button->signal_clicked().connect([this, button, url = tool.url] { open_(*button, url); });
        grid->append(*button);
        // The button takes the focus, not the cell the grid wraps it in.
        if (auto* cell = button->get_parent()) {
            cell->set_focusable(false);
            Accessibility::setName(*cell, L10n::string(tool.title));
        }
    }
    append(*grid);
    // What the tools are given, and how GTmetrix is started, are read where the keys stop after the buttons.
    const auto note = L10n::string(content_.note);
    append(*readingStop(*caption(note), note));
    if (content_.offersCopy) {
        copyButton_ = Gtk::make_managed<Gtk::Button>();
        copyButton_->set_halign(Gtk::Align::START);
        copyButton_->signal_clicked().connect(sigc::mem_fun(*this, &ExternalToolLinks::copyPageURL));
        append(*copyButton_);
        const auto hint = L10n::string(kGTmetrixHint);
        append(*readingStop(*caption(hint), hint));
        updateCopyButton();
    }
}

void ExternalToolLinks::copyPageURL() {
    if (!content_.pageURL) return;
    clipboard_->setText(*content_.pageURL);
    copiedURL_ = content_.pageURL;
    updateCopyButton();
}

void ExternalToolLinks::updateCopyButton() {
    if (!copyButton_) return;
    const auto label = content_.copyButton(copiedURL_);
    const auto title = L10n::string(label.title);
    copyButton_->set_child(*makeSymbolLabel(label.symbol, title,
                                            {.size = ViewStyle::pointSize(TextRole::subheadline),
                                             .singleLine = true}));
    Accessibility::setName(*copyButton_, title);
}

}  // namespace quiverleaf
