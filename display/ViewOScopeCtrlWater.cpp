#include "display/ViewOScopeCtrlWater.h"

#include "display/geometry/GridGeometry.h"
#include "display/geometry/ScopeSensitivity.h"
#include "display/geometry/WaterfallGeometry.h"
#include "dsp/SpectrumTransform.h"
#include "platform/core/DebugTrace.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"

namespace {

std::vector<QColor> LevelColours() {
    std::vector<QColor> colours;
    for (const WaterfallGeometry::Rgb& c : WaterfallGeometry::kLevelColours)
        colours.emplace_back(c.r, c.g, c.b);
    return colours;
}

} // namespace

ViewOScopeCtrlWater::ViewOScopeCtrlWater(RibbonBar* pRibbon, QWidget* parent)
    : ViewOScopeCtrl(pRibbon, parent), _pBrushLevel(LevelColours()) {}

ViewOScopeCtrlWater::~ViewOScopeCtrlWater() = default;

bool ViewOScopeCtrlWater::OnCreate() {
    LoadPlainSensitivity(_iSensitivity, Settings::SensitivityWater);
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

void ViewOScopeCtrlWater::DrawScope(SpectrumTransform* pTransform) {
    if (!IsCreated() || pTransform == nullptr)
        return;
    const int sensitivity = _iSensitivity.load();
    DebugTrace(L"_iSensitivity=%d", sensitivity);

    const bool drawable = _surface.BeginDraw();
    const float width = _surface.Width();
    const float height = _surface.Height();
    const int bins = int(pTransform->_nPoints / 2);
    const int available = int(pTransform->_vMagnitude.size());
    const double binWidth = bins > 0 ? double(width) / bins : 0.0;
    if (drawable) {
        if (_iRow == 0)
            _surface.Clear(kClearColour);
        const float row = float(_iRow);
        for (int i = 0; i < bins && i < available; ++i) {
            const int level =
                WaterfallGeometry::Level(pTransform->_vMagnitude[size_t(i)], sensitivity);
            const WaterfallGeometry::Segment s = WaterfallGeometry::BinSegment(i, binWidth);
            _surface.DrawLine(QPointF(s.x0, row), QPointF(s.x1, row),
                              _pBrushLevel[size_t(WaterfallGeometry::LevelIndex(level))], 1.0f);
        }
    }
    // The row advances whether or not the surface could show the frame.
    _iRow = WaterfallGeometry::NextRow(_iRow, height);
    if (drawable) {
        DrawGrid(_surface);
        DrawFrequencyLabels(_surface, *pTransform);
    }
    _surface.EndDraw();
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

void ViewOScopeCtrlWater::DrawFrequencyLabels(DrawSurface& surface,
                                              const SpectrumTransform& transform) {
    const float width = surface.Width();
    const float height = surface.Height();
    DebugTrace(L"%d=%d=%d=%d", 0, 0, int(width), int(height));
    // The labels name the bins drawn under them, at this width, rate and size.
    for (const WaterfallGeometry::FrequencyLabel& label :
         WaterfallGeometry::DataLabels(width, transform._iSampleRate, transform._nPoints)) {
        DebugTrace(L"frq=%d=%d", int(label.frequency), int(label.frequency % 10));
        const QString text = QString::fromStdString(label.text);
        const float w = surface.TextWidth(text, kLabelFormatBottom);
        const QRectF box(QPointF(label.x - w / 2.0f, 0.0f), QPointF(label.x + w / 2.0f, height));
        surface.DrawText(text, box, kBrushWhite, kLabelFormatBottom);
    }
}
