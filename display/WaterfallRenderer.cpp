#include "display/WaterfallRenderer.h"

#include "display/geometry/AmplitudeAxis.h"
#include "display/geometry/ColourMaps.h"
#include "display/geometry/CursorReadout.h"
#include "display/geometry/FrequencyTicks.h"
#include "display/geometry/GridGeometry.h"
#include "display/geometry/LabelPlacement.h"
#include "display/geometry/WaterfallGeometry.h"
#include "dsp/AnalysisOptions.h"
#include "dsp/SpectrumRecord.h"
#include "platform/core/DebugTrace.h"

#include <QFontMetricsF>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

std::vector<QColor> LevelColours() {
    std::vector<QColor> colours;
    for (const WaterfallGeometry::Rgb& c : WaterfallGeometry::kLevelColours)
        colours.emplace_back(c.r, c.g, c.b);
    return colours;
}

// Each continuous map's 256 colours, built once.
const std::vector<QColor>& MapColours(ColourMap map) {
    static const auto build = [](ColourMap m) {
        std::vector<QColor> colours;
        for (const Rgb& c : ColourMaps::Table(m))
            colours.emplace_back(c.r, c.g, c.b);
        return colours;
    };
    static const std::vector<QColor> maps[] = {build(ColourMap::Viridis), build(ColourMap::Magma),
                                               build(ColourMap::Inferno),
                                               build(ColourMap::Greyscale)};
    switch (map) {
    case ColourMap::Magma:
        return maps[1];
    case ColourMap::Inferno:
        return maps[2];
    case ColourMap::Greyscale:
        return maps[3];
    default:
        return maps[0];
    }
}

// A continuous map's legend is a bar of this many slices.
constexpr int kBarSlices = 48;

// A time on the waterfall's time axis: tenths below 10 s, whole seconds above.
QString SecondsText(double seconds) {
    return QString::number(seconds, 'f', seconds < 10.0 ? 1 : 0) + QChar(0x00A0) +
           QStringLiteral("s");
}

// The legend's layout: swatch size, gaps, and the height of one line of it.
constexpr int kLegendSwatch = 12;
constexpr int kLegendPadding = 4;
constexpr int kLegendGap = 5;
constexpr int kLegendLine = 17;
// Room between two round tick labels.
constexpr float kTickGap = 12.0f;

// A label as one word: the surface measures a text's narrowest layout, which would break it at
// its spaces ("1 kHz", "-90 dBFS").
QString OneWord(const std::string& text) {
    return QString::fromStdString(text).replace(QLatin1Char(' '), QChar(0x00A0));
}

bool Empty(const FrequencyAxis::Span& span) {
    return !(span.x1 > span.x0);
}

} // namespace

WaterfallRenderer::WaterfallRenderer(DrawSurface& surface)
    : ScopeRenderer(surface), _pBrushLevel(LevelColours()),
      _nBins(int(AnalysisOptions{}._nPoints / 2)),
      _picture({kClearColour, kBrushGrid, kBrushWhite}) {}

WaterfallRenderer::~WaterfallRenderer() = default;

void WaterfallRenderer::SetSampleRate(uint32_t hertz) {
    _iRate = hertz;
}

WaterfallRenderer::PictureOptions WaterfallRenderer::PictureOf(const DisplayOptions& o) {
    PictureOptions p;
    p.amplitude = o._amplitude;
    if (o._amplitude == AmplitudeScale::Dbfs) {
        p.topDb = o._dTopDb;
        p.rangeDb = o._dRangeDb;
    }
    p.frequency = o._frequency;
    p.roundTicks = o._bRoundTicks;
    p.view = o._view;
    p.colourMap = o._colourMap;
    p.rowsPerSecond = o._nWaterfallRows;
    return p;
}

bool WaterfallRenderer::DropsRows(const PictureOptions& now, const PictureOptions& before) {
    PictureOptions unzoomed = now;
    unzoomed.view = before.view;
    return unzoomed != before;
}

