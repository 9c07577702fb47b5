#pragma once

#include <QRect>

#include <cstdint>
#include <vector>

// The fixed figures of a display's picture (grid lines, labels, marker lines) as one small code per
// pixel: 0 where no figure lies, otherwise a code the display gives each kind of figure. A frame
// then writes its data around the figures in one pass and knows at every pixel what lies on top,
// instead of clearing the picture and drawing the figures again. The display marks the pixels
// that the drawing surface's rules give for each figure (DrawSurface::HLinePixels, TextPixels,
// ...), in the order it would draw them, so every code sits exactly where that figure's pixels
// would be drawn. New figures (another axis, another kind of label) are one more code and Mark.
//
// Threads: the drawing thread's alone. Sizes in device pixels.
class ScopeBackdrop {
public:
    // No figure anywhere on a width x height picture.
    void Reset(int width, int height);
    int Width() const { return _iWidth; }
    int Height() const { return _iHeight; }

    // Sets every pixel of rect (clipped to the picture) to code(its old code): a later figure
    // lies over an earlier one, and may depend on what it covers.
    template <typename F> void MarkWith(QRect rect, F code) {
        rect &= QRect(0, 0, _iWidth, _iHeight);
        if (rect.isEmpty())
            return;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            uint8_t* row = Row(y);
            for (int x = rect.left(); x <= rect.right(); ++x)
                row[x] = code(row[x]);
        }
        _vMarked.push_back(rect);
    }
    void Mark(QRect rect, uint8_t code) {
        MarkWith(rect, [code](uint8_t) { return code; });
    }
    // Marks the pixels of a line `width` pixels wide centred on x from the top to the bottom edge
    // (a marker line), as DrawSurface::FillAreaUnderPolyline fills that rectangle. False, marking
    // nothing, when the line is outside the surface's fast path.
    bool MarkVerticalBar(float x, float width, uint8_t code);

    const uint8_t* Row(int y) const { return _vCodes.data() + size_t(y) * size_t(_iWidth); }
    uint8_t* Row(int y) { return _vCodes.data() + size_t(y) * size_t(_iWidth); }
    // Every rectangle marked since Reset, in marking order (inside the picture): together they
    // hold every pixel with a code other than 0.
    const std::vector<QRect>& Marked() const { return _vMarked; }

private:
    int _iWidth = 0;
    int _iHeight = 0;
    std::vector<uint8_t> _vCodes; // row by row
    std::vector<QRect> _vMarked;
    std::vector<int> _vTops, _vEnds; // scratch of MarkVerticalBar
};
