// The sizes a content row is laid out with, shared by the widgets that draw it and the estimate of its height
// before it is built, so the two agree.
#pragma once

#include <cstddef>

namespace quiverleaf::ContentRowMetrics {

constexpr int kRowSpacing = 12;
constexpr int kTextColumnSpacing = 5;
constexpr int kLabelColumnWidth = 64;
constexpr int kMarkerColumnWidth = 24;
constexpr int kLineSpacing = 6;
constexpr int kTableSpacing = 10;
constexpr int kCellWidth = 300;
constexpr int kCellSpacing = 8;
constexpr int kCellMargin = 12;

}  // namespace quiverleaf::ContentRowMetrics
