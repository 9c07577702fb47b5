/*
 * Turns analysis results into the spectrum picture. TakeResult copies each record into a reused
 * waiting slot, and DrawFrame empties that queue, settles which results clear the picture and
 * draws them on one of two paths: the plain one (an outline per result, handed to SpectrumPicture,
 * or to DrawOne when that declines) or the measured one (axes, traces and readouts through
 * MeasuredSpectrumPicture). Both paths draw on the same surface, so the one in use makes the other
 * forget what it knew. After drawing, the newest slot is swapped into _lastDrawn, which serves
 * idle redraws, LastLevels and PaintVector. The cursor readout works from copies under a lock of
 * its own.
 */
#include "display/SpectrumRenderer.h"

#include "display/geometry/Contrast.h"
#include "display/geometry/CursorReadout.h"
#include "display/geometry/FrequencyTicks.h"
#include "display/geometry/LabelPlacement.h"
#include "display/geometry/PolylineColumns.h"
#include "display/geometry/Rgb.h"
#include "dsp/AnalysisOptions.h"
#include "dsp/Dbfs.h"
#include "dsp/NoteName.h"
#include "dsp/SpectrumRecord.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <numbers>
#include <utility>

namespace {

// Must equal twice kMarkerHalfWidth in SpectrumPicture.cpp: that file marks these lines on the
// direct path, DrawOne draws them with this width, and the two have to give the same pixels.
constexpr float kMarkerWidth = 3.0f;
constexpr float kLabelGap = 8.0f; // pixels kept free between two frequency labels
constexpr float kInset = 3.0f;    // pixels between a label and the window's edge

// The magnitude of a bin that reads level dBFS in an N-point record (DbfsFromMagnitude's inverse).
double MagnitudeOf(double level, uint32_t nPoints) {
    // The factor in the exponent is log2(10) / 20, so the power is 10^(level / 20). At level -20
    // and N = 4096 this gives 0.1 * 64 / 2 = 3.2 times kFullScale.
    return std::exp2(level * (std::numbers::log2e / std::numbers::log10e / 20.0)) *
           std::sqrt(double(nPoints)) / 2.0 * Dbfs::kFullScale;
}

// A label as drawn: a true minus sign, and spaces that do not break (the label's measured width
// is that of its narrowest layout, which would wrap at a space).
QString Text(const std::string& text) {
    return QString::fromStdString(text)
        .replace(QLatin1Char('-'), QChar(0x2212))
        .replace(QLatin1Char(' '), QChar(0x00A0));
}

// The default clock: whole seconds since the Unix epoch, rounded down, so results taken within the
// same second carry the same time.
int64_t SystemUtcSeconds() {
    using namespace std::chrono;
    return floor<seconds>(system_clock::now()).time_since_epoch().count();
}

} // namespace

// An empty clock is replaced by the system's. _stLastClear starts by calling _clock, so _clock has
// to be declared before it in the class: members are initialised in the order of declaration,
// whatever the order here. _iPoints starts at the analysis default so that axes can be labelled
// before a result arrives.
SpectrumRenderer::SpectrumRenderer(DrawSurface& surface, UtcClock clock)
    : ScopeRenderer(surface), _iPoints(AnalysisOptions{}._nPoints),
      _clock(clock ? std::move(clock) : UtcClock(SystemUtcSeconds)), _stLastClear(_clock()),
      _picture({kClearColour, kBrushFill, kBrushGrid, kBrushWhite, kBrushMarker}),
      _measured({kClearColour, kBrushFill, kBrushGrid, kBrushWhite, kClearColour, kBrushWhite}) {}

SpectrumRenderer::~SpectrumRenderer() = default;

// This rate serves the axes as long as no result was drawn; TakeResult replaces it with the
// record's own.
void SpectrumRenderer::SetSampleRate(uint32_t hertz) {
    _iSampleRate = hertz;
}

// Copies what the drawing needs into the next waiting slot. _nTaken, not the vector's size, says
// how many slots are in use, because slots outlive a frame to keep their storage. A slot therefore
// still holds an older result: a new field must be set here or in DrawFrame, or be guarded by a
// flag as distortion is by hasDistortion.
void SpectrumRenderer::TakeResult(const SpectrumRecord& record, const DisplayOptions& options) {
    // A record without a rate leaves the last known one for the idle axes; the slot below still
    // gets the 0 it came with.
    if (record._iSampleRate != 0)
        _iSampleRate = record._iSampleRate;
    if (_vWaiting.size() <= _nTaken)
        _vWaiting.resize(_nTaken + 1);
    Waiting& w = _vWaiting[_nTaken++];
    // The smaller of the two counts, so that a record with fewer magnitudes than bins is not read
    // past its end.
    const size_t count = std::min<size_t>(record.Bins(), record._vMagnitude.size());
    w.magnitudes.assign(record._vMagnitude.begin(),
                        record._vMagnitude.begin() + std::ptrdiff_t(count));
    w.sampleRate = record._iSampleRate;
    w.nPoints = record._nPoints;
    if (record._nPoints != 0)
        _iPoints = record._nPoints;
    // Sensitivity and time belong to this result, not to the frame that draws it: several results
    // may wait for one frame, and each is scaled and tested for the clear interval by its own
    // values.
    w.sensitivity = _iSensitivity.load();
    w.seconds = _clock();
    // The traces the analysis made, bottom layer first; the held peak over the average.
    w.nTraces = 0;
    // Appends one trace, reusing the level storage of an earlier result. Traces beyond nTraces are
    // leftovers, so readers must stop at nTraces and not at traces.size(). Empty levels add
    // nothing, which is why the callers note a trace's index afterwards.
    const auto addTrace = [&w](const QString& legend, const QColor& colour,
                               std::span<const double> levels) {
        if (levels.empty())
            return;
        if (w.traces.size() <= w.nTraces)
            w.traces.resize(w.nTraces + 1);
        SpectrumTrace& trace = w.traces[w.nTraces++];
        trace.legend = legend;
        trace.colour = colour;
        trace.levels.assign(levels.begin(), levels.end());
    };
    // Only a shown readout reads the peak (a fit per record).
    w.peak = options._bPeakReadout ? record.Peak() : PeakReading{};
    w.weighting = record._weighting;
    w.window = record._window;
    w.channel = record._iChannel;
    w.splOffset = record._oSplOffset;
    w.hasDistortion = record._pDistortion != nullptr;
    if (w.hasDistortion)
        w.distortion = *record._pDistortion;
    w.channels.resize(record._vChannels.size());
    // SIZE_MAX stands for "no such trace": it fails the test against nTraces in LastLevels, so an
    // average or peak index of a slot's older result cannot be taken for this one's.
    w.averageTrace = w.peakTrace = SIZE_MAX;
    if (record._vChannels.empty()) {
        addTrace(QStringLiteral("Average"), kBrushAverage, record._vAverageLevel);
        if (!record._vAverageLevel.empty())
            w.averageTrace = w.nTraces - 1;
        addTrace(QStringLiteral("Peak hold"), kBrushPeak, record._vPeakLevel);
        if (!record._vPeakLevel.empty())
            w.peakTrace = w.nTraces - 1;
        // The smoothing comes after all copies are made. The peak was read from the record itself,
        // so its reading is that of the unsmoothed spectrum while the curve drawn is smoothed.
        Smooth(w, options._iSmoothing);
        return;
    }
    // Every channel on its own: each its level (its average while averaging is on) in its
    // colour, its held peaks in a dimmer one.
    for (size_t i = 0; i < record._vChannels.size(); ++i) {
        const SpectrumRecord& channel = record._vChannels[i];
        Waiting::Channel& c = w.channels[i];
        // Channel numbers count from 1 and wrap round the colour table. The max keeps a channel
        // number of 0 from becoming index -1, which would turn into a huge size_t; 0 shares the
        // first colour with channel 1.
        const Rgb rgb = Contrast::kChannelColours[size_t(std::max(channel._iChannel - 1, 0)) %
                                                  std::size(Contrast::kChannelColours)];
        const Rgb held = Contrast::Dimmed(rgb, Contrast::kDisplayBackground);
        c.name =
            QString::fromUtf8(channel._channelName.data(), qsizetype(channel._channelName.size()));
        c.colour = QColor(rgb.r, rgb.g, rgb.b);
        c.peak = options._bPeakReadout ? channel.Peak() : PeakReading{};
        // The held peaks go in first to lie under the channel's level, and without a legend text,
        // since the channel's name belongs to the brighter trace.
        addTrace(QString(), QColor(held.r, held.g, held.b), channel._vPeakLevel);
        addTrace(c.name, c.colour,
                 channel._vAverageLevel.empty() ? channel._vLevel : channel._vAverageLevel);
        // Held peaks may be missing for a channel, so its level trace has no fixed place such as 2
        // * i + 1; the index is kept here for the readout and the difference view.
        c.trace = w.nTraces - 1;
    }
    Smooth(w, options._iSmoothing);
}

