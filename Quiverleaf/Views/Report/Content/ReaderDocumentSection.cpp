#include "Quiverleaf/Views/Report/Content/ReaderDocumentSection.h"

#include <utility>

#include "Quiverleaf/Model/Report/Content/ContentRowRenaming.h"

#include "Quiverleaf/Views/Report/Content/SectionTitleLine.h"
#include "Quiverleaf/Views/Report/Panes/ReadingStop.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/DirectedLabel.h"
#include "Quiverleaf/Views/Foundation/TakesNewIDs.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {

namespace {
constexpr int kSectionSpacing = 16;
using ViewStyle::kSemibold;
using ViewStyle::TextRole;
}  // namespace

ReaderDocumentSection::ReaderDocumentSection(DocumentSectionSource& model, std::shared_ptr<const PageSnapshot> snapshot,
                                             std::optional<ReaderContentItem> item, ReaderPreferences& preferences,
                                             ImageViewer& imageViewer, bool headerOnly, bool trimsTrailingSpacing,
                                             std::optional<ShownPart> shown)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kSectionSpacing),
      model_(model),
      preferences_(preferences),
      imageViewer_(imageViewer),
      imageCards_(model),
      input_(ReaderDocumentSectionInput::capture(model, std::move(snapshot), std::move(item), headerOnly,
                                                 trimsTrailingSpacing)),
      shown_(shown) {
    set_hexpand(true);
    preferencesChanged_ = preferences_.signalChanged().connect([this] {
        // The header alone draws nothing the preferences change but its checkbox, which keeps the focus it may have.
        if (input_.headerOnly && !input_.item && markupLabels_) {
            markupLabels_->set_active(preferences_.showMarkupLabels());
            return;
        }
        rebuild();
    });
    mainOnlyChanged_ = model_.signal(ReaderModelGroup::mainOnly).connect([this] { updateHeader(); });
    rebuild();
}

ReaderDocumentSection::~ReaderDocumentSection() {
    preferencesChanged_.disconnect();
    mainOnlyChanged_.disconnect();
}

ContentRowContext ReaderDocumentSection::context() const {
    const auto cache = model_.renderCache();
    ContentRowContext context(*input_.snapshot, model_.parsedDocument(), cache.get(), input_.mainOnly, input_.query,
                              preferences_.textSize(), preferences_.showMarkupLabels());
    // A table's lines are built from the context as they are drawn, after the model may have moved on.
    context.keep(input_.snapshot);
    if (cache) context.keep(cache);
    return context;
}

ContentItemView ReaderDocumentSection::itemView() const {
    return ContentRows::item(*input_.item, context(), input_.trimsTrailingSpacing);
}

void ReaderDocumentSection::update(ReaderDocumentSectionInput input) {
    if (input == input_) return;
    const bool samePage = input.snapshot && input.snapshot == input_.snapshot;
    input_ = std::move(input);
    // An item drawn the same keeps its widgets, also from another page; they go on referring to the page they came
    // from, which stays alive with them.
    if (input_.snapshot && drawnItem_ && input_.item) {
        auto now = itemView();
        if (now == *drawnItem_) return;
        // Named anew by another capture of the page: the row keeps what it shows, and the focus in it, and takes
        // the new ids, its nested anchors' too.
        if (const auto renaming = ContentRows::renaming(*drawnItem_, now)) {
            takeNewIDs(*drawnItemWidget_, *renaming);
            anchors_.rename(*renaming);
            // The item's views share it, a table's lines built and to be built: renamed once here, it is the one
            // drawn now, and the lines not built yet read the new capture.
            ContentRows::takeNewCapture(*drawnItem_, now, *renaming);
            return;
        }
    }
    // The header alone keeps its widgets, and the focus on its checkboxes, while it says the same.
    if (drawnNoItems_ && !input_.item && input_.headerOnly && input_.items().empty() == *drawnNoItems_ &&
        (samePage || sameHeader(*drawnSnapshot_, *input_.snapshot)))
        return;
    rebuild();
}

bool ReaderDocumentSection::sameHeader(const PageSnapshot& drawn, const PageSnapshot& now) const {
    const bool markup = preferences_.showMarkupLabels();
    const bool noItems = emptyNote_ != nullptr;
    return DocumentSection::header(drawn, model_.mainOnly(), markup, noItems) ==
           DocumentSection::header(now, model_.mainOnly(), markup, noItems);
}

