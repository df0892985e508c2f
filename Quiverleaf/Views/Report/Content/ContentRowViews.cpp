#include "Quiverleaf/Views/Report/Content/ContentRowViews.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "Quiverleaf/Model/Presentation/SpokenStyledText.h"
#include "Quiverleaf/Model/Report/Content/ContentRowRenaming.h"
#include "Quiverleaf/Views/Foundation/DirectedLabel.h"
#include "Quiverleaf/Views/Foundation/TakesNewIDs.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Images/WebsiteImageCard.h"
#include "Quiverleaf/Views/Report/Content/ContentRowMetrics.h"
#include "Quiverleaf/Views/Report/Content/ContentHeading.h"
#include "Quiverleaf/Views/Report/Content/ContentTableView.h"
#include "Quiverleaf/Views/Report/Content/ContextMenuRow.h"
#include "Quiverleaf/Views/Report/Content/HeadingLinkLines.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleMenus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"

namespace quiverleaf::ContentRowViews {

namespace {

using namespace ContentRowMetrics;
using ViewStyle::kMedium;
using ViewStyle::TextRole;

constexpr double kLabelSize = 10;

// A markup label's button: it inspects its element, which the page may name anew.
class InspectButton final : public Gtk::Button, public TakesNewIDs {
public:
    InspectButton(MarkupInspection& model, ReaderSelection selection) : selection_(std::move(selection)) {
        signal_clicked().connect([this, &model] { model.inspectMarkup(selection_); });
    }
    void takeNewIDs(const IDRenaming& renaming) override { ContentRows::rename(selection_, renaming); }

private:
    ReaderSelection selection_;
};

// The label stands at the trailing edge of its column, next to the text, on the row's leading side.
Gtk::Widget* markupLabelButton(const MarkupLabelButton& label, MarkupInspection& model, TextDirection direction) {
    auto* text = ViewStyle::makeLabel(label.text, {.size = kLabelSize, .weight = kMedium, .monospace = true,
                                                   .secondary = true, .singleLine = true});
    text->set_max_width_chars(-1);
    auto* button = directed(Gtk::make_managed<InspectButton>(model, label.selection), direction);
    button->set_child(*text);
    button->add_css_class("flat");
    button->add_css_class("quiverleaf-plain");
    ViewStyle::setTooltip(*button, label.help);
    Accessibility::setName(*button, label.accessibilityLabel);
    // The row is read through its text; its element's markup is a step aside, with the arrows or the row's menu.
    Accessibility::markSecondary(*button);
    button->set_halign(Gtk::Align::END);
    button->set_valign(Gtk::Align::START);
    button->set_margin_top(label.topMargin);
    return button;
}

// A column of fixed width, the label at its trailing edge: a vertical box hands its child the whole width.
Gtk::Widget* markupLabelColumn(Gtk::Widget& button, TextDirection direction) {
    auto* column = directed(Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL), direction);
    column->set_size_request(kLabelColumnWidth, -1);
    column->set_hexpand(false);
    column->set_valign(Gtk::Align::START);
    column->append(button);
    return column;
}

Gtk::Widget* blockRow(const ContentBlockRow& row, TextDirection direction, const ContentRowEnvironment& environment) {
    BlockRowParts parts;
    // The label stands in its column's slot, the marker in its own.
    if (row.markupLabel) {
        parts.leading.push_back(
            {markupLabelButton(*row.markupLabel, environment.model, direction), kLabelColumnWidth});
    }
    if (row.listMarker) {
        // Next to the text, on its leading side, written in its direction ("1." reads ".1" from the right).
        auto* markerLabel = ViewStyle::makeLabel(
            *row.listMarker, {.size = row.font.size, .secondary = true, .singleLine = true, .direction = direction});
        markerLabel->set_max_width_chars(-1);
        markerLabel->set_xalign(1);
        markerLabel->set_size_request(kMarkerColumnWidth, -1);
        markerLabel->set_valign(Gtk::Align::START);
        parts.leading.push_back({markerLabel});
        parts.marker = markerLabel;
    } else if (row.inListItem) {
        parts.leading.push_back({nullptr, kMarkerColumnWidth});
    }
    if (row.text) {
        auto& model = environment.model;
        const StyledTextFont font{row.font.size, row.font.semibold, row.font.monospace, kLineSpacing};
        const auto open = [&model](const std::string& url) { model.open(url); };
        auto lines = row.headingLevel > 0 ? headingLinkLines(*row.text) : HeadingLinkLines{*row.text, std::nullopt};
        auto* text = Gtk::make_managed<StyledTextLabel>(std::move(lines.words), font, direction, open);
        text->set_hexpand(true);
        // In a table's cell the keys stop on a text for its links (in a table of data after its line has said the
        // words): it reads as the link it is, as the Links pane's do, rather than as a label.
        const auto& spans = row.text->spans;
        if (environment.inTableCell &&
            std::any_of(spans.begin(), spans.end(), [](const StyledSpan& span) { return span.style.linkURL; }))
            g_object_set(text->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LINK, nullptr);
        // The page's headings keep their levels, so a screen reader walks the page's outline as the page has it.
        // A heading tells its links' addresses after its level; the lines that show them are no stop and are not
        // read again.
        Gtk::Widget* shown = text;
        if (row.headingLevel > 0) {
            shown = contentHeading(*text, row.headingLevel,
                                   lines.notes ? spokenLinkDescription(*row.text) : std::string());
        }
        parts.column.push_back(shown);
        parts.text = shown;
        if (lines.notes) {
            auto* notes = Gtk::make_managed<StyledTextLabel>(std::move(*lines.notes), font, direction, open);
            notes->set_focusable(false);
            Accessibility::setHidden(*notes);
            parts.column.push_back(notes);
        }
    }
    for (const auto& note : row.visibilityNotes) {
        parts.column.push_back(ViewStyle::makeLabel(note, {.size = ViewStyle::pointSize(TextRole::caption2),
                                                           .secondary = true}));
    }
    parts.insets = {.top = row.padding, .bottom = row.padding, .start = row.padding + row.indentation,
                    .end = row.padding};
    auto* background = directed(Gtk::make_managed<ContextMenuRow>(row.inspectTitle, row.inspectSelection,
                                                                  environment.model, std::move(parts)),
                                direction);
    background->add_css_class("quiverleaf-content-row");
    background->set_hexpand(true);
    return background;
}

Gtk::Widget* imageRow(const ContentImageRow& row, TextDirection direction, const ContentRowEnvironment& environment) {
    auto* box = directed(Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kRowSpacing), direction);
    if (row.markupLabel) {
        box->append(*markupLabelColumn(*markupLabelButton(*row.markupLabel, environment.model, direction), direction));
    }
    auto* card = Gtk::make_managed<WebsiteImageCard>(environment.imageCards, environment.imageViewer,
                                                     environment.snapshot, *row.image, false, true);
    box->append(*card);
    box->set_hexpand(true);
    return box;
}

}  // namespace

