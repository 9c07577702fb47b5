/*
 * Sizes and clears the per-pixel code map, and marks vertical bars in it from the column rows the
 * drawing surface computes for the same rectangle.
 */
#include "display/ScopeBackdrop.h"

#include "platform/draw/DrawSurface.h"

#include <algorithm>

void ScopeBackdrop::Reset(int width, int height) {
    // A negative size becomes 0, so the product below cannot wrap to a huge allocation.
    _iWidth = std::max(width, 0);
    _iHeight = std::max(height, 0);
    _vCodes.assign(size_t(_iWidth) * size_t(_iHeight), 0);
    _vMarked.clear();
}

bool ScopeBackdrop::MarkVerticalBar(float x, float width, uint8_t code) {
    _vTops.resize(size_t(_iWidth));
    _vEnds.resize(size_t(_iWidth));
    const QPointF bar[2] = {QPointF(x - width / 2.0f, 0.0), QPointF(x + width / 2.0f, 0.0)};
    const std::optional<DrawSurface::ColumnRange> columns = DrawSurface::AreaColumns(
        bar, 2, float(_iHeight), _iWidth, _iHeight, _vTops.data(), _vEnds.data());
    if (!columns)
        return false;
    for (int c = columns->first; c < columns->end; ++c)
        Mark(QRect(c, _vTops[size_t(c)], 1, _vEnds[size_t(c)] - _vTops[size_t(c)]), code);
    return true;
}
