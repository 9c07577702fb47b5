#pragma once

// The ribbon's fixed measures, in logical pixels, shared by the bar and the parts it builds.
namespace RibbonMetrics {
// The row of the application button, the quick access toolbar and the category tabs.
constexpr int kTabRowHeight = 28;
// Around a category's row of panels (and a collapsed panel's drop-down).
constexpr int kAreaMargin = 4;
// Between two panels of a row.
constexpr int kPanelSpacing = 3;
} // namespace RibbonMetrics