// Smooths the magnitudes and the traces in use in place; 0 means off. Since the copies themselves
// change, the cursor readout, LastLevels and the difference view work with smoothed values too.
void SpectrumRenderer::Smooth(Waiting& w, int fraction) {
    if (fraction == 0)
        return;
    SmoothValues(w.magnitudes, true, fraction);
    for (size_t i = 0; i < w.nTraces; ++i)
        SmoothValues(w.traces[i].levels, false, fraction);
}

// Turns the values into powers, smooths those and turns them back in place. Averaging decibels
// directly would pull tones down: two equally weighted bins at 0 and -10 dB have the powers 1 and
// 0.1, whose mean 0.55 is -2.6 dB, not -5.
void SpectrumRenderer::SmoothValues(std::vector<double>& values, bool magnitudes, int fraction) {
    const size_t bins = values.size();
    if (bins == 0)
        return;
    // One smoother and one pair of buffers serve magnitudes and traces alike. They are made anew
    // when the fraction or the number of bins differs from the last call, so lists of different
    // lengths in one result would rebuild them each time.
    if (!_pSmoother || _pSmoother->Fraction() != fraction || _vSmoothIn.size() != bins) {
        _pSmoother = std::make_unique<OctaveSmoother>(fraction, uint32_t(bins));
        _vSmoothIn.assign(bins, 0.0);
        _vSmoothOut.assign(bins, 0.0);
    }
    // Powers are averaged: a magnitude's square, a level's 10^(L/10) (the floor and below: none).
    for (size_t k = 0; k < bins; ++k) {
        const double v = values[k];
        // A magnitude that is not finite counts as no power, or it would spoil each average it
        // enters. A level that is NaN fails the comparison with the floor and ends up as 0 as
        // well.
        _vSmoothIn[k] = magnitudes       ? (std::isfinite(v) ? v * v : 0.0)
                        : v > kDbfsFloor ? std::pow(10.0, v / 10.0)
                                         : 0.0;
    }
    _pSmoother->Smooth(_vSmoothIn.data(), _vSmoothOut.data());
    for (size_t k = 0; k < bins; ++k) {
        const double p = _vSmoothOut[k];
        // No power has no logarithm, so it becomes the floor, and a tiny power is held at the
        // floor. A level of -20 dB passes through as 0.01 and comes back as -20 when its
        // neighbours are equal.
        values[k] = magnitudes ? std::sqrt(p)
                    : p > 0.0  ? std::max(10.0 * std::log10(p), kDbfsFloor)
                               : kDbfsFloor;
    }
}

void SpectrumRenderer::MakeOutline(Waiting& w, float width, float height) {
    const auto count = uint32_t(w.magnitudes.size());
    // Cleared before the early return, so that a reused slot does not keep its older outline. An
    // empty outline means no area: SpectrumPicture gets n = 0 and DrawOne skips the fill.
    w.outline.clear();
    if (count == 0)
        return;
    // Sized by the first frame and reused: N does not change while the program runs.
    if (_pPoints.size() < size_t(count) + 2)
        _pPoints.assign(size_t(w.nPoints) + 10, SpectrumGeometry::Point{0.0f, 0.0f});
    // Writes into the shared buffer, which must hold count + 2 points: the count + 1 that are
    // copied below and the closing one. The sensitivity is the one stored with the result, so an
    // outline made again later has the same heights at the same size.
    SpectrumGeometry::Outline(w.magnitudes.data(), count,
                              SpectrumGeometry::PixelsPerBin(width, w.nPoints), width, height,
                              w.sensitivity, _pPoints.data());
    // Points 0 .. count: the outline's closing point (0, H) is the surface's own bottom edge.
    for (uint32_t i = 0; i <= count; ++i)
        w.outline.emplace_back(_pPoints[i].x, _pPoints[i].y);
}

// Draws everything waiting as one frame. Clears are settled result by result first, in the order
// taken; then the options, the newest result and the references choose between the measured and
// the plain path for the whole batch.
void SpectrumRenderer::DrawFrame(const DisplayOptions& options) {
    // Reset before anything can return, so the queue is empty afterwards in each case; results
    // taken while the surface has no area are dropped.
    const size_t taken = std::exchange(_nTaken, 0);
    if (taken == 0)
        return;
    if (!_surface.BeginDraw()) {
        // No area yet: nothing to draw, and no clear request or span is used up.
        _surface.EndDraw();
        return;
    }
    const float width = _surface.Width();
    const float height = _surface.Height();
    // Channels drawn each on its own have traces and a legend: the measured picture's; so have
    // references and the difference view.
    _pDrawnReferences = References();
    // One path for the whole batch: the newest result decides whether there are channels, even
    // when an older one waiting with it differs.
    const bool measured = options.ChangesPicture() || !_vWaiting[taken - 1].channels.empty() ||
                          (_pDrawnReferences && !_pDrawnReferences->IsEmpty());
    for (size_t k = 0; k < taken; ++k) {
        Waiting& w = _vWaiting[k];
        // The exchange takes a request once. With three results waiting, the first gets the
        // request and the other two see false, so they pile onto the first unless the interval
        // asks for a clear of its own.
        const bool clearRequested = _bClearScreen.exchange(false);
        w.cleared = _stLastClear.NextFrame(clearRequested, _iRefreshInterval.load(), w.seconds);
        if (!measured)
            MakeOutline(w, width, height);
    }
    // Has to come before KeepLastDrawn, whose swap puts an older result into this slot.
    KeepForReadout(_vWaiting[taken - 1], options);
    if (measured) {
        // The measured path is about to overwrite the pixels, so the per-column state of the plain
        // picture no longer describes them; without this the next plain frame would write only the
        // differences from a picture that is gone.
        _picture.Forget();
        DrawMeasured(_vWaiting.data(), taken, options);
        KeepLastDrawn(taken, options);
        _surface.EndDraw();
        return;
    }
    // The same the other way round: the plain path now changes pixels that the measured picture
    // may still believe to be its own.
    _measured.Forget();
    _vMarkerCopy.clear();
    _vMarkers.CopyTo(_vMarkerCopy);

    // One pass over what changes, when every result has the same rate (it changes only between
    // two runs of the worker, which draws what it took before it ends).
    const Waiting& last = _vWaiting[taken - 1];
    // _picture.Draw takes a single set of figures for all spectra. With two rates or record sizes
    // in the batch the labels and markers would differ, so DrawOne then collects them for each
    // result.
    bool sameRate = true;
    for (size_t k = 0; k < taken; ++k)
        sameRate = sameRate && _vWaiting[k].sampleRate == last.sampleRate &&
                   _vWaiting[k].nPoints == last.nPoints;
    bool drawn = false;
    if (sameRate && _surface.CanWritePixels()) {
        CollectFigures(last.sampleRate, last.nPoints,
                       SpectrumGeometry::PixelsPerBin(width, last.nPoints));
        // The entries point into the outlines of the waiting slots, so neither the slots nor their
        // outlines may change until Draw has returned.
        _vSpectra.clear();
        for (size_t k = 0; k < taken; ++k) {
            const Waiting& w = _vWaiting[k];
            _vSpectra.push_back({w.outline.data(), int(w.outline.size()), w.cleared});
        }
        drawn = _picture.Draw(_surface, _figures, _vSpectra);
    }
    // A refused Draw has changed nothing, so the whole batch can be replayed from the oldest
    // result, each piling on or clearing as settled above.
    if (!drawn) {
        _picture.Forget();
        for (size_t k = 0; k < taken; ++k)
            DrawOne(_vWaiting[k]);
    }
    KeepLastDrawn(taken, options);
    _surface.EndDraw();
}

