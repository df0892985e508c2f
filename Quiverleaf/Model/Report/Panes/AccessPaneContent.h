// What the Access pane shows for one snapshot: how the page was obtained, its metadata, its crawl and indexing
// evidence and the analyzer's findings (each kept by the report's find text and keyed by its index in the
// snapshot's array), and what the analysis covered. Plain values derived afresh on every build; texts ready to
// draw, actions as values for the reader model.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/OriginalResponse.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"

namespace quiverleaf {

using quiverbed::PageSnapshot;

struct LabelValue {
    std::string label;
    std::string value;

    bool operator==(const LabelValue&) const = default;
};

// A collapsed-at-first group: its label, and its content as lines (one text when the content is one block).
struct DisclosureContent {
    std::string label;
    std::vector<std::string> lines;

    bool operator==(const DisclosureContent&) const = default;
};

struct AccessResponseCard {
    // A caption line without label, such as a rendering limitation.
    struct Note {
        std::string text;
        bool operator==(const Note&) const = default;
    };
    // The button that calls ReaderModel::showOriginalHTML().
    struct ShowOriginalHTML {
        std::string title;
        bool operator==(const ShowOriginalHTML&) const = default;
    };
    using Item = std::variant<LabelValue, Note, ShowOriginalHTML>;

    std::string title;
    std::vector<Item> items;
    std::optional<DisclosureContent> redirects;  // only when there were any

    bool operator==(const AccessResponseCard&) const = default;
};

struct AccessMetadataCard {
    struct Row {
        std::size_t index;  // in the snapshot's metadata
        LabelValue row;
        std::string inspectHelp;
        ReaderSelection inspectAction;

        bool operator==(const Row&) const = default;
    };

    std::string title;
    std::optional<std::string> emptyState;  // only for a snapshot without metadata
    std::vector<Row> rows;

    bool operator==(const AccessMetadataCard&) const = default;
};

struct AccessPolicyCard {
    struct Row {
        std::size_t index;  // in the snapshot's policy, then in the policy of the original response it carries
        std::string dimensionTitle;
        std::string conclusionBadge;
        std::string explanation;
        std::string profile;
        std::optional<LabelValue> source;  // only for a capture: the rendered page, or its original's response
        std::optional<LabelValue> matchedRule;
        std::optional<DisclosureContent> limitations;  // one text, the limitations a blank line apart
        std::string inspectHelp;
        ReaderSelection inspectAction;

        bool operator==(const Row&) const = default;
    };

    std::string title;
    std::vector<Row> rows;
    std::optional<std::string> emptyState;  // after the rows; only for a snapshot without policy records

    bool operator==(const AccessPolicyCard&) const = default;
};

struct AccessFindingsCard {
    struct Row {
        std::size_t index;  // in the snapshot's findings, then in those of the original response it carries
        std::string severityBadge;
        std::string code;
        std::string explanation;
        std::optional<LabelValue> source;  // only for a capture: the rendered page, or its original's response
        std::optional<std::string> limitationsLine;
        std::string evidenceTitle;
        ReaderSelection evidenceAction;

        bool operator==(const Row&) const = default;
    };

    std::string title;
    std::optional<std::string> emptyState;  // only for a snapshot without findings
    std::vector<Row> rows;

    bool operator==(const AccessFindingsCard&) const = default;
};

struct AccessCoverageCard {
    struct Row {
        std::string capability;
        std::string state;
        std::string detail;  // the limitations a blank line apart, or a note that there are none

        bool operator==(const Row&) const = default;
    };

    std::string title;
    std::vector<Row> rows;
    DisclosureContent diagnostics;  // always present, also without diagnostics

    bool operator==(const AccessCoverageCard&) const = default;
};

struct AccessPaneContent {
    std::string title;
    std::string detail;
    AccessResponseCard response;
    AccessMetadataCard metadata;
    AccessPolicyCard policy;
    AccessFindingsCard findings;
    AccessCoverageCard coverage;

    // original is the reader model's original HTTP snapshot, shown beside a rendered DOM sample; originalResponse
    // is what a capture carries of it (its response's directives, robots.txt records, findings and coverage), listed
    // after the capture's own records with their source named; findText is the report's, as typed; an empty
    // localeID stands for the user's locale (the date of the Inspected row).
    static AccessPaneContent make(const PageSnapshot& snapshot, const PageSnapshot* original,
                                  const quiverbed::OriginalResponse* originalResponse, const std::string& findText,
                                  const std::string& localeID = {});

    bool operator==(const AccessPaneContent&) const = default;
};

AccessResponseCard responseCard(const PageSnapshot& snapshot, const PageSnapshot* original,
                                const std::string& localeID);
AccessMetadataCard metadataCard(const PageSnapshot& snapshot, const std::string& findText);
AccessPolicyCard policyCard(const PageSnapshot& snapshot, const std::string& findText,
                            const quiverbed::OriginalResponse* originalResponse = nullptr);
AccessFindingsCard findingsCard(const PageSnapshot& snapshot, const std::string& findText,
                                const quiverbed::OriginalResponse* originalResponse = nullptr);
AccessCoverageCard coverageCard(const PageSnapshot& snapshot,
                                const quiverbed::OriginalResponse* originalResponse = nullptr);

// The name a coverage row gives its capability, and the word for its state.
std::string capabilityName(quiverbed::Capability capability);
std::string coverageStateWord(quiverbed::Coverage::State state);
std::string policyDimensionTitle(quiverbed::PolicyEvidence::Dimension dimension);

}  // namespace quiverleaf
