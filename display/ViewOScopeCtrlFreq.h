#pragma once

#include "display/MeasuredSpectrumPicture.h"
#include "display/SpectrumPicture.h"
#include "display/SpectrumTrace.h"
#include "display/ViewOScopeCtrl.h"
#include "display/geometry/SpectrumClearSchedule.h"
#include "display/geometry/SpectrumGeometry.h"
#include "dsp/PeakReadout.h"
#include "markers/MarkerList.h"
#include "settings/Settings.h"

#include <QPointF>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// The spectrum display. Each transform result draws the magnitude spectrum as an amber area
// resting 10 pixels above the bottom edge, a grey 100-pixel grid over it, frequency labels every
// 100 pixels and a maroon 3-pixel line at each frequency marker. Spectra pile up until the picture
// is wiped (see SpectrumClearSchedule): at refresh interval 0 every frame wipes; at R seconds the
// spectra of one R-second span form an envelope. Frames that wiped get white labels at the top
// and bottom, the others a maroon label at the bottom. Whether a result wipes is decided for each
// result, with the clock read when it was taken, also when several are drawn as one frame; such a
// frame normally writes only the pixels that change (SpectrumPicture), and draws the results one
// by one where that cannot be done (a pixel ratio other than 1).
//
// The idle frame (Redraw: a resize, new display options, Clear Screen, markers changed by the
// dialog) is the picture a clearing frame without a spectrum leaves: white labels at the top and
// the bottom, the grid and the marker lines, no amber; the pile starts again from it (the span of
// the refresh interval goes on).
//
// Commands (routed by the spectrum's frame): Sensitivity (ID_SLD_SENSITIVITY), Refresh Interval
// (ID_SD_REFRESHINTERVAL), Clear Screen (ID_CLS: redraws at once, and the next frame wipes too).
// Settings live in the profile (Settings::Sensitivity, Settings::RefreshInterval). The markers
// are the list the display is given (Markers()); the shell loads, edits and saves them, and calls
// Redraw when they changed.
//
// Threads: TakeResult, DrawFrame and what they call run on the analysis worker; creation and
// commands on the UI thread; the idle frame on the UI thread under the frame lock,
// touching only what DrawFrame touches (never the results waiting). Shared: _iSensitivity,
// _iRefreshInterval, _bClearScreen, _iSampleRate, _iPoints (atomics; a result may see a new value
// one result late, which is all the display needs) and the marker list (MarkerList's lock; each
// frame copies it once).
class ViewOScopeCtrlFreq : public ViewOScopeCtrl {
    Q_OBJECT
public:
    // Whole seconds of UTC since the epoch; called on the worker once per frame, and once at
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
    explicit ViewOScopeCtrlFreq(RibbonBar* pRibbon, QWidget* parent = nullptr, UtcClock clock = {});
    ~ViewOScopeCtrlFreq() override;

    void DrawGrid(DrawSurface& surface) override;

    // Handles the three commands above (update requests leave them enabled).
    bool OnCmdMsg(int id, CmdUI* pCmdUI) override;

    // UI thread.
    void OnSensitivity();
    void OnRefreshInterval();
    void OnClearScreen();
    // Also called by Clear Screen, after the wipe is requested: what else the program clears
    // with it (held peaks and averages of the analysis). UI thread; empty by default.
    void SetClearScreenHook(std::function<void()> hook) { _onClearScreen = std::move(hook); }

    int32_t Sensitivity() const { return _iSensitivity.load(); }
    void ShowSliders() const override;
    int32_t RefreshInterval() const { return _iRefreshInterval.load(); }
    // Hertz: the sample rate of the last spectrum drawn; before the first, the rate given to
    // SetSampleRate (the default capture rate until then). Any thread.
    uint32_t SampleRate() const { return _iSampleRate.load(); }
    // What the pointer at clientPos is over, on the axes of the last frame: the frequency and
    // level there, and the nearest bin's level ("1.234 kHz  -42.1 dBFS  (bin 115, 1.238 kHz:
    // -40.2 dBFS)"). Nothing before the first frame or off the picture. UI thread.
    std::optional<QString> ReadoutAt(QPointF clientPos) const override;
    // The markers the display draws (any thread; each frame copies the list once). Whoever
    // changes them calls Redraw, so that the lines of removed markers leave the picture.
    MarkerList& Markers() { return _vMarkers; }

protected:
    // Loads the settings and positions the ribbon sliders.
    bool OnCreate() override;