void WaterfallRenderer::TakeResult(const SpectrumRecord& record, const DisplayOptions& options) {
    // A zoom or pan keeps the rows: their colours do not depend on the frequencies shown.
    if (DropsRows(PictureOf(options), PictureOf(_takenOptions))) {
        // Rows taken with the old options would not match the new picture.
        _nTaken = 0;
        _bRestart = true;
        _averager.Reset();
    }
    _takenOptions = options;
    // At a set pace blocks are gathered into rows; a block that completes none adds no row.
    const double blockSeconds =
        record._iSampleRate == 0
            ? 0.0
            : double(record._nSamples != 0 ? record._nSamples : record._nPoints) /
                  double(record._iSampleRate);
    const size_t available = std::min<size_t>(record._nPoints / 2, record._vMagnitude.size());
    std::span<const double> magnitudes = record._vMagnitude.first(available);
    if (options._nWaterfallRows > 0) {
        if (!_averager.Add(magnitudes, blockSeconds, options._nWaterfallRows))
            return;
        magnitudes = _averager.Row();
        _dTakenRowSeconds = 1.0 / options._nWaterfallRows;
    } else {
        _dTakenRowSeconds = blockSeconds;
    }
    const int sensitivity = _iSensitivity.load();
    DebugTrace(L"_iSensitivity=%d", sensitivity);
    if (_vWaiting.size() <= _nTaken) {
        _vWaiting.resize(_nTaken + 1);
        _vWaitingDb.resize(_nTaken + 1);
        _vWaitingTime.resize(_nTaken + 1);
    }
    const size_t k = _nTaken++;
    std::vector<uint8_t>& levels = _vWaiting[k];
    std::vector<float>& db = _vWaitingDb[k];
    const int bins = int(record._nPoints / 2);
    const int count = std::max(std::min(bins, int(magnitudes.size())), 0);
    levels.resize(size_t(count));
    const bool dbColours = options._amplitude == AmplitudeScale::Dbfs;
    const bool readout = options._bCursorReadout;
    if (readout) {
        db.resize(size_t(count));
        _vWaitingTime[k] = Clock::now();
    } else {
        db.clear();
    }
    const DbfsConverter toDbfs(record._nPoints);
    const ColourMap map = options._colourMap;
    for (int i = 0; i < count; ++i) {
        const double m = magnitudes[size_t(i)];
        if (map != ColourMap::Classic) {
            // A continuous map: the level's place on the dBFS scale, or octaves of the linear one.
            const double level = toDbfs(m);
            levels[size_t(i)] = uint8_t(ColourMaps::Index(
                dbColours ? ColourMaps::DbPosition(level, options._dTopDb, options._dRangeDb)
                          : ColourMaps::LevelPosition(WaterfallGeometry::Level(m, sensitivity))));
            if (readout)
                db[size_t(i)] = float(level);
            continue;
        }
        if (!dbColours && !readout) {
            levels[size_t(i)] =
                uint8_t(WaterfallGeometry::LevelIndex(WaterfallGeometry::Level(m, sensitivity)));
            continue;
        }
        const double level = toDbfs(m);
        levels[size_t(i)] = uint8_t(
            dbColours ? DbColourScale::ColourIndex(level, options._dTopDb, options._dRangeDb)
                      : WaterfallGeometry::LevelIndex(WaterfallGeometry::Level(m, sensitivity)));
        if (readout)
            db[size_t(i)] = float(level);
    }
    _nTakenBins = bins;
    _iTakenRate = record._iSampleRate;
}

