#include "Quiverleaf/Model/Report/ReportReadingPosition.h"

namespace quiverleaf::ReportReadingPosition {

std::string pageOf(const quiverbed::PageSnapshot& snapshot) { return snapshot.provenance.finalURL; }

ReportPlacement placementFor(const std::optional<ReportArrival>& shown, const ReportArrival& next) {
    using Kind = ReportPlacement::Kind;
    // A capture replacing the page, or the find text, is no move to another place.
    if (shown && shown->presentation == next.presentation) return {Kind::keep, {}};
    if (next.returningTo) return {Kind::returnTo, *next.returningTo};
    // A reload, or the same address again, keeps the place as a browser does.
    if (shown && shown->page == next.page) return {Kind::keep, {}};
    return {Kind::top, {}};
}

}  // namespace quiverleaf::ReportReadingPosition
