#pragma once

#include "display/MeasuredSpectrumPicture.h"
#include "display/geometry/AmplitudeAxis.h"
#include "display/geometry/FrequencyAxis.h"
#include "dsp/TargetCurve.h"
#include "dsp/Trace.h"

#include <QColor>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// What the spectrum draws besides the analysis: the user's reference traces that are shown, the
// target curve, and whether the spectrum shows the live levels' difference from one of them.
// The shell makes it on the UI thread from the trace store and the profile and hands it to the
// renderer whole; once made it never changes, so the worker reads it while drawing without a
// lock (the renderer swaps the pointer under its own). The worker never reads a setting or file.
// An empty overlay draws nothing: the spectrum looks as it does without one.
struct ReferenceOverlay {
    static constexpr size_t kMostShown = 8;
    // The difference view's ranges: +-dB at the top and the bottom edge.
    static constexpr double kDifferenceRangesDb[] = {10.0, 20.0, 40.0};

    struct Reference {
        TracePtr trace;
        QColor colour;
    };
    std::vector<Reference> references; // shown, bottom layer first; at most kMostShown drawn
    std::optional<TargetCurve> target;
    QString targetName; // its legend entry
    QColor targetColour;
    // +-dB of the difference view's edges; 0: off (levels are drawn as measured).
    double differenceDb = 0.0;

    bool IsEmpty() const { return references.empty() && !target && differenceDb <= 0.0; }
    // What the difference view subtracts: the first reference shown, else the target. None
    // without either (the view then shows nothing but its axis).
    std::optional<TargetCurve> DifferenceBase() const;
    QString DifferenceBaseName() const;
    QColor DifferenceColour() const;
};
using ReferenceOverlayPtr = std::shared_ptr<const ReferenceOverlay>;

// The difference view's vertical axis: 0 dB at half the height of the area, +-rangeDb at its top
// and bottom (the dBFS axis's geometry, with a top of +range over 2 * range).
AmplitudeAxis DifferenceAxis(float height, double rangeDb);
// A tick label of that axis: "+10 dB", "0 dB", "-10 dB" from the dBFS axis's "10 dBFS".
std::string DifferenceTickText(double db);

// The rows each shown reference and the target take in each column, on the axes of a frame: the
// drawing side of an overlay, kept by the renderer under its frame lock (the worker's, and the
// idle frame's). A reference is placed at its own frequencies (interpolated between them on the
// axis, never resampled to the live bins); the target is evaluated at each column's frequency.
// The rows are made again only when the overlay or the axes change, so a frame of eight
// references costs no more than a frame without them.
class ReferenceLayer {
public:
    // level (dB as the trace stores it) -> y on the frame's amplitude axis.
    using ToY = std::function<float(double)>;

    // Places overlay's traces on axis (width columns), unless they are placed for the same
    // overlay and axesChanged is false.
    void Place(const ReferenceOverlayPtr& overlay, const FrequencyAxis& axis, int height,
               const ToY& toY, bool axesChanged);
    // The placed traces as the picture draws them, each with its legend text and colour.
    struct Placed {
        std::vector<MeasuredSpectrumPicture::Span> spans;
        QColor colour;
        QString legend;
    };
    const std::vector<Placed>& Traces() const { return _vPlaced; }
    void Forget() { _pOverlay.reset(); }

    // The difference of live levels (dBFS, one per bin of an nPoints transform at sampleRate)
    // from base into out (resized to the live size; NaN where base has no level). No allocation
    // once the sizes have been seen.
    void Difference(std::span<const double> live, uint32_t sampleRate, uint32_t nPoints,
                    const TargetCurve& base, std::vector<double>& out);

private:
    void Rows(const float* xs, const double* levels, size_t n, int width, int height,
              const ToY& toY, std::vector<MeasuredSpectrumPicture::Span>& spans);

    ReferenceOverlayPtr _pOverlay; // what _vPlaced shows
    std::vector<Placed> _vPlaced;
    std::vector<float> _vXs, _vThinXs, _vYs, _vMinY, _vMaxY;
    std::vector<double> _vLevels, _vThinLevels;
    std::vector<double> _vBinHz; // k * rate / N for the sizes below
    uint32_t _iBinRate = 0, _nBinPoints = 0;
};
