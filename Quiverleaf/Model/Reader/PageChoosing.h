// What the sidebar needs of the window: a pane chosen is selected, a saved page chosen is inspected.
#pragma once

#include <optional>
#include <stop_token>

#include "QuiverbedCore/Model/Values.h"
#include "Quiverleaf/Model/Reader/ReaderHistory.h"
#include "Quiverleaf/Model/Report/ReaderPane.h"

namespace quiverleaf {

class PageChoosing {
public:
    virtual ~PageChoosing() = default;
    virtual void selectPane(ReaderPane pane) = 0;
    virtual std::optional<std::stop_source> load(std::optional<quiverbed::AbsoluteURL> url = std::nullopt,
                                                 HistoryStep step = HistoryStep::append) = 0;
};

} // namespace quiverleaf
