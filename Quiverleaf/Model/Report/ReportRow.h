// The website report as one flat list of rows: a heading row per pane and, for some panes, one row per item.
// Rows are derived anew from the snapshot and the window's filters on every evaluation; nothing of them is stored.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/ReviewIssue.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"
#include "Quiverleaf/Model/Report/ReaderPane.h"

namespace quiverleaf {

class ReaderRenderCache;
using quiverbed::HeadingEntry;

// Rows borrow the snapshot's headings, links and images: they live no longer than the snapshot they came from
// (the render cache holds it), and a 10,000-row report then costs no copies.
struct ReportRow {
    struct Section {
        ReaderPane pane = ReaderPane::overview;
        bool operator==(const Section&) const = default;
    };
    struct Content {
        ReaderContentItem item;
        bool operator==(const Content&) const = default;
    };
    struct Heading {
        const HeadingEntry* heading = nullptr;
        bool operator==(const Heading& other) const { return *heading == *other.heading; }
    };
    // One destination group, never empty, links in document order.
    struct Link {
        std::vector<const LinkOccurrence*> group;
        bool operator==(const Link& other) const;
    };
    struct Image {
        const ImageOccurrence* image = nullptr;
        bool operator==(const Image& other) const { return *image == *other.image; }
    };
    struct Preview {
        bool operator==(const Preview&) const = default;
    };
    // One review finding of the What to improve pane: a row of its own, so the keys and a screen reader go from
    // finding to finding. Borrowed from the model's review issues, which live as long as the report's snapshot.
    struct Finding {
        const quiverbed::ReviewIssue* issue = nullptr;
        bool operator==(const Finding& other) const { return *issue == *other.issue; }
    };
    // What a pane shows after its items, in a row of its own below them (the What to improve pane's prompt button
    // and its note), so the keys meet the items first.
    struct SectionEnd {
        ReaderPane pane = ReaderPane::improvements;
        bool operator==(const SectionEnd&) const = default;
    };

    std::variant<Section, Content, Heading, Link, Image, Preview, Finding, SectionEnd> value;

    // "Overview" … "What to improve", a content item's id, "outline-" + block id, "destination-" + first link id,
    // "image-details-" + image id, "sharing-previews", "finding-" + issue id, "end-" + the pane's raw value.
    std::string id() const;
    // What the row shows, without the ids the page's nodes give it: a row of another report of the same page (its
    // rendered capture, which may number the nodes anew) that shows the same is alike. Rows of a pane's own are
    // alike by their ids.
    std::string likeness() const;
    ReaderPane pane() const;
    // A section row of any pane but the Overview: the report draws a band above it.
    bool isSectionHeader() const;

    bool operator==(const ReportRow&) const = default;
};

using LinkGroup = std::vector<const LinkOccurrence*>;

// The row list and the filters it is made from. The find text is used as typed; it matches a value when it is empty
// or the value contains it, case-insensitively under the interface locale.
namespace ReportRows {

// Top-level content items for the filters: from the render cache when there is one, else computed directly.
std::vector<ReaderContentItem> contentItems(ReaderRenderCache* cache, const PageSnapshot& snapshot,
                                            const ParsedDocument* document, bool mainOnly, const std::string& search);
std::vector<const HeadingEntry*> filteredHeadings(const PageSnapshot& snapshot, const std::string& search);
std::vector<const ImageOccurrence*> filteredImages(const PageSnapshot& snapshot, const std::string& search);
// Destination groups in order of their first links.
std::vector<LinkGroup> linkGroups(const PageSnapshot& snapshot, const std::string& search);
// The review issues whose title, observation or recommendation hold the find text, in the review's order.
std::vector<const quiverbed::ReviewIssue*> filteredFindings(const std::vector<quiverbed::ReviewIssue>& issues,
                                                            const std::string& search);

// The What to improve pane's findings follow its section row, one row each, and its end row follows them.
std::vector<ReportRow> rows(const std::vector<ReaderContentItem>& items,
                            const std::vector<const HeadingEntry*>& headings,
                            const std::vector<LinkGroup>& linkGroups,
                            const std::vector<const ImageOccurrence*>& images,
                            const std::vector<const quiverbed::ReviewIssue*>& findings = {});
// The ids of the rows that end a pane's group.
std::unordered_set<std::string> lastRowIDs(const std::vector<ReportRow>& rows);
// Where the pane's rows begin; none when it has none.
std::optional<std::size_t> firstRowOf(const std::vector<ReportRow>& rows, ReaderPane pane);

} // namespace ReportRows

} // namespace quiverleaf
