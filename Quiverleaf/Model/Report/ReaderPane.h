#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quiverleaf {

// The eight panes of a report, in the order of the report, the sidebar and the Inspect menu.
enum class ReaderPane { overview, content, outline, links, images, schema, access, improvements };

inline constexpr std::array<ReaderPane, 8> kAllReaderPanes = {
    ReaderPane::overview, ReaderPane::content, ReaderPane::outline, ReaderPane::links,
    ReaderPane::images,   ReaderPane::schema,  ReaderPane::access,  ReaderPane::improvements};

// The pane's raw value, which is also its id and the id of its section row in the report.
std::string_view rawValue(ReaderPane pane);
// Exactly one of the eight raw values, case-sensitive; any other text names no pane.
std::optional<ReaderPane> readerPaneFromRawValue(std::string_view text);
// The English key of the pane's title, before lookup in the interface language.
std::string_view titleKey(ReaderPane pane);
// The title shown in the sidebar and the Inspect menu, in the chosen interface language.
std::string localizedTitle(ReaderPane pane);
// The name of the symbol image shown beside the title.
std::string_view systemImage(ReaderPane pane);

} // namespace quiverleaf
