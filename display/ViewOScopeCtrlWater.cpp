#include "display/ViewOScopeCtrlWater.h"

#include "display/geometry/GridGeometry.h"
#include "display/geometry/ScopeSensitivity.h"
#include "display/geometry/WaterfallGeometry.h"
#include "dsp/SpectrumTransform.h"
#include "platform/core/DebugTrace.h"
#include "platform/core/Profile.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"

#include <algorithm>
#include <utility>

namespace {

std::vector<QColor> LevelColours() {
    std::vector<QColor> colours;
    for (const WaterfallGeometry::Rgb& c : WaterfallGeometry::kLevelColours)
        colours.emplace_back(c.r, c.g, c.b);
    return colours;
}

} // namespace

ViewOScopeCtrlWater::ViewOScopeCtrlWater(RibbonBar* pRibbon, QWidget* parent)
    : ViewOScopeCtrl(pRibbon, parent), _pBrushLevel(LevelColours()),
      _picture({kClearColour, kBrushGrid, kBrushWhite}) {}

ViewOScopeCtrlWater::~ViewOScopeCtrlWater() = default;

bool ViewOScopeCtrlWater::OnCreate() {
    LoadPlainSensitivity(_iSensitivity, Settings::SensitivityWater);
    // What the labels of the first screen name, until a result comes.
    _iRate = uint32_t(Profile::Get(Settings::SampleRate));
    _nBins = int(SpectrumTransform::kPoints / 2);
    return true;
}

bool ViewOScopeCtrlWater::OnCmdMsg(int id, CmdUI* pCmdUI) {
    return RouteSensitivityOnly(id, pCmdUI, [this] { OnSensitivity(); });
}

void ViewOScopeCtrlWater::ShowSliders() const {
    PositionSliders(Cmd::ID_SLD_SENSITIVITY,
                    ScopeSensitivity::SliderPosition(_iSensitivity.load()));
}

void ViewOScopeCtrlWater::OnSensitivity() {
    TakePlainSensitivity(_iSensitivity, Settings::SensitivityWater);
}

