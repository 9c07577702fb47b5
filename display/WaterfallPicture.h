#pragma once

#include "display/ScopeBackdrop.h"

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QString>

#include <vector>

class DrawSurface;

// The waterfall display's picture, written one data row at a time under its fixed figures.
//
// Drawing a result as a frame of its own wipes the picture when its row is 0, draws its row of
// coloured segments and then the grid and the labels over the whole picture. Since the grid and
// the labels do not change between frames of one size, the same pixels come from writing each row
// around them (ScopeBackdrop) and, for a wipe, putting back the clear colour and the figures in
// the rows drawn since the last wipe. The figures are drawn again only when they move (a resize).
//
// Threads: the drawing thread's alone.
class WaterfallPicture {
public:
    struct Colours {
        QColor clear, grid, label;
    };
    // The grid lines at these columns and rows and each label's text in its box (bottom edge).
    // The colour legend, when there is one (dBFS colours): a panel in the clear colour, over it a
    // swatch per colour and the texts in their boxes (resting on the box's bottom edge, in the
    // label colour); nothing of the data shows through it.
    struct Figures {
        int width = 0;
        int height = 0;
        std::vector<int> gridColumns;
        std::vector<int> gridRows;
        std::vector<QString> labelTexts;
        std::vector<QRectF> labelBoxes;
        QRect legendPanel; // empty: no legend
        std::vector<QRect> legendSwatches;
        std::vector<QRgb> legendColours; // one per swatch, opaque
        std::vector<QString> legendTexts;
        std::vector<QRectF> legendBoxes;
        bool operator==(const Figures&) const = default;
    };
    // The most swatches a legend may have.
    static constexpr int kMostSwatches = 64;

    explicit WaterfallPicture(Colours colours) : _colours(colours) {}

    // Begins writing on the surface's open frame. Returns false, having changed nothing, when the
    // pixels cannot be written directly (then the caller draws with the surface and calls Forget).
    bool Begin(DrawSurface& surface, const Figures& figures);
    // The wipe: the clear colour with the figures over it.
    void Clear(DrawSurface& surface);
    // Row y of data: the pixels of columns [spans[i].left(), spans[i].right()] in colours[i], under
    // the figures; later spans over earlier ones. Rows outside the picture are left alone.
    void WriteRow(DrawSurface& surface, int y, const std::vector<QRect>& spans,
                  const std::vector<QRgb>& colours);
    // Ends the frame's writing: figures that moved since the last frame are drawn over the picture.
    void End(DrawSurface& surface);
    // Something else drew on the picture: nothing is known about it any more.
    void Forget();

private:
    const Colours _colours;
    Figures _figures; // what _backdrop holds; width 0 = nothing built
    ScopeBackdrop _backdrop;
    QRgb _vPalette[4 + kMostSwatches] = {}; // by code: clear, grid, label, panel, swatches
    bool _bKnown = false; // the picture is clear colour and figures outside rows [0, _iDataEnd)
    bool _bStamp = false; // the figures moved and have not been drawn yet
    int _iDataEnd = 0;
};