void SpectrumRenderer::KeepLastDrawn(size_t taken, const DisplayOptions& options) {
    // The newest result's storage changes places with the last one's: nothing is copied. Store
    // Trace reads it from there (LastLevels).
    const std::lock_guard lock(_csLevels);
    // From here the slot holds the result drawn before this one, and a later TakeResult overwrites
    // it. References into the slot, such as `last` in DrawFrame, must not be used for the new
    // result after this.
    std::swap(_lastDrawn, _vWaiting[taken - 1]);
    _bLastDrawn = true;
    _lastOptions = options;
}

// True when the options differ from those last drawn with, but only in fields that leave the kept
// result valid. It puts the old values of those fields into a copy and compares: a changed _level
// alone gives true, a changed _level together with a new smoothing gives false, because the kept
// values were smoothed the old way.
bool SpectrumRenderer::RedrawsLastForZoom(const DisplayOptions& options) const {
    if (!_bLastDrawn || options == _lastOptions)
        return false;
    // The zoom, or what only the waterfall draws by.
    DisplayOptions unzoomed = options;
    // Fields that only move the axes or concern the waterfall are listed here. One that changes
    // what TakeResult stores must stay off the list, or old data would be shown under new options.
    unzoomed._view = _lastOptions._view;
    unzoomed._level = _lastOptions._level;
    unzoomed._colourMap = _lastOptions._colourMap;
    unzoomed._nWaterfallRows = _lastOptions._nWaterfallRows;
    return unzoomed == _lastOptions;
}

void SpectrumRenderer::DrawIdleFrame(const DisplayOptions& options) {
    // As a clearing frame of a spectrum without points draws it; the picture then knows what it
    // holds, and the next frame piles onto it or wipes it.
    _vMarkerCopy.clear();
    _vMarkers.CopyTo(_vMarkerCopy);
    // Carries just the values the axes need. Its lists stay empty, so drawing it gives grid,
    // labels and markers without an area.
    Waiting idle;
    idle.sampleRate = _iSampleRate.load();
    idle.nPoints = _iPoints.load();
    idle.sensitivity = _iSensitivity.load();
    idle.cleared = true;
    // Taken once for the frame and read again by PrepareMeasured, so axis and traces agree even if
    // SetReferences is called while the frame is drawn.
    _pDrawnReferences = References();
    const ReferenceOverlayPtr& overlay = _pDrawnReferences;
    // Zoomed or panned, the spectrum last drawn is drawn again on the new axes (also while the
    // picture is frozen or capture stopped); anything else starts from an empty picture.
    const bool again = RedrawsLastForZoom(options);
    // Stored only after the comparison above, which needs the old options.
    if (_bLastDrawn)
        _lastOptions = options;
    if (again) {
        // The spectrum is drawn alone on new axes, so it has to wipe the picture, whatever it did
        // when it was first drawn.
        _lastDrawn.cleared = true;
        // The kept bins lie at the frequencies of their own rate and record size, which may differ
        // from those set for the capture to come.
        idle.sampleRate = _lastDrawn.sampleRate;
        idle.nPoints = _lastDrawn.nPoints;
    }
    if (options.ChangesPicture() || (overlay && !overlay->IsEmpty())) {
        _picture.Forget();
        if (again) {
            DrawMeasured(&_lastDrawn, 1, options);
            return;
        }
        // The piled area is emptied by PrepareMeasured only when the axes changed, hence the fill
        // that follows: a top equal to the height lies below the last row and means no area in
        // that column.
        const bool axesChanged = PrepareMeasured(idle, options);
        std::fill(_vEnvelope.begin(), _vEnvelope.end(), _measuredKey.height);
        _vTraces.clear();
        _vReadouts.clear();
        AddReferences(overlay, nullptr, axesChanged, [this](QString text, const QColor& colour) {
            AddLegend(std::move(text), colour);
        });
        DrawMeasuredPicture(_vReadouts);
        return;
    }
    _measured.Forget();
    bool drawn = false;
    if (_surface.CanWritePixels()) {
        CollectFigures(idle.sampleRate, idle.nPoints,
                       SpectrumGeometry::PixelsPerBin(_surface.Width(), idle.nPoints));
        // The outline is computed again because the size may have changed, and because a result
        // last drawn on the measured path may have none, or one left from an older result.
        if (again) {
            MakeOutline(_lastDrawn, _surface.Width(), _surface.Height());
            _vSpectra.assign(1, SpectrumPicture::Spectrum{_lastDrawn.outline.data(),
                                                          int(_lastDrawn.outline.size()), true});
        } else {
            // One clearing spectrum without points, not an empty list: for an empty list Draw
            // returns at once and would leave the old picture standing.
            _vSpectra.assign(1, SpectrumPicture::Spectrum{nullptr, 0, true});
        }
        drawn = _picture.Draw(_surface, _figures, _vSpectra);
    }
    if (!drawn) {
        _picture.Forget();
        if (again) {
            MakeOutline(_lastDrawn, _surface.Width(), _surface.Height());
            DrawOne(_lastDrawn);
        } else {
            DrawOne(idle);
        }
    }
}

// Places the plain picture's grid, labels and markers for one rate and record size. Both the
// direct path and DrawOne take their labels and markers from here, so the two agree in position.
// It reads _vMarkerCopy, which the caller must have refreshed for this frame.
void SpectrumRenderer::CollectFigures(uint32_t sampleRate, uint32_t nPoints, double pixelsPerBin) {
    const float width = _surface.Width();
    const float height = _surface.Height();
    SpectrumPicture::Figures& f = _figures;
    f.width = int(width);
    f.height = int(height);
    SpectrumGeometry::GridColumns(width, f.gridColumns);
    SpectrumGeometry::GridRows(height, f.gridRows);
    f.labelTexts.clear();
    f.labelBoxes.clear();
    SpectrumGeometry::LabelColumns(int(width), _vColumns);
    for (const int x : _vColumns) {
        const QString text =
            QString::number(SpectrumGeometry::LabelFrequency(x, pixelsPerBin, sampleRate, nPoints));
        const float w = _surface.TextWidth(text, kLabelFormatBottom);
        f.labelTexts.push_back(text);
        // The box spans the full height and is centred on x, so one box serves the top and the
        // bottom label, the format choosing the edge. A text 40 pixels wide at x = 200 gets the
        // columns 180 to 220.
        f.labelBoxes.emplace_back(x - w / 2.0f, 0.0f, w, height);
    }
    f.markers.clear();
    for (const int32_t frequency : _vMarkerCopy) {
        const std::optional<float> x =
            SpectrumGeometry::MarkerX(frequency, sampleRate, nPoints, pixelsPerBin);
        // Lines far outside the window are skipped rather than handed to the renderer.
        if (x && SpectrumGeometry::LineTouchesClient(*x, kMarkerWidth, width))
            f.markers.push_back(*x);
    }
}

// Draws one result through the surface's own calls: area, grid, labels, markers.
// SpectrumPicture::BuildBackdrop layers its codes in this same order and Value gives the same
// colours, so a change of order or colour here has to be made there too.
void SpectrumRenderer::DrawOne(Waiting& w) {
    const float height = _surface.Height();
    CollectFigures(w.sampleRate, w.nPoints,
                   SpectrumGeometry::PixelsPerBin(_surface.Width(), w.nPoints));
    if (w.cleared)
        _surface.Clear(kClearColour);
    if (!w.outline.empty())
        _surface.FillAreaUnderPolyline(w.outline.data(), int(w.outline.size()), height, kBrushFill);
    DrawGrid(_surface);
    for (size_t i = 0; i < _figures.labelTexts.size(); ++i) {
        const QString& text = _figures.labelTexts[i];
        const QRectF& box = _figures.labelBoxes[i];
        // White labels at both edges follow a clear. Without one, only the bottom label is drawn,
        // in the marker colour, and the top labels of the last clear stay until an area covers
        // them.
        if (w.cleared) {
            _surface.DrawText(text, box, kBrushWhite, kLabelFormatBottom);
            _surface.DrawText(text, box, kBrushWhite, kLabelFormatTop);
        } else {
            _surface.DrawText(text, box, kBrushMarker, kLabelFormatBottom);
        }
    }
    for (const float x : _figures.markers) {
        // A 3-pixel line from (x, 0) to (x, H) with flat caps is the rectangle of half its width
        // either side of x: drawn as the area under a flat polyline it takes the surface's fast
        // path, with the same pixels.
        const QPointF top[2] = {QPointF(x - kMarkerWidth / 2.0f, 0.0),
                                QPointF(x + kMarkerWidth / 2.0f, 0.0)};
        _surface.FillAreaUnderPolyline(top, 2, height, kBrushMarker);
    }
}

