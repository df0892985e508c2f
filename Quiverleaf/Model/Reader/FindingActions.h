// What a review finding's card needs of the window: its evidence is inspected, its fix prompt copied.
#pragma once

#include <optional>
#include <vector>

#include "QuiverbedCore/Review/ReviewIssue.h"
#include "Quiverleaf/Model/Reader/MarkupInspection.h"

namespace quiverleaf {

class FindingActions : public virtual MarkupInspection {
public:
    // Copies the prompt for the given issues, or for every issue of the shown report when none are given.
    virtual void copyFixPrompt(const std::optional<std::vector<quiverbed::ReviewIssue>>& issues = std::nullopt) = 0;
};

} // namespace quiverleaf
