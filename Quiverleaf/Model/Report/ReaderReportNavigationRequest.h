#pragma once

#include <optional>
#include <string>

#include "Quiverleaf/Model/Report/ReaderPane.h"
#include "Quiverleaf/Model/Foundation/UUID.h"

namespace quiverleaf {

// Asks the report navigator to bring one row or anchor into view. A target equal to a pane's raw value means that
// pane's own section row. Without a report id the request waits for the report the running load will produce.
struct ReaderReportNavigationRequest {
    UUID id;
    std::string target;
    ReaderPane pane = ReaderPane::overview;
    std::optional<UUID> reportID;

    ReaderReportNavigationRequest withReportID(const UUID& report) const {
        auto bound = *this;
        bound.reportID = report;
        return bound;
    }

    bool operator==(const ReaderReportNavigationRequest&) const = default;
};

} // namespace quiverleaf
