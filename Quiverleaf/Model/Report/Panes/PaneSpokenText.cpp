#include "Quiverleaf/Model/Report/Panes/PaneSpokenText.h"

#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"

namespace quiverleaf::PaneSpokenText {

namespace {
constexpr std::string_view kDrawnSeparator = " \u00B7 ";
constexpr const char* kCountFormat = "%lld";

// The parts a middle dot sets apart on screen, said with a pause: the first after a colon when it names what
// follows ("Googlebot: web search"), the others after commas.
std::string withSpokenSeparators(std::string_view text, bool firstNames) {
    std::string spoken;
    bool first = true;
    for (auto at = text.find(kDrawnSeparator); at != std::string_view::npos; at = text.find(kDrawnSeparator)) {
        spoken.append(text.substr(0, at));
        spoken += first && firstNames ? ": " : ", ";
        first = false;
        text.remove_prefix(at + kDrawnSeparator.size());
    }
    spoken.append(text);
    return spoken;
}

// A crawl permission's explanation opens with its crawler's name ("Googlebot: Downloaded rules apply…"), which the
// card's title ("Googlebot · web search") has just said.
std::string_view withoutCrawlerName(std::string_view explanation, std::string_view title) {
    const auto name = title.substr(0, title.find(kDrawnSeparator));
    constexpr std::string_view kNamed = ": ";
    if (!name.empty() && explanation.starts_with(name) && explanation.substr(name.size()).starts_with(kNamed)) {
        explanation.remove_prefix(name.size() + kNamed.size());
    }
    return explanation;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text = spokenSentences(text, part);
    return text;
}
}  // namespace

std::string labelled(std::string_view label, const std::vector<std::string>& values) {
    std::string text(label);
    for (std::size_t value = 0; value < values.size(); ++value) {
        text += value == 0 ? ": " : ", ";
        text += withSpokenSeparators(values[value], false);
    }
    return spokenText(text);
}

std::string labelled(std::string_view label, std::string_view value) {
    return labelled(label, std::vector<std::string>{std::string(value)});
}

std::string counts(const std::vector<CountTile>& tiles) {
    std::vector<std::string> parts;
    for (const auto& tile : tiles) parts.push_back(labelled(tile.label, localizedFormat(kCountFormat, {tile.count})));
    return joined(parts);
}

std::string crawlerCard(const CrawlPermissionCard& card) {
    return joined({withSpokenSeparators(L10n::string(card.title), true), card.conclusion,
                   std::string(withoutCrawlerName(card.explanation, card.title)),
                   L10n::string(card.note), card.source.empty() ? std::string() : L10n::string(card.source)});
}

std::string schemaEntity(const SchemaEntityCard& card) {
    // An entity without a name of its own is titled by its type: said once.
    const auto types = withSpokenSeparators(card.typesLine, false);
    return types == card.title ? spokenText(card.title) : joined({card.title, types});
}

std::string schemaSummary(const SchemaVocabularySummary& summary) {
    return joined({withSpokenSeparators(summary.title, false), withSpokenSeparators(summary.countsLine, false)});
}

std::string schemaIssue(const SchemaVocabularySummary::Issue& issue) { return joined({issue.message, issue.pathLine}); }

std::string findingDetail(const ReviewCardContent& card) {
    return joined({card.priority.badge, card.observation, card.whyItMatters,
                   card.showsIntentNote ? L10n::string(kReviewIntentNote) : std::string()});
}

}  // namespace quiverleaf::PaneSpokenText
