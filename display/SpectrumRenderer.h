#pragma once

#include "display/MeasuredSpectrumPicture.h"
#include "display/ReferenceOverlay.h"
#include "display/ScopeRenderer.h"
#include "display/SpectrumPicture.h"
#include "display/SpectrumTrace.h"
#include "display/geometry/PolylineColumns.h"
#include "display/geometry/SpectrumClearSchedule.h"
#include "display/geometry/SpectrumGeometry.h"
#include "dsp/DistortionAnalyser.h"
#include "dsp/FrequencyWeighting.h"
#include "dsp/OctaveSmoother.h"
#include "dsp/PeakReadout.h"
#include "dsp/WindowFunction.h"
#include "markers/MarkerList.h"
#include "settings/Settings.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// The spectrum display's renderer (see ViewOScopeCtrlFreq for the picture). Each result taken
// keeps its magnitudes, the analysis's traces (SpectrumTrace: average and held peak today, each
// with its colour and legend) and whether it wipes the pile, decided with the clock read when it
// was taken. The classic picture (default display options) is normally drawn by writing only the
// pixels that change (SpectrumPicture), and result by result with the surface's drawing
// operations where that cannot be done (a pixel ratio other than 1); both take their labels and
// marker lines from one place (CollectFigures). With display options that change the picture
// (dBFS axis, logarithmic frequencies, round ticks, marker labels, the peak readout) the frame is
// drawn by MeasuredSpectrumPicture, its traces by one path.
//
// Threads as ScopeRenderer says. Shared with the UI thread: the sensitivity, refresh interval,
// clear request, sample rate and transform size (atomics; a result may see a new value one
// result late, which is all the display needs), the marker list (MarkerList's lock; each frame
// copies it once) and the last result drawn, for the cursor readout (under _csReadable). The
// results waiting are the worker's alone; the rest belongs to the frames (under the control's
// frame lock), which the idle frame touches only as DrawFrame does.
class QPainter;

class SpectrumRenderer : public ScopeRenderer {
public:
    // Whole seconds of UTC since the epoch; called on the worker once per result, and once at
    // construction. Must be callable from any thread.
    using UtcClock = std::function<int64_t()>;

    static inline const QColor kBrushMarker{128, 0, 0};
    // The analysis's traces over the area: each at least 3:1 against both the background and the
    // amber.
    static inline const QColor kBrushAverage{80, 80, 255};
    static inline const QColor kBrushPeak{225, 0, 0};
    static constexpr int32_t kDefaultSensitivity = 128;
    static constexpr int32_t kDefaultRefreshInterval = 5; // until creation reads the profile

    // clock: empty for the system's UTC clock; tests pass a fake one.
    explicit SpectrumRenderer(DrawSurface& surface, UtcClock clock = {});
    ~SpectrumRenderer() override;

    // Any thread.
    int32_t Sensitivity() const { return _iSensitivity.load(); }
    void SetSensitivity(int32_t sensitivity) { _iSensitivity = sensitivity; }
    // Seconds each pile lasts (0: every frame wipes).
    int32_t RefreshInterval() const { return _iRefreshInterval.load(); }
    void SetRefreshInterval(int32_t seconds) { _iRefreshInterval = seconds; }
    // The next frame wipes the pile (the idle frame the caller asks for wipes it at once).
    void RequestClear() { _bClearScreen = true; }
    // Hertz: the sample rate of the last spectrum taken; before the first, the rate given to
    // SetSampleRate (the default capture rate until then).
    uint32_t SampleRate() const { return _iSampleRate.load(); }
    // The transform size of the last spectrum taken (the default transform's before the first).
    uint32_t Points() const { return _iPoints.load(); }
    // The markers drawn; whoever changes them has the control redraw.
    MarkerList& Markers() { return _vMarkers; }

    // What the pointer at clientPos (on a width x height picture, drawn with options) is over, on
    // the axes of the last frame (see ViewOScopeCtrlFreq::ReadoutAt). UI thread, under
    // _csReadable.
    std::optional<QString> ReadoutAt(QPointF clientPos, const DisplayOptions& options, float width,
                                     float height) const;