void WaterfallRenderer::DrawFrame(const DisplayOptions&) {
    const size_t taken = std::exchange(_nTaken, 0);
    if (taken == 0)
        return;
    _nBins = _nTakenBins;
    _iRate = _iTakenRate;
    _dRowSeconds = _dTakenRowSeconds;
    _drawnOptions = _takenOptions;
    const DisplayOptions& options = _drawnOptions;
    if (std::exchange(_bRestart, false))
        _iRow = 0;
    const bool drawable = _surface.BeginDraw();
    const float width = _surface.Width();
    const float height = _surface.Height();
    if (drawable)
        _rowsSize = QSize(int(width), int(height));
    const FrequencyAxis axis = options.FrequencyAxisFor(width, _iRate, uint32_t(_nBins) * 2);
    bool direct = drawable && _surface.CanWritePixels();
    // Zoomed or panned since the rows on the picture were drawn: they are drawn again first.
    const bool moveRows = drawable && options._view != _rowsView && _iRow > 0;
    if (drawable) {
        size_t most = 0;
        for (size_t k = 0; k < taken; ++k)
            most = std::max(most, _vWaiting[k].size());
        for (int y = 0; moveRows && y < _iRow && size_t(y) < _vKeptLevels.size(); ++y)
            most = std::max(most, _vKeptLevels[size_t(y)].size());
        PlaceSpans(axis, width, most);
        direct = direct && _bSpansDirect;
        _rowsView = options._view;
    }
    if (drawable)
        CollectFigures(axis);
    const bool written = direct && _picture.Begin(_surface, _figures);

    // The readout's record follows the picture: its size and axis, rows wiped with it.
    std::unique_lock readoutLock(_csReadout, std::defer_lock);
    const bool readout = options._bCursorReadout && drawable;
    if (readout) {
        readoutLock.lock();
        const int w = int(width), h = int(height);
        if (w != _iReadoutWidth || h != _iReadoutHeight) {
            _iReadoutWidth = w;
            _iReadoutHeight = h;
            _vReadoutLevels.assign(size_t(w) * size_t(h), 0.0f);
            _vReadoutFilled.assign(size_t(h), 0);
            _vReadoutTime.assign(size_t(h), Clock::time_point{});
        }
        _readoutAxis = axis;
    } else {
        const std::lock_guard lock(_csReadout);
        if (!_vReadoutLevels.empty() || _iReadoutWidth != 0) {
            // Off: the memory goes, and the readout has nothing to read.
            _vReadoutLevels = {};
            _vReadoutFilled = {};
            _vReadoutTime = {};
            _iReadoutWidth = _iReadoutHeight = 0;
        }
    }

    if (moveRows)
        RedrawKeptRows(axis, written, readout);
    const std::vector<QColor>& palette = Palette(options);
    for (size_t k = 0; k < taken; ++k) {
        const std::vector<uint8_t>& levels = _vWaiting[k];
        if (written) {
            if (_iRow == 0)
                _picture.Clear(_surface);
            WriteRow(levels, palette, _iRow);
        } else if (drawable) {
            DrawRow(levels, axis, _iRow);
        }
        if (drawable)
            KeepRow(_iRow, int(height), levels, _vWaitingDb[k]);
        if (readout)
            KeepReadoutRow(_iRow, k);
        // The row advances whether or not the surface could show the frame.
        _iRow = WaterfallGeometry::NextRow(_iRow, height);
        if (!written && drawable) {
            DrawGrid(_surface);
            DrawFigures(_surface);
        }
    }
    if (readoutLock.owns_lock())
        readoutLock.unlock();
    if (written)
        _picture.End(_surface);
    else
        _picture.Forget();
    _surface.EndDraw();
}

void WaterfallRenderer::DrawIdleFrame(const DisplayOptions& options) {
    const QSize size(int(_surface.Width()), int(_surface.Height()));
    // Rows drawn at another size or with other picture options belong to another scale: they go,
    // and the next row is the top. Zoomed or panned, they are placed on the new frequencies.
    const bool dropRows =
        size != _rowsSize || DropsRows(PictureOf(options), PictureOf(_drawnOptions));
    const bool moveRows = !dropRows && options._view != _rowsView && _iRow > 0;
    _rowsSize = size;
    _drawnOptions = options;
    _rowsView = options._view;
    if (dropRows) {
        _iRow = 0;
        const std::lock_guard lock(_csReadout);
        std::fill(_vReadoutFilled.begin(), _vReadoutFilled.end(), uint8_t(0));
    }
    const FrequencyAxis axis =
        options.FrequencyAxisFor(float(size.width()), _iRate, uint32_t(_nBins) * 2);
    CollectFigures(axis);
    if (moveRows) {
        size_t most = 0;
        for (int y = 0; y < _iRow && size_t(y) < _vKeptLevels.size(); ++y)
            most = std::max(most, _vKeptLevels[size_t(y)].size());
        PlaceSpans(axis, float(size.width()), most);
        const std::lock_guard lock(_csReadout);
        const bool readout = options._bCursorReadout && _iReadoutWidth == size.width() &&
                             _iReadoutHeight == size.height();
        if (readout)
            _readoutAxis = axis;
        const bool written =
            _surface.CanWritePixels() && _bSpansDirect && _picture.Begin(_surface, _figures);
        RedrawKeptRows(axis, written, readout);
        if (written)
            _picture.End(_surface);
        else
            _picture.Forget();
        return;
    }
    if (_surface.CanWritePixels() && _picture.Begin(_surface, _figures)) {
        if (dropRows)
            _picture.Clear(_surface);
        _picture.End(_surface);
        return;
    }
    _picture.Forget();
    if (dropRows)
        _surface.Clear(kClearColour);
    DrawGrid(_surface);
    DrawFigures(_surface);
}

