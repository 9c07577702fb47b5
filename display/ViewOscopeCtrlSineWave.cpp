#include "display/ViewOscopeCtrlSineWave.h"

#include <algorithm>

#include "display/geometry/GridGeometry.h"
#include "display/geometry/ScopeSensitivity.h"
#include "display/geometry/WaveformGeometry.h"
#include "dsp/SpectrumTransform.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"

ViewOscopeCtrlSineWave::ViewOscopeCtrlSineWave(RibbonBar* pRibbon, QWidget* parent)
    : ViewOScopeCtrl(pRibbon, parent) {}

ViewOscopeCtrlSineWave::~ViewOscopeCtrlSineWave() = default;

bool ViewOscopeCtrlSineWave::OnCreate() {
    LoadPlainSensitivity(_iSensitivity, Settings::SensitivityWave);
    return true;
}

bool ViewOscopeCtrlSineWave::OnCmdMsg(int id, CmdUI* pCmdUI) {
    return RouteSensitivityOnly(id, pCmdUI, [this] { OnSensitivity(); });
}

void ViewOscopeCtrlSineWave::ShowSliders() const {
    PositionSliders(Cmd::ID_SLD_SENSITIVITY,
                    ScopeSensitivity::SliderPosition(_iSensitivity.load()));
}

void ViewOscopeCtrlSineWave::OnSensitivity() {
    TakePlainSensitivity(_iSensitivity, Settings::SensitivityWave);
}

void ViewOscopeCtrlSineWave::DrawScope(SpectrumTransform* pTransform) {
    if (!IsCreated() || pTransform == nullptr)
        return;
    const bool drawable = _surface.BeginDraw();
    const float width = _surface.Width();
    const float height = _surface.Height();
    // The trace is the first 512 samples of the block, whatever the transform's size.
    const uint32_t n =
        pTransform->_pSamples ? std::min(pTransform->_nPoints, SpectrumTransform::kPoints) : 0;
    if (_pPoints.size() < size_t(n))
        _pPoints.assign(size_t(n) + 10, ScopePoint{});
    if (n > 0) {
        WaveformGeometry::Points(pTransform->_pSamples, n, width, height, _iSensitivity.load(),
                                 _pPoints.data());
    }
    if (drawable) {
        _surface.Clear(kClearColour);
        for (uint32_t i = 0; i + 1 < n; ++i) {
            const ScopePoint& a = _pPoints[i];
            const ScopePoint& b = _pPoints[i + 1];
            _surface.DrawLine(QPointF(a.x, a.y), QPointF(b.x, b.y), kBrushFill, 1.0f);
        }
        DrawGrid(_surface);
    }
    _surface.EndDraw();
}

void ViewOscopeCtrlSineWave::DrawGrid(DrawSurface& surface) {
    const float width = surface.Width();
    const float height = surface.Height();
    _vGridColumns = GridGeometry::VerticalLines(width);
    for (int x : _vGridColumns)
        surface.DrawVLine(float(x), 0.0f, height, kBrushGrid);
    _vGridRows = GridGeometry::HorizontalFromMiddle(height);
    for (int y : _vGridRows)
        surface.DrawHLine(0.0f, width, float(y), kBrushGrid);
}