    // A peak as the peak readout and the channels' legend name it: its frequency, its level in
    // dBFS with the weighting's letter ("dBFS(A)"; none for Z) and the nearest note with its
    // cents by A4 = a4 hertz ("1 kHz  -6.0 dBFS  B5 +21.3 ct"); "none" without a peak. With a
    // calibrated device's offset the level is in dB SPL ("94.0 dB SPL", weighted "dB(A)").
    static QString PeakText(const PeakReading& peak, WeightingKind weighting, double a4,
                            std::optional<double> splOffset = std::nullopt);
    // The distortion readout: "THD 0.010 % (-80.0 dB)  THD+N -79.5 dB  SNR 95.1 dB  SINAD 79.5 dB";
    // "THD: no tone" without one.
    static QString DistortionText(const DistortionReading& reading);
    // A level as the readouts write it: "-6.0 dBFS", "-6.0 dBFS(A)", with an offset "94.0 dB SPL"
    // or "94.0 dB(A)".
    static QString LevelText(double db, WeightingKind weighting, std::optional<double> splOffset);

    // The stored references, the target and the difference view drawn over the spectrum (null
    // or empty: none; the picture is then as without them). Any thread; the next frame or idle
    // frame draws them.
    void SetReferences(ReferenceOverlayPtr overlay);
    ReferenceOverlayPtr References() const;
    // The last result drawn, as a trace can be stored from it (UI thread): its live levels, its
    // average and held peaks (empty while off), in dBFS per bin k at k * rate / N (smoothed as
    // drawn while the display options smooth), and what it was measured with. None before the
    // first result.
    struct Levels {
        std::vector<double> live, average, peak;
        uint32_t sampleRate = 0;
        uint32_t nPoints = 0;
        WindowKind window = WindowKind::Rectangular;
        WeightingKind weighting = WeightingKind::Z;
        int channel = 0; // as SpectrumRecord::_iChannel
    };
    std::optional<Levels> LastLevels() const;
    bool HasLastLevels() const;
    // The difference the last frame of the difference view drew, per bin of its result (dB; NaN
    // where the reference has no level): the live levels', or with every channel drawn on its
    // own the first channel's; empty while the view is off.
    std::vector<double> LastDifference() const;

    // The picture as vector drawing, for export: the background, the area of the last spectrum
    // drawn, the grid and labels at round values, the traces over the area and the markers as
    // thin lines, on a width x height picture drawn with options. Under the frame lock (UI
    // thread).
    void PaintVector(QPainter& painter, const DisplayOptions& options, QSizeF size);

    void TakeResult(const SpectrumRecord& record, const DisplayOptions& options) override;
    void DrawFrame(const DisplayOptions& options) override;
    // The next frame draws the newest result; the pile of the results skipped is not kept.
    void SkipFrame(const DisplayOptions&) override { _nTaken = 0; }
    void DrawIdleFrame(const DisplayOptions& options) override;
    void SetSampleRate(uint32_t hertz) override;

private:
    // A result taken and not yet drawn.
    struct Waiting {
        std::vector<double> magnitudes; // the first N / 2 (fewer when the transform had fewer)
        uint32_t sampleRate = 0;
        uint32_t nPoints = 0;
        int32_t sensitivity = 0; // as set when the result was taken
        int64_t seconds = 0;     // the UTC clock when it was taken
        WeightingKind weighting = WeightingKind::Z;
        WindowKind window = WindowKind::Rectangular;
        int channel = 0;
        std::optional<double> splOffset; // a calibrated device's: levels + it are dB SPL
        bool hasDistortion = false;      // the analysis read the distortion into distortion
        DistortionReading distortion;
        bool cleared = false;         // decided by DrawFrame
        std::vector<QPointF> outline; // points 0 .. count of the area, made by DrawFrame
        // Of the measurement analysis: the traces over the area (the first nTraces; the rest are
        // kept for their storage), and the strongest peak.
        std::vector<SpectrumTrace> traces;
        size_t nTraces = 0;
        size_t averageTrace = SIZE_MAX, peakTrace = SIZE_MAX; // in traces; SIZE_MAX: none
        PeakReading peak;
        // With every channel analysed on its own: one legend entry per channel (its trace's
        // legend and colour) and the channel's strongest peak; the traces are the channels'
        // and the mix shows no area. Empty otherwise.
        struct Channel {
            QString name;
            QColor colour;
            PeakReading peak;
            size_t trace = 0; // of its level in traces
        };
        std::vector<Channel> channels;
    };
    // What the figures of a measured frame depend on, besides the markers.
    struct MeasuredKey {
        int width = 0;
        int height = 0;
        uint32_t sampleRate = 0;
        uint32_t nPoints = 0;
        int32_t sensitivity = 0;
        DisplayOptions options;
        double differenceDb = 0.0;       // the difference view's range; 0: levels as measured
        std::optional<double> splOffset; // the level labels read dB SPL by it
        bool operator==(const MeasuredKey&) const = default;
    };

