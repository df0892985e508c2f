/*
 * Decides whether a page may be offered to outside checkers and, if so, builds one button per tool
 * whose address can be formed. Everything hangs on shareablePageURL: without an address, make
 * returns early with only the refusal note, so there are no buttons and no copy offer.
 */
#include "Quiverleaf/Model/Report/Panes/ExternalToolLinksContent.h"

#include <algorithm>

namespace quiverleaf {

namespace {
constexpr const char* kUnavailableNote =
    "External checks are available for public website URLs, not local files or private addresses.";
constexpr const char* kDomainNote = "Opens in your browser and shares the domain with the selected service.";
constexpr const char* kSharedPageURLNote = "Opens in your browser and shares the page URL with the selected service.";
constexpr const char* kCopyPageURL = "Copy page URL for GTmetrix";
constexpr const char* kPageURLCopied = "Page URL copied";

using quiverbed::ExternalInspectionTool;
}  // namespace

std::optional<quiverbed::AbsoluteURL> shareablePageURL(const quiverbed::PageSnapshot& snapshot) {
    if (snapshot.provenance.origin == quiverbed::ResponseProvenance::Origin::localFixture) return std::nullopt;
    // Judged by the final URL, not the requested one, so after redirects it is the address reached
    // that must be public.
    return quiverbed::inspectablePageURL(snapshot.provenance.finalURL);
}

ExternalToolLinksContent ExternalToolLinksContent::make(const quiverbed::PageSnapshot& snapshot,
                                                        const std::vector<ExternalInspectionTool>& tools) {
    ExternalToolLinksContent content;
    content.pageURL = shareablePageURL(snapshot);
    if (!content.pageURL) {
        content.note = kUnavailableNote;
        return content;
    }
    for (const auto tool : tools) {
        if (auto address = quiverbed::url(tool, *content.pageURL)) {
            content.buttons.push_back({tool, std::string(quiverbed::title(tool)), *address});
        }
    }
    // The size test comes first because front() on an empty vector is undefined. The domain note
    // fits only a group made up of agentReadiness alone; any other list gets the page-URL note.
    const bool domainOnly = tools.size() == 1 && tools.front() == ExternalInspectionTool::agentReadiness;
    content.note = domainOnly ? kDomainNote : kSharedPageURLNote;
    content.offersCopy = std::find(tools.begin(), tools.end(), ExternalInspectionTool::gtmetrix) != tools.end();
    return content;
}

SymbolLabel ExternalToolLinksContent::copyButton(const std::optional<quiverbed::AbsoluteURL>& copiedURL) const {
    // Without the first test, two empty optionals would compare equal, and the button would say
    // "copied" when nothing was.
    if (copiedURL && copiedURL == pageURL) return {kPageURLCopied, Symbol::checkmark};
    return {kCopyPageURL, Symbol::copy};
}

namespace ExternalToolGroups {
Group performance() {
    return {{ExternalInspectionTool::pageSpeed, ExternalInspectionTool::gtmetrix}, "Performance tools"};
}
Group markupValidation() {
    return {{ExternalInspectionTool::htmlValidator, ExternalInspectionTool::cssValidator}, "Markup validation"};
}
Group structuredData() {
    return {{ExternalInspectionTool::richResults, ExternalInspectionTool::schemaValidator}, "Structured data tools"};
}
Group agentReadiness() { return {{ExternalInspectionTool::agentReadiness}, "Agent readiness"}; }
}  // namespace ExternalToolGroups

}  // namespace quiverleaf
