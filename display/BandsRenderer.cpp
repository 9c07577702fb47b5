/*
 * Draws a spectrum as octave-band bars with peak lines, level ticks and band labels. TakeResult
 * copies a result into _taken; DrawFrame or SkipFrame swaps it into _shown, and Draw sums it into
 * band levels. Draw then compares a key of everything the background depends on with the last one
 * drawn: a difference leads to DrawWhole, a match to DrawChanges. DrawWhole leaves behind the
 * layout, axis, background row colours and bar rows that DrawChanges needs, so it has to run
 * first.
 */
#include "display/BandsRenderer.h"

#include "display/geometry/LabelPlacement.h"
#include "dsp/SpectrumRecord.h"
#include "settings/Settings.h"

#include <QFontMetricsF>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float kInset = 3.0f;    // pixels between a label and the window's edge
constexpr float kLabelGap = 6.0f; // pixels kept free between two band labels
// The transform size the labels are laid out for before the first result: the bands depend on
// the rate alone, the size only decides which bins they sum.
constexpr uint32_t kLabelPoints = 65536;

// A label as the spectrum writes it: a minus sign, and spaces that never break the line.
QString Text(const std::string& text) {
    return QString::fromStdString(text)
        .replace(QLatin1Char('-'), QChar(0x2212))
        .replace(QLatin1Char(' '), QChar(0x00A0));
}

// A tick's label: dBFS with the weighting's letter ("-20 dBFS(A)"); dB SPL ticks carry their
// unit already ("100 dB SPL", "100 dB(A)").
QString LevelText(const std::string& tick, WeightingKind weighting, bool spl) {
    QString text = Text(tick);
    if (!spl && weighting != WeightingKind::Z)
        text += QStringLiteral("(%1)").arg(QLatin1String(FrequencyWeighting::Letter(weighting)));
    return text;
}

} // namespace

// The default rate only serves to lay out band labels until a valid result brings its own.
BandsRenderer::BandsRenderer(DrawSurface& surface)
    : ScopeRenderer(surface), _iSampleRate(uint32_t(Settings::SampleRate.defaultValue)) {}

BandsRenderer::~BandsRenderer() = default;

// Copies the levels and peaks, because the record's data lasts only for this call. Calling it
// again before a frame is drawn overwrites the earlier result.
void BandsRenderer::TakeResult(const SpectrumRecord& record, const DisplayOptions&) {
    // Only the newest result of a frame shows: its levels are kept, summed when drawn.
    Spectrum& s = _taken;
    s.nPoints = record._nPoints;
    s.sampleRate = record._iSampleRate;
    s.window = record._window;
    s.weighting = record._weighting;
    s.splOffset = record._oSplOffset;
    // Averaged levels win over the block's own levels when the record carries both.
    const std::span<const double> levels =
        !record._vAverageLevel.empty() ? record._vAverageLevel : record._vLevel;
    if (!levels.empty()) {
        s.levels.assign(levels.begin(), levels.end());
    } else {
        // A record without levels: the magnitudes' own levels.
        const DbfsConverter dbfs(record._nPoints);
        s.levels.resize(record._vMagnitude.size());
        for (size_t k = 0; k < record._vMagnitude.size(); ++k)
            s.levels[k] = dbfs(record._vMagnitude[k]);
    }
    s.peaks.assign(record._vPeakLevel.begin(), record._vPeakLevel.end());
    // Half as many levels as points are required: 65536 points need 32768 levels. Anything else
    // marks the result invalid, and Draw then shows the empty scale.
    s.valid = s.nPoints >= 2 && s.sampleRate > 0 && s.levels.size() == s.nPoints / 2;
    _bTaken = true;
}

void BandsRenderer::DrawFrame(const DisplayOptions& options) {
    // Clears the flag as it tests it, so a result is drawn once and a frame without a new one
    // leaves the surface untouched.
    if (!std::exchange(_bTaken, false))
        return;
    // Swapping avoids copying the levels; the old contents left in _taken are overwritten by the
    // next TakeResult.
    std::swap(_shown, _taken);
    if (_surface.BeginDraw())
        Draw(options, false);
    _surface.EndDraw();
}

