#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace quiverleaf {

// A rectangle in the report list's content coordinates (y = 0 is the top of the first row) unless said otherwise;
// y grows downward.
struct ListRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minY() const { return y; }
    double maxY() const { return y + height; }
    bool operator==(const ListRect&) const = default;
};

// What the report navigator sees of the report list and may ask of it. The list is virtualised: rows that are
// not realised have estimated rectangles until they are measured.
class ReportListGeometry {
public:
    virtual ~ReportListGeometry() = default;

    virtual std::size_t rowCount() const = 0;
    // The visible area in content coordinates.
    virtual ListRect visibleRect() const = 0;
    // The height of the whole content, every row measured or estimated.
    virtual double contentHeight() const = 0;
    virtual ListRect rectOfRow(std::size_t row) const = 0;
    // The rows whose rectangles intersect the given one, as [first, end); empty when none.
    virtual std::pair<std::size_t, std::size_t> rowsInRect(const ListRect& rect) const = 0;

    // Lays out pending changes so that the rectangles and realised rows are current.
    virtual void layoutIfNeeded() = 0;
    // Whether the row's widget is realised, laid out and carries a nested anchor with the given id.
    virtual bool isRowShown(std::size_t row, const std::string& rowID) const = 0;
    // The bounds of a nested anchor inside a realised row, in content coordinates; none when the row is not
    // realised or holds no anchor with that id.
    virtual std::optional<ListRect> nestedAnchorRect(std::size_t row, const std::string& anchorID) const = 0;
    // Where a realised row expects a nested anchor that it builds only once it comes into view, in content
    // coordinates; none when the row holds no such anchor unbuilt. A place to scroll to, never to settle on.
    virtual std::optional<ListRect> expectedNestedAnchorRect(std::size_t /*row*/, const std::string& /*anchorID*/) const {
        return std::nullopt;
    }

    // Scrolls the least distance that brings the row, or the rectangle, into view.
    virtual void scrollRowToVisible(std::size_t row) = 0;
    virtual void scrollRectToVisible(const ListRect& rect) = 0;
    // Scrolls so that content y becomes the top of the visible area, clamped to the content.
    virtual void scrollToY(double y) = 0;
};

// The keys that move through the report; keypad variants map to the same values.
enum class ReportNavigationKey { home, pageUp, end, pageDown, left, right, down, up, other };

} // namespace quiverleaf