namespace {

// The item's widget; a table is shared with its view when `kept` holds the item, else copied for it.
Gtk::Widget* itemKept(const ContentItemView& view, const std::shared_ptr<const ContentItemView>& kept,
                      const ContentRowEnvironment& environment) {
    const ContentItemBuilder nested = [](const std::shared_ptr<const ContentItemView>& inner,
                                         const ContentRowEnvironment& innerEnvironment) {
        return item(inner, innerEnvironment);
    };
    Gtk::Widget* body = std::visit(
        [&](const auto& value) -> Gtk::Widget* {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, ContentBlockRow>) return blockRow(value, view.direction, environment);
            if constexpr (std::is_same_v<Case, ContentImageRow>) return imageRow(value, view.direction, environment);
            if constexpr (std::is_same_v<Case, ContentTable>) {
                auto table = kept ? std::shared_ptr<const ContentTable>(kept, &std::get<ContentTable>(kept->body))
                                  : std::make_shared<const ContentTable>(value);
                return ContentTableView::build(std::move(table), view.direction, environment, nested);
            }
        },
        view.body);
    body->set_margin_top(view.spacingAbove);
    body->set_margin_bottom(view.spacingBelow);
    if (view.nestedAnchor && environment.anchors) environment.anchors->add(view.id, *body);
    return body;
}

}  // namespace

Gtk::Widget* item(const ContentItemView& view, const ContentRowEnvironment& environment) {
    return itemKept(view, nullptr, environment);
}

Gtk::Widget* item(const std::shared_ptr<const ContentItemView>& view, const ContentRowEnvironment& environment) {
    return itemKept(*view, view, environment);
}

}  // namespace quiverleaf::ContentRowViews