void BandsRenderer::SkipFrame(const DisplayOptions&) {
    // The picture stays as drawn (and _vTop, _vPeak with it); the next frame starts from it.
    if (std::exchange(_bTaken, false))
        std::swap(_shown, _taken);
}

// Repaints everything from _shown. A result still waiting in _taken stays there for the next
// DrawFrame or SkipFrame.
void BandsRenderer::DrawIdleFrame(const DisplayOptions& options) {
    Draw(options, true);
}

// Nothing is redrawn here. While no valid result is shown the rate is part of the key, so the next
// Draw sees the change and repaints the whole picture.
void BandsRenderer::SetSampleRate(uint32_t hertz) {
    _iSampleRate = hertz;
}

void BandsRenderer::Draw(const DisplayOptions& options, bool whole) {
    const DisplayOptions o = options.Clamped();
    // Prepare runs only for a valid result; if it refuses, the frame falls back to the empty scale
    // below.
    const bool data = _shown.valid && _bands.Prepare(o._iBandFraction, _shown.sampleRate,
                                                     _shown.nPoints, _shown.window);
    if (!data)
        _bands.Prepare(o._iBandFraction, _iSampleRate, kLabelPoints, WindowKind::Rectangular);
    const size_t n = _bands.Count();
    // Bands start at the floor value, which BarRows reads as "nothing to draw". Without data, or
    // without peaks, they simply stay there.
    _vBarDb.assign(n, OctaveBands::kFloor);
    _vPeakDb.assign(n, OctaveBands::kFloor);
    if (data) {
        _bands.Measure(_shown.levels, _vBarDb);
        // Peaks are summed over the same bins as the levels, so a list of another length is left
        // out and no peak lines appear.
        if (_shown.peaks.size() == _shown.levels.size())
            _bands.Measure(_shown.peaks, _vPeakDb);
    }
    // Holds what the background and scale are drawn from. A new input to DrawWhole's labels, grid
    // or layout has to be added here as well, or DrawChanges would keep the outdated background.
    Key key;
    key.width = int(_surface.Width());
    key.height = int(_surface.Height());
    key.fraction = o._iBandFraction;
    key.sampleRate = data ? _shown.sampleRate : _iSampleRate;
    key.topDb = o._dTopDb;
    key.rangeDb = o._dRangeDb;
    key.weighting = data ? _shown.weighting : WeightingKind::Z;
    key.splOffset = data ? _shown.splOffset : std::nullopt;
    // Updating in place needs a known earlier picture with the same key and number of bars, and
    // direct access to the pixels. If one of these is missing, everything is repainted.
    if (whole || !_bKnown || !(key == _key) || _vTop.size() != n || !_surface.CanWritePixels())
        DrawWhole(key);
    else
        DrawChanges();
}

// Turns band i's levels into pixel rows. The top is the first filled row and the fill ends just
// above floorRow: with floorRow 300 and top 120, rows 120 to 299 are filled. A top equal to
// floorRow means no bar, and a peak of -1 means no line.
void BandsRenderer::BarRows(size_t i, int* pTop, int* pPeak) const {
    const bool some = _vBarDb[i] > OctaveBands::kFloor;
    *pTop = some ? BandsGeometry::TopRow(_axis.Y(_vBarDb[i]), _layout.floorRow) : _layout.floorRow;
    const bool held = _vPeakDb[i] > OctaveBands::kFloor;
    *pPeak = held ? BandsGeometry::LineRow(_axis.Y(_vPeakDb[i]), _layout.floorRow) : -1;
}

