// What a screen reader says where the keys stop on a fact a pane shows: its label with its value, as a sighted
// reader pairs them, in one line ("Author: Jane Doe", "Googlebot: web search. Allowed."). Separators drawn between
// parts (" · ") are spoken as pauses, not as dots. Toolkit-free; the panes' views name their reading stops with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Quiverleaf/Model/Report/Panes/CrawlingSummaryContent.h"
#include "Quiverleaf/Model/Report/Panes/OverviewContent.h"
#include "Quiverleaf/Model/Report/Panes/ReviewCardContent.h"
#include "Quiverleaf/Model/Report/Panes/SchemaPaneContent.h"

namespace quiverleaf::PaneSpokenText {

// The label, a colon and the values one after another; the label alone without values.
std::string labelled(std::string_view label, const std::vector<std::string>& values);
std::string labelled(std::string_view label, std::string_view value);
// "Headings: 14. Links: 154. Images: 70."
std::string counts(const std::vector<CountTile>& tiles);
// The crawler, its verdict, the explanation of it (without the crawler's name again) and the note, with where a
// capture read it.
std::string crawlerCard(const CrawlPermissionCard& card);
// An entity's title and its types.
std::string schemaEntity(const SchemaEntityCard& card);
// The vocabulary check's outcome and its counts.
std::string schemaSummary(const SchemaVocabularySummary& summary);
std::string schemaIssue(const SchemaVocabularySummary::Issue& issue);
// What a finding's title says after its level: its priority, what was observed, why it matters and, where it
// applies, that it may be intended.
std::string findingDetail(const ReviewCardContent& card);

}  // namespace quiverleaf::PaneSpokenText
