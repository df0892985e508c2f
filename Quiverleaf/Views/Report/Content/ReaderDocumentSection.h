// The Website Content pane: the section header with its two checkboxes and explanation, and the page's content
// items. The report shows one header-only section and one single-item section per item; a section can also show
// everything in one stack. It reads the reader model, its render cache and the two reading preferences, and
// changes things only through them.
#pragma once

#include <memory>
#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include "Quiverleaf/Model/Reader/DocumentSectionSource.h"
#include "Quiverleaf/Model/Reader/ReaderModelImageCards.h"
#include "Quiverleaf/Model/Settings/ReaderPreferences.h"
#include "Quiverleaf/Model/Report/Content/ReaderDocumentSectionContent.h"
#include "Quiverleaf/Views/Images/ImageViewer.h"
#include "Quiverleaf/Views/Report/Content/ContentRowViews.h"

namespace quiverleaf {

class ReaderDocumentSection : public Gtk::Box {
public:
    // The model, preferences and viewer must outlive the section. `shown` is the part of the section the view shows
    // as it is made, when the one making it knows: a long table builds that part of its grid first.
    ReaderDocumentSection(DocumentSectionSource& model, std::shared_ptr<const PageSnapshot> snapshot,
                          std::optional<ReaderContentItem> item, ReaderPreferences& preferences,
                          ImageViewer& imageViewer, bool headerOnly = false, bool trimsTrailingSpacing = false,
                          std::optional<ShownPart> shown = std::nullopt);
    ~ReaderDocumentSection() override;

    const ReaderDocumentSectionInput& input() const { return input_; }
    // The section's top-level items under the filter it captured.
    std::vector<ReaderContentItem> items() const { return input_.items(); }
    // Draws everything again from the model and the preferences.
    void rebuild();
    // The anchors of the items nested in the section's tables, built or not.
    const ReaderNestedAnchors& nestedAnchors() const { return anchors_; }
    // Takes another capture of the model for the same item (another filter, another render cache, the page's
    // rendered capture), and draws again only when what it shows changes, so an unchanged row keeps its widgets and
    // the height the report measured for them.
    void update(ReaderDocumentSectionInput input);

    // For tests: the header's parts, when the section shows a header.
    Gtk::CheckButton* markupLabelsCheckbox() { return markupLabels_; }
    Gtk::CheckButton* mainOnlyCheckbox() { return mainOnly_; }
    Gtk::Label* explanationLabel() { return explanation_; }
    Gtk::Label* emptyNoteLabel() { return emptyNote_; }
    // For tests: the item the section drew, if it draws one.
    const ContentItemView* drawnItem() const { return drawnItem_.get(); }

private:
    Gtk::Widget* header(bool noItems);
    ContentItemView itemView() const;
    void updateHeader();
    // Whether the header draws the same from both pages.
    bool sameHeader(const PageSnapshot& drawn, const PageSnapshot& now) const;
    ContentRowContext context() const;

    DocumentSectionSource& model_;
    ReaderPreferences& preferences_;
    ImageViewer& imageViewer_;
    ReaderModelImageCards imageCards_;
    ReaderDocumentSectionInput input_;
    // What the section drew last from its capture: its one item, or, when it shows only its header, whether the
    // filter left no items (the rest of the header follows the model and the preferences by itself).
    // Shared with the widget when it keeps it (a table), which takes the ids of another capture itself.
    std::shared_ptr<ContentItemView> drawnItem_;
    Gtk::Widget* drawnItemWidget_ = nullptr;
    std::optional<bool> drawnNoItems_;
    // The page the drawn widgets come from, which they may refer to; kept while they live.
    std::shared_ptr<const PageSnapshot> drawnSnapshot_;
    // What the view shows of the section, until it is first drawn; and the anchors its items noted.
    std::optional<ShownPart> shown_;
    ReaderNestedAnchors anchors_;
    sigc::connection preferencesChanged_;
    sigc::connection mainOnlyChanged_;

    Gtk::CheckButton* markupLabels_ = nullptr;
    Gtk::CheckButton* mainOnly_ = nullptr;
    Gtk::Label* explanation_ = nullptr;
    Gtk::Widget* explanationStop_ = nullptr;  // reads the explanation as it changes
    Gtk::Label* emptyNote_ = nullptr;
};

}  // namespace quiverleaf
