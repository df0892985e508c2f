// What the Access section's opening summary shows: one card per robots.txt record, and the closing caveat that
// depends on where the source came from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverleaf {

struct CrawlPermissionCard {
    std::int64_t policyIndex = 0;  // the record's position in the snapshot's policy list
    std::string title;             // English, looked up when drawn
    std::string conclusion;        // "Allowed", "Unknown", ...: shown verbatim
    std::string explanation;       // shown verbatim
    std::string note;              // English, looked up when drawn

    bool operator==(const CrawlPermissionCard&) const = default;
};

struct CrawlingSummaryContent {
    std::vector<CrawlPermissionCard> cards;
    std::string caveat;  // English, looked up when drawn

    static CrawlingSummaryContent make(const quiverbed::PageSnapshot& snapshot);

    bool operator==(const CrawlingSummaryContent&) const = default;
};

// The case name with its first letter upper-cased and the rest lower-cased.
std::string conclusionWord(quiverbed::PolicyEvidence::Conclusion conclusion);

}  // namespace quiverleaf
