// The content of a Links pane row: one destination group's first link with its badges and actions, and every
// occurrence behind a disclosure when there are two or more.
#pragma once

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>

#include "QuiverbedCore/Model/LinkImageMetadataRecords.h"
#include "Quiverleaf/Model/Reader/OutlineNavigation.h"
#include "Quiverleaf/Model/Report/Panes/LinkGroupContent.h"

namespace quiverleaf {

class DestinationGroupCard : public Gtk::Box {
public:
    // The group is never empty; its links belong to the snapshot on display.
    DestinationGroupCard(OutlineNavigation& model, const std::vector<const quiverbed::LinkOccurrence*>& group);

    const LinkGroupContent& content() const { return content_; }
    // The same group from another capture of the page, which may name its links anew: the card takes their ids and
    // keeps its widgets when it shows the same. False, unchanged, otherwise.
    bool adopt(const std::vector<const quiverbed::LinkOccurrence*>& group);
    // The first link's label: a link to assistive technologies.
    Gtk::Label* link() const { return link_; }
    Gtk::Button* inspectDestinationButton() const { return inspectDestination_; }
    Gtk::Expander* occurrences() const { return occurrences_; }

private:
    OutlineNavigation& model_;
    LinkGroupContent content_;
    Gtk::Label* link_ = nullptr;
    Gtk::Button* inspectDestination_ = nullptr;
    Gtk::Expander* occurrences_ = nullptr;
};

}  // namespace quiverleaf