void WaterfallRenderer::PlaceSpans(const FrequencyAxis& axis, float width, size_t most) {
    // Every row has the same segments: bin i covers the same columns in each, and in every frame
    // of the same width, rate, size and axis (placing them takes two logarithms a bin on a
    // logarithmic axis).
    const SpansKey key{int(width),         _iRate, _nBins, _drawnOptions._frequency, most,
                       _drawnOptions._view};
    if (key == _spansKey)
        return;
    _spansKey = key;
    _vSpans.clear();
    _bSpansDirect = true;
    for (size_t i = 0; i < most; ++i) {
        const FrequencyAxis::Span s = axis.BinSpan(uint32_t(i));
        std::optional<QRect> span;
        if (Empty(s))
            span = QRect(); // wholly below a logarithmic axis's low end: not drawn
        else
            span = DrawSurface::HLinePixels(s.x0, s.x1, 0.0f, int(width), 1);
        _bSpansDirect = _bSpansDirect && span.has_value();
        _vSpans.push_back(span.value_or(QRect()));
    }
}

void WaterfallRenderer::KeepRow(int row, int height, const std::vector<uint8_t>& levels,
                                const std::vector<float>& db) {
    // No more than the picture's rows: a lower picture lets the rows below it go.
    if (_vKeptLevels.size() != size_t(std::max(height, 0))) {
        _vKeptLevels.resize(size_t(std::max(height, 0)));
        _vKeptDb.resize(_vKeptLevels.size());
    }
    if (row < 0 || size_t(row) >= _vKeptLevels.size())
        return;
    _vKeptLevels[size_t(row)].assign(levels.begin(), levels.end());
    _vKeptDb[size_t(row)].assign(db.begin(), db.end());
}

void WaterfallRenderer::RedrawKeptRows(const FrequencyAxis& axis, bool written, bool readout) {
    const int rows = std::min(_iRow, int(_vKeptLevels.size()));
    const std::vector<QColor>& palette = Palette(_drawnOptions);
    if (written)
        _picture.Clear(_surface);
    else
        _surface.Clear(kClearColour);
    for (int y = 0; y < rows; ++y) {
        const std::vector<uint8_t>& levels = _vKeptLevels[size_t(y)];
        if (written) {
            WriteRow(levels, palette, y);
        } else {
            DrawRow(levels, axis, y);
        }
        // A row without levels (taken while the readout was off) stays unknown to it.
        if (readout && y < _iReadoutHeight && !ReadoutColumns(y, _vKeptDb[size_t(y)]))
            _vReadoutFilled[size_t(y)] = 0;
    }
    if (!written) {
        DrawGrid(_surface);
        DrawFigures(_surface);
    }
}

bool WaterfallRenderer::ReadoutColumns(int row, const std::vector<float>& db) {
    float* columns = _vReadoutLevels.data() + size_t(row) * size_t(_iReadoutWidth);
    std::fill(columns, columns + _iReadoutWidth, float(kDbfsFloor));
    // Later segments over earlier ones, as the picture has them.
    for (size_t i = 0; i < db.size() && i < _vSpans.size(); ++i) {
        const QRect& span = _vSpans[i];
        const int x0 = std::max(span.left(), 0);
        const int x1 = std::min(span.right() + 1, _iReadoutWidth);
        for (int x = x0; x < x1; ++x)
            columns[x] = db[i];
    }
    return !db.empty();
}