    // Keeps a copy of the last result drawn for ReadoutAt, while the cursor readout is on
    // (worker thread).
    void KeepForReadout(const Waiting& last, const DisplayOptions& options);
    // A frame of results (the first taken of them), drawn with the display options (inside a
    // frame).
    void DrawMeasured(const Waiting* results, size_t taken, const DisplayOptions& options);
    // After a frame: keeps its newest result, to draw it again when only the zoom changes.
    void KeepLastDrawn(size_t taken, const DisplayOptions& options);
    // Whether an idle frame drawn with options is a new zoom of the last frame's picture (or
    // differs from it only in what the waterfall alone draws by).
    bool RedrawsLastForZoom(const DisplayOptions& options) const;
    // The axes and figures for a frame whose newest result is last; a new size, rate, transform
    // size, sensitivity or options restart the pile. True when the axes changed.
    bool PrepareMeasured(const Waiting& last, const DisplayOptions& options);
    // The frame's amplitude axis for key: the difference view's, else the options' scale.
    static AmplitudeAxis MeasuredAmplitude(const MeasuredKey& key);
    // Adds the overlay's traces (or the difference of last from its base) to _vTraces and their
    // legend entries through addLegend, on the frame's axes.
    void AddReferences(const ReferenceOverlayPtr& overlay, const Waiting* last, bool axesChanged,
                       const std::function<void(QString, const QColor&)>& addLegend);
    // A legend entry at the top right, under those before it in _vReadouts.
    void AddLegend(QString text, const QColor& colour);
    // Draws the pile, the traces and the readout as they stand.
    void DrawMeasuredPicture(std::span<const MeasuredSpectrumPicture::Label> readouts);
    // The figures of a measured frame (axes, labels, markers) for key.
    void CollectMeasuredFigures(const MeasuredKey& key);
    // _vMinY, _vMaxY: per column, the extents of the polyline through values placed at the axis's
    // bin positions and mapped to y by toY (monotonic).
    void ColumnExtents(const std::vector<double>& values, const std::function<float(double)>& toY);
    // Per column: the top row of the area under a record's magnitudes on the amplitude axis;
    // height where there is none.
    void AreaTops(const std::vector<double>& magnitudes, uint32_t nPoints,
                  const AmplitudeAxis& amplitude, std::vector<int>& tops);
    // Per column: the rows of a trace through levels in dBFS (empty when there are none).
    void TraceSpans(const std::vector<double>& levels, uint32_t nPoints,
                    const AmplitudeAxis& amplitude,
                    std::vector<MeasuredSpectrumPicture::Span>& spans);

    // Smooths w's area and traces over 1/fraction octave, as they are drawn (worker thread).
    void Smooth(Waiting& w, int fraction);
    // Smooths values in place: magnitudes (powers are their squares) or levels in dB.
    void SmoothValues(std::vector<double>& values, bool magnitudes, int fraction);

    // The outline of w's area on a width x height frame.
    void MakeOutline(Waiting& w, float width, float height);
    // One result as a frame of its own, with the surface's drawing operations, on the figures
    // of its rate (CollectFigures).
    void DrawOne(Waiting& w);
    // The fixed figures of a frame of results at this rate (positions, texts, boxes): the one
    // place the classic picture's labels and markers are placed, for either way of drawing it.
    void CollectFigures(uint32_t sampleRate, uint32_t nPoints, double pixelsPerBin);

    // The grid over the data (inside a frame).
    void DrawGrid(DrawSurface& surface);

    std::atomic<int32_t> _iSensitivity{kDefaultSensitivity};
    std::atomic<int32_t> _iRefreshInterval{kDefaultRefreshInterval};
    std::atomic<bool> _bClearScreen{true}; // a wipe is requested for the next frame
    // See SampleRate(); written by SetSampleRate and TakeResult.
    std::atomic<uint32_t> _iSampleRate{uint32_t(Settings::SampleRate.defaultValue)};
    // The transform size of the last spectrum taken (the default transform's before the first):
    // what the idle frame's labels and markers are placed for. Written by the worker.
    std::atomic<uint32_t> _iPoints;

