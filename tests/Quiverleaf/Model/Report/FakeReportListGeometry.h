// A report list as plain numbers: rows of given heights stacked from y = 0, a viewport of a given height scrolled
// to some top, which rows have a realised widget, and nested anchors at offsets inside their rows.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Quiverleaf/Model/Report/ReportListGeometry.h"

namespace quiverleaf::testing {

class FakeReportListGeometry final : public ReportListGeometry {
public:
    static constexpr double kWidth = 800;

    FakeReportListGeometry(std::vector<double> heights, double viewportHeight)
        : heights_(std::move(heights)), realised_(heights_.size(), true), viewportHeight_(viewportHeight) {}

    // --- What the test arranges --------------------------------------------------------------------------------
    // By default every row is realised; a virtualised list realises only what is near the visible area.
    void setRealised(std::size_t row, bool realised) { realised_.at(row) = realised; }
    void setAllRealised(bool realised) { std::fill(realised_.begin(), realised_.end(), realised); }
    // Rows realise themselves as they come into view, as the real list's do.
    void realiseVisibleRows(bool on) { realiseVisible_ = on; }
    // The ids of the rows' own anchors; without them any id is taken as the row's.
    void setRowIDs(std::vector<std::string> ids) { rowIDs_ = std::move(ids); }
    // An anchor inside a row, offset from the row's top.
    void addAnchor(std::size_t row, const std::string& id, double offset, double height) {
        anchors_[{row, id}] = {offset, height};
    }
    // An anchor the row builds only once the view comes to where it expects it; built, it may sit elsewhere.
    void addUnbuiltAnchor(std::size_t row, const std::string& id, double expectedOffset, double offset, double height) {
        unbuilt_[{row, id}] = {expectedOffset, offset, height};
    }
    void setRowHeight(std::size_t row, double height) { heights_.at(row) = height; }
    void setViewportHeight(double height) { viewportHeight_ = height; }
    void setTop(double top) { top_ = top; }
    void setRowCount(std::size_t count) {
        heights_.resize(count, heights_.empty() ? 40 : heights_.back());
        realised_.resize(count, true);
    }

    // --- What the test reads -----------------------------------------------------------------------------------
    double top() const { return top_; }
    int rowScrolls = 0;
    int rectScrolls = 0;
    int pointScrolls = 0;
    int layouts = 0;
    int scrolls() const { return rowScrolls + rectScrolls + pointScrolls; }

    // --- ReportListGeometry ------------------------------------------------------------------------------------
    std::size_t rowCount() const override { return heights_.size(); }
    ListRect visibleRect() const override { return {0, top_, kWidth, viewportHeight_}; }
    double contentHeight() const override { return offsetOf(heights_.size()); }
    ListRect rectOfRow(std::size_t row) const override { return {0, offsetOf(row), kWidth, heights_.at(row)}; }

    std::pair<std::size_t, std::size_t> rowsInRect(const ListRect& rect) const override {
        std::size_t first = heights_.size();
        std::size_t end = 0;
        for (std::size_t row = 0; row < heights_.size(); ++row) {
            const auto r = rectOfRow(row);
            if (r.minY() < rect.maxY() && r.maxY() > rect.minY()) {
                first = std::min(first, row);
                end = row + 1;
            }
        }
        return first < end ? std::pair(first, end) : std::pair<std::size_t, std::size_t>(0, 0);
    }

    void layoutIfNeeded() override { ++layouts; }

    bool isRowShown(std::size_t row, const std::string& rowID) const override {
        if (!isRealised(row)) return false;
        return rowIDs_.empty() || rowIDs_.at(row) == rowID;
    }

    std::optional<ListRect> nestedAnchorRect(std::size_t row, const std::string& anchorID) const override {
        if (!isRealised(row)) return std::nullopt;
        if (const auto unbuilt = unbuilt_.find({row, anchorID}); unbuilt != unbuilt_.end()) {
            const auto expected = expectedNestedAnchorRect(row, anchorID);
            const auto visible = visibleRect();
            if (expected->maxY() <= visible.minY() || expected->minY() >= visible.maxY()) return std::nullopt;
            anchors_[{row, anchorID}] = {unbuilt->second.offset, unbuilt->second.height};
            unbuilt_.erase(unbuilt);
        }
        const auto found = anchors_.find({row, anchorID});
        if (found == anchors_.end()) return std::nullopt;
        return ListRect{16, offsetOf(row) + found->second.first, kWidth - 32, found->second.second};
    }

    std::optional<ListRect> expectedNestedAnchorRect(std::size_t row, const std::string& anchorID) const override {
        if (!isRealised(row)) return std::nullopt;
        const auto found = unbuilt_.find({row, anchorID});
        if (found == unbuilt_.end()) return std::nullopt;
        return ListRect{16, offsetOf(row) + found->second.expected, kWidth - 32, found->second.height};
    }

    void scrollRowToVisible(std::size_t row) override {
        ++rowScrolls;
        bringIntoView(rectOfRow(row));
    }
    void scrollRectToVisible(const ListRect& rect) override {
        ++rectScrolls;
        bringIntoView(rect);
    }
    void scrollToY(double y) override {
        ++pointScrolls;
        top_ = clamped(y);
    }

private:
    double offsetOf(std::size_t row) const {
        double y = 0;
        for (std::size_t i = 0; i < row; ++i) y += heights_[i];
        return y;
    }
    double clamped(double y) const { return std::clamp(y, 0.0, std::max(contentHeight() - viewportHeight_, 0.0)); }
    bool isRealised(std::size_t row) const {
        if (row >= heights_.size()) return false;
        if (realiseVisible_) {
            const auto r = rectOfRow(row);
            const auto visible = visibleRect();
            if (r.minY() < visible.maxY() && r.maxY() > visible.minY()) return true;
        }
        return realised_[row];
    }
    // The least scroll that shows the rectangle; one taller than the viewport shows its top.
    void bringIntoView(const ListRect& rect) {
        if (rect.minY() < top_ || rect.height > viewportHeight_)
            top_ = clamped(rect.minY());
        else if (rect.maxY() > top_ + viewportHeight_)
            top_ = clamped(rect.maxY() - viewportHeight_);
    }

    std::vector<double> heights_;
    std::vector<bool> realised_;
    double viewportHeight_;
    double top_ = 0;
    bool realiseVisible_ = false;
    std::vector<std::string> rowIDs_;
    // Built as the view reaches them, which a lookup notices.
    mutable std::map<std::pair<std::size_t, std::string>, std::pair<double, double>> anchors_;
    struct Unbuilt {
        double expected;
        double offset;
        double height;
    };
    mutable std::map<std::pair<std::size_t, std::string>, Unbuilt> unbuilt_;
};

} // namespace quiverleaf::testing
