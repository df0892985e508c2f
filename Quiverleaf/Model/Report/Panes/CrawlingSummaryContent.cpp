/*
 * Turns robots.txt policy records into summary cards and picks the caveat that closes them. The
 * records come from the same merged list the Access pane's policy card walks, the snapshot's own
 * first and then those of the original response, so a card's policyIndex means the same record in
 * both. Texts stay in English here, because lookup happens when they are drawn.
 */
#include "Quiverleaf/Model/Report/Panes/CrawlingSummaryContent.h"

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverleaf {

namespace {
constexpr const char* kGPTBotTitle = "GPTBot · training crawler";
constexpr const char* kSearchBotTitle = "OAI-SearchBot · AI search";
constexpr const char* kGooglebotTitle = "Googlebot · web search";
constexpr const char* kTrainingNote = "Training access is a site-owner choice; blocking it is not an SEO failure.";
constexpr const char* kLocalReadingNote = "This is a local reading of robots.txt, not verified provider network access.";
constexpr const char* kReadWithTheOriginalResponse = "Read from robots.txt with the original HTTP response.";
constexpr const char* kDOMSampleCaveat =
    "This DOM sample does not establish completed rendering, search-provider indexing, rankings, full Schema.org "
    "semantics, rich-result eligibility or real-user Core Web Vitals. Original HTTP and robots evidence remain in "
    "the original capture.";
constexpr const char* kOriginalHTMLCaveat =
    "Not checked in original HTML: rendered JavaScript content, search-provider indexing, rankings, full "
    "Schema.org semantics, rich-result eligibility and Core Web Vitals.";

constexpr std::string_view kGPTBot = "GPTBot";
constexpr std::string_view kSearchBot = "OAI-SearchBot";

// The comparison is exact and case-sensitive; a profile other than the two named ones takes the
// Googlebot title.
std::string crawlerTitle(const std::string& profile) {
    if (profile == kGPTBot) return kGPTBotTitle;
    if (profile == kSearchBot) return kSearchBotTitle;
    return kGooglebotTitle;
}
}  // namespace

std::string conclusionWord(quiverbed::PolicyEvidence::Conclusion conclusion) {
    std::string word = quiverbed::toASCIILowercase(quiverbed::toString(conclusion));
    // Plain ASCII arithmetic, which holds only because the word was lower-cased just before and
    // starts with a letter: 'a' (97) becomes 97 - 97 + 65 = 'A'.
    if (!word.empty()) word.front() = static_cast<char>(word.front() - 'a' + 'A');
    return word;
}

CrawlingSummaryContent CrawlingSummaryContent::make(const quiverbed::PageSnapshot& snapshot,
                                                    const quiverbed::OriginalResponse* originalResponse) {
    CrawlingSummaryContent content;
    const auto records = quiverbed::OriginalResponse::policyOf(snapshot, originalResponse);
    for (std::size_t index = 0; index < records.size(); ++index) {
        const auto& record = records[index];
        // Skipped records still count in index: if record 0 is an indexing directive and record 1
        // a crawl permission, the first card has policyIndex 1.
        if (record.dimension != quiverbed::PolicyEvidence::Dimension::robotsCrawlPermission) continue;
        // An index at or past the snapshot's own policy count marks a record from the original
        // response, and only then is a source given.
        content.cards.push_back({static_cast<std::int64_t>(index), crawlerTitle(record.profile),
                                 conclusionWord(record.conclusion), record.explanation,
                                 record.profile == kGPTBot ? kTrainingNote : kLocalReadingNote,
                                 index >= snapshot.policy.size() ? kReadWithTheOriginalResponse : ""});
    }
    content.caveat = snapshot.provenance.origin == quiverbed::ResponseProvenance::Origin::webKitDOM
                         ? kDOMSampleCaveat
                         : kOriginalHTMLCaveat;
    return content;
}

}  // namespace quiverleaf
