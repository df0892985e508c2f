#include "Quiverleaf/Views/Report/ReportSectionViews.h"

#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Report/Content/ReaderDocumentSection.h"
#include "Quiverleaf/Views/Report/Panes/AccessPane.h"
#include "Quiverleaf/Views/Report/Panes/CrawlingSummary.h"
#include "Quiverleaf/Views/Report/Panes/ExternalToolLinks.h"
#include "Quiverleaf/Views/Report/Panes/MarkupBadge.h"
#include "Quiverleaf/Views/Report/Panes/OverviewHeader.h"
#include "Quiverleaf/Views/Report/Panes/PaneHeader.h"
#include "Quiverleaf/Views/Report/Panes/ReadingStop.h"
#include "Quiverleaf/Views/Report/Panes/ReviewList.h"
#include "Quiverleaf/Views/Report/Panes/SchemaPane.h"
#include "Quiverleaf/Views/Report/ReportDisclosureViews.h"

namespace quiverleaf::ReportSectionViews {

namespace {

constexpr int kRowBadgeSpacing = 12;
constexpr int kContentHeaderSpacing = 16;
// The parts of rows whose disclosures the report remembers.
constexpr const char* kDeveloperDetailsPart = "developer-details";
constexpr int kDeveloperDetailsGap = 12;

Gtk::Widget* overviewHeader(const ReportRowContext& context) {
    return Gtk::make_managed<OverviewHeader>(*context.snapshot, context.model.clipboard());
}

// The Website Content pane's header and its markup validation tools.
class ContentSectionHeader final : public Gtk::Box {
public:
    explicit ContentSectionHeader(const ReportRowContext& context)
        : Gtk::Box(Gtk::Orientation::VERTICAL, kContentHeaderSpacing) {
        set_halign(Gtk::Align::FILL);
        section_ = Gtk::make_managed<ReaderDocumentSection>(context.model, context.snapshot, std::nullopt,
                                                            context.preferences, context.imageViewer,
                                                            /*headerOnly=*/true, /*trimsTrailingSpacing=*/false);
        append(*section_);
        const auto tools = ExternalToolGroups::markupValidation();
        tools_ = Gtk::make_managed<ExternalToolLinks>(*context.snapshot, tools.tools, tools.title,
                                                      context.model.clipboard());
        append(*tools_);
    }
    ReaderDocumentSection& section() { return *section_; }
    // Each part draws again only what the snapshot changes.
    void adopt(const ReportRowContext& context) {
        section_->update(ReaderDocumentSectionInput::capture(context.model, context.snapshot, std::nullopt,
                                                            /*headerOnly=*/true));
        tools_->setSnapshot(*context.snapshot);
    }

private:
    ReaderDocumentSection* section_ = nullptr;
    ExternalToolLinks* tools_ = nullptr;
};

Gtk::Widget* contentSectionHeader(const ReportRowContext& context, ReaderDocumentSection*& section) {
    auto* header = Gtk::make_managed<ContentSectionHeader>(context);
    section = &header->section();
    return header;
}

Gtk::Widget* schemaPane(const ReportRowContext& context, const std::optional<ShownPart>& shown) {
    return Gtk::make_managed<SchemaPane>(context.model, context.snapshot, &context.disclosures, shown);
}

// The crawl summary, with the access evidence behind its "Developer details" disclosure. The evidence is built
// when the details are first open: closed, they show none of it, and a jump to the report's end would build it
// for nothing.
class CrawlingSection final : public CrawlingSummary {
public:
    explicit CrawlingSection(const ReportRowContext& context)
        : CrawlingSummary(context.model, *context.snapshot),
          model_(context.model),
          snapshot_(context.snapshot),
          disclosures_(context.disclosures) {
        developerDetails().property_expanded().signal_changed().connect([this] { placeAccess(); });
        followDisclosure(developerDetails(), disclosures_,
                         ReportDisclosures::key(std::string(rawValue(ReaderPane::access)), kDeveloperDetailsPart));
        placeAccess();
    }
    // The cards show the new snapshot's records in place; the evidence, when open, is built anew only when it
    // shows otherwise.
    bool adopt(const ReportRowContext& context) {
        if (!CrawlingSummary::adopt(context.model, *context.snapshot)) return false;
        snapshot_ = context.snapshot;
        auto* access = dynamic_cast<AccessPane*>(developerDetails().get_child());
        if (access && !access->adopt(snapshot_)) {
            developerDetails().unset_child();
            placeAccess();
        }
        return true;
    }

private:
    void placeAccess() {
        auto& details = developerDetails();
        if (!details.get_expanded() || dynamic_cast<AccessPane*>(details.get_child())) return;
        auto* access = Gtk::make_managed<AccessPane>(model_, snapshot_, &disclosures_);
        // Open, the details keep clear of the disclosure's title above the pane's own heading.
        access->set_margin_top(kDeveloperDetailsGap);
        details.set_child(*access);
    }

