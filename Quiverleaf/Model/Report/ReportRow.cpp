/*
 * Filters a snapshot's headings, images and links, takes content items and findings from their own
 * helpers, and flattens the results into one row list in a fixed pane order. Each row is a variant
 * whose id, pane and likeness are worked out on demand by visiting it. The filtered lists hold
 * pointers into the snapshot and the issues, so both must outlive the rows. The lookups at the end
 * rely on the rows of a pane standing together, as the list builder leaves them.
 */
#include "Quiverleaf/Model/Report/ReportRow.h"

#include <algorithm>
#include <type_traits>
#include <unordered_map>

#include "Quiverleaf/Model/Foundation/Overloaded.h"
#include "Quiverleaf/Model/Presentation/AlternativeTextDescription.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Report/Panes/ReviewPaneContent.h"

namespace quiverleaf {

namespace {

// Serves both the find filter and the row's likeness, so a change here alters which images match
// and which rows count as alike. An image without a source still ends in the joining space.
std::string imageRowSearchText(const ImageOccurrence& image) {
    return readerDescription(image.alt) + " " + (image.source ? image.source->original : std::string());
}

// Also shared by the filter and the likeness. The spaces between the parts keep a word at the end
// of one from running into the start of the next.
std::string linkSearchText(const LinkOccurrence& link) {
    std::string text = link.text + " " + (link.destination ? link.destination->original : std::string()) + " ";
    for (std::size_t i = 0; i < link.relationTokens.size(); ++i) {
        if (i > 0) text += ' ';
        text += link.relationTokens[i];
    }
    return text;
}

// Links without a destination never share a group: their key carries the link's own id.
std::string linkGroupKey(const LinkOccurrence& link) {
    if (!link.destination) return "missing-" + link.id;
    // Links written differently share a group when their url is equal; the original text decides
    // only where there is no url.
    if (link.destination->url) return *link.destination->url;
    return link.destination->original;
}

// A block's kind and its runs' text; an image item its search text. Pieces are kept apart by a separator no
// text holds.
std::string contentLikeness(const ReaderContentItem& item) {
    constexpr char kApart = '\x1f';
    return std::visit(Overloaded{
                          [&](const ReaderContentItem::Block& piece) {
                              const auto& block = piece.block();
                              // The kind goes in as its position in the variant, so reordering the
                              // alternatives changes every block's likeness; compare only values
                              // made by the same build. The segment tells apart pieces cut from
                              // one block, and a heading adds its level, so equal text at levels 2
                              // and 3 is not alike.
                              std::string likeness = "block" + std::to_string(block.kind.value.index()) + kApart +
                                                     std::to_string(piece.segment);
                              if (const auto* heading = std::get_if<ContentBlock::Kind::Heading>(&block.kind.value))
                                  likeness += kApart + std::to_string(heading->level);
                              for (const auto& run : block.runs) likeness += kApart + run.text;
                              return likeness;
                          },
                          [](const ReaderContentItem::Image& image) {
                              return "image" + imageRowSearchText(image.image());
                          },
                      },
                      item.value);
}

} // namespace

std::string ReportRow::likeness() const {
    // The prefixes keep rows of different kinds apart even when their text is equal. The generic
    // arm takes Section, Preview, Finding and SectionEnd. A kind added to the variant would fall
    // into it silently and be matched by id, whereas id() and pane() would not compile until they
    // had an arm for it.
    return std::visit(Overloaded{
                          [](const Content& content) { return "content:" + contentLikeness(content.item); },
                          [](const Heading& heading) {
                              return "outline:" + std::to_string(heading.heading->level) + ":" + heading.heading->text;
                          },
                          [](const Image& image) { return "image:" + imageRowSearchText(*image.image); },
                          [](const Link& link) {
                              std::string likeness = "destination:";
                              // Each link of the group counts, in order, and each ends in the
                              // separator, so a group of two cannot read like one link with longer
                              // text.
                              for (const auto* each : link.group) likeness += linkSearchText(*each) + '\x1f';
                              return likeness;
                          },
                          [this](const auto&) { return id(); },
                      },
                      value);
}

bool ReportRow::Link::operator==(const Link& other) const {
    // Compares the links pointed to, not the pointers, so rows built from two equal snapshots are
    // equal. The size check keeps the index within both groups.
    if (group.size() != other.group.size()) return false;
    for (std::size_t i = 0; i < group.size(); ++i)
        if (!(*group[i] == *other.group[i])) return false;
    return true;
}

std::string ReportRow::id() const {
    // A link row is named after the first link of its group, so the group must not be empty, and
    // filtering can rename it: when the find text drops link a from the group a, b,
    // "destination-a" becomes "destination-b".
    return std::visit(Overloaded{
                          [](const Section& section) { return std::string(rawValue(section.pane)); },
                          [](const Content& content) { return content.item.id(); },
                          [](const Heading& heading) { return "outline-" + heading.heading->blockID; },
                          [](const Link& link) { return "destination-" + link.group.front()->id; },
                          [](const Image& image) { return "image-details-" + image.image->id; },
                          [](const Preview&) { return std::string("sharing-previews"); },
                          [](const Finding& finding) { return "finding-" + finding.issue->id; },
                          [](const SectionEnd& end) { return "end-" + std::string(rawValue(end.pane)); },
                      },
                      value);
}

ReaderPane ReportRow::pane() const {
    return std::visit(Overloaded{
                          [](const Section& section) { return section.pane; },
                          [](const Content&) { return ReaderPane::content; },
                          [](const Heading&) { return ReaderPane::outline; },
                          [](const Link&) { return ReaderPane::links; },
                          [](const Image&) { return ReaderPane::images; },
                          [](const Preview&) { return ReaderPane::overview; },
                          [](const Finding&) { return ReaderPane::improvements; },
                          [](const SectionEnd& end) { return end.pane; },
                      },
                      value);
}

bool ReportRow::isSectionHeader() const {
    // get_if gives null for any other kind of row, and the test of section must precede the access
    // to its pane.
    const auto* section = std::get_if<Section>(&value);
    return section && section->pane != ReaderPane::overview;
}

namespace ReportRows {

std::vector<ReaderContentItem> contentItems(ReaderRenderCache* cache, const PageSnapshot& snapshot,
                                            const ParsedDocument* document, bool mainOnly, const std::string& search) {
    // With a cache, the snapshot and the document are not read at all, so the cache must belong to
    // the same page. The list is copied out, and the caller's items do not depend on the cache
    // keeping its own.
    if (cache) return *cache->items(mainOnly, search, true);
    return ReaderPresentation::topLevelItems(ReaderPresentation::items(snapshot, document, mainOnly, search),
                                             std::nullopt);
}

std::vector<const HeadingEntry*> filteredHeadings(const PageSnapshot& snapshot, const std::string& search) {
    const FindText findText(search);
    std::vector<const HeadingEntry*> shown;
    for (const auto& heading : snapshot.headings)
        if (findText.matches(heading.text)) shown.push_back(&heading);
    return shown;
}

std::vector<const ImageOccurrence*> filteredImages(const PageSnapshot& snapshot, const std::string& search) {
    const FindText findText(search);
    std::vector<const ImageOccurrence*> shown;
    // Testing for an empty find text first spares building a search string for every image when
    // nothing is filtered.
    for (const auto& image : snapshot.images)
        if (findText.empty() || findText.matches(imageRowSearchText(image))) shown.push_back(&image);
    return shown;
}

std::vector<LinkGroup> linkGroups(const PageSnapshot& snapshot, const std::string& search) {
    const FindText findText(search);
    std::vector<LinkGroup> groups;
    std::unordered_map<std::string, std::size_t> groupByKey;
    for (const auto& link : snapshot.links) {
        // The filter works on single links before they are grouped, so a group holds only its
        // matching links, and a destination with none gets no group.
        if (!findText.empty() && !findText.matches(linkSearchText(link))) continue;
        // groups.size() is the index a new group is about to take; for a known key try_emplace
        // keeps the old index. Destinations A, B, A give 0, 1, 0, and so the groups {first, third}
        // and {second}. Indices stay valid when the vector grows, where references to its groups
        // would not.
        const auto [entry, isNew] = groupByKey.try_emplace(linkGroupKey(link), groups.size());
        if (isNew) groups.emplace_back();
        groups[entry->second].push_back(&link);
    }
    return groups;
}

std::vector<const quiverbed::ReviewIssue*> filteredFindings(const std::vector<quiverbed::ReviewIssue>& issues,
                                                            const std::string& search) {
    return shownReviewIssues(issues, search);
}

std::vector<ReportRow> rows(const std::vector<ReaderContentItem>& items,
                            const std::vector<const HeadingEntry*>& headings,
                            const std::vector<LinkGroup>& linkGroups,
                            const std::vector<const ImageOccurrence*>& images,
                            const std::vector<const quiverbed::ReviewIssue*>& findings) {
    using Row = ReportRow;
    std::vector<Row> rows;
    // The 10 covers the rows that do not depend on the lists: eight section rows, the preview and
    // the section end. Adding another fixed row should raise it, though too small a number only
    // costs a reallocation.
    rows.reserve(items.size() + headings.size() + linkGroups.size() + images.size() + findings.size() + 10);
    auto section = [&](ReaderPane pane) { rows.push_back({Row::Section{pane}}); };

    // Section rows are added even when their lists are empty, so each of these panes can be found
    // by firstRowOf under any filter. Keep each pane's rows together: lastRowIDs sees a change of
    // pane as the end of a group.
    section(ReaderPane::overview);
    rows.push_back({Row::Preview{}});
    section(ReaderPane::content);
    for (const auto& item : items) rows.push_back({Row::Content{item}});
    section(ReaderPane::outline);
    for (const auto* heading : headings) rows.push_back({Row::Heading{heading}});
    section(ReaderPane::links);
    // An empty group would leave id() calling front() on an empty vector.
    for (const auto& group : linkGroups)
        if (!group.empty()) rows.push_back({Row::Link{group}});
    section(ReaderPane::images);
    for (const auto* image : images) rows.push_back({Row::Image{image}});
    section(ReaderPane::schema);
    section(ReaderPane::access);
    section(ReaderPane::improvements);
    for (const auto* finding : findings) rows.push_back({Row::Finding{finding}});
    rows.push_back({Row::SectionEnd{ReaderPane::improvements}});
    return rows;
}

std::unordered_set<std::string> lastRowIDs(const std::vector<ReportRow>& rows) {
    std::unordered_set<std::string> last;
    // The index test comes first and keeps rows[i + 1] in range for the last row. A pane with only
    // its section row, such as schema, ends its own group, so that section row's id goes in.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (i + 1 == rows.size() || rows[i + 1].pane() != rows[i].pane()) last.insert(rows[i].id());
    return last;
}

std::optional<std::size_t> firstRowOf(const std::vector<ReportRow>& rows, ReaderPane pane) {
    const auto first =
        std::find_if(rows.begin(), rows.end(), [pane](const ReportRow& row) { return row.pane() == pane; });
    // In a list from rows() the first match is the pane's section row. With three content items,
    // overview is at 0, the preview at 1, content at 2, its items at 3 to 5, and outline at 6.
    if (first == rows.end()) return std::nullopt;
    return static_cast<std::size_t>(first - rows.begin());
}

} // namespace ReportRows

} // namespace quiverleaf
