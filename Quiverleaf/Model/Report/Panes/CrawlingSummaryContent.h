// What the Access section's opening summary shows: one card per robots.txt record, and the closing caveat that
// depends on where the source came from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/OriginalResponse.h"

namespace quiverleaf {

struct CrawlPermissionCard {
    std::int64_t policyIndex = 0;  // the record's position in the snapshot's policy list, then in its original's
    std::string title;             // English, looked up when drawn
    std::string conclusion;        // "Allowed", "Unknown", ...: shown verbatim
    std::string explanation;       // shown verbatim
    std::string note;              // English, looked up when drawn
    std::string source = {};       // a capture's: where the record was read; English, looked up when drawn

    bool operator==(const CrawlPermissionCard&) const = default;
};

struct CrawlingSummaryContent {
    std::vector<CrawlPermissionCard> cards;
    std::string caveat;  // English, looked up when drawn

    // A capture shows the robots.txt records of the original response it carries, as the rest of the report does.
    static CrawlingSummaryContent make(const quiverbed::PageSnapshot& snapshot,
                                       const quiverbed::OriginalResponse* originalResponse = nullptr);

    bool operator==(const CrawlingSummaryContent&) const = default;
};

// The case name with its first letter upper-cased and the rest lower-cased.
std::string conclusionWord(quiverbed::PolicyEvidence::Conclusion conclusion);

}  // namespace quiverleaf
