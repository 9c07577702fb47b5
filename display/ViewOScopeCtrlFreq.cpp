/*
 * Turns ribbon commands, the wheel, mouse drags and keys into changes of the renderer's settings
 * or of the visible frequency and level ranges. Wheel zooms, pans and boxes end in SetView, which
 * clamps the new ranges and redraws only on a real change. A drag lives in _gesture from press to
 * release: a plain one pans while it moves, one begun with Shift draws a box that is applied on
 * release. Pointer positions pass through PicturePoint first, because the axes are built from the
 * picture's size.
 */
#include "display/ViewOScopeCtrlFreq.h"

#include "display/geometry/ScopeSensitivity.h"
#include "display/geometry/ZoomView.h"
#include "platform/core/DebugTrace.h"
#include "platform/core/Profile.h"
#include "platform/ribbon/Ribbon.h"
#include "res/CommandIds.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

// The base is constructed before _renderer, so _surface already exists when the renderer takes it.
ViewOScopeCtrlFreq::ViewOScopeCtrlFreq(RibbonBar* pRibbon, QWidget* parent, UtcClock clock)
    : ViewOScopeCtrl(pRibbon, parent), _renderer(_surface, std::move(clock)) {
    Attach(_renderer);
}

ViewOScopeCtrlFreq::~ViewOScopeCtrlFreq() = default;

void ViewOScopeCtrlFreq::SetReferences(ReferenceOverlayPtr overlay) {
    _renderer.SetReferences(std::move(overlay));
    Redraw();
}

bool ViewOScopeCtrlFreq::OnCreate() {
    // Stored values are loaded before ShowSliders, which positions the sliders from the current
    // ones.
    _renderer.SetSensitivity(Profile::Get(Settings::Sensitivity));
    _renderer.SetRefreshInterval(Profile::Get(Settings::RefreshInterval));

    ShowSliders();
    return true;
}

void ViewOScopeCtrlFreq::ShowSliders() const {
    // The slider stands where the Sensitivity command would derive the stored value from.
    PositionSliders(Cmd::ID_SLD_SENSITIVITY, ScopeSensitivity::SliderPosition(Sensitivity()));
    for (RibbonSlider* slider : Sliders(Cmd::ID_SD_REFRESHINTERVAL)) {
        slider->SetPos(RefreshInterval(), true);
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
    default:
        return ViewOScopeCtrl::OnCmdMsg(id, pCmdUI);
    }
    // With a pCmdUI this is only an update request: the id is reported as handled, but nothing
    // runs.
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
    _renderer.SetSensitivity(sensitivity);
    Profile::Set(Settings::Sensitivity, sensitivity);
}

void ViewOScopeCtrlFreq::OnRefreshInterval() {
    int pos = 0;
    if (!LastSliderPos(Cmd::ID_SD_REFRESHINTERVAL, &pos))
        return;
    const int interval = std::max(pos, 0);
    _renderer.SetRefreshInterval(interval);
    Profile::Set(Settings::RefreshInterval, interval);
}

void ViewOScopeCtrlFreq::OnClearScreen() {
    // Requested before Redraw, so that the idle frame drawn there already finds the request.
    _renderer.RequestClear();
    if (_onClearScreen)
        _onClearScreen();
    // Wiped at once, also while capture is stopped; a frame of results waiting wipes as well.
    Redraw();
}

std::optional<QString> ViewOScopeCtrlFreq::ReadoutAt(QPointF clientPos) const {
    return _renderer.ReadoutAt(clientPos, Options(), _fWidth.load(), _fHeight.load());
}

// ---- Zoom and pan ----

namespace {

// A box narrower or lower than this is taken as no box on that axis.
constexpr double kLeastBoxPixels = 4.0;

} // namespace

void ViewOScopeCtrlFreq::PaintVector(QPainter& painter, QSizeF size) {
    // Keeps the worker from changing the renderer's frame state while it is painted; the worker's
    // next frame waits until this returns.
    const std::unique_lock lock = LockFrame();
    _renderer.PaintVector(painter, Options(), size);
}

// Removes the frame's border: with contents starting at (2, 2), widget point (10, 10) is picture
// point (8, 8).
QPointF ViewOScopeCtrlFreq::PicturePoint(QPointF widgetPos) const {
    return widgetPos - QPointF(contentsRect().topLeft());
}

FrequencyAxis ViewOScopeCtrlFreq::CurrentFrequencyAxis() const {
    return Options().FrequencyAxisFor(_fWidth.load(), _renderer.SampleRate(), _renderer.Points());
}

AmplitudeAxis ViewOScopeCtrlFreq::CurrentAmplitudeAxis() const {
    return Options().AmplitudeAxisFor(_fHeight.load(), Sensitivity());
}

void ViewOScopeCtrlFreq::SetView(const FrequencyView& frequency, const LevelView& level) {
    DisplayOptions options = Options();
    options._view = frequency;
    options._level = level;
    // Clamped before the comparison, so that pushing on against a limit counts as no change and
    // neither redraws nor emits.
    options = options.Clamped();
    if (options == Options())
        return;
    // Set before the signal, so that a receiver asking for Options() gets the new view.
    SetDisplayOptions(options);
    emit ViewChanged(options._view, options._level);
}