// Uses the same column and row functions as CollectFigures, so the lines fall on the pixels the
// backdrop marks as grid.
void SpectrumRenderer::DrawGrid(DrawSurface& surface) {
    const float width = surface.Width();
    const float height = surface.Height();
    SpectrumGeometry::GridColumns(width, _vColumns);
    for (const int x : _vColumns)
        surface.DrawVLine(float(x), 0.0f, height, kBrushGrid);
    SpectrumGeometry::GridRows(height, _vRows);
    for (const int y : _vRows)
        surface.DrawHLine(0.0f, width, float(y), kBrushGrid);
}

// Works out all that depends on the axes and markers alone: bin positions, the range of bins on
// the picture, their grouping by column, grid and labels. ColumnExtents relies on the first three,
// so this must have run for the current key before an area or trace is mapped.
void SpectrumRenderer::CollectMeasuredFigures(const MeasuredKey& key) {
    MeasuredSpectrumPicture::Figures& f = _measuredFigures;
    const DisplayOptions& o = key.options;
    const float width = float(key.width), height = float(key.height);
    const FrequencyAxis axis = o.FrequencyAxisFor(width, key.sampleRate, key.nPoints);
    _vBinX = axis.BinPositions();
    // Zoomed in, most bins lie off the picture: only those on it and one either side, which
    // carry the lines to the edges, are placed.
    _nFirstBin = 0;
    // The last position is not counted as a bin, here as in PaintVector.
    _nEndBin = _vBinX.empty() ? 0 : _vBinX.size() - 1;
    if (axis.Zoomed() && _nEndBin > 0) {
        // Both searches need ascending positions. With bins at -30, -10, 10, 30 and 50 and a width
        // of 25, the first at or right of 0 is index 2 and the first beyond 25 is index 3; widened
        // by one on each side the range is [1, 4), that is -10, 10 and 30.
        const auto first = std::lower_bound(_vBinX.begin(), _vBinX.end() - 1, 0.0f);
        const auto end = std::upper_bound(first, _vBinX.end() - 1, width);
        _nFirstBin = size_t(std::max<std::ptrdiff_t>(first - _vBinX.begin() - 1, 0));
        _nEndBin = std::min(size_t(end - _vBinX.begin()) + 1, _nEndBin);
    }
    // The runs are counted from _nFirstBin, so they fit only values that start at that same bin;
    // ColumnExtents checks this before using them.
    PolylineColumns::FindRuns(_vBinX.data() + _nFirstBin, _nEndBin - _nFirstBin, key.width,
                              _binRuns);
    f = MeasuredSpectrumPicture::Figures{};
    f.width = key.width;
    f.height = key.height;
    const float lineHeight = float(QFontMetricsF(DrawSurface::LabelFont()).height());

    // Frequencies along the bottom, none cut by an edge.
    std::vector<FrequencyTicks::Tick> ticks;
    // Zoomed in, the labels are always round: labels every 100 pixels would name one bin many
    // times over. Their values then need more digits.
    if (o._bRoundTicks || axis.Zoomed()) {
        // The spacing is measured on a sample text, a longer one when zoomed in, so that
        // neighbouring round labels keep kLabelGap between them.
        const float room = _surface.TextWidth(Text(axis.Zoomed() ? "22.0505 kHz" : "22.05 kHz"),
                                              kLabelFormatBottom);
        ticks = FrequencyTicks::RoundTicks(axis, room + kLabelGap);
        for (const FrequencyTicks::Tick& tick : ticks)
            f.gridColumns.push_back(int(std::lround(tick.x)));
    } else {
        ticks = FrequencyTicks::HundredPixelTicks(axis);
        SpectrumGeometry::GridColumns(width, f.gridColumns);
    }
    for (const FrequencyTicks::Tick& tick : ticks) {
        const QString text = Text(tick.text);
        const float w = _surface.TextWidth(text, kLabelFormatBottom);
        const float left = LabelPlacement::Inside(tick.x, w, width);
        f.labels.push_back(
            {text, QRectF(left, 0.0, w, height), kLabelFormatBottom, false, QColor()});
    }

    // Levels along the left edge.
    const AmplitudeAxis amplitude = MeasuredAmplitude(key);
    if (amplitude.Scale() == AmplitudeScale::Dbfs) {
        // A calibrated device's ticks lie at round levels in dB SPL.
        const bool spl = key.splOffset && key.differenceDb <= 0.0;
        for (const AmplitudeAxis::Tick& tick :
             spl ? amplitude.Ticks(lineHeight, *key.splOffset, " dB SPL")
                 : amplitude.Ticks(lineHeight)) {
            f.gridRows.push_back(int(std::lround(tick.y)));
            const QString text =
                key.differenceDb > 0.0 ? Text(DifferenceTickText(tick.db)) : Text(tick.text);
            const float top =
                LabelPlacement::Inside(tick.y, lineHeight, height - AmplitudeAxis::kBaseline);
            f.labels.push_back(
                {text, QRectF(kInset, top, _surface.TextWidth(text, kLabelFormatTop), lineHeight),
                 kLabelFormatTop, false, QColor()});
        }
    } else {
        SpectrumGeometry::GridRows(height, f.gridRows);
    }

    // Markers, labelled with their frequency when asked, in a colour that reads on the background.
    f.markerColour = kBrushMarker;
    // Here a marker is a thin line behind the data, so that it never hides the tone it marks.
    f.thinMarkers = true;
    if (o._bMarkerLabels) {
        const Rgb bg{uint8_t(kClearColour.red()), uint8_t(kClearColour.green()),
                     uint8_t(kClearColour.blue())};
        const Rgb c = *Contrast::Pick(Contrast::kMarkerColours, bg, Contrast::kReadableRatio);
        f.markerColour = QColor(c.r, c.g, c.b);
    }
    // widths and texts grow in step with f.markers: a marker off the picture is skipped for all
    // three, so the label placed at index i belongs to texts[i].
    std::vector<float> widths;
    std::vector<QString> texts;
    for (const int32_t frequency : _vMarkerCopy) {
        const std::optional<float> x = axis.MarkerX(frequency);
        if (!x || !SpectrumGeometry::LineTouchesClient(*x, kMarkerWidth, width))
            continue;
        f.markers.push_back(*x);
        if (o._bMarkerLabels) {
            texts.push_back(Text(FrequencyTicks::FrequencyText(frequency, 0)));
            widths.push_back(_surface.TextWidth(texts.back(), kLabelFormatTop));
        }
    }
    if (o._bMarkerLabels) {
        const std::vector<LabelPlacement::MarkerLabel> placed =
            LabelPlacement::MarkerLabels(f.markers, widths, kMarkerWidth, kInset, width);
        // The row moves a label down by whole text lines: with a line height of 16, row 0 starts
        // at y = 3 and row 1 at y = 19.
        for (size_t i = 0; i < placed.size(); ++i)
            f.labels.push_back(
                {texts[i],
                 QRectF(placed[i].left, kInset + placed[i].row * lineHeight, widths[i], lineHeight),
                 kLabelFormatTop, true, QColor()});
    }
}

// Leaves the smallest and largest y of each column in _vMinY and _vMaxY. Values are thinned first
// and mapped afterwards, which keeps toY, often a logarithm, to the few points that matter; this
// holds only for a monotonic toY. The results are shared scratch, to be used before the next call.
void SpectrumRenderer::ColumnExtents(const std::vector<double>& values,
                                     const std::function<float(double)>& toY) {
    // A list shorter than the bins on the picture ends early rather than being read past its end.
    // The prepared runs then no longer fit, and the other overload is given the positions instead.
    const size_t end = std::min(values.size(), _nEndBin);
    const size_t first = std::min(_nFirstBin, end);
    // Only the points that decide a column's extents are mapped (toY is monotonic).
    if (first == _nFirstBin && end - first == _binRuns.Points())
        PolylineColumns::Thin(_binRuns, _vBinX.data() + first, values.data() + first,
                              _measuredKey.width, _vXs, _vValues);
    else
        PolylineColumns::Thin(_vBinX.data() + first, values.data() + first, end - first,
                              _measuredKey.width, _vXs, _vValues);
    _vYs.resize(_vValues.size());
    for (size_t k = 0; k < _vValues.size(); ++k)
        _vYs[k] = toY(_vValues[k]);
    PolylineColumns::Extents(_vXs.data(), _vYs.data(), _vXs.size(), _measuredKey.width, _vMinY,
                             _vMaxY);
}

