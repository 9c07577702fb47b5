#include "display/ViewOscopeCtrlSineWave.h"

#include <algorithm>

#include "display/geometry/GridGeometry.h"
#include "display/geometry/ScopeSensitivity.h"
#include "display/geometry/WaveformGeometry.h"
#include "dsp/SpectrumRecord.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"

#include <utility>

ViewOscopeCtrlSineWave::ViewOscopeCtrlSineWave(RibbonBar* pRibbon, QWidget* parent)
    : ViewOScopeCtrl(pRibbon, parent), _picture({kClearColour, kBrushFill, kBrushGrid}) {}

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

void ViewOscopeCtrlSineWave::TakeResult(const SpectrumRecord& record) {
    // Each frame replaces the whole picture: only the newest result shows.
    // The trace is the first 512 samples of the block, whatever the transform's size; a shorter
    // block shows none.
    constexpr uint32_t kTrace = 512;
    const uint32_t n = record._nSamples >= kTrace ? kTrace : 0;
    _vSamples.assign(record._pSamples, record._pSamples + n);
    _iTakenSensitivity = _iSensitivity.load();
    _bTaken = true;
}

void ViewOscopeCtrlSineWave::DrawFrame() {
    if (!std::exchange(_bTaken, false))
        return;
    // The taken samples become the shown ones; the next TakeResult overwrites the old storage.
    std::swap(_vShown, _vSamples);
    _iShownSensitivity = _iTakenSensitivity;
    if (_surface.BeginDraw())
        DrawTrace();
    _surface.EndDraw();
}

void ViewOscopeCtrlSineWave::DrawIdleFrame() {
    DrawTrace();
}

void ViewOscopeCtrlSineWave::DrawTrace() {
    const float width = _surface.Width();
    const float height = _surface.Height();
    const auto n = uint32_t(_vShown.size());
    if (_pPoints.size() < size_t(n))
        _pPoints.assign(size_t(n) + 10, ScopePoint{});
    if (n > 0) {
        WaveformGeometry::Points(_vShown.data(), n, width, height, _iShownSensitivity,
                                 _pPoints.data());
    }
    bool written = false;
    if (_surface.CanWritePixels()) {
        _figures.width = int(width);
        _figures.height = int(height);
        _figures.gridColumns = GridGeometry::VerticalLines(width);
        _figures.gridRows = GridGeometry::HorizontalFromMiddle(height);
        _vTrace.clear();
        for (uint32_t i = 0; i < n; ++i)
            _vTrace.emplace_back(_pPoints[i].x, _pPoints[i].y);
        written = _picture.Draw(_surface, _figures, _vTrace.data(), int(n));
    }
    if (!written) {
        _picture.Forget();
        _surface.Clear(kClearColour);
        for (uint32_t i = 0; i + 1 < n; ++i) {
            const ScopePoint& a = _pPoints[i];
            const ScopePoint& b = _pPoints[i + 1];
            _surface.DrawLine(QPointF(a.x, a.y), QPointF(b.x, b.y), kBrushFill, 1.0f);
        }
        DrawGrid(_surface);
    }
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
