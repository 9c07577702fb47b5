#include "platform/ribbon/RibbonSliderModel.h"

#include <algorithm>
#include <cstdint>

RibbonSliderModel::RibbonSliderModel(int min, int max, int pos)
    : _iMin(std::min(min, max)), _iMax(std::max(min, max)), _iPos(std::clamp(pos, _iMin, _iMax)) {}

bool RibbonSliderModel::SetPos(int pos) {
    const int clamped = std::clamp(pos, _iMin, _iMax);
    const bool changed = clamped != _iPos;
    _iPos = clamped;
    return changed;
}

bool RibbonSliderModel::Zoom(int direction) {
    // In 64 bits so that a large step near the ends of int cannot overflow before the clamp.
    const std::int64_t target = std::int64_t{_iPos} + std::int64_t{direction} * _iZoomStep;
    return SetPos(static_cast<int>(std::clamp<std::int64_t>(target, _iMin, _iMax)));
}
