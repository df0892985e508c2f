/*
 * Turns a selection into evidence references and words the caption of the full source.
 * selectedEvidence branches on the kind of selection: byID or atIndex finds the item, and one or
 * all copies out its evidence, with a null pointer standing for an item that was not found.
 * fullSourceCaption joins the looked-up origin text from sourceCaption with the number from
 * groupedNumber.
 */
#include "Quiverleaf/Model/SourceInspector/SourceInspectorContent.h"

#include <memory>
#include <type_traits>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"

namespace quiverleaf {

using quiverbed::EvidenceReference;
using Origin = quiverbed::ResponseProvenance::Origin;

namespace {

// These English texts double as lookup keys: fullSourceCaption passes the chosen one to
// L10n::string before it fills the line.
constexpr const char* kHTTPSource = "Original response source";
constexpr const char* kLocalSource = "Local HTML source";
constexpr const char* kRenderedSource = "Rendered WebKit DOM source";
constexpr const char* kSourceLine = "%@ · %@ bytes";

// Searches in order, so the first of several items with the same id wins. The result points into
// `items` and lasts no longer than they do.
template <typename Items>
const auto* byID(const Items& items, const std::string& id) {
    for (const auto& item : items) {
        if (item.id == id) return &item;
    }
    // The cast gives both return statements the same pointer type, which the deduced return type
    // needs.
    return static_cast<const typename Items::value_type*>(nullptr);
}

template <typename Items>
const auto* atIndex(const Items& items, std::int64_t index) {
    // The sign is tested before the cast to unsigned; with three items, 0 to 2 give an item and -1
    // or 3 give null.
    if (index < 0 || static_cast<std::uint64_t>(index) >= items.size()) {
        return static_cast<const typename Items::value_type*>(nullptr);
    }
    return &items[static_cast<std::size_t>(index)];
}

// For items that hold a single reference; `all` is for those whose evidence is already a list.
std::vector<EvidenceReference> one(const auto* item) {
    if (!item) return {};
    return {item->evidence};
}

std::vector<EvidenceReference> all(const auto* item) {
    if (!item) return {};
    return item->evidence;
}

}  // namespace

std::vector<EvidenceReference> selectedEvidence(const std::optional<ReaderSelection>& selection,
                                                const quiverbed::PageSnapshot& snapshot,
                                                const std::vector<quiverbed::ReviewIssue>& reviewIssues,
                                                const quiverbed::OriginalResponse* original) {
    if (!selection) return {};
    return std::visit(
        [&](const auto& selected) -> std::vector<EvidenceReference> {
            using Case = std::decay_t<decltype(selected)>;
            if constexpr (std::is_same_v<Case, ReaderSelection::Review>) {
                return all(byID(reviewIssues, selected.id));
            } else if constexpr (std::is_same_v<Case, ReaderSelection::Block>) {
                return one(byID(snapshot.blocks, selected.id));
            } else if constexpr (std::is_same_v<Case, ReaderSelection::Link>) {
                return one(byID(snapshot.links, selected.id));
            } else if constexpr (std::is_same_v<Case, ReaderSelection::Image>) {
                return one(byID(snapshot.images, selected.id));
            } else if constexpr (std::is_same_v<Case, ReaderSelection::Schema>) {
                return one(byID(snapshot.structuredData, selected.id));
            } else if constexpr (std::is_same_v<Case, ReaderSelection::Metadata>) {
                return one(atIndex(snapshot.metadata, selected.row));
            } else if constexpr (std::is_same_v<Case, ReaderSelection::Policy>) {
                // Kept in a local because atIndex returns a pointer into it; `all` copies the
                // evidence before the local goes away.
                const auto records = quiverbed::OriginalResponse::policyOf(snapshot, original);
                return all(atIndex(records, selected.row));
            } else {
                // A new kind of selection without a branch above stops the build here instead of
                // being read as a finding.
                static_assert(std::is_same_v<Case, ReaderSelection::Finding>);
                const auto findings = quiverbed::OriginalResponse::findingsOf(snapshot, original);
                return all(atIndex(findings, selected.row));
            }
        },
        selection->value);
}

std::string sourceCaption(Origin origin) {
    switch (origin) {
        case Origin::http: return kHTTPSource;
        case Origin::localFixture: return kLocalSource;
        case Origin::webKitDOM: return kRenderedSource;
    }
    return kHTTPSource;
}

std::string groupedNumber(std::uint64_t value, const std::string& localeID) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeID.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(localeID.c_str());
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale, status));
    // Without a formatter the caption still gets its number, in the form integerArgument gives it.
    if (U_FAILURE(status) || !format) return integerArgument(static_cast<std::int64_t>(value));
    format->setGroupingUsed(true);
    icu::UnicodeString text;
    format->format(static_cast<std::int64_t>(value), text);
    // toUTF8String appends to its target, so this starts empty.
    std::string utf8;
    return text.toUTF8String(utf8);
}

std::string fullSourceCaption(const quiverbed::PageSnapshot& snapshot, const std::string& localeID) {
    // The snapshot must hold a source here. The count is of bytes, not characters: an "é" stored
    // as UTF-8 adds two.
    const std::uint64_t bytes = snapshot.source->bytes.size();
    return localizedFormat(kSourceLine, {L10n::string(sourceCaption(snapshot.provenance.origin)),
                                         groupedNumber(bytes, localeID)});
}

}  // namespace quiverleaf
