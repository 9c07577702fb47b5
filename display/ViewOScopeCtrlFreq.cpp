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
#include <utility>

namespace {

constexpr float kMarkerWidth = 3.0f;

int64_t SystemUtcSeconds() {
    using namespace std::chrono;
    return floor<seconds>(system_clock::now()).time_since_epoch().count();
}

} // namespace

ViewOScopeCtrlFreq::ViewOScopeCtrlFreq(RibbonBar* pRibbon, QWidget* parent, UtcClock clock)
    : ViewOScopeCtrl(pRibbon, parent), _iPoints(SpectrumTransform::kPoints),
      _clock(clock ? std::move(clock) : UtcClock(SystemUtcSeconds)), _stLastClear(_clock()),
      _picture({kClearColour, kBrushFill, kBrushGrid, kBrushWhite, kBrushMarker}) {}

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
    // Wiped at once, also while capture is stopped; a frame of results waiting wipes as well.
    Redraw();
}

void ViewOScopeCtrlFreq::OnAddMarker() {
    const std::vector<int32_t> before = _vMarkers.Values();
    RunMarkerDialog();
    // Saved whichever way the dialog closed: its edits are already in the list.
    SaveMarkerList();
    // Lines of removed markers must not stay in the pile.
    if (_vMarkers.Values() != before)
        Redraw();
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

void ViewOScopeCtrlFreq::TakeResult(const SpectrumTransform& transform) {
    if (transform._iSampleRate != 0)
        _iSampleRate = transform._iSampleRate;
    if (_vWaiting.size() <= _nTaken)
        _vWaiting.resize(_nTaken + 1);
    Waiting& w = _vWaiting[_nTaken++];
    const size_t count = std::min<size_t>(transform._nPoints / 2, transform._vMagnitude.size());
    w.magnitudes.assign(transform._vMagnitude.begin(),
                        transform._vMagnitude.begin() + std::ptrdiff_t(count));
    w.sampleRate = transform._iSampleRate;
    w.nPoints = transform._nPoints;
    if (transform._nPoints != 0)
        _iPoints = transform._nPoints;
    w.sensitivity = _iSensitivity.load();
    w.seconds = _clock();
}

void ViewOScopeCtrlFreq::MakeOutline(Waiting& w, float width, float height) {
    const auto count = uint32_t(w.magnitudes.size());
    w.outline.clear();
    if (count == 0)
        return;
    // Sized by the first frame and reused: N does not change while the program runs.
    if (_pPoints.size() < size_t(count) + 2)
        _pPoints.assign(size_t(w.nPoints) + 10, SpectrumGeometry::Point{0.0f, 0.0f});
    SpectrumGeometry::Outline(w.magnitudes.data(), count,
                              SpectrumGeometry::PixelsPerBin(width, w.nPoints), width, height,
                              w.sensitivity, _pPoints.data());
    // Points 0 .. count: the outline's closing point (0, H) is the surface's own bottom edge.
    for (uint32_t i = 0; i <= count; ++i)
        w.outline.emplace_back(_pPoints[i].x, _pPoints[i].y);
}

void ViewOScopeCtrlFreq::DrawFrame() {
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
    for (size_t k = 0; k < taken; ++k) {
        Waiting& w = _vWaiting[k];
        const bool clearRequested = _bClearScreen.exchange(false);
        w.cleared = _stLastClear.NextFrame(clearRequested, _iRefreshInterval.load(), w.seconds);
        MakeOutline(w, width, height);
    }
    _vMarkerCopy.clear();
    _vMarkers.CopyTo(_vMarkerCopy);

    // One pass over what changes, when every result has the same rate (it changes only between
    // two runs of the worker, which draws what it took before it ends).
    const Waiting& last = _vWaiting[taken - 1];
    bool sameRate = true;
    for (size_t k = 0; k < taken; ++k)
        sameRate = sameRate && _vWaiting[k].sampleRate == last.sampleRate &&
                   _vWaiting[k].nPoints == last.nPoints;
    bool drawn = false;
    if (sameRate && _surface.CanWritePixels()) {
        CollectFigures(last.sampleRate, last.nPoints,
                       SpectrumGeometry::PixelsPerBin(width, last.nPoints));
        _vSpectra.clear();
        for (size_t k = 0; k < taken; ++k) {
            const Waiting& w = _vWaiting[k];
            _vSpectra.push_back({w.outline.data(), int(w.outline.size()), w.cleared});
        }
        drawn = _picture.Draw(_surface, _figures, _vSpectra);
    }
    if (!drawn) {
        _picture.Forget();
        for (size_t k = 0; k < taken; ++k)
            DrawOne(_vWaiting[k]);
    }
    _surface.EndDraw();
}

void ViewOScopeCtrlFreq::DrawIdleFrame() {
    // As a clearing frame of a spectrum without points draws it; the picture then knows what it
    // holds, and the next frame piles onto it or wipes it.
    _vMarkerCopy.clear();
    _vMarkers.CopyTo(_vMarkerCopy);
    Waiting idle;
    idle.sampleRate = _iSampleRate.load();
    idle.nPoints = _iPoints.load();
    idle.cleared = true;
    bool drawn = false;
    if (_surface.CanWritePixels()) {
        CollectFigures(idle.sampleRate, idle.nPoints,
                       SpectrumGeometry::PixelsPerBin(_surface.Width(), idle.nPoints));
        _vSpectra.assign(1, SpectrumPicture::Spectrum{nullptr, 0, true});
        drawn = _picture.Draw(_surface, _figures, _vSpectra);
    }
    if (!drawn) {
        _picture.Forget();
        DrawOne(idle);
    }
}

void ViewOScopeCtrlFreq::CollectFigures(uint32_t sampleRate, uint32_t nPoints,
                                        double pixelsPerBin) {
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
        f.labelBoxes.emplace_back(x - w / 2.0f, 0.0f, w, height);
    }
    f.markers.clear();
    for (const int32_t frequency : _vMarkerCopy) {
        const std::optional<float> x =
            SpectrumGeometry::MarkerX(frequency, sampleRate, nPoints, pixelsPerBin);
        if (x && SpectrumGeometry::LineTouchesClient(*x, kMarkerWidth, width))
            f.markers.push_back(*x);
    }
}