    const UtcClock _clock;
    // The worker's alone: the smoothing of the results taken, made again when its fraction or the
    // number of bins changes, and its powers in and out.
    std::unique_ptr<OctaveSmoother> _pSmoother;
    std::vector<double> _vSmoothIn, _vSmoothOut;
    SpectrumClearSchedule _stLastClear; // the worker's alone once frames are drawn

    // The frames' (under the frame lock).
    std::vector<SpectrumGeometry::Point> _pPoints; // outline, N + 10 points, sized once
    std::vector<int32_t> _vMarkerCopy;             // this frame's copy of the marker list
    std::vector<int> _vColumns;                    // grid and label positions
    std::vector<int> _vRows;
    std::vector<Waiting> _vWaiting; // results taken since the last frame: the first _nTaken
    size_t _nTaken = 0;             // (the rest are kept for their storage)
    SpectrumPicture::Figures _figures;
    std::vector<SpectrumPicture::Spectrum> _vSpectra;
    SpectrumPicture _picture;
    // The measured frames' (under the frame lock).
    MeasuredSpectrumPicture _measured;
    MeasuredKey _measuredKey;
    MeasuredSpectrumPicture::Figures _measuredFigures;
    std::vector<float> _vBinX;              // the axis's bin positions for _measuredKey
    size_t _nFirstBin = 0, _nEndBin = 0;    // the bins placed: those on the picture (zoomed)
    PolylineColumns::Runs _binRuns;         // the placed bins' runs a column, for thinning
    std::vector<int32_t> _vMeasuredMarkers; // the markers _measuredFigures show
    std::vector<int> _vEnvelope;            // per column: the area's top since the last clear
    std::vector<int> _vTops;                // scratch
    std::vector<float> _vXs, _vYs, _vMinY, _vMaxY; // scratch
    std::vector<double> _vValues;
    // The rows of each trace of the frame, and the traces as the picture draws them.
    std::vector<std::vector<MeasuredSpectrumPicture::Span>> _vTraceSpans;
    std::vector<MeasuredSpectrumPicture::Trace> _vTraces;
    std::vector<MeasuredSpectrumPicture::Label> _vReadouts;

    MarkerList _vMarkers;
    // The frames' (under the frame lock): the newest result of the last frame, and the options
    // the picture was last drawn with.
    Waiting _lastDrawn;
    bool _bLastDrawn = false;
    DisplayOptions _lastOptions;

    // The last result drawn, for the pointer's readout.
    struct Readable {
        std::vector<double> magnitudes;
        uint32_t sampleRate = 0;
        uint32_t nPoints = 0;
        int32_t sensitivity = 0;
        WeightingKind weighting = WeightingKind::Z;
        std::optional<double> splOffset;
        // With channels on their own: each one's name and the levels drawn (dBFS).
        std::vector<std::pair<QString, std::vector<double>>> channels;
        // Otherwise the traces over the area ("average", "peak", ...) and their levels (dBFS).
        std::vector<std::pair<QString, std::vector<double>>> traces;
    };
    mutable std::mutex _csReadable; // guards _readable (worker writes, UI reads)
    Readable _readable;

    // The overlay the frames draw (the UI thread swaps it; each frame takes it once).
    mutable std::mutex _csReferences;
    ReferenceOverlayPtr _pReferences;
    // The overlay of the frame being drawn, taken once at its start (under the frame lock).
    ReferenceOverlayPtr _pDrawnReferences;
    // The frames' (under the frame lock): the overlay's rows and the difference's values.
    ReferenceLayer _references;
    std::vector<double> _vLive, _vDifference;
    // The difference lines' rows: the live one, or one for each channel drawn on its own.
    std::vector<std::vector<MeasuredSpectrumPicture::Span>> _vDifferenceSpans;
    // Guards the last result drawn being replaced (_lastDrawn, _bLastDrawn: the worker swaps it
    // in under this lock and the frame lock; LastLevels reads it under this one) and the last
    // difference drawn (worker writes, UI reads).
    mutable std::mutex _csLevels;
    std::vector<double> _vLastDifference;
};