void BandsRenderer::DrawWhole(const Key& key) {
    const float width = _surface.Width();
    const float height = _surface.Height();
    // Measured on the first whole draw and kept, since the label font is the same for each later
    // one.
    if (_fLineHeight <= 0.0f)
        _fLineHeight = float(QFontMetricsF(DrawSurface::LabelFont()).height());
    const size_t n = _bands.Count();
    // Stands in when there is no band table, so the label loops below run over nothing.
    static const std::vector<OctaveBand> kNone;
    const std::vector<OctaveBand>& bands = _bands.Bands() ? _bands.Bands()->Bands() : kNone;

    // The level labels decide how far right the bars begin.
    _layout = BandsGeometry::MakeLayout(width, height, n, 0.0f, _fLineHeight);
    // The axis comes from the first layout and is not rebuilt after the second, so this relies on
    // the label width moving only the left edge, not the vertical scale.
    _axis = BandsGeometry::Axis(_layout, key.topDb, key.rangeDb);
    // A calibrated device's ticks lie at round levels in dB SPL.
    const bool spl = key.splOffset.has_value();
    const std::vector<AmplitudeAxis::Tick> ticks =
        spl ? _axis.Ticks(_fLineHeight, *key.splOffset,
                          key.weighting == WeightingKind::Z
                              ? std::string(" dB SPL")
                              : " dB(" + std::string(FrequencyWeighting::Letter(key.weighting)) +
                                    ")")
            : _axis.Ticks(_fLineHeight);
    float labelWidth = 0.0f;
    for (const AmplitudeAxis::Tick& tick : ticks)
        labelWidth =
            std::max(labelWidth,
                     _surface.TextWidth(LevelText(tick.text, key.weighting, spl), kLabelFormatTop));
    // Second pass with the real margin: a widest label of 50 pixels asks for 56, one inset on each
    // side.
    _layout = BandsGeometry::MakeLayout(width, height, n, labelWidth + 2.0f * kInset, _fLineHeight);

    _surface.Clear(kClearColour);
    const int floorRow = _layout.floorRow;
    // Remembers the background colour of each row above the floor, so DrawChanges can restore what
    // a shrinking bar uncovers without redrawing the grid.
    _vRowColour.assign(size_t(floorRow), kClearColour.rgb());
    for (const AmplitudeAxis::Tick& tick : ticks) {
        const int row = int(std::lround(tick.y));
        // Ticks rounded outside the plot get no grid line. The floor row is excluded too: it has
        // no entry in _vRowColour and gets its own line below.
        if (row >= 0 && row < floorRow) {
            _surface.DrawHLine(_layout.left, width, float(row), kBrushGrid);
            _vRowColour[size_t(row)] = kBrushGrid.rgb();
        }
        const QString text = LevelText(tick.text, key.weighting, spl);
        const float top = LabelPlacement::Inside(tick.y, _fLineHeight, float(floorRow));
        _surface.DrawText(
            text, QRectF(kInset, top, _surface.TextWidth(text, kLabelFormatTop), _fLineHeight),
            kBrushWhite, kLabelFormatTop);
    }
    _surface.DrawHLine(_layout.left, width, float(floorRow), kBrushGrid);

    // Band labels along the bottom, as many as fit apart.
    float widest = 0.0f;
    // The widest name sets one common spacing, so the choice of labels does not depend on which
    // names happen to be neighbours.
    for (const OctaveBand& band : bands)
        widest = std::max(widest, _surface.TextWidth(Text(band._sNominal), kLabelFormatBottom));
    for (const size_t i : BandsGeometry::ShownLabels(_layout, widest + kLabelGap, width)) {
        const QString text = Text(bands[i]._sNominal);
        const float w = _surface.TextWidth(text, kLabelFormatBottom);
        const float left = LabelPlacement::Inside(BandsGeometry::BarCentre(_layout, i), w, width);
        _surface.DrawText(text, QRectF(left, 0.0f, w, height), kBrushWhite, kLabelFormatBottom);
    }

    _vTop.assign(n, floorRow);
    _vPeak.assign(n, -1);
    // Rows count downwards, so the highest bar has the smallest row number. Rows above it hold no
    // fill and the loop below skips them.
    int highest = floorRow;
    for (size_t i = 0; i < n; ++i) {
        BarRows(i, &_vTop[i], &_vPeak[i]);
        highest = std::min(highest, _vTop[i]);
    }
    // A bar covers a row when its top is at or above it. With tops 100 and 150, row 120 gets only
    // the first bar and row 150 gets both. The max on the right edge turns a bar without width
    // into an empty range instead of a reversed one.
    if (_surface.CanWritePixels()) {
        // The bars written straight, row by row: the pixels FillPolygon sets for them.
        const QRgb fill = kBrushFill.rgb();
        for (int row = highest; row < floorRow; ++row) {
            QRgb* pixels = _surface.PixelRow(row);
            for (size_t i = 0; i < n; ++i)
                if (_vTop[i] <= row)
                    std::fill(pixels + BandsGeometry::BarLeft(_layout, i),
                              pixels + std::max(BandsGeometry::BarLeft(_layout, i),
                                                BandsGeometry::BarEnd(_layout, i)),
                              fill);
        }
        if (highest < floorRow)
            _surface.MarkWritten(QRect(0, highest, int(width), floorRow - highest));
    }
    for (size_t i = 0; i < n; ++i) {
        const int x0 = BandsGeometry::BarLeft(_layout, i);
        const int x1 = BandsGeometry::BarEnd(_layout, i);
        if (x1 <= x0)
            continue;
        // Fallback for a surface without pixel access; otherwise the bars are already filled by
        // the loop above.
        if (_vTop[i] < floorRow && !_surface.CanWritePixels()) {
            const QPointF corners[] = {{double(x0), double(_vTop[i])},
                                       {double(x1), double(_vTop[i])},
                                       {double(x1), double(floorRow)},
                                       {double(x0), double(floorRow)}};
            _surface.FillPolygon(corners, 4, kBrushFill);
        }
        // Drawn after the fill, so a peak line lying within its bar stays visible.
        if (_vPeak[i] >= 0)
            _surface.DrawHLine(float(x0), float(x1), float(_vPeak[i]), kBrushWhite);
    }
    _key = key;
    // DrawChanges writes pixels directly, so a picture made without pixel access cannot serve as
    // its starting point.
    _bKnown = _surface.CanWritePixels();
}

