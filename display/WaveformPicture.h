#pragma once

#include "display/ScopeBackdrop.h"

#include <QColor>
#include <QPoint>
#include <QPointF>

#include <vector>

class DrawSurface;

// The waveform display's picture: the trace written around a fixed grid.
//
// A waveform frame clears the picture, draws the trace and draws the grid over it. The grid does
// not change between frames of one size, so the same pixels come from putting the clear colour
// back where the last trace was and writing the new trace's pixels where no grid line lies
// (ScopeBackdrop); the whole picture is written only when the grid moves.
//
// Threads: the drawing thread's alone.
class WaveformPicture {
public:
    struct Colours {
        QColor clear, trace, grid;
    };
    struct Figures {
        int width = 0;
        int height = 0;
        std::vector<int> gridColumns;
        std::vector<int> gridRows;
        bool operator==(const Figures&) const = default;
    };

    explicit WaveformPicture(Colours colours) : _colours(colours) {}

    // The frame of the trace through points 0 .. n - 1 (1-pixel lines between neighbours) on the
    // surface's open frame. Returns false, having changed nothing, when the pixels cannot be
    // written directly; the caller then draws with the surface and calls Forget.
    bool Draw(DrawSurface& surface, const Figures& figures, const QPointF* points, int n);
    // Something else drew on the picture: nothing is known about it any more.
    void Forget();

private:
    const Colours _colours;
    Figures _figures; // what _backdrop holds; width 0 = nothing built
    ScopeBackdrop _backdrop;
    bool _bKnown = false;        // the picture is the backdrop with the trace _vTrace over it
    std::vector<QPoint> _vTrace; // the pixels the last trace wrote
    std::vector<QPoint> _vNew;   // scratch: the pixels of the new trace
    std::vector<int> _vTileTop, _vTileEnd; // scratch: rows changed per 16-column tile
};
