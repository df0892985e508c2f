// Which outside checking services a group offers for a page, and at which addresses. A page is offered only at a
// public website address: never a local file, a local or private address, or a URL with credentials.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/ExternalInspectionTool.h"
#include "Quiverleaf/Model/Report/Panes/ReviewPaneContent.h"

namespace quiverleaf {

struct ExternalToolButton {
    quiverbed::ExternalInspectionTool tool;
    std::string title;  // the tool's English title, looked up when drawn
    quiverbed::AbsoluteURL url;

    bool operator==(const ExternalToolButton&) const = default;
};

struct ExternalToolLinksContent {
    // The address shared with the services; none shows only the title and the refusal note.
    std::optional<quiverbed::AbsoluteURL> pageURL;
    std::vector<ExternalToolButton> buttons;  // tools whose address could be formed, in the group's order
    std::string note;                          // English, looked up when drawn
    bool offersCopy = false;                   // the GTmetrix page-URL copy button and its hint

    static ExternalToolLinksContent make(const quiverbed::PageSnapshot& snapshot,
                                         const std::vector<quiverbed::ExternalInspectionTool>& tools);

    // The copy button's label: copied while the last copied URL is this group's page URL.
    SymbolLabel copyButton(const std::optional<quiverbed::AbsoluteURL>& copiedURL) const;

    bool operator==(const ExternalToolLinksContent&) const = default;
};

// The page address outside services may see: none for a local file or a non-public final URL.
std::optional<quiverbed::AbsoluteURL> shareablePageURL(const quiverbed::PageSnapshot& snapshot);

// The groups the report places.
namespace ExternalToolGroups {
struct Group {
    std::vector<quiverbed::ExternalInspectionTool> tools;
    const char* title;  // English, looked up when drawn
};
Group performance();
Group markupValidation();
Group structuredData();
Group agentReadiness();
}  // namespace ExternalToolGroups

}  // namespace quiverleaf