// Finds the first amber row of each column, with the height standing for none. The values are
// magnitudes, so on a dBFS axis they are converted first, by the record size they were measured
// with.
void SpectrumRenderer::AreaTops(const std::vector<double>& magnitudes, uint32_t nPoints,
                                const AmplitudeAxis& amplitude, std::vector<int>& tops) {
    const int height = _measuredKey.height;
    const DbfsConverter level(nPoints);
    if (amplitude.Scale() == AmplitudeScale::Dbfs)
        ColumnExtents(magnitudes, [&](double m) { return amplitude.Y(level(m)); });
    else
        ColumnExtents(magnitudes, [&](double m) { return amplitude.Y(m); });
    tops.resize(size_t(_measuredKey.width));
    for (size_t x = 0; x < tops.size(); ++x) {
        // A pixel is amber when its centre lies on or under the outline.
        const float y = _vMinY[x];
        // Row r has its centre at r + 0.5. An outline at y = 10.2 gives ceil(9.7) = 10, since 10.5
        // lies under it; one at 10.6 gives 11. A column without a finite y has no area, and an
        // outline above the picture is held at row 0.
        tops[x] = std::isfinite(y) ? std::clamp(int(std::ceil(y - 0.5f)), 0, height) : height;
    }
}

// Turns a trace of levels into the rows it covers in each column. Levels are in dB, so a linear
// axis, which maps magnitudes, gets them through MagnitudeOf. No levels leave the spans empty, not
// those of an earlier trace.
void SpectrumRenderer::TraceSpans(const std::vector<double>& levels, uint32_t nPoints,
                                  const AmplitudeAxis& amplitude,
                                  std::vector<MeasuredSpectrumPicture::Span>& spans) {
    spans.clear();
    if (levels.empty())
        return;
    const int height = _measuredKey.height;
    if (amplitude.Scale() == AmplitudeScale::Linear)
        ColumnExtents(levels, [&](double l) { return amplitude.Y(MagnitudeOf(l, nPoints)); });
    else
        ColumnExtents(levels, [&](double l) { return amplitude.Y(l); });
    MeasuredSpectrumPicture::ToSpans(_vMinY, _vMaxY, _measuredKey.width, height, spans);
}

// Brings the axes up to date and returns whether they changed. The key holds all options and the
// newest result's sensitivity, so a change to either counts as new axes and empties the piled
// area. The size test also catches an envelope that was not yet made. _pDrawnReferences must be
// set for the frame before this runs.
bool SpectrumRenderer::PrepareMeasured(const Waiting& last, const DisplayOptions& options) {
    const ReferenceOverlayPtr& overlay = _pDrawnReferences;
    MeasuredKey key{int(_surface.Width()),
                    int(_surface.Height()),
                    last.sampleRate,
                    last.nPoints,
                    last.sensitivity,
                    options,
                    0.0,
                    last.splOffset};
    // 0 stands for the normal view; a positive value is the difference view, tested as such
    // wherever the key is read.
    if (overlay)
        key.differenceDb = overlay->differenceDb;
    const bool newAxes = !(key == _measuredKey) || _vEnvelope.size() != size_t(key.width);
    if (newAxes) {
        _measuredKey = key;
        // Spectra piled on other axes would not match the new ones.
        _vEnvelope.assign(size_t(key.width), key.height);
    }
    // The figures and bin positions follow from the axes and the markers alone (placing the bins
    // of a logarithmic axis takes a logarithm each).
    if (newAxes || _vMarkerCopy != _vMeasuredMarkers) {
        // Compared with the markers the figures were last built for, so a marker moved on
        // unchanged axes rebuilds the figures but keeps the piled area.
        _vMeasuredMarkers = _vMarkerCopy;
        CollectMeasuredFigures(key);
    }
    return newAxes;
}

void SpectrumRenderer::DrawMeasuredPicture(
    std::span<const MeasuredSpectrumPicture::Label> readouts) {
    // Holds only pointers and spans into this object's members, so nothing may touch the envelope,
    // traces or readouts until one of the two draws has returned.
    MeasuredSpectrumPicture::Data data;
    data.areaTop = &_vEnvelope;
    data.traces = _vTraces;
    data.readouts = readouts;
    if (!_measured.Draw(_surface, _measuredFigures, data))
        _measured.DrawThrough(_surface, _measuredFigures, data);
}

// Draws a batch on the measured axes, which are those of its newest result. Areas of all results
// pile into _vEnvelope, while traces, readouts and references come from the newest alone.
void SpectrumRenderer::DrawMeasured(const Waiting* results, size_t taken,
                                    const DisplayOptions& options) {
    const Waiting& last = results[taken - 1];
    _vMarkerCopy.clear();
    _vMarkers.CopyTo(_vMarkerCopy);
    const bool axesChanged = PrepareMeasured(last, options);
    const MeasuredKey& key = _measuredKey;
    const ReferenceOverlayPtr& overlay = _pDrawnReferences;
    // The difference view draws one trace on its own axis: no area and no levels as measured.
    const bool difference = key.differenceDb > 0.0;

    // In the difference view nothing below is drawn on this axis: the areas and traces are
    // skipped, and AddReferences asks MeasuredAmplitude for its own.
    const AmplitudeAxis amplitude = options.AmplitudeAxisFor(float(key.height), key.sensitivity);
    const bool dbfs = amplitude.Scale() == AmplitudeScale::Dbfs;
    for (size_t k = 0; k < taken; ++k) {
        const Waiting& w = results[k];
        // The envelope is emptied before this result adds to it, so a clear in the middle of a
        // batch wipes the results before it and keeps those after it.
        if (w.cleared || !w.channels.empty() || difference)
            std::fill(_vEnvelope.begin(), _vEnvelope.end(), key.height);
        if (w.sampleRate != key.sampleRate || w.nPoints != key.nPoints || !w.channels.empty() ||
            difference)
            continue; // of other axes (its area would not match them), or of channels: no area
        // A linear area is scaled by the sensitivity set when its result was taken.
        AreaTops(w.magnitudes, w.nPoints,
                 dbfs ? amplitude : AmplitudeAxis::Linear(float(key.height), w.sensitivity),
                 _vTops);
        // Rows count downwards, so the smaller top is the higher area: tops of 120 and then 80
        // leave the column amber from row 80 until it is cleared.
        for (size_t x = 0; x < _vEnvelope.size(); ++x)
            _vEnvelope[x] = std::min(_vEnvelope[x], _vTops[x]);
    }
    // Grown before the loop, because _vTraces keeps pointers to the elements and a resize in
    // between could move them.
    if (_vTraceSpans.size() < last.nTraces)
        _vTraceSpans.resize(last.nTraces);
    _vTraces.clear();
    for (size_t i = 0; i < (difference ? 0 : last.nTraces); ++i) {
        const SpectrumTrace& trace = last.traces[i];
        TraceSpans(trace.levels, last.nPoints, amplitude, _vTraceSpans[i]);
        _vTraces.push_back({&_vTraceSpans[i], trace.colour});
    }

    // The peak readout, or with channels on their own a legend entry per channel (with the
    // channel's peak while the readout is on), one under the other at the top right.
    _vReadouts.clear();
    const float lineHeight = float(QFontMetricsF(DrawSurface::LabelFont()).height());
    // Puts a text at the right edge, one line below the readout before it; the line follows from
    // the size of _vReadouts, so the order of calls is the order on screen. A text 94 pixels wide
    // on an 800 pixel picture gets a box of 100 starting at 697. A text too wide for the picture
    // starts at 0.
    const auto addReadout = [&](QString text, const QColor& colour) {
        text.replace(QLatin1Char(' '), QChar(0x00A0));
        const float w = _surface.TextWidth(text, kLabelFormatTop) + 2.0f * kInset;
        const QRectF box(std::max(0.0f, float(key.width) - w - kInset),
                         kInset + float(_vReadouts.size()) * lineHeight, w, lineHeight);
        _vReadouts.push_back({text, box, kLabelFormatTop, false, colour});
    };
    const auto peakText = [&](const PeakReading& peak) {
        return PeakText(peak, last.weighting, options._dA4, last.splOffset);
    };
    if (last.channels.empty() && options._bPeakReadout) {
        addReadout(last.peak._bValid ? QStringLiteral("Peak ") + peakText(last.peak)
                                     : QStringLiteral("Peak: none"),
                   QColor());
        if (last.hasDistortion)
            addReadout(DistortionText(last.distortion), QColor());
    }
    for (const Waiting::Channel& channel : last.channels)
        if (!difference)
            addReadout(options._bPeakReadout
                           ? channel.name + QStringLiteral("  ") + peakText(channel.peak)
                           : channel.name,
                       channel.colour);
    // Called last so that the legends of the references come below the peak and channel lines.
    AddReferences(overlay, &last, axesChanged, addReadout);
    DrawMeasuredPicture(_vReadouts);
}