// Repaints, for each bar, just the rows that differ from the last picture. _vTop and _vPeak hold
// the rows now on the surface and are replaced by the new ones along the way.
void BandsRenderer::DrawChanges() {
    const QRgb fill = kBrushFill.rgb();
    const QRgb line = kBrushWhite.rgb();
    for (size_t i = 0; i < _vTop.size(); ++i) {
        int top = 0, peak = -1;
        BarRows(i, &top, &peak);
        const int oldTop = std::exchange(_vTop[i], top);
        const int oldPeak = std::exchange(_vPeak[i], peak);
        if (top == oldTop && peak == oldPeak)
            continue;
        const int x0 = BandsGeometry::BarLeft(_layout, i);
        const int x1 = BandsGeometry::BarEnd(_layout, i);
        if (x1 <= x0)
            continue;
        const auto paint = [&](int row, QRgb colour) {
            QRgb* pixels = _surface.PixelRow(row);
            std::fill(pixels + x0, pixels + x1, colour);
        };
        // The colour a row has without its peak line: fill from the bar's new top downwards,
        // background above it.
        const auto backdrop = [&](int row) { return row >= top ? fill : _vRowColour[size_t(row)]; };
        // Only rows between the old and new top change. From 120 to 100, rows 100 to 119 become
        // fill; from 100 to 120, the same rows go back to their background colours.
        int first = std::min(top, oldTop);
        int end = std::max(top, oldTop);
        for (int row = first; row < end; ++row)
            paint(row, backdrop(row));
        // Erases the old line, which may lie outside the rows just repainted. This uses the new
        // top, so the row becomes fill or background as the bar now stands.
        if (oldPeak >= 0 && oldPeak != peak) {
            paint(oldPeak, backdrop(oldPeak));
            first = std::min(first, oldPeak);
            end = std::max(end, oldPeak + 1);
        }
        // Painted last and even when the peak has not moved, because repainting the bar may have
        // covered it.
        if (peak >= 0) {
            paint(peak, line);
            first = std::min(first, peak);
            end = std::max(end, peak + 1);
        }
        // One rectangle spans all the touched rows. With the top going from 120 to 100 and the
        // peak from 90 to 80, it runs from row 80 to 119, 40 rows high.
        if (end > first)
            _surface.MarkWritten(QRect(x0, first, x1 - x0, end - first));
    }
}
