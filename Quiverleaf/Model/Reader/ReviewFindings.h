// What the list of review findings needs of the window: the findings of the shown report, the find text that
// filters them, whether their prompt was copied, the changes of those, and what each finding's card does.
#pragma once

#include <string>
#include <vector>

#include "QuiverbedCore/Review/ReviewIssue.h"
#include "Quiverleaf/Model/Reader/FindingActions.h"
#include "Quiverleaf/Model/Reader/ReaderModelAnnouncements.h"

namespace quiverleaf {

class ReviewFindings : public virtual FindingActions, public virtual ReaderModelSignals {
public:
    virtual const std::vector<quiverbed::ReviewIssue>& reviewIssues() const = 0;
    virtual const std::string& search() const = 0;
    virtual bool promptCopied() const = 0;
};

} // namespace quiverleaf