// The same box and line rule as addReadout in DrawMeasured, for the idle frame; the two should be
// changed together.
void SpectrumRenderer::AddLegend(QString text, const QColor& colour) {
    text.replace(QLatin1Char(' '), QChar(0x00A0));
    const float lineHeight = float(QFontMetricsF(DrawSurface::LabelFont()).height());
    const float w = _surface.TextWidth(text, kLabelFormatTop) + 2.0f * kInset;
    const QRectF box(std::max(0.0f, float(_measuredKey.width) - w - kInset),
                     kInset + float(_vReadouts.size()) * lineHeight, w, lineHeight);
    _vReadouts.push_back({text, box, kLabelFormatTop, false, colour});
}

// The vertical axis for the key's view. Level labels and reference traces both take it from here,
// so a line and the tick beside it use the same scale.
AmplitudeAxis SpectrumRenderer::MeasuredAmplitude(const MeasuredKey& key) {
    const float height = float(key.height);
    const DisplayOptions& o = key.options;
    if (key.differenceDb > 0.0)
        return DifferenceAxis(height, key.differenceDb);
    return o.AmplitudeAxisFor(height, key.sensitivity);
}

void SpectrumRenderer::SetReferences(ReferenceOverlayPtr overlay) {
    const std::lock_guard lock(_csReferences);
    _pReferences = std::move(overlay);
}

ReferenceOverlayPtr SpectrumRenderer::References() const {
    // The lock covers just the copying of the pointer. Callers keep their copy for a whole frame
    // or readout, so a later SetReferences changes nothing midway.
    const std::lock_guard lock(_csReferences);
    return _pReferences;
}

// Appends the references, or in the difference view the live spectrum minus its base, to _vTraces
// and names them through addLegend. It needs _measuredKey from PrepareMeasured and lists already
// cleared for the frame. last is null in an idle frame without a spectrum: references still
// appear, but a difference has nothing to subtract from.
void SpectrumRenderer::AddReferences(const ReferenceOverlayPtr& overlay, const Waiting* last,
                                     bool axesChanged,
                                     const std::function<void(QString, const QColor&)>& addLegend) {
    const MeasuredKey& key = _measuredKey;
    if (!overlay || overlay->IsEmpty()) {
        _references.Forget();
        // Only a frame with a result discards the stored difference; an idle frame without one
        // leaves it as it was.
        if (last) {
            const std::lock_guard lock(_csLevels);
            _vLastDifference.clear();
        }
        return;
    }
    const FrequencyAxis axis =
        key.options.FrequencyAxisFor(float(key.width), key.sampleRate, key.nPoints);
    const AmplitudeAxis amplitude = MeasuredAmplitude(key);
    if (key.differenceDb > 0.0) {
        // Live minus the base, bin by bin at the live bins, on the difference axis.
        _references.Forget();
        const std::optional<TargetCurve> base = overlay->DifferenceBase();
        const bool channels = last && !last->channels.empty();
        if (!base)
            addLegend(QStringLiteral("Difference: no reference shown"),
                      overlay->DifferenceColour());
        else if (!channels)
            addLegend(
                QStringLiteral("Live %1 %2").arg(QChar(0x2212), overlay->DifferenceBaseName()),
                overlay->DifferenceColour());
        else
            // Every channel drawn on its own: each one's difference, in its colour.
            for (const Waiting::Channel& channel : last->channels)
                addLegend(QStringLiteral("%1 %2 %3")
                              .arg(channel.name, QChar(0x2212), overlay->DifferenceBaseName()),
                          channel.colour);
        // The legend is already added at this point, so the view still says what it would show
        // when there is no line to draw.
        if (!last || !base || last->sampleRate != key.sampleRate || last->nPoints != key.nPoints)
            return;
        const size_t lines = channels ? last->channels.size() : 1;
        // Sized before the loop for the same reason as _vTraceSpans: pointers to the elements go
        // into _vTraces.
        if (_vDifferenceSpans.size() < lines)
            _vDifferenceSpans.resize(lines);
        for (size_t i = 0; i < lines; ++i) {
            if (channels) {
                // A channel's levels are already in dB; the single spectrum is kept as magnitudes
                // and is converted in the other branch.
                const std::vector<double>& levels = last->traces[last->channels[i].trace].levels;
                _vLive.assign(levels.begin(), levels.end());
            } else {
                const DbfsConverter level(last->nPoints);
                _vLive.resize(last->magnitudes.size());
                for (size_t k = 0; k < _vLive.size(); ++k)
                    _vLive[k] = level(last->magnitudes[k]);
            }
            _references.Difference(_vLive, last->sampleRate, last->nPoints, *base, _vDifference);
            // LastDifference returns a single list, so with several channels it is the first
            // one's. The lock is held for the copy alone, as the list is read from outside the
            // drawing.
            if (i == 0) {
                const std::lock_guard lock(_csLevels);
                _vLastDifference.assign(_vDifference.begin(), _vDifference.end());
            }
            TraceSpans(_vDifference, last->nPoints, amplitude, _vDifferenceSpans[i]);
            _vTraces.push_back({&_vDifferenceSpans[i],
                                channels ? last->channels[i].colour : overlay->DifferenceColour()});
        }
        return;
    }
    const uint32_t nPoints = key.nPoints;
    const bool linear = amplitude.Scale() == AmplitudeScale::Linear;
    // Reference levels are in dB. On a linear axis they are turned into magnitudes with the live
    // record size, so that a reference and a live trace of equal level meet at the same height.
    _references.Place(
        overlay, axis, key.height,
        [&](double db) { return linear ? amplitude.Y(MagnitudeOf(db, nPoints)) : amplitude.Y(db); },
        axesChanged);
    // The spans stay in _references and are only pointed to, so the layer must not be placed again
    // or forgotten before the picture is drawn.
    for (const ReferenceLayer::Placed& placed : _references.Traces()) {
        _vTraces.push_back({&placed.spans, placed.colour});
        addLegend(placed.legend, placed.colour);
    }
}

// Copies the result last drawn, with the live magnitudes converted to dBFS and the average and
// held peak added where that result had them. The lock is the one KeepLastDrawn swaps under, so
// the parts all come from one result.
std::optional<SpectrumRenderer::Levels> SpectrumRenderer::LastLevels() const {
    const std::lock_guard lock(_csLevels);
    const Waiting& last = _lastDrawn;
    if (!_bLastDrawn || last.nPoints == 0 || last.magnitudes.empty())
        return std::nullopt;
    Levels levels;
    levels.live.reserve(last.magnitudes.size());
    for (double magnitude : last.magnitudes)
        levels.live.push_back(DbfsFromMagnitude(magnitude, last.nPoints));
    if (last.averageTrace < last.nTraces)
        levels.average = last.traces[last.averageTrace].levels;
    if (last.peakTrace < last.nTraces)
        levels.peak = last.traces[last.peakTrace].levels;
    levels.sampleRate = last.sampleRate;
    levels.nPoints = last.nPoints;
    levels.window = last.window;
    levels.weighting = last.weighting;
    levels.channel = last.channel;
    return levels;
}

// The same condition under which LastLevels returns a value, without copying the lists; keep the
// two in step.
bool SpectrumRenderer::HasLastLevels() const {
    const std::lock_guard lock(_csLevels);
    return _bLastDrawn && _lastDrawn.nPoints != 0 && !_lastDrawn.magnitudes.empty();
}

std::vector<double> SpectrumRenderer::LastDifference() const {
    const std::lock_guard lock(_csLevels);
    return _vLastDifference;
}

