#include "display/ViewOScopeCtrlFreq.h"

#include "display/geometry/ScopeSensitivity.h"
#include "dsp/SpectrumTransform.h"
#include "markers/DlgMarkerManager.h"
#include "markers/MarkerFile.h"
#include "platform/core/DebugTrace.h"
#include "platform/core/Profile.h"
#include "platform/desktop/MessageBox.h"
#include "platform/ribbon/Ribbon.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

namespace {

constexpr float kMarkerWidth = 3.0f;

int64_t SystemUtcSeconds() {
    using namespace std::chrono;
    return floor<seconds>(system_clock::now()).time_since_epoch().count();
}

} // namespace

ViewOScopeCtrlFreq::ViewOScopeCtrlFreq(RibbonBar* pRibbon, QWidget* parent, UtcClock clock)
    : ViewOScopeCtrl(pRibbon, parent),
      _clock(clock ? std::move(clock) : UtcClock(SystemUtcSeconds)), _stLastClear(_clock()) {}

ViewOScopeCtrlFreq::~ViewOScopeCtrlFreq() = default;

bool ViewOScopeCtrlFreq::OnCreate() {
    _iSensitivity = Profile::Get(Settings::Sensitivity);
    _iRefreshInterval = Profile::Get(Settings::RefreshInterval);
    _iSampleRate = uint32_t(Profile::Get(Settings::SampleRate));

    ShowSliders();

    _vMarkers.Assign(LoadMarkers(MarkerFilePath()));
    return true;
}

void ViewOScopeCtrlFreq::ShowSliders() const {
    // The slider stands where the Sensitivity command would derive the stored value from.
    PositionSliders(Cmd::ID_SLD_SENSITIVITY,
                    ScopeSensitivity::SliderPosition(_iSensitivity.load()));
    for (RibbonSlider* slider : Sliders(Cmd::ID_SD_REFRESHINTERVAL)) {
        slider->SetPos(_iRefreshInterval.load(), true);
        slider->SetZoomIncrement(1);
    }
}

bool ViewOScopeCtrlFreq::OnCmdMsg(int id, CmdUI* pCmdUI) {
    void (ViewOScopeCtrlFreq::*handler)() = nullptr;
    switch (id) {
    case Cmd::ID_SLD_SENSITIVITY:
        handler = &ViewOScopeCtrlFreq::OnSensitivity;
        break;
    case Cmd::ID_SD_REFRESHINTERVAL:
        handler = &ViewOScopeCtrlFreq::OnRefreshInterval;
        break;
    case Cmd::ID_CLS:
        handler = &ViewOScopeCtrlFreq::OnClearScreen;
        break;
    case Cmd::ID_ADDFRQMARKER:
        handler = &ViewOScopeCtrlFreq::OnAddMarker;
        break;
    default:
        return ViewOScopeCtrl::OnCmdMsg(id, pCmdUI);
    }
    if (pCmdUI == nullptr)
        (this->*handler)();
    return true;
}

void ViewOScopeCtrlFreq::OnSensitivity() {
    int pos = 0;
    if (!LastSliderPos(Cmd::ID_SLD_SENSITIVITY, &pos))
        return;
    const int sensitivity = ScopeSensitivity::FromSlider(pos);
    DebugTrace(L"_iSensitivity=%d=%d", sensitivity, pos);
    _iSensitivity = sensitivity;
    Profile::Set(Settings::Sensitivity, sensitivity);
}

void ViewOScopeCtrlFreq::OnRefreshInterval() {
    int pos = 0;
    if (!LastSliderPos(Cmd::ID_SD_REFRESHINTERVAL, &pos))
        return;
    const int interval = std::max(pos, 0);
    _iRefreshInterval = interval;
    Profile::Set(Settings::RefreshInterval, interval);
}

void ViewOScopeCtrlFreq::OnClearScreen() {
    _bClearScreen = true;
    if (_onClearScreen)
        _onClearScreen();
}

void ViewOScopeCtrlFreq::OnAddMarker() {
    RunMarkerDialog();
    // Saved whichever way the dialog closed: its edits are already in the list.
    SaveMarkerList();
}

void ViewOScopeCtrlFreq::RunMarkerDialog() {
    DlgMarkerManager dialog(this, &_vMarkers, _iSampleRate.load());
    dialog.exec();
}

void ViewOScopeCtrlFreq::SaveMarkerList() {
    const QString path = MarkerFilePath();
    QString reason;
    if (!SaveMarkers(path, _vMarkers.Values(), &reason))
        AppMessageBox().Show(MarkerSaveFailureText(path, reason), MessageBoxLayer::Icon::Error);
}

