// One extracted image in the report: its thumbnail, which opens the viewer, the alternative text, the texts the
// page declares for it, the markup button and, in the Images pane, where it comes from.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "Quiverleaf/Model/Images/WebsiteImageCardContent.h"
#include "Quiverleaf/Views/Images/ImageViewer.h"
#include "Quiverleaf/Views/Foundation/TakesNewIDs.h"
#include "Quiverleaf/Views/Images/ResourceThumbnail.h"

namespace quiverleaf {

class WebsiteImageCard : public Gtk::Box, public TakesNewIDs {
public:
    static constexpr int kThumbnailWidth = 88;
    static constexpr int kThumbnailHeight = 64;

    // The card keeps no state: rebuild() reads the reader model again.
    WebsiteImageCard(ImageCardReaderModel& model, ImageViewer& viewer, const quiverbed::PageSnapshot& snapshot,
                     ImageOccurrence image, bool showSourceDetails = false, bool inDocument = false);

    // The least width at which a card shows its heading and markup button whole beside its thumbnail: narrower,
    // their texts end in an ellipsis.
    static int leastWidth();

    void rebuild();
    // Another snapshot of the same page, which may name the image anew: the card takes the image and keeps its
    // widgets when it would show the same. False, unchanged, when it must be built anew.
    bool adopt(const quiverbed::PageSnapshot& snapshot, const ImageOccurrence& image);
    // The image's markup is the node's of its new id.
    void takeNewIDs(const IDRenaming& renaming) override { renaming.apply(image_.id); }

    const WebsiteImageCardContent& content() const { return content_; }
    ResourceThumbnail& thumbnail() { return *thumbnail_; }
    Gtk::Button& openButton() { return openButton_; }
    Gtk::Button& markupButton() { return markupButton_; }

private:
    void open();

    ImageCardReaderModel& model_;
    ImageViewer& viewer_;
    quiverbed::ResponseProvenance::Origin origin_;
    ImageOccurrence image_;
    const bool showSourceDetails_;
    const bool inDocument_;
    WebsiteImageCardContent content_;

    Gtk::Button openButton_;
    ResourceThumbnail* thumbnail_ = nullptr;
    Gtk::Box details_{Gtk::Orientation::VERTICAL};
    Gtk::Button markupButton_;
};

}  // namespace quiverleaf