void WaterfallRenderer::KeepReadoutRow(int row, size_t taken) {
    if (row == 0)
        std::fill(_vReadoutFilled.begin(), _vReadoutFilled.end(), uint8_t(0));
    if (row < 0 || row >= _iReadoutHeight)
        return;
    const std::vector<float>& db = _vWaitingDb[taken];
    // A row taken while the readout was off has no levels: it stays unknown.
    _vReadoutFilled[size_t(row)] = ReadoutColumns(row, db) ? 1 : 0;
    _vReadoutTime[size_t(row)] = _vWaitingTime[taken];
    if (!db.empty())
        _stNewestRow = _vWaitingTime[taken];
}

std::optional<QString> WaterfallRenderer::ReadoutAt(QPointF clientPos) const {
    const std::lock_guard lock(_csReadout);
    if (!_readoutAxis.Usable() || _iReadoutWidth <= 0)
        return std::nullopt;
    const double x = clientPos.x(), y = clientPos.y();
    if (!(x >= 0.0 && x < _iReadoutWidth && y >= 0.0 && y < _iReadoutHeight))
        return std::nullopt;
    const CursorReadout::Reading reading = CursorReadout::Read(
        float(x), float(y), _readoutAxis, CursorReadout::BinShape::Segment, nullptr, {});
    // Bins a tenth of a hertz apart or closer need the tenth to tell them apart.
    const int decimals = _readoutAxis.BinHz() < 10.0 ? 1 : 0;
    QString text = QString::fromStdString(FrequencyTicks::FrequencyText(reading.binHz, decimals));
    const int row = int(y), column = int(x);
    if (_vReadoutFilled[size_t(row)]) {
        const double seconds =
            std::chrono::duration<double>(_vReadoutTime[size_t(row)] - _stNewestRow).count();
        const float level = _vReadoutLevels[size_t(row) * size_t(_iReadoutWidth) + size_t(column)];
        // "-0.0" reads oddly for the newest row.
        const double shown = std::round(seconds * 10.0) / 10.0;
        text += QStringLiteral("  ") + QString::number(shown == 0.0 ? 0.0 : shown, 'f', 1) +
                QStringLiteral(" s  ") + QString::number(double(level), 'f', 1) +
                QStringLiteral(" dBFS");
    }
    return text;
}

void WaterfallRenderer::WriteRow(const std::vector<uint8_t>& levels,
                                 const std::vector<QColor>& palette, int row) {
    _vRowSpans.clear();
    _vRowColours.clear();
    for (size_t i = 0; i < levels.size() && i < _vSpans.size(); ++i) {
        if (_vSpans[i].isEmpty())
            continue;
        _vRowSpans.push_back(_vSpans[i]);
        _vRowColours.push_back(palette[levels[i]].rgba());
    }
    _picture.WriteRow(_surface, row, _vRowSpans, _vRowColours);
}

void WaterfallRenderer::DrawRow(const std::vector<uint8_t>& levels, const FrequencyAxis& axis,
                                int y) {
    if (y == 0)
        _surface.Clear(kClearColour);
    const float row = float(y);
    for (size_t i = 0; i < levels.size(); ++i) {
        const FrequencyAxis::Span s = axis.BinSpan(uint32_t(i));
        if (Empty(s))
            continue;
        _surface.DrawLine(QPointF(s.x0, row), QPointF(s.x1, row), Palette(_drawnOptions)[levels[i]],
                          1.0f);
    }
}

