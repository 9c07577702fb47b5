#pragma once

#include "display/ScopeBackdrop.h"
#include "platform/draw/DrawSurface.h"

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>
#include <span>
#include <vector>

// The spectrum display's picture when display options are on (dBFS or logarithmic axes, round
// ticks, traces, marker labels, the peak readout): a model of every pixel, written frame by frame
// where it changed.
//
// What a pixel shows, from the top layer down: the readout box (its text, or the box colour);
// a label's or a marker's pixel (labels and marker lines are never hidden by the data); the
// traces, each in its colour, a later one of the list over an earlier one; a grid line; the amber
// area at and below its column's top row; the background. Thin markers lie between the area and
// the grid: under the data, over the grid. The fixed figures (grid, labels,
// markers) sit in a ScopeBackdrop; a frame gives each column's area top and each trace's rows,
// and only the pixels whose layer changed are written. A change of the figures (size, axes, rate,
// markers, options) or of the list's traces or colours writes the whole picture.
//
// Where pixels cannot be written directly (a device pixel ratio other than 1), DrawThrough draws
// the same layers with the surface's operations, the whole picture every frame.
//
// Threads: the drawing thread's alone.
class MeasuredSpectrumPicture {
public:
    struct Colours {
        QColor clear, fill, grid, label, readoutBox, readoutText;
    };
    struct Label {
        QString text;
        QRectF box;
        LabelFormat format;
        bool marker = false; // drawn in the marker colour, else in the label colour
        QColor colour;       // a readout's text colour; invalid: the readout text colour
        bool operator==(const Label&) const = default;
    };
    // The fixed figures: grid lines at these columns and rows (1 pixel), the labels, 3-pixel
    // marker lines centred on these x over the data; or, thinMarkers, 1-pixel marker lines in
    // the column holding each x behind the data (the area and the traces hide them, so that a
    // marker never covers what it marks; they lie over the grid).
    struct Figures {
        int width = 0;
        int height = 0;
        std::vector<int> gridColumns;
        std::vector<int> gridRows;
        std::vector<Label> labels;
        std::vector<float> markers;
        QColor markerColour;
        bool thinMarkers = false;
        bool operator==(const Figures&) const = default;
    };
    // Rows [lo, hi) of one column; empty when lo >= hi.
    struct Span {
        int lo = 0;
        int hi = 0;
        bool Holds(int y) const { return y >= lo && y < hi; }
    };
    // The spans of a line whose extents in each column are minY..maxY (pixel rows as floats; not
    // finite: nothing in that column), one per column of a picture height rows high.
    static void ToSpans(const std::vector<float>& minY, const std::vector<float>& maxY, int width,
                        int height, std::vector<Span>& spans);
    // A trace as drawn: its rows in each column (width entries, or none: not drawn this frame).
    struct Trace {
        const std::vector<Span>* spans = nullptr;
        QColor colour;
    };
    // One frame's data: the area's top row in each column (width entries; height = no area), and
    // the traces, bottom layer first.
    struct Data {
        const std::vector<int>* areaTop = nullptr;
        std::span<const Trace> traces;
        // Readouts over everything, a later one over an earlier one: each box is filled, its
        // text drawn in it.
        std::span<const Label> readouts;
    };

    explicit MeasuredSpectrumPicture(Colours colours);

    // Draws the frame on the surface's open frame, writing only what changed since the last
    // Draw. False, having changed nothing, when the pixels cannot be written directly (see
    // DrawSurface::CanWritePixels) or a figure is outside the fast paths; then DrawThrough.
    bool Draw(DrawSurface& surface, const Figures& figures, const Data& data);
    // The same picture through the surface's drawing operations, all of it; forgets what Draw
    // knew.
    void DrawThrough(DrawSurface& surface, const Figures& figures, const Data& data);
    // Something else drew on the picture: the next Draw writes all of it.
    void Forget() { _figures = Figures{}; }

    const Colours& GetColours() const { return _colours; }

private:
    enum Code : uint8_t { kPlain, kGrid, kLabel, kMarker, kMarkerBehind };
    // A frame's changes are marked in as many vertical strips of the picture.
    static constexpr size_t kDamageStrips = 16;

    bool BuildBackdrop(DrawSurface& surface, const Figures& figures);
    bool BuildReadouts(DrawSurface& surface, std::span<const Label> readouts);
    QRgb Value(int x, int y) const;
    // Writes rows [lo, hi) of column x (of the frame being drawn).
    void WriteColumn(int x, int lo, int hi);
    void WriteRect(DrawSurface& surface, QRect rect);

    const Colours _colours;
    QRgb* _pPixels = nullptr; // the frame being drawn: row 0, and the step from row to row
    size_t _nStride = 0;
    QRgb _rgbClear, _rgbFill, _rgbGrid, _rgbLabel, _rgbBox, _rgbText;
    QRgb _rgbMarker = 0;

    Figures _figures; // what _backdrop holds; width 0 = nothing known
    ScopeBackdrop _backdrop;
    std::vector<int> _vAreaTop;
    struct DrawnTrace {
        std::vector<Span> spans; // width entries, empty spans where the trace has none
        QRgb rgb = 0;
    };
    std::vector<DrawnTrace> _vTraces; // as drawn, bottom layer first
    struct DrawnReadout {
        Label label;
        QRect rect;                // its pixels
        std::vector<uint8_t> text; // 1 where its text lies, row by row over rect
        QRgb rgb = 0;              // of the text
    };
    std::vector<DrawnReadout> _vReadouts; // as drawn
    QRect _rcReadouts;                    // the bounds of all of them
    std::vector<QRect> _vOldReadoutRects; // scratch
    std::vector<int> _vOldTop;            // scratch: the state a frame replaces
    std::vector<DrawnTrace> _vOldTraces;
};