void ViewOScopeCtrlFreq::DrawScope(SpectrumTransform* pTransform) {
    if (!IsCreated() || pTransform == nullptr)
        return;
    _pTransform = pTransform;
    if (pTransform->_iSampleRate != 0)
        _iSampleRate = pTransform->_iSampleRate;

    if (!_surface.BeginDraw()) {
        // No area yet: nothing to draw, and no clear request or span is used up.
        _surface.EndDraw();
        return;
    }
    const float width = _surface.Width();
    const float height = _surface.Height();
    const uint32_t count =
        std::min<uint32_t>(pTransform->_nPoints / 2, uint32_t(pTransform->_vMagnitude.size()));
    const double pixelsPerBin = SpectrumGeometry::PixelsPerBin(width, pTransform->_nPoints);

    // Sized by the first frame and reused: N does not change while the program runs.
    if (_pPoints.size() < size_t(count) + 2) {
        _pPoints.assign(size_t(pTransform->_nPoints) + 10, SpectrumGeometry::Point{0.0f, 0.0f});
        _vPolygon.assign(_pPoints.size(), QPointF());
    }

    const bool clearRequested = _bClearScreen.exchange(false);
    const bool cleared = _stLastClear.NextFrame(clearRequested, _iRefreshInterval.load(), _clock());
    if (cleared)
        _surface.Clear(kClearColour);

    if (count > 0) {
        SpectrumGeometry::Outline(pTransform->_vMagnitude.data(), count, pixelsPerBin, width,
                                  height, _iSensitivity.load(), _pPoints.data());
        // Points 0 .. count: the outline's closing point (0, H) is the surface's own bottom edge.
        for (uint32_t i = 0; i <= count; ++i)
            _vPolygon[i] = QPointF(_pPoints[i].x, _pPoints[i].y);
        _surface.FillAreaUnderPolyline(_vPolygon.data(), int(count) + 1, height, kBrushFill);
    }

    DrawGrid(_surface);
    DrawFrequencyLabels(_surface, *pTransform, pixelsPerBin, cleared);
    DrawMarkers(_surface, *pTransform, pixelsPerBin);
    _surface.EndDraw();
    _pTransform = nullptr;
}

void ViewOScopeCtrlFreq::DrawGrid(DrawSurface& surface) {
    const float width = surface.Width();
    const float height = surface.Height();
    SpectrumGeometry::GridColumns(width, _vColumns);
    for (const int x : _vColumns)
        surface.DrawVLine(float(x), 0.0f, height, kBrushGrid);
    SpectrumGeometry::GridRows(height, _vRows);
    for (const int y : _vRows)
        surface.DrawHLine(0.0f, width, float(y), kBrushGrid);
}

void ViewOScopeCtrlFreq::DrawFrequencyLabels(DrawSurface& surface,
                                             const SpectrumTransform& transform,
                                             double pixelsPerBin, bool cleared) {
    const float height = surface.Height();
    SpectrumGeometry::LabelColumns(int(surface.Width()), _vColumns);
    for (const int x : _vColumns) {
        const QString text = QString::number(SpectrumGeometry::LabelFrequency(
            x, pixelsPerBin, transform._iSampleRate, transform._nPoints));
        const float w = surface.TextWidth(text, kLabelFormatBottom);
        const QRectF box(x - w / 2.0f, 0.0f, w, height);
        if (cleared) {
            surface.DrawText(text, box, kBrushWhite, kLabelFormatBottom);
            surface.DrawText(text, box, kBrushWhite, kLabelFormatTop);
        } else {
            surface.DrawText(text, box, kBrushMarker, kLabelFormatBottom);
        }
    }
}

void ViewOScopeCtrlFreq::DrawMarkers(DrawSurface& surface, const SpectrumTransform& transform,
                                     double pixelsPerBin) {
    const float width = surface.Width();
    const float height = surface.Height();
    _vMarkers.CopyTo(_vMarkerCopy);
    for (const int32_t frequency : _vMarkerCopy) {
        const std::optional<float> x = SpectrumGeometry::MarkerX(frequency, transform._iSampleRate,
                                                                 transform._nPoints, pixelsPerBin);
        // Lines far outside the window are skipped rather than handed to the renderer.
        if (!x || !SpectrumGeometry::LineTouchesClient(*x, kMarkerWidth, width))
            continue;
        // A 3-pixel line from (x, 0) to (x, H) with flat caps is the rectangle of half its width
        // either side of x: drawn as the area under a flat polyline it takes the surface's fast
        // path, with the same pixels.
        const QPointF top[2] = {QPointF(*x - kMarkerWidth / 2.0f, 0.0),
                                QPointF(*x + kMarkerWidth / 2.0f, 0.0)};
        surface.FillAreaUnderPolyline(top, 2, height, kBrushMarker);
    }
}