void ViewOScopeCtrlWater::TakeResult(const SpectrumTransform& transform) {
    const int sensitivity = _iSensitivity.load();
    DebugTrace(L"_iSensitivity=%d", sensitivity);
    if (_vWaiting.size() <= _nTaken)
        _vWaiting.resize(_nTaken + 1);
    std::vector<uint8_t>& levels = _vWaiting[_nTaken++];
    const int bins = int(transform._nPoints / 2);
    const int count = std::min(bins, int(transform._vMagnitude.size()));
    levels.resize(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        levels[size_t(i)] = uint8_t(WaterfallGeometry::LevelIndex(
            WaterfallGeometry::Level(transform._vMagnitude[size_t(i)], sensitivity)));
    _nTakenBins = bins;
    _iTakenRate = transform._iSampleRate;
}

void ViewOScopeCtrlWater::DrawFrame() {
    const size_t taken = std::exchange(_nTaken, 0);
    if (taken == 0)
        return;
    _nBins = _nTakenBins;
    _iRate = _iTakenRate;
    const bool drawable = _surface.BeginDraw();
    const float width = _surface.Width();
    const float height = _surface.Height();
    if (drawable)
        _rowsSize = QSize(int(width), int(height));
    const double binWidth = _nBins > 0 ? double(width) / _nBins : 0.0;
    bool written = false;
    if (drawable && _surface.CanWritePixels()) {
        // Every row has the same segments: bin i covers the same columns in each.
        _vSpans.clear();
        bool direct = true;
        size_t most = 0;
        for (size_t k = 0; k < taken; ++k)
            most = std::max(most, _vWaiting[k].size());
        for (size_t i = 0; direct && i < most; ++i) {
            const WaterfallGeometry::Segment s = WaterfallGeometry::BinSegment(int(i), binWidth);
            const std::optional<QRect> span =
                DrawSurface::HLinePixels(s.x0, s.x1, 0.0f, int(width), 1);
            direct = span.has_value();
            if (direct)
                _vSpans.push_back(*span);
        }
        CollectFigures();
        written = direct && _picture.Begin(_surface, _figures);
    }
    if (written) {
        for (size_t k = 0; k < taken; ++k) {
            const std::vector<uint8_t>& levels = _vWaiting[k];
            if (_iRow == 0)
                _picture.Clear(_surface);
            _vRowSpans.clear();
            _vRowColours.clear();
            for (size_t i = 0; i < levels.size() && i < _vSpans.size(); ++i) {
                if (_vSpans[i].isEmpty())
                    continue;
                _vRowSpans.push_back(_vSpans[i]);
                _vRowColours.push_back(_pBrushLevel[levels[i]].rgba());
            }
            _picture.WriteRow(_surface, _iRow, _vRowSpans, _vRowColours);
            _iRow = WaterfallGeometry::NextRow(_iRow, height);
        }
        _picture.End(_surface);
    } else {
        _picture.Forget();
        for (size_t k = 0; k < taken; ++k) {
            if (drawable)
                DrawRow(_vWaiting[k], binWidth);
            // The row advances whether or not the surface could show the frame.
            _iRow = WaterfallGeometry::NextRow(_iRow, height);
            if (drawable) {
                DrawGrid(_surface);
                DrawFrequencyLabels(_surface);
            }
        }
    }
    _surface.EndDraw();
}

void ViewOScopeCtrlWater::DrawIdleFrame() {
    const QSize size(int(_surface.Width()), int(_surface.Height()));
    // Rows drawn at another size belong to another scale: they go, and the next row is the top.
    const bool dropRows = size != _rowsSize;
    _rowsSize = size;
    if (dropRows)
        _iRow = 0;
    if (_surface.CanWritePixels()) {
        CollectFigures();
        if (_picture.Begin(_surface, _figures)) {
            if (dropRows)
                _picture.Clear(_surface);
            _picture.End(_surface);
            return;
        }
    }
    _picture.Forget();
    if (dropRows)
        _surface.Clear(kClearColour);
    DrawGrid(_surface);
    DrawFrequencyLabels(_surface);
}

void ViewOScopeCtrlWater::DrawRow(const std::vector<uint8_t>& levels, double binWidth) {
    if (_iRow == 0)
        _surface.Clear(kClearColour);
    const float row = float(_iRow);
    for (size_t i = 0; i < levels.size(); ++i) {
        const WaterfallGeometry::Segment s = WaterfallGeometry::BinSegment(int(i), binWidth);
        _surface.DrawLine(QPointF(s.x0, row), QPointF(s.x1, row), _pBrushLevel[levels[i]], 1.0f);
    }
}

void ViewOScopeCtrlWater::CollectFigures() {
    const float width = _surface.Width();
    const float height = _surface.Height();
    WaterfallPicture::Figures& f = _figures;
    f.width = int(width);
    f.height = int(height);
    f.gridColumns = GridGeometry::VerticalLines(width);
    f.gridRows = GridGeometry::HorizontalFromBottom(height);
    f.labelTexts.clear();
    f.labelBoxes.clear();
    for (const WaterfallGeometry::FrequencyLabel& label :
         WaterfallGeometry::DataLabels(width, _iRate, uint32_t(_nBins) * 2)) {
        const QString text = QString::fromStdString(label.text);
        const float w = _surface.TextWidth(text, kLabelFormatBottom);
        f.labelTexts.push_back(text);
        f.labelBoxes.emplace_back(QPointF(label.x - w / 2.0f, 0.0f),
                                  QPointF(label.x + w / 2.0f, height));
    }
}

void ViewOScopeCtrlWater::DrawGrid(DrawSurface& surface) {
    const float width = surface.Width();
    const float height = surface.Height();
    _vGridColumns = GridGeometry::VerticalLines(width);
    for (int x : _vGridColumns)
        surface.DrawVLine(float(x), 0.0f, height, kBrushGrid);
    _vGridRows = GridGeometry::HorizontalFromBottom(height);
    for (int y : _vGridRows)
        surface.DrawHLine(0.0f, width, float(y), kBrushGrid);
}

void ViewOScopeCtrlWater::DrawFrequencyLabels(DrawSurface& surface) {
    const float width = surface.Width();
    const float height = surface.Height();
    DebugTrace(L"%d=%d=%d=%d", 0, 0, int(width), int(height));
    // The labels name the bins drawn under them, at this width, rate and size.
    for (const WaterfallGeometry::FrequencyLabel& label :
         WaterfallGeometry::DataLabels(width, _iRate, uint32_t(_nBins) * 2)) {
        DebugTrace(L"frq=%d=%d", int(label.frequency), int(label.frequency % 10));
        const QString text = QString::fromStdString(label.text);
        const float w = surface.TextWidth(text, kLabelFormatBottom);
        const QRectF box(QPointF(label.x - w / 2.0f, 0.0f), QPointF(label.x + w / 2.0f, height));
        surface.DrawText(text, box, kBrushWhite, kLabelFormatBottom);
    }
}