void WaterfallRenderer::CollectFigures(const FrequencyAxis& axis) {
    const float width = _surface.Width();
    const float height = _surface.Height();
    const FiguresKey key{int(width), int(height),  _iRate,
                         _nBins,     _dRowSeconds, PictureOf(_drawnOptions)};
    if (key == _figuresKey)
        return; // the same figures as the last frame's
    _figuresKey = key;
    const DisplayOptions& options = _drawnOptions;
    WaterfallPicture::Figures& f = _figures;
    f = WaterfallPicture::Figures{};
    f.width = int(width);
    f.height = int(height);
    f.gridColumns = GridGeometry::VerticalLines(width);
    f.gridRows = GridGeometry::HorizontalFromBottom(height);
    const bool classicLabels =
        options._frequency == FrequencyScale::Linear && !options._bRoundTicks && !axis.Zoomed();
    if (classicLabels) {
        for (const WaterfallGeometry::FrequencyLabel& label :
             WaterfallGeometry::DataLabels(width, _iRate, uint32_t(_nBins) * 2)) {
            const QString text = QString::fromStdString(label.text);
            const float w = _surface.TextWidth(text, kLabelFormatBottom);
            f.labelTexts.push_back(text);
            f.labelBoxes.emplace_back(QPointF(label.x - w / 2.0f, 0.0f),
                                      QPointF(label.x + w / 2.0f, height));
        }
    } else {
        std::vector<FrequencyTicks::Tick> ticks;
        if (options._bRoundTicks || axis.Zoomed()) {
            // Room for the widest of the labels kept: a guess, then the widest text kept, until
            // the texts fit the room they were spaced by (a wider room keeps fewer ticks, whose
            // texts are no wider than those of the denser ones, so this settles at once).
            float room = _surface.TextWidth(OneWord("000 Hz"), kLabelFormatBottom);
            for (int pass = 0; pass < 4; ++pass) {
                ticks = FrequencyTicks::RoundTicks(axis, room + kTickGap);
                float widest = 0.0f;
                for (const FrequencyTicks::Tick& t : ticks)
                    widest =
                        std::max(widest, _surface.TextWidth(OneWord(t.text), kLabelFormatBottom));
                if (widest <= room)
                    break;
                room = widest;
            }
            f.gridColumns.clear();
            for (const FrequencyTicks::Tick& t : ticks) {
                const int column = int(std::floor(t.x));
                if (column > 0 && column < int(width))
                    f.gridColumns.push_back(column);
            }
        } else {
            ticks = FrequencyTicks::HundredPixelTicks(axis);
        }
        for (const FrequencyTicks::Tick& t : ticks) {
            const QString text = OneWord(t.text);
            const float w = _surface.TextWidth(text, kLabelFormatBottom);
            const float left = LabelPlacement::Inside(t.x, w, width);
            f.labelTexts.push_back(text);
            f.labelBoxes.emplace_back(QPointF(left, 0.0f), QPointF(left + w, height));
        }
    }
    // With a continuous map or a set pace, a time axis: at each grid row the time from the top
    // row of the sweep (rows further down were drawn later), clear of the bottom labels.
    if ((options._colourMap != ColourMap::Classic || options._nWaterfallRows > 0) &&
        _dRowSeconds > 0.0) {
        const float lineHeight = float(QFontMetricsF(DrawSurface::LabelFont()).height());
        for (const int y : f.gridRows) {
            if (float(y) < lineHeight || float(y) > height - 2.0f * lineHeight)
                continue;
            const QString text = SecondsText(double(y) * _dRowSeconds);
            const float w = _surface.TextWidth(text, kLabelFormatBottom);
            f.labelTexts.push_back(text);
            f.labelBoxes.emplace_back(QPointF(3.0f, float(y) - lineHeight),
                                      QPointF(3.0f + w, float(y)));
        }
    }
    if (options._amplitude == AmplitudeScale::Dbfs) {
        // Highest levels at the top, as on a colour bar; each band named by its lowest level.
        const std::vector<DbColourScale::Band> bands =
            DbColourScale::Legend(options._dTopDb, options._dRangeDb);
        float textWidth = 0.0f;
        for (const DbColourScale::Band& band : bands)
            textWidth =
                std::max(textWidth, _surface.TextWidth(OneWord(band.text), kLabelFormatBottom));
        const int panelWidth = kLegendPadding + kLegendSwatch + kLegendGap +
                               int(std::ceil(textWidth)) + kLegendPadding;
        const int panelHeight = 2 * kLegendPadding + int(bands.size()) * kLegendLine;
        const int left = int(width) - kLegendPadding - panelWidth;
        const int top = kLegendPadding;
        // Whole or not at all: above the bottom labels' band, inside the window.
        if (left >= 0 && top + panelHeight <= int(height) - WaterfallGeometry::kBottomMargin - 20) {
            f.legendPanel = QRect(left, top, panelWidth, panelHeight);
            for (size_t i = 0; i < bands.size(); ++i) {
                const DbColourScale::Band& band = bands[bands.size() - 1 - i];
                const int lineTop = top + kLegendPadding + int(i) * kLegendLine;
                if (options._colourMap == ColourMap::Classic) {
                    f.legendSwatches.emplace_back(left + kLegendPadding,
                                                  lineTop + (kLegendLine - kLegendSwatch) / 2,
                                                  kLegendSwatch, kLegendSwatch);
                    f.legendColours.push_back(_pBrushLevel[size_t(band.colourIndex)].rgba());
                }
                const QString text = OneWord(band.text);
                const float w = _surface.TextWidth(text, kLabelFormatBottom);
                const float textLeft = float(left + kLegendPadding + kLegendSwatch + kLegendGap);
                f.legendTexts.push_back(text);
                f.legendBoxes.emplace_back(QPointF(textLeft, float(lineTop)),
                                           QPointF(textLeft + w, float(lineTop + kLegendLine)));
            }
            if (options._colourMap != ColourMap::Classic) {
                // A colour bar beside the levels: the map from the top level down to the floor.
                const std::vector<QColor>& colours = MapColours(options._colourMap);
                const int barTop = top + kLegendPadding;
                const int barHeight = int(bands.size()) * kLegendLine;
                for (int i = 0; i < kBarSlices; ++i) {
                    const int y0 = barTop + i * barHeight / kBarSlices;
                    const int y1 = barTop + (i + 1) * barHeight / kBarSlices;
                    f.legendSwatches.emplace_back(left + kLegendPadding, y0, kLegendSwatch,
                                                  y1 - y0);
                    const double t = 1.0 - (double(i) + 0.5) / kBarSlices;
                    f.legendColours.push_back(colours[size_t(ColourMaps::Index(t))].rgba());
                }
            }
        }
    }
}