void ReaderDocumentSection::rebuild() {
    anchors_.clear();
    while (auto* child = get_first_child()) remove(*child);
    markupLabels_ = mainOnly_ = nullptr;
    explanation_ = emptyNote_ = nullptr;
    explanationStop_ = nullptr;
    drawnItem_.reset();
    drawnItemWidget_ = nullptr;
    drawnNoItems_.reset();
    drawnSnapshot_ = input_.snapshot;
    if (!input_.snapshot) return;

    const ContentRowEnvironment environment{model_, imageCards_, imageViewer_, *input_.snapshot,
                                            std::exchange(shown_, std::nullopt), &anchors_};
    if (input_.item) {
        drawnItem_ = std::make_shared<ContentItemView>(itemView());
        // An item stands at its own leading edge of the row's frame.
        set_direction(gtkDirection(drawnItem_->direction));
        drawnItemWidget_ = ContentRowViews::item(drawnItem_, environment);
        append(*drawnItemWidget_);
        return;
    }
    set_direction(Gtk::TextDirection::NONE);
    const auto items = input_.items();
    append(*header(items.empty()));
    if (input_.headerOnly) drawnNoItems_ = items.empty();
    if (input_.headerOnly) return;
    const auto rows = context();
    for (const auto& item : items) append(*ContentRowViews::item(ContentRows::item(item, rows, false), environment));
}

Gtk::Widget* ReaderDocumentSection::header(bool noItems) {
    const auto content =
        DocumentSection::header(*input_.snapshot, model_.mainOnly(), preferences_.showMarkupLabels(), noItems);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kSectionSpacing);

    auto* title = ViewStyle::makeLabel(content.title, {.size = ViewStyle::pointSize(TextRole::title2),
                                                       .weight = kSemibold, .singleLine = true});
    title->set_max_width_chars(-1);
    // Read where the keys stop, as the other panes' headings are: Down from the section's top starts with its title,
    // then its checkboxes and what it shows.
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    heading->append(*title);
    Accessibility::makeHeading(*heading, Accessibility::kReportSectionLevel);
    Accessibility::makeReadingStop(*heading, content.title);
    markupLabels_ = Gtk::make_managed<Gtk::CheckButton>(content.markupLabelsTitle);
    markupLabels_->set_active(content.markupLabelsOn);
    // A checkbox writes only a value other than the one it shows from the model: the section setting it is no
    // choice of the reader's.
    markupLabels_->signal_toggled().connect([this] {
        if (markupLabels_->get_active() != preferences_.showMarkupLabels())
            preferences_.setShowMarkupLabels(markupLabels_->get_active());
    });
    mainOnly_ = Gtk::make_managed<Gtk::CheckButton>(content.mainOnlyTitle);
    ViewStyle::setTooltip(*mainOnly_, content.mainOnlyHelp);
    mainOnly_->signal_toggled().connect([this] {
        if (mainOnly_->get_active() != model_.mainOnly()) model_.setMainOnly(mainOnly_->get_active());
    });
    box->append(*Gtk::make_managed<SectionTitleLine>(*heading, *markupLabels_, *mainOnly_));

    explanation_ = ViewStyle::makeLabel("", {.size = ViewStyle::pointSize(TextRole::subheadline), .secondary = true});
    explanationStop_ = readingStop(*explanation_, "");
    box->append(*explanationStop_);
    if (content.emptyNote) {
        emptyNote_ = ViewStyle::makeLabel(*content.emptyNote, {.size = ViewStyle::pointSize(TextRole::body),
                                                               .secondary = true});
        box->append(*readingStop(*emptyNote_, *content.emptyNote));
    }
    updateHeader();
    return box;
}

// The explanation and the checkbox follow the model's flag as it is now.
void ReaderDocumentSection::updateHeader() {
    if (!mainOnly_ || !explanation_ || !explanationStop_ || !input_.snapshot) return;
    const auto content = DocumentSection::header(*input_.snapshot, model_.mainOnly(), preferences_.showMarkupLabels(),
                                                 emptyNote_ != nullptr);
    mainOnly_->set_active(content.mainOnlyOn);
    mainOnly_->set_sensitive(content.mainOnlyEnabled);
    explanation_->set_text(content.explanation);
    Accessibility::setName(*explanationStop_, content.explanation);
}

}  // namespace quiverleaf