void ViewOScopeCtrlFreq::DrawOne(Waiting& w) {
    const float height = _surface.Height();
    const double pixelsPerBin = SpectrumGeometry::PixelsPerBin(_surface.Width(), w.nPoints);
    if (w.cleared)
        _surface.Clear(kClearColour);
    if (!w.outline.empty())
        _surface.FillAreaUnderPolyline(w.outline.data(), int(w.outline.size()), height, kBrushFill);
    DrawGrid(_surface);
    DrawFrequencyLabels(_surface, w.sampleRate, w.nPoints, pixelsPerBin, w.cleared);
    DrawMarkers(_surface, w.sampleRate, w.nPoints, pixelsPerBin);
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

void ViewOScopeCtrlFreq::DrawFrequencyLabels(DrawSurface& surface, uint32_t sampleRate,
                                             uint32_t nPoints, double pixelsPerBin, bool cleared) {
    const float height = surface.Height();
    SpectrumGeometry::LabelColumns(int(surface.Width()), _vColumns);
    for (const int x : _vColumns) {
        const QString text =
            QString::number(SpectrumGeometry::LabelFrequency(x, pixelsPerBin, sampleRate, nPoints));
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

void ViewOScopeCtrlFreq::DrawMarkers(DrawSurface& surface, uint32_t sampleRate, uint32_t nPoints,
                                     double pixelsPerBin) {
    const float width = surface.Width();
    const float height = surface.Height();
    for (const int32_t frequency : _vMarkerCopy) {
        const std::optional<float> x =
            SpectrumGeometry::MarkerX(frequency, sampleRate, nPoints, pixelsPerBin);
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