    void TakeResult(const SpectrumRecord& record) override;
    void ApplySampleRate(uint32_t hertz) override;
    void DrawFrame() override;
    void DrawIdleFrame() override;

private:
    // A result taken and not yet drawn.
    struct Waiting {
        std::vector<double> magnitudes; // the first N / 2 (fewer when the transform had fewer)
        uint32_t sampleRate = 0;
        uint32_t nPoints = 0;
        int32_t sensitivity = 0;      // as set when the result was taken
        int64_t seconds = 0;          // the UTC clock when it was taken
        bool cleared = false;         // decided by DrawFrame
        std::vector<QPointF> outline; // points 0 .. count of the area, made by DrawFrame
        // Of the measurement analysis: the traces over the area (the first nTraces; the rest are
        // kept for their storage), and the strongest peak.
        std::vector<SpectrumTrace> traces;
        size_t nTraces = 0;
        PeakReading peak;
    };
    // What the figures of a measured frame depend on, besides the markers.
    struct MeasuredKey {
        int width = 0;
        int height = 0;
        uint32_t sampleRate = 0;
        uint32_t nPoints = 0;
        int32_t sensitivity = 0;
        DisplayOptions options;
        bool operator==(const MeasuredKey&) const = default;
    };

    // Keeps a copy of the last result drawn for ReadoutAt, while the cursor readout is on
    // (worker thread).
    void KeepForReadout(const Waiting& last, const DisplayOptions& options);
    // A frame of the results taken, drawn with the display options (inside a frame).
    void DrawMeasured(size_t taken, const DisplayOptions& options);
    // The axes and figures for a frame whose newest result is last; a new size, rate, transform
    // size, sensitivity or options restart the pile.
    void PrepareMeasured(const Waiting& last, const DisplayOptions& options);
    // Draws the pile, the traces and the readout as they stand.
    void DrawMeasuredPicture(const std::optional<MeasuredSpectrumPicture::Label>& readout);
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

    // The outline of w's area on a width x height frame.
    void MakeOutline(Waiting& w, float width, float height);
    // One result as a frame of its own, with the surface's drawing operations, on the figures
    // of its rate (CollectFigures).
    void DrawOne(Waiting& w);
    // The fixed figures of a frame of results at this rate (positions, texts, boxes): the one
    // place the classic picture's labels and markers are placed, for either way of drawing it.
    void CollectFigures(uint32_t sampleRate, uint32_t nPoints, double pixelsPerBin);

    std::atomic<int32_t> _iSensitivity{kDefaultSensitivity};
    std::atomic<int32_t> _iRefreshInterval{kDefaultRefreshInterval};
    std::atomic<bool> _bClearScreen{true}; // a wipe is requested for the next frame
    std::function<void()> _onClearScreen;  // UI thread
    // See SampleRate(); written by SetSampleRate and the worker.
    std::atomic<uint32_t> _iSampleRate{uint32_t(Settings::SampleRate.defaultValue)};
    // The transform size of the last spectrum taken (the default transform's before the first):
    // what the idle frame's labels and markers are placed for. Written by the worker.
    std::atomic<uint32_t> _iPoints;

    const UtcClock _clock;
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
    std::vector<int32_t> _vMeasuredMarkers; // the markers _measuredFigures show
    std::vector<int> _vEnvelope;            // per column: the area's top since the last clear
    std::vector<int> _vTops;                // scratch
    std::vector<float> _vXs, _vYs, _vMinY, _vMaxY; // scratch
    std::vector<double> _vValues;
    // The rows of each trace of the frame, and the traces as the picture draws them.
    std::vector<std::vector<MeasuredSpectrumPicture::Span>> _vTraceSpans;
    std::vector<MeasuredSpectrumPicture::Trace> _vTraces;

    MarkerList _vMarkers;

    // The last result drawn, for the pointer's readout.
    struct Readable {
        std::vector<double> magnitudes;
        uint32_t sampleRate = 0;
        uint32_t nPoints = 0;
        int32_t sensitivity = 0;
    };
    mutable std::mutex _csReadable; // guards _readable (worker writes, UI reads)
    Readable _readable;
};
