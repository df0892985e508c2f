// Checks a page's JSON-LD blocks against the Schema.org vocabulary.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Model/SchemaValidationRecords.h"
#include "QuiverbedCore/Schema/SchemaVocabulary.h"
#include "QuiverbedCore/Model/StructuredDataRecords.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverbed {

struct SchemaVocabularyValidator {
    // The release of the shipped vocabulary file, which every report names.
    static constexpr std::string_view vocabularyVersion = "30.0";

    // Limitation sentences that carry page text (block ids, pointers, terms) are kept while the limitations
    // hold at most this much text in all (the first is always kept, and so are the budget sentences); a report
    // that leaves sentences out says so. Without it, a page could have each of 50,000 skipped members repeat a
    // megabyte-long pointer.
    static constexpr std::size_t kMaximumLimitationBytes = 1 << 20;

    // Never fails; callable from any thread. The first call in a process loads the shared vocabulary.
    static SchemaValidationReport validate(const std::vector<StructuredDataBlock>& blocks,
                                           const std::optional<AbsoluteURL>& baseURL,
                                           const SchemaValidationLimits& limits);

    // The same check against the given vocabulary; null stands for an unavailable one.
    static SchemaValidationReport validate(const std::vector<StructuredDataBlock>& blocks,
                                           const std::optional<AbsoluteURL>& baseURL,
                                           const SchemaValidationLimits& limits, const SchemaVocabulary* vocabulary);
};

}  // namespace quiverbed