const std::vector<QColor>& WaterfallRenderer::Palette(const DisplayOptions& options) const {
    return options._colourMap == ColourMap::Classic ? _pBrushLevel : MapColours(options._colourMap);
}

void WaterfallRenderer::DrawGrid(DrawSurface& surface) {
    const float width = surface.Width();
    const float height = surface.Height();
    _vGridColumns = GridGeometry::VerticalLines(width);
    if (_figuresKey.width == int(width) && _figuresKey.height == int(height))
        _vGridColumns = _figures.gridColumns; // the columns at the round ticks, if any
    for (int x : _vGridColumns)
        surface.DrawVLine(float(x), 0.0f, height, kBrushGrid);
    _vGridRows = GridGeometry::HorizontalFromBottom(height);
    for (int y : _vGridRows)
        surface.DrawHLine(0.0f, width, float(y), kBrushGrid);
}

void WaterfallRenderer::DrawFigures(DrawSurface& surface) {
    const WaterfallPicture::Figures& f = _figures;
    for (size_t i = 0; i < f.labelTexts.size(); ++i)
        surface.DrawText(f.labelTexts[i], f.labelBoxes[i], kBrushWhite, kLabelFormatBottom);
    if (f.legendPanel.isEmpty())
        return;
    const auto fill = [&surface](const QRect& r, QColor colour) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            surface.DrawHLine(float(r.left()), float(r.right() + 1), float(y), colour);
    };
    fill(f.legendPanel, kClearColour);
    for (size_t i = 0; i < f.legendSwatches.size(); ++i)
        fill(f.legendSwatches[i], QColor::fromRgb(f.legendColours[i]));
    for (size_t i = 0; i < f.legendTexts.size(); ++i)
        surface.DrawText(f.legendTexts[i], f.legendBoxes[i], kBrushWhite, kLabelFormatBottom);
}
