// Where the report stands when the model shows another snapshot: a new page (another address, a followed link, a
// local file) opens at the top; Back and Forward return to where the reader left that history entry; the rendered
// capture or the original shown again in place of the same page, and a reload, keep where the reader is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "Quiverleaf/Model/Foundation/UUID.h"

namespace quiverleaf {

// A row by how far below the starts of the sections above it it stands, nearest first, by its index, and by what it
// shows: found again among rows of the same page named anew (the page's rendered capture names its blocks otherwise
// than its HTML does), where the sections keep their ids and a block may stand a few rows off. None of those: the
// report's top.
struct ReportRowInSection {
    struct Below {
        std::string sectionID;
        std::size_t offset = 0;

        bool operator==(const Below&) const = default;
    };
    std::vector<Below> sections;
    std::size_t index = 0;
    // The row's likeness; empty when not known.
    std::string likeness = {};

    bool operator==(const ReportRowInSection&) const = default;
};

// Where the reader is in a report: the row at the top of the view and how far it is scrolled past that row's top.
// Rows above it may be measured differently next time; the row and the offset into it stay what the reader saw.
struct ReportPlace {
    std::string topRowID;
    double offset = 0;
    // The row that held the keyboard focus, which takes it again on return.
    std::optional<std::string> focusedRowID = std::nullopt;
    // Where that row stood in its section, to find it by when its id went or names another row.
    std::optional<ReportRowInSection> focusedRowInSection = std::nullopt;
    // Where the top row stood, likewise.
    std::optional<ReportRowInSection> topRowInSection = std::nullopt;

    bool operator==(const ReportPlace&) const = default;
};

// How the page shown came to be shown. Every presentation of a history entry (a new page, a reload, a step Back or
// Forward) is a new one; a rendered capture or the original shown again in its place belongs to it.
struct ReportArrival {
    UUID presentation;
    std::string page;
    // On Back and Forward, where the reader left this history entry, when they did.
    std::optional<ReportPlace> returningTo;
};

// Where the report stands after new rows.
struct ReportPlacement {
    enum class Kind { keep, top, returnTo };
    Kind kind = Kind::top;
    ReportPlace place;  // for returnTo

    bool operator==(const ReportPlacement&) const = default;
};

namespace ReportReadingPosition {

// What tells one page from another: the address the page was obtained from in the end, however it was obtained.
std::string pageOf(const quiverbed::PageSnapshot& snapshot);
// Where the report of the arrival shown, if any, stands for the next one.
ReportPlacement placementFor(const std::optional<ReportArrival>& shown, const ReportArrival& next);

}  // namespace ReportReadingPosition

}  // namespace quiverleaf