    ReaderModel& model_;
    std::shared_ptr<const PageSnapshot> snapshot_;
    ReportDisclosures& disclosures_;
};

Gtk::Widget* crawlingSection(const ReportRowContext& context) {
    return Gtk::make_managed<CrawlingSection>(context);
}

// The pane's title and counts; its findings are rows of their own below, its prompt after them.
Gtk::Widget* reviewList(const ReportRowContext& context) {
    return Gtk::make_managed<ReviewList>(context.model, &context.disclosures, ReviewList::Part::head);
}

// The pane view that a section row holds before, or instead of, the parts the report draws itself.
Gtk::Widget* paneView(ReaderPane pane, const ReportRowContext& context, ReaderDocumentSection*& section,
                      const std::optional<ShownPart>& shown) {
    switch (pane) {
        case ReaderPane::overview: return overviewHeader(context);
        case ReaderPane::content: return contentSectionHeader(context, section);
        case ReaderPane::schema: return schemaPane(context, shown);
        case ReaderPane::access: return crawlingSection(context);
        case ReaderPane::improvements: return reviewList(context);
        case ReaderPane::outline:
        case ReaderPane::links:
        case ReaderPane::images: return nullptr;
    }
    return nullptr;
}

} // namespace

Gtk::Widget* make(ReaderPane pane, const ReportRowContext& context, const ReportSectionRowParts& content,
                  ReaderDocumentSection*& section, const std::optional<ShownPart>& shown) {
    // The Schema pane lays itself out; it is not wrapped in a stack.
    if (pane == ReaderPane::schema) return paneView(pane, context, section, shown);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, content.spacing);
    box->set_halign(Gtk::Align::FILL);
    if (auto* view = paneView(pane, context, section, shown)) box->append(*view);
    if (content.header) box->append(*Gtk::make_managed<PaneHeader>(content.header->title, content.header->detail));
    // Read after the heading, each where the keys stop on it, as the other panes' facts are.
    if (!content.linkCountBadges.empty()) {
        auto* badges = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kRowBadgeSpacing);
        badges->set_halign(Gtk::Align::START);
        std::string spoken;
        for (const auto& text : content.linkCountBadges) {
            badges->append(*Gtk::make_managed<MarkupBadge>(text));
            spoken = spokenSentences(spoken, text);
        }
        Accessibility::makeReadingStop(*badges, spoken);
        box->append(*badges);
    }
    if (content.emptyState) {
        const ViewStyle::LabelStyle style{.size = ViewStyle::pointSize(ViewStyle::TextRole::body), .secondary = true};
        box->append(*readingStop(*ViewStyle::makeLabel(*content.emptyState, style), *content.emptyState));
    }
    return box;
}

Gtk::Widget* makeEnd(ReaderPane pane, const ReportRowContext& context) {
    if (pane == ReaderPane::improvements)
        return Gtk::make_managed<ReviewList>(context.model, &context.disclosures, ReviewList::Part::end);
    return nullptr;
}

bool adopt(Gtk::Widget& made, ReaderPane pane, const ReportRowContext& context) {
    // The Schema pane is the row's view; the other panes' views stand first in its stack.
    auto* view = pane == ReaderPane::schema ? &made : made.get_first_child();
    switch (pane) {
        case ReaderPane::overview: {
            auto* overview = dynamic_cast<OverviewHeader*>(view);
            return overview && overview->adopt(*context.snapshot);
        }
        case ReaderPane::content:
            if (auto* header = dynamic_cast<ContentSectionHeader*>(view)) {
                header->adopt(context);
                return true;
            }
            return false;
        case ReaderPane::schema: {
            auto* schema = dynamic_cast<SchemaPane*>(view);
            return schema && schema->adopt(context.snapshot);
        }
        case ReaderPane::access: {
            auto* crawling = dynamic_cast<CrawlingSection*>(view);
            return crawling && crawling->adopt(context);
        }
        // The findings' counts follow the model themselves; the other panes' rows hold only the parts drawn here.
        case ReaderPane::improvements:
        case ReaderPane::outline:
        case ReaderPane::links:
        case ReaderPane::images: return true;
    }
    return false;
}

} // namespace quiverleaf::ReportSectionViews