// The percentage has three significant digits, so 0.012345 reads 0.0123, and the decibel values
// one decimal. A reading that is not valid gives a short note instead of numbers.
QString SpectrumRenderer::DistortionText(const DistortionReading& reading) {
    if (!reading._bValid)
        return QStringLiteral("THD: no tone");
    const auto db = [](double value) {
        return Text(QString::number(value, 'f', 1).toStdString()) + QStringLiteral(" dB");
    };
    return QStringLiteral("THD ") +
           Text(QString::number(reading._dThdPercent, 'g', 3).toStdString()) +
           QStringLiteral(" % (") + db(reading._dThdDb) + QStringLiteral(")  THD+N ") +
           db(reading._dThdNDb) + QStringLiteral("  SNR ") + db(reading._dSnrDb) +
           QStringLiteral("  SINAD ") + db(reading._dSinadDb);
}

// A calibration offset is added to the level and changes the unit: -20 with an offset of 114 reads
// 94.0 dB SPL, or 94.0 dB(A) with A weighting. Without an offset the same level reads −20.0 dBFS,
// or −20.0 dBFS(A).
QString SpectrumRenderer::LevelText(double db, WeightingKind weighting,
                                    std::optional<double> splOffset) {
    QString text = Text(QString::number(db + splOffset.value_or(0.0), 'f', 1).toStdString());
    const QLatin1String letter(FrequencyWeighting::Letter(weighting));
    if (splOffset)
        return text + (weighting == WeightingKind::Z ? QStringLiteral(" dB SPL")
                                                     : QStringLiteral(" dB(%1)").arg(letter));
    text += QStringLiteral(" dBFS");
    if (weighting != WeightingKind::Z)
        text += QStringLiteral("(%1)").arg(letter);
    return text;
}

// Draws the last result with painter calls at any size, without the surface. Areas piled up
// earlier, references and readouts are not part of it, and frequency labels are at round values
// whatever the options say. It reads _lastDrawn without a lock, so it must not run while DrawFrame
// swaps that result.
void SpectrumRenderer::PaintVector(QPainter& painter, const DisplayOptions& options, QSizeF size) {
    const auto width = float(size.width()), height = float(size.height());
    const bool data = _bLastDrawn && _lastDrawn.nPoints >= 2;
    // Without a result the axes are drawn from the settings alone, so the picture still has its
    // grid, labels and markers.
    const uint32_t rate = data ? _lastDrawn.sampleRate : _iSampleRate.load();
    const uint32_t points = data ? _lastDrawn.nPoints : _iPoints.load();
    const int32_t sensitivity = data ? _lastDrawn.sensitivity : _iSensitivity.load();
    const FrequencyAxis axis = options.FrequencyAxisFor(width, rate, points);
    const AmplitudeAxis amplitude = options.AmplitudeAxisFor(height, sensitivity);
    const bool dbfs = amplitude.Scale() == AmplitudeScale::Dbfs;
    const QRectF picture(QPointF(0.0, 0.0), size);
    // Clip, font and pen are changed below; save and restore give the caller its painter back as
    // it was.
    painter.save();
    painter.fillRect(picture, kClearColour);
    painter.setClipRect(picture);
    painter.setFont(DrawSurface::LabelFont());

    // A line through values placed at the bins on the picture (and one either side), mapped to y.
    const auto line = [&](std::span<const double> values, const std::function<double(double)>& y) {
        QPolygonF polygon;
        const std::vector<float> xs = axis.BinPositions();
        const size_t bins = std::min(values.size(), xs.empty() ? 0 : xs.size() - 1);
        for (size_t k = 0; k < bins; ++k) {
            // Drops a bin left of the picture when the next one is still left of it: of -20, -5
            // and 8 only -20 goes, and the line from -5 to 8 reaches the edge. The test after it
            // does the same on the right.
            const bool before = k + 1 < bins && xs[k + 1] < 0.0f;
            const bool after = k > 0 && xs[k - 1] > width;
            if (!std::isfinite(xs[k]) || before || after)
                continue;
            polygon << QPointF(xs[k], y(values[k]));
        }
        return polygon;
    };
    if (data && _lastDrawn.channels.empty()) {
        const DbfsConverter level(points);
        const QPolygonF outline = line(_lastDrawn.magnitudes, [&](double m) {
            return double(dbfs ? amplitude.Y(level(m)) : amplitude.Y(m));
        });
        if (!outline.isEmpty()) {
            // The outline is closed along the bottom edge under its first and last points, not
            // from the picture's corners, so no area appears where there are no bins.
            QPainterPath area;
            area.moveTo(outline.front().x(), height);
            for (const QPointF& p : outline)
                area.lineTo(p);
            area.lineTo(outline.back().x(), height);
            area.closeSubpath();
            painter.fillPath(area, kBrushFill);
        }
    }

    // The grid and labels, at round values.
    const QFontMetricsF metrics(painter.font());
    const float lineHeight = float(metrics.height());
    const std::vector<FrequencyTicks::Tick> ticks = FrequencyTicks::RoundTicks(
        axis, float(metrics.horizontalAdvance(QStringLiteral("22.0505 kHz"))) + kLabelGap);
    const std::optional<double> splOffset = data ? _lastDrawn.splOffset : std::nullopt;
    // A linear axis gets no level ticks here, so it has neither horizontal grid lines nor level
    // labels.
    const std::vector<AmplitudeAxis::Tick> levels =
        !dbfs       ? std::vector<AmplitudeAxis::Tick>{}
        : splOffset ? amplitude.Ticks(lineHeight, *splOffset, " dB SPL")
                    : amplitude.Ticks(lineHeight);
    // A pen of width 0 is one device pixel wide at any scale of the painter.
    painter.setPen(QPen(kBrushGrid, 0.0));
    for (const FrequencyTicks::Tick& t : ticks)
        painter.drawLine(QLineF(t.x, 0.0, t.x, height));
    for (const AmplitudeAxis::Tick& t : levels)
        painter.drawLine(QLineF(0.0, t.y, width, t.y));

    // The traces over the area, and the markers as thin lines.
    if (data) {
        // In the order TakeResult added them, so the held peak is painted over the average.
        for (size_t i = 0; i < _lastDrawn.nTraces; ++i) {
            const SpectrumTrace& trace = _lastDrawn.traces[i];
            painter.setPen(QPen(trace.colour, 1.5));
            painter.drawPolyline(line(trace.levels, [&](double l) {
                return double(dbfs ? amplitude.Y(l) : amplitude.Y(MagnitudeOf(l, points)));
            }));
        }
    }
    std::vector<int32_t> markers;
    _vMarkers.CopyTo(markers);
    painter.setPen(QPen(kBrushMarker, 1.0));
    for (const int32_t f : markers)
        if (const std::optional<float> x = axis.MarkerX(f); x && *x >= 0.0f && *x <= width)
            painter.drawLine(QLineF(*x, 0.0, *x, height));

    // The labels come last, so that no trace or marker line crosses their text.
    painter.setPen(kBrushWhite);
    for (const FrequencyTicks::Tick& t : ticks) {
        const QString text = Text(t.text);
        const float w = float(metrics.horizontalAdvance(text));
        painter.drawText(
            QRectF(LabelPlacement::Inside(t.x, w, width), height - lineHeight, w, lineHeight),
            Qt::AlignCenter, text);
    }
    for (const AmplitudeAxis::Tick& t : levels) {
        const QString text = Text(t.text);
        painter.drawText(
            QRectF(kInset,
                   LabelPlacement::Inside(t.y, lineHeight, height - AmplitudeAxis::kBaseline),
                   float(metrics.horizontalAdvance(text)), lineHeight),
            Qt::AlignCenter, text);
    }
    painter.restore();
}

// Joins frequency, level and, where one is found, the nearest note for the tuning a4. With a4 =
// 440, a peak at 442 Hz lies 7.9 cents above its note and ends in +7.9 ct; the format writes the
// sign for positive values too.
QString SpectrumRenderer::PeakText(const PeakReading& peak, WeightingKind weighting, double a4,
                                   std::optional<double> splOffset) {
    if (!peak._bValid)
        return QStringLiteral("none");
    QString text = Text(FrequencyTicks::FrequencyText(peak._dFrequency, 1)) + QStringLiteral("  ") +
                   LevelText(peak._dLevel, weighting, splOffset);
    const NoteReading note = NoteName(a4).Read(peak._dFrequency);
    if (note._bValid)
        text += QStringLiteral("  ") + QString::fromStdString(note._sName) + QChar(0x00A0) +
                Text(QString::asprintf("%+.1f", note._dCents).toStdString()) +
                QStringLiteral(" ct");
    return text;
}

