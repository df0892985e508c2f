/*
 * Builds the top of the report from one page snapshot, from the heading down through the counts
 * and the technology summary to the performance links, and decides whether a later snapshot can
 * reuse those widgets. The constructor keeps the content it drew from, and adopt() compares a
 * fresh snapshot against that and against what the technology summary shows. When both match, just
 * the tools receive the new snapshot.
 */
#include "Quiverleaf/Views/Report/Panes/OverviewHeader.h"

#include <gtkmm/label.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Report/Panes/OverviewContent.h"
#include "Quiverleaf/Model/Report/Panes/PaneSpokenText.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Report/Panes/CountTileView.h"
#include "Quiverleaf/Views/Report/Panes/ReadingStop.h"

namespace quiverleaf {

namespace {
constexpr const char* kKicker = "WEBSITE VIEW";

constexpr int kBodySpacing = 18;
constexpr int kOverviewRowSpacing = 20;
constexpr int kHeadingSpacing = 8;
constexpr double kKickerSize = 10;
constexpr double kTitleSize = 27;
constexpr int kTitleLines = 4;
using ViewStyle::kSemibold;

using ViewStyle::TextRole;
}  // namespace

OverviewHeader::OverviewHeader(const quiverbed::PageSnapshot& snapshot, std::shared_ptr<Clipboard> clipboard,
                               OpenExternally open)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kBodySpacing), content_(OverviewContent::make(snapshot)) {
    set_halign(Gtk::Align::FILL);
    set_hexpand(true);
    const auto& content = content_;

    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kHeadingSpacing);
    const auto kicker = L10n::string(kKicker);
    heading->append(*ViewStyle::makeLabel(kicker, {.size = kKickerSize, .weight = kSemibold, .monospace = true,
                                                   .secondary = true}));
    // A page's title is read at a glance: a title of any length keeps to a few lines, and copies whole. The caption
    // above it is no stop of its own: it is said with the title it names, as a pane's caption is said with its heading.
    auto* title = ViewStyle::makeLabel(content.title, {.size = kTitleSize, .weight = kSemibold, .selectable = true,
                                                       .lines = kTitleLines});
    Accessibility::makeHeading(*title, Accessibility::kReportTitleLevel, kicker);
    heading->append(*title);
    heading->append(*readingStop(*ViewStyle::makeValueLabel(content.url,
                                                            {.size = ViewStyle::pointSize(TextRole::subheadline),
                                                             .secondary = true}),
                                 content.url));
    heading->set_hexpand(true);
    append(*heading);

    auto* tiles = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kOverviewRowSpacing);
    for (const auto& tile : content.tiles) tiles->append(*Gtk::make_managed<CountTileView>(tile));
    // The whole row is one stop, read as all its counts together; a tile makes no stop of its own.
    Accessibility::makeReadingStop(*tiles, PaneSpokenText::counts(content.tiles));
    append(*tiles);

    // The callback is passed on as it is here and moved only into the tools below, so the summary
    // has to be built first.
    technology_ = Gtk::make_managed<SiteTechnologySummary>(snapshot, open);
    append(*technology_);
    const auto group = ExternalToolGroups::performance();
    tools_ = Gtk::make_managed<ExternalToolLinks>(snapshot, group.tools, group.title, std::move(clipboard),
                                                  std::move(open));
    append(*tools_);
}

bool OverviewHeader::adopt(const quiverbed::PageSnapshot& snapshot) {
    // Both comparisons come before any change, so a refusal leaves the widgets untouched. content_
    // needs no update on success, because it equals what the new snapshot gives.
    if (!(OverviewContent::make(snapshot) == content_) ||
        !SiteTechnologySummaryContent::make(snapshot).showsAlike(technology_->content()))
        return false;
    // The technology summary is not given the snapshot, since it would show alike; the tools take
    // it even though nothing drawn above them changed.
    tools_->setSnapshot(snapshot);
    return true;
}

}  // namespace quiverleaf
