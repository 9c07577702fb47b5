#pragma once

#include "display/ScopeBackdrop.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class DrawSurface;

// The spectrum display's picture, changed frame by frame in one pass over the pixels that change.
//
// The picture a sequence of spectra leaves when each is drawn as a frame of its own (clear when
// the frame clears, fill the area under the outline, grid, labels, marker lines) follows from a
// few values per column: since the last clear, the topmost row the amber areas reached, and the
// topmost row the areas after the clearing one reached (those cover the white top labels the
// clearing frame drew); and whether the last frame cleared (white labels top and bottom) or not
// (maroon labels at the bottom). The fixed figures sit in a ScopeBackdrop. A frame of several
// spectra therefore writes only the rows between the old and the new tops of each column and the
// labels whose colour changed, and gives exactly the pixels that drawing the spectra one by one
// gives: the tests compare the two.
//
// Threads: the drawing thread's alone.
class SpectrumPicture {
public:
    struct Colours {
        QColor clear, fill, grid, label, pile; // pile: the bottom labels and marker lines
    };
    // The fixed figures of one frame, as the display draws them: grid lines at these columns and
    // rows, each label's text in its box (white at the top and bottom after a clear, maroon at
    // the bottom otherwise), 3-pixel marker lines centred on these x.
    struct Figures {
        int width = 0;
        int height = 0;
        std::vector<int> gridColumns;
        std::vector<int> gridRows;
        std::vector<QString> labelTexts;
        std::vector<QRectF> labelBoxes;
        std::vector<float> markers;
        bool operator==(const Figures&) const = default;
    };
    // One spectrum: the outline given to FillAreaUnderPolyline (points 0 .. n - 1, bottom = the
    // picture's height), and whether its frame clears.
    struct Spectrum {
        const QPointF* outline = nullptr;
        int n = 0;
        bool cleared = false;
    };

    explicit SpectrumPicture(Colours colours) : _colours(colours) {}

    // Draws the spectra, oldest first, on the surface's open frame as if each were a frame of its
    // own. Returns false, having changed nothing, when the pixels cannot be written directly (the
    // surface's CanWritePixels, or a figure outside the fast paths); the caller then draws them
    // one by one and calls Forget.
    bool Draw(DrawSurface& surface, const Figures& figures, const std::vector<Spectrum>& spectra);
    // Something else drew on the picture: nothing is known about it any more.
    void Forget();

private:
    enum Code : uint8_t { kPlain, kGrid, kTopLabel, kTopLabelOnGrid, kBottomLabel, kMarker };

    bool BuildBackdrop(DrawSurface& surface, const Figures& figures);
    // The colour of a pixel with this code in row y of column x in the state the members hold.
    QRgb Value(uint8_t code, int y, int x) const;
    // Writes every pixel (after a clear the picture's earlier content no longer matters).
    void WriteAll(DrawSurface& surface);
    // Writes the plain pixels of rows [lo[x], hi[x]) of each column.
    void WritePlainRows(DrawSurface& surface, const int* lo, const int* hi);
    // Writes the pixels of the marked rectangles (only the labels' when labelsOnly) whose code
    // passes filter(code, y, x), where they differ.
    template <typename F> void WriteFigures(DrawSurface& surface, bool labelsOnly, F filter);

    const Colours _colours;
    QRgb _rgbClear, _rgbFill, _rgbGrid, _rgbLabel, _rgbPile;

    Figures _figures; // what _backdrop holds; width 0 = nothing built
    ScopeBackdrop _backdrop;
    size_t _nLabelsBegin = 0; // the labels' rectangles in _backdrop.Marked()
    size_t _nLabelsEnd = 0;
    bool _bKnown = false;   // _vAmberTop, _vCoverTop and _bCleared describe the picture
    bool _bOrdered = false; // above the tops the picture holds what a clear left (else leftovers)
    bool _bCleared = false; // the last frame cleared
    // Per column: rows at and below _vAmberTop[x] are amber (plain pixels), and so are the top
    // label pixels at and below _vCoverTop[x] (when the last frame did not clear).
    std::vector<int> _vAmberTop, _vCoverTop;
    std::vector<int> _vTops, _vEnds, _vClearTops, _vUnion, _vLo, _vHi; // scratch, one per column
};