// Gives the cursor readout its own copies under its own lock, so that a pointer movement waits at
// most for this copying and not for a frame being drawn. With the readout off, the old copies are
// dropped and none are made.
void SpectrumRenderer::KeepForReadout(const Waiting& last, const DisplayOptions& options) {
    const std::lock_guard lock(_csReadable);
    if (!options._bCursorReadout) {
        _readable = Readable{};
        return;
    }
    _readable.magnitudes = last.magnitudes;
    _readable.sampleRate = last.sampleRate;
    _readable.nPoints = last.nPoints;
    _readable.sensitivity = last.sensitivity;
    _readable.weighting = last.weighting;
    _readable.splOffset = last.splOffset;
    _readable.traces.clear();
    if (last.channels.empty()) {
        for (size_t i = 0; i < last.nTraces; ++i) {
            const SpectrumTrace& trace = last.traces[i];
            // The legends are compared as text with those set in TakeResult; a new wording there
            // has to be repeated here, or the readout falls back to the legend itself.
            const QString name =
                trace.legend == QLatin1String("Average")     ? QStringLiteral("average")
                : trace.legend == QLatin1String("Peak hold") ? QStringLiteral("peak")
                                                             : trace.legend;
            _readable.traces.emplace_back(name, trace.levels);
        }
    }
    // Only each channel's level trace is copied, so its held peaks do not appear in the readout.
    _readable.channels.resize(last.channels.size());
    for (size_t i = 0; i < last.channels.size(); ++i) {
        _readable.channels[i].first = last.channels[i].name;
        _readable.channels[i].second = last.traces[last.channels[i].trace].levels;
    }
}

// Describes what lies in the pointer's frequency bin. Under the lock it gathers name and level of
// each curve into read; after that it formats either one line per curve or the one nearest the
// pointer. Nothing is returned outside the picture or without data.
std::optional<QString> SpectrumRenderer::ReadoutAt(QPointF clientPos, const DisplayOptions& options,
                                                   float width, float height) const {
    if (clientPos.x() < 0 || clientPos.y() < 0 || clientPos.x() >= width || clientPos.y() >= height)
        return std::nullopt;
    // The references as the picture shows them now (immutable once made: read without a lock).
    const ReferenceOverlayPtr overlay = References();
    const bool difference = overlay && overlay->differenceDb > 0.0;
    // The difference axis maps decibels even while the display itself is set to linear.
    const bool dbfs = difference || options._amplitude == AmplitudeScale::Dbfs;
    uint32_t points = 0;
    double binHz = 0.0;
    CursorReadout::Reading r;
    std::optional<double> splOffset;
    WeightingKind weighting = WeightingKind::Z;
    // What the picture shows in the pointer's bin: each trace's name and its level in dBFS (in
    // the difference view: the difference in dB; NaN where a trace has no level).
    std::vector<std::pair<QString, double>> read;
    // One line for each trace read, rather than the one nearest the pointer.
    bool everyLine = false;
    bool noBase = false; // the difference view without a reference or target to subtract
    std::optional<AmplitudeAxis> amplitude;
    {
        const std::lock_guard lock(_csReadable);
        points = _readable.nPoints;
        if (_readable.sampleRate == 0 || points < 2)
            return std::nullopt;
        binHz = double(_readable.sampleRate) / points;
        splOffset = _readable.splOffset;
        weighting = _readable.weighting;
        const FrequencyAxis axis = options.FrequencyAxisFor(width, _readable.sampleRate, points);
        amplitude = difference ? DifferenceAxis(height, overlay->differenceDb)
                               : options.AmplitudeAxisFor(height, _readable.sensitivity);
        r = CursorReadout::Read(float(clientPos.x()), float(clientPos.y()), axis,
                                CursorReadout::BinShape::Point, &*amplitude, _readable.magnitudes);
        const bool channels = !_readable.channels.empty();
        everyLine = channels;
        if (difference) {
            // The lines the view draws: the live levels (or each channel's) less the base, as
            // the frame subtracts it at this bin's frequency.
            const std::optional<TargetCurve> base = overlay->DifferenceBase();
            noBase = !base;
            // Looked up once at the bin's frequency and taken from each live level: a level of -20
            // against a base of -26 reads +6.0 dB.
            const double baseDb = !base ? 0.0 : base->LevelAt(r.binHz);
            const QString less =
                QStringLiteral(" %1 %2:").arg(QChar(0x2212), overlay->DifferenceBaseName());
            if (!channels && r.binLevel)
                read.emplace_back(QStringLiteral("live") + less,
                                  DbfsFromMagnitude(*r.binLevel, points) - baseDb);
            for (const auto& [name, levels] : _readable.channels)
                if (r.bin < levels.size())
                    read.emplace_back(name + less, levels[r.bin] - baseDb);
        } else {
            if (!channels && r.binLevel)
                read.emplace_back(QStringLiteral("live"), DbfsFromMagnitude(*r.binLevel, points));
            for (const auto& [name, levels] : channels ? _readable.channels : _readable.traces)
                if (r.bin < levels.size())
                    read.emplace_back(name, levels[r.bin]);
            // The references and the target shown, each by its name, at the bin's frequency.
            size_t shown = 0;
            if (overlay) {
                const size_t n = std::min(overlay->references.size(), ReferenceOverlay::kMostShown);
                // An empty place in the list is passed over and not counted, so it does not push
                // the readout into showing a line per curve.
                for (size_t i = 0; i < n; ++i)
                    if (const TracePtr& trace = overlay->references[i].trace) {
                        read.emplace_back(QString::fromStdString(trace->Name()),
                                          trace->LevelAt(r.binHz));
                        ++shown;
                    }
                if (overlay->target) {
                    read.emplace_back(overlay->targetName, overlay->target->LevelAt(r.binHz));
                    ++shown;
                }
            }
            // With one reference the nearest curve is enough; from two on, counting the target,
            // each gets a line.
            everyLine = channels || shown >= 2;
        }
    }
    if (read.empty())
        return std::nullopt;
    // Enough decimals to tell neighbouring bins apart.
    const int decimals = binHz >= 10.0 ? 0 : binHz >= 1.0 ? 1 : 2;
    const QString hz = Text(FrequencyTicks::FrequencyText(r.binHz, decimals));
    // Without a base the gathered values had 0 subtracted and are no differences, so the note
    // replaces them.
    if (noBase)
        return QString(hz + QStringLiteral("  difference: no reference shown"))
            .replace(QChar(0x00A0), QLatin1Char(' '));
    // A calibrated device's levels in dB SPL; weighted levels say so (dBFS(A), dB(A)).
    const auto line = [&](const std::pair<QString, double>& trace) {
        // The order of the tests matters: NaN would pass through every comparison below, and a
        // large negative difference must not be read as silence.
        const double db = trace.second;
        QString value;
        if (!std::isfinite(db))
            value = QStringLiteral("no level");
        else if (difference)
            value = Text(QString::asprintf("%+.1f dB", db).toStdString());
        else if (db <= Dbfs::kFloor)
            value = QStringLiteral("silence");
        else
            value = LevelText(db, weighting, splOffset);
        return hz + QStringLiteral("  ") + trace.first + QLatin1Char(' ') + value;
    };
    QString text;
    if (everyLine) {
        // Every channel, or several references, drawn: one line each.
        for (const auto& trace : read)
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + line(trace);
    } else {
        // The trace drawn nearest the pointer (the first, the live spectrum, when they tie).
        const auto distance = [&](double db) {
            // An infinite distance keeps a curve without a level from winning over one that has a
            // level.
            if (!std::isfinite(db))
                return std::numeric_limits<double>::infinity();
            const double y =
                double(dbfs ? amplitude->Y(db) : amplitude->Y(MagnitudeOf(db, points)));
            return std::abs(y - clientPos.y());
        };
        // The strict comparison keeps the earlier entry on a tie. With the pointer at y = 100, a
        // live level at 90 and an average at 104, the average is read.
        const auto* nearest = &read.front();
        for (const auto& trace : read)
            if (distance(trace.second) < distance(nearest->second))
                nearest = &trace;
        text = line(*nearest);
    }
    // Plain spaces: the status bar may wrap it.
    return text.replace(QChar(0x00A0), QLatin1Char(' '));
}
