// How the inspected page could look as a search result and as a link shared in a message, from what its
// HTML declares, with the metadata table behind both.
#pragma once

#include <memory>
#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include "Quiverleaf/Model/Previews/WebsitePreviewsContent.h"
#include "Quiverleaf/Model/Report/ReportDisclosures.h"
#include "Quiverleaf/Views/Images/ImageViewer.h"
#include "Quiverleaf/Views/Images/ResourceThumbnail.h"
#include "Quiverleaf/Views/Previews/PreviewCardArea.h"

namespace quiverleaf {

class WebsitePreviews : public Gtk::Box {
public:
    enum class ColorScheme { light, dark };

    // The snapshot and document are fixed, and shared rather than copied: a page's snapshot may hold a hundred
    // thousand blocks. The prepared metadata, when given, is preferred to the document's. In the report, the
    // disclosures keep the full-text choice while the previews are built again; they must outlive the previews.
    WebsitePreviews(ImageViewer& viewer, std::shared_ptr<const PageSnapshot> snapshot,
                    std::shared_ptr<const ParsedDocument> document,
                    std::optional<PagePresentationMetadata> preparedMetadata = std::nullopt,
                    ReportDisclosures* disclosures = nullptr);

    // Another snapshot of the same page, usually its rendered capture: taken, with the widgets kept, when the
    // previews would draw the same from it; false, leaving the previews as they are, when they must be built anew.
    bool adopt(std::shared_ptr<const PageSnapshot> snapshot, std::shared_ptr<const ParsedDocument> document,
               std::optional<PagePresentationMetadata> preparedMetadata);

    // Follows the desktop's preference until a scheme is set here.
    void setColorScheme(std::optional<ColorScheme> scheme);
    void setShowFullSearchText(bool show);

    const WebsitePreviewsContent& content() const { return content_; }
    const std::shared_ptr<const PageSnapshot>& snapshot() const { return snapshot_; }
    ColorScheme colorScheme() const;
    bool showFullSearchText() const { return showFullSearchText_; }
    Gtk::Label& searchTitle() { return *searchTitle_; }
    Gtk::Label& searchDescription() { return *searchDescription_; }
    ResourceThumbnail& favicon() { return *favicon_; }
    ResourceThumbnail& messageFavicon() { return *messageFavicon_; }
    ResourceThumbnail* sharingImage() { return sharingImage_; }
    Gtk::Button* sharingImageButton() { return sharingImageButton_; }
    // The texts of the message preview's notes, as shown.
    std::vector<std::string> shownNotes() const { return shownNotes_; }

private:
    void rebuild();
    void applySearchTextMode();
    Gtk::Widget* searchResultCard(const SearchResultContent& result);
    Gtk::Widget* messagePreview(const MessagePreviewContent& preview);
    Gtk::Widget* metadataTable();

    ImageViewer& viewer_;
    std::shared_ptr<const PageSnapshot> snapshot_;  // never null
    std::shared_ptr<const ParsedDocument> document_;
    std::optional<PagePresentationMetadata> preparedMetadata_;
    ReportDisclosures* disclosures_;
    std::optional<ColorScheme> colorScheme_;
    bool showFullSearchText_ = false;
    WebsitePreviewsContent content_;

    Gtk::Label* searchTitle_ = nullptr;
    Gtk::Label* searchDescription_ = nullptr;
    Gtk::Switch* fullTextSwitch_ = nullptr;
    ResourceThumbnail* favicon_ = nullptr;
    ResourceThumbnail* messageFavicon_ = nullptr;
    ResourceThumbnail* sharingImage_ = nullptr;
    Gtk::Button* sharingImageButton_ = nullptr;
    std::vector<std::string> shownNotes_;
    std::unique_ptr<Gtk::Box> searchSlot_;
    std::unique_ptr<Gtk::Box> messageSlot_;
    // After the slots, so it lets go of them before they go.
    std::unique_ptr<PreviewCardArea> cardArea_;
};

}  // namespace quiverleaf