void ViewOScopeCtrlFreq::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units: 240 gives 2 steps, 60 from a fine wheel gives half a step, and
    // a negative turn gives the reciprocal factor.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0 || !IsCreated()) {
        event->ignore();
        return;
    }
    event->accept();
    const double factor = std::pow(kZoomPerStep, steps);
    const QPointF at = PicturePoint(event->position());
    const DisplayOptions options = Options();
    if (event->modifiers() & Qt::ControlModifier) {
        // Levels zoom on the dBFS scale alone; on another scale the event is still consumed and
        // the view stays.
        if (options._amplitude == AmplitudeScale::Dbfs)
            SetView(options._view,
                    ZoomView::ZoomLevel(CurrentAmplitudeAxis(), float(at.y()), factor));
        return;
    }
    SetView(ZoomView::ZoomFrequency(CurrentFrequencyAxis(), at.x(), factor), options._level);
}

void ViewOScopeCtrlFreq::mousePressEvent(QMouseEvent* event) {
    ViewOScopeCtrl::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !IsCreated())
        return;
    const DisplayOptions options = Options();
    const QPointF at = PicturePoint(event->position());
    // Keeps the views as they were at the press. Shift is read only here, so releasing it during
    // the drag does not turn a box into a pan.
    _gesture = Gesture{
        at,   at, options._view, options._level, (event->modifiers() & Qt::ShiftModifier) != 0,
        false};
}

void ViewOScopeCtrlFreq::mouseMoveEvent(QMouseEvent* event) {
    ViewOScopeCtrl::mouseMoveEvent(event);
    if (!_gesture || !(event->buttons() & Qt::LeftButton))
        return;
    Gesture& g = *_gesture;
    // Taken before g.now moves on, because the old box has to be repainted too.
    const QRectF before = QRectF(g.start, g.now).normalized();
    g.now = PicturePoint(event->position());
    const QPointF moved = g.now - g.start;
    // The threshold applies only until the drag has begun. With a drag distance of 10, a move of 6
    // right and 3 down (9) is still a click; afterwards even a return to the start counts.
    if (!g.moving && moved.manhattanLength() < QApplication::startDragDistance())
        return;
    g.moving = true;
    if (g.box) {
        const QRectF after = QRectF(g.start, g.now).normalized();
        // Covers the old and the new box, with a margin for the pen, shifted back to widget
        // coordinates.
        update(before.united(after)
                   .toAlignedRect()
                   .adjusted(-2, -2, 2, 2)
                   .translated(contentsRect().topLeft()));
        return;
    }
    // From the views where the drag began, so that the picture follows the pointer exactly.
    DisplayOptions start = Options();
    // Each move applies the whole distance from the press: after moves to 10 and then 25 pixels
    // the pan is 25, not 35.
    start._view = g.frequency;
    start._level = g.level;
    const FrequencyView frequency = ZoomView::PanFrequency(
        start.FrequencyAxisFor(_fWidth.load(), _renderer.SampleRate(), _renderer.Points()),
        moved.x());
    LevelView level = g.level;
    if (start._amplitude == AmplitudeScale::Dbfs)
        level = ZoomView::PanLevel(start.AmplitudeAxisFor(_fHeight.load(), Sensitivity()),
                                   float(moved.y()));
    SetView(frequency, level);
}

void ViewOScopeCtrlFreq::mouseReleaseEvent(QMouseEvent* event) {
    ViewOScopeCtrl::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !_gesture)
        return;
    const Gesture g = *_gesture;
    // Cleared before the repaint, so that paintEvent no longer draws the box; the copy serves the
    // rest.
    _gesture.reset();
    // A pan has already been applied by the moves, and a click without a drag changes nothing.
    if (!g.box || !g.moving)
        return;
    // Wipes the box even when SetView finds no change and draws nothing.
    update();
    const QPointF end = PicturePoint(event->position());
    const DisplayOptions options = Options();
    FrequencyView frequency = options._view;
    LevelView level = options._level;
    // Each axis is judged alone: a box 200 pixels wide and 3 high zooms the frequency and leaves
    // the level.
    if (std::abs(end.x() - g.start.x()) >= kLeastBoxPixels)
        frequency = ZoomView::FrequencyBetween(CurrentFrequencyAxis(), g.start.x(), end.x());
    if (options._amplitude == AmplitudeScale::Dbfs &&
        std::abs(end.y() - g.start.y()) >= kLeastBoxPixels)
        level = ZoomView::LevelBetween(CurrentAmplitudeAxis(), float(g.start.y()), float(end.y()));
    SetView(frequency, level);
}

void ViewOScopeCtrlFreq::mouseDoubleClickEvent(QMouseEvent* event) {
    ViewOScopeCtrl::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        // QWidget's default double-click handler calls mousePressEvent, which begins a new
        // gesture; it is dropped here, after the base call, so that later moves do not pan.
        _gesture.reset();
        ResetView();
    }
}

void ViewOScopeCtrlFreq::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        ResetView();
        event->accept();
        return;
    }
    ViewOScopeCtrl::keyPressEvent(event);
}

void ViewOScopeCtrlFreq::paintEvent(QPaintEvent* event) {
    // The base copies the picture first; drawn earlier, the box would be covered.
    ViewOScopeCtrl::paintEvent(event);
    if (!_gesture || !_gesture->box || !_gesture->moving)
        return;
    // The box being drawn, over the picture (never into its frames).
    QPainter painter(this);
    painter.setPen(QPen(Qt::white, 1.0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(_gesture->start, _gesture->now)
                         .normalized()
                         .translated(QPointF(contentsRect().topLeft())));
}
