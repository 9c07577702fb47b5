#include "display/ViewOScopeCtrl.h"

#include "display/geometry/ScopeSensitivity.h"
#include "platform/core/Profile.h"
#include "platform/ribbon/Ribbon.h"
#include "res/CommandIds.h"

#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

ViewOScopeCtrl::ViewOScopeCtrl(RibbonBar* pRibbon, QWidget* parent)
    : QFrame(parent), _pRibbon(pRibbon), _surface(this, kClearColour),
      _pacer(FramePacer::IntervalFor(0.0, 0, DisplayOptions::kMostFramesPerSecond)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setLineWidth(1);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The window paints every pixel itself (last frame or background), so Qt need not erase it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kClearColour);
    setPalette(pal);
    setAutoFillBackground(false);
}

ViewOScopeCtrl::~ViewOScopeCtrl() {
    // The window may be this widget's own, closed by the base destructor: it must not call
    // back into what is already gone.
    if (_pWatchedWindow) {
        _pWatchedWindow->removeEventFilter(this);
        _pWatchedWindow->disconnect(this);
    }
}

bool ViewOScopeCtrl::Create(QWidget* parentFrame) {
    if (IsCreated())
        return true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentFrame)) {
        sub->setWidget(this);
    } else if (parentFrame) {
        // Fill the parent and follow its size, as the control does inside a frame.
        QLayout* layout = parentFrame->layout();
        if (!layout) {
            layout = new QVBoxLayout(parentFrame);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        layout->addWidget(this);
        setGeometry(parentFrame->contentsRect());
    }
    if (!OnCreate())
        return false;
    _bCreated.store(true, std::memory_order_release);
    show();
    // A control that already has its size shows its backdrop before the first result.
    Redraw();
    return true;
}

bool ViewOScopeCtrl::OnCmdMsg(int, CmdUI*) {
    return false;
}

bool ViewOScopeCtrl::OnCreate() {
    return true;
}

QList<RibbonSlider*> ViewOScopeCtrl::Sliders(int id) const {
    QList<RibbonSlider*> sliders;
    if (!_pRibbon)
        return sliders;
    for (RibbonElement* element : _pRibbon->FindByID(id)) {
        if (auto* slider = dynamic_cast<RibbonSlider*>(element))
            sliders.append(slider);
    }
    return sliders;
}

void ViewOScopeCtrl::PositionSliders(int id, int pos) const {
    for (RibbonSlider* slider : Sliders(id))
        slider->SetPos(pos, true);
}

bool ViewOScopeCtrl::LastSliderPos(int id, int* pPos) const {
    const QList<RibbonSlider*> sliders = Sliders(id);
    if (sliders.isEmpty())
        return false;
    *pPos = sliders.last()->GetPos();
    return true;
}

void ViewOScopeCtrl::TakeScope(const SpectrumRecord& record) {
    if (!IsCreated())
        return;
    _pRenderer->TakeResult(record, Options());
    if (_pacer.Take())
        DrawWaiting(Clock::now());
}

std::optional<ViewOScopeCtrl::Clock::time_point> ViewOScopeCtrl::FlushScope(Clock::time_point now) {
    if (!_pacer.AnyWaiting())
        return std::nullopt;
    if (const std::optional<Clock::time_point> due = _pacer.Due(now))
        return due;
    DrawWaiting(now);
    return std::nullopt;
}

void ViewOScopeCtrl::SetSampleRate(uint32_t hertz) {
    const std::lock_guard lock(_mxFrame);
    _pRenderer->SetSampleRate(hertz);
}

void ViewOScopeCtrl::DrawScope(const SpectrumRecord& record) {
    TakeScope(record);
    if (_pacer.AnyWaiting())
        DrawWaiting(Clock::now());
}

void ViewOScopeCtrl::DrawWaiting(Clock::time_point now) {
    {
        const std::lock_guard lock(_mxFrame);
        if (_surface.OnScreen()) {
            const quint64 published = _surface.PublishedFrames();
            _pRenderer->DrawFrame(Options());
            if (_surface.PublishedFrames() != published)
                _bShownResults.store(true, std::memory_order_release);
        } else {
            // Nobody sees it: the results become the display's state, drawn when it is seen.
            _pRenderer->SkipFrame(Options());
        }
    }
    _pacer.Drawn(now);
}

void ViewOScopeCtrl::Redraw() {
    const std::lock_guard lock(_mxFrame);
    DrawIdleLocked();
}

void ViewOScopeCtrl::DrawIdleLocked(bool settled) {
    if (!IsCreated())
        return;
    // A display nobody can see (a tab behind another) is drawn when it comes to the front: its
    // picture then costs nothing until the user looks at it.
    if (!InSight()) {
        _bIdlePending = true;
        return;
    }
    // The first picture waits for the event loop: while a window opens, each of its tabs comes to
    // the front for a moment, and a tab drawn then would hold a picture nobody sees yet.
    if (!_bIdleDrawn && !settled) {
        _bIdlePending = true;
        if (!std::exchange(_bIdlePosted, true))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    _bIdlePosted = false;
                    const std::lock_guard lock(_mxFrame);
                    DrawIdleLocked(true);
                },
                Qt::QueuedConnection);
        return;
    }
    _bIdlePending = false;
    _bIdleDrawn = true;
    if (_surface.BeginDraw())
        _pRenderer->DrawIdleFrame(Options());
    _surface.EndDraw();
}

bool ViewOScopeCtrl::InSight() const {
    if (!isVisible() || visibleRegion().isEmpty())
        return false;
    // A tab behind the one in front is still a visible widget, under the front one.
    const auto* pTab = qobject_cast<const QMdiSubWindow*>(parentWidget());
    const QMdiArea* pArea = pTab ? pTab->mdiArea() : nullptr;
    return !pArea || pArea->viewMode() != QMdiArea::TabbedView || pArea->activeSubWindow() == pTab;
}

void ViewOScopeCtrl::OnBroughtToFront() {
    if (_bIdlePending)
        Redraw();
}

void ViewOScopeCtrl::SetDisplayOptions(const DisplayOptions& options) {
    const DisplayOptions chosen = options.Clamped();
    DisplayOptions before;
    {
        const std::lock_guard lock(_csOptions);
        before = std::exchange(_options, chosen);
    }
    UpdateFrameInterval();
    ApplyReadoutOption(chosen._bCursorReadout);
    // A new frame rate alone changes nothing in the picture.
    DisplayOptions sameRate = before;
    sameRate._nFrameRate = chosen._nFrameRate;
    if (before == chosen || sameRate != chosen)
        Redraw();
}

DisplayOptions ViewOScopeCtrl::Options() const {
    const std::lock_guard lock(_csOptions);
    return _options;
}

ViewOScopeCtrl::Clock::duration ViewOScopeCtrl::FrameInterval() const {
    return _pacer.Interval();
}

void ViewOScopeCtrl::UpdateFrameInterval() {
    const QScreen* pScreen = screen();
    _pacer.SetInterval(FramePacer::IntervalFor(pScreen ? pScreen->refreshRate() : 0.0,
                                               Options()._nFrameRate,
                                               DisplayOptions::kMostFramesPerSecond));
}

void ViewOScopeCtrl::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    UpdateFrameInterval();
    if (QWindow* pWindow = window()->windowHandle(); pWindow != _pWatchedWindow) {
        if (_pWatchedWindow) {
            _pWatchedWindow->removeEventFilter(this);
            _pWatchedWindow->disconnect(this);
        }
        _pWatchedWindow = pWindow;
        _bEverSeen = false;
        _surface.SetOnScreen(true);
        if (pWindow) {
            pWindow->installEventFilter(this);
            connect(pWindow, &QWindow::visibilityChanged, this, &ViewOScopeCtrl::UpdateOnScreen);
            connect(pWindow, &QObject::destroyed, this, [this] { _pWatchedWindow = nullptr; });
        }
    }
    UpdateOnScreen();
    // Once the showing is over: a window showing its tabs shows each of them before it brings
    // the right one to the front.
    if (_bIdlePending)
        QMetaObject::invokeMethod(this, &ViewOScopeCtrl::OnBroughtToFront, Qt::QueuedConnection);
}

bool ViewOScopeCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _pWatchedWindow && event->type() == QEvent::Expose)
        UpdateOnScreen();
    return QFrame::eventFilter(watched, event);
}

void ViewOScopeCtrl::UpdateOnScreen() {
    // A display behind another tab gets no results (the worker feeds the one in front), and one
    // in a window that was never on screen draws for a picture to be saved: only the exposure of
    // a window that has been on screen counts.
    const QWindow* pWindow = _pWatchedWindow;
    if (!pWindow)
        return;
    const bool seen = pWindow->isExposed() && pWindow->visibility() != QWindow::Minimized &&
                      pWindow->visibility() != QWindow::Hidden;
    _bEverSeen = _bEverSeen || seen;
    if (_bEverSeen)
        _surface.SetOnScreen(seen);
}

void ViewOScopeCtrl::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    ResizeSurface();
    UpdateFrameInterval();
}

void ViewOScopeCtrl::ResizeSurface() {
    const QRect client = contentsRect();
    _fWidth.store(float(client.width()));
    _fHeight.store(float(client.height()));
    _dPaintedDpr = devicePixelRatioF();
    // Under the frame lock: no worker frame falls between the new size and the idle frame, so
    // none shows the old picture's figures at the new size.
    const std::lock_guard lock(_mxFrame);
    _surface.Resize(client.size(), _dPaintedDpr, client.topLeft());
    DrawIdleLocked();
}

void ViewOScopeCtrl::paintEvent(QPaintEvent* event) {
    if (_bIdlePending)
        Redraw();
    QPainter painter(this);
    const QRect client = contentsRect();
    if (devicePixelRatioF() != _dPaintedDpr) {
        // Moved to a screen with another pixel ratio: the picture is drawn anew for it.
        ResizeSurface();
    }
    if (!_surface.Paint(painter, client.topLeft(), event->region()))
        painter.fillRect(client, kClearColour);
    PaintReadout(painter, event->region());
    // The edge lies outside the picture; a repaint of the picture alone leaves it as it is.
    if (!client.contains(event->rect()))
        drawFrame(&painter);
}

void ViewOScopeCtrl::LoadPlainSensitivity(const std::function<void(int)>& store,
                                          const IntSetting& setting) const {
    store(Profile::Get(setting));
    ShowSliders();
}

void ViewOScopeCtrl::TakePlainSensitivity(int current, const std::function<void(int)>& store,
                                          const IntSetting& setting) const {
    int pos = 0;
    if (!LastSliderPos(Cmd::ID_SLD_SENSITIVITY, &pos))
        pos = ScopeSensitivity::SliderPosition(current);
    const int value = ScopeSensitivity::FromSlider(pos);
    store(value);
    Profile::Set(setting, value);
}

bool ViewOScopeCtrl::RouteSensitivityOnly(int id, CmdUI* pCmdUI,
                                          const std::function<void()>& onSensitivity) {
    if (id != Cmd::ID_SLD_SENSITIVITY)
        return ViewOScopeCtrl::OnCmdMsg(id, pCmdUI);
    if (pCmdUI)
        pCmdUI->Enable(true);
    else
        onSensitivity();
    return true;
}

// ---- Cursor readout ----

namespace {

// The box's look: dark, so that it reads on every colour of the data; a few pixels from the
// pointer so that it never hides what the pointer names.
constexpr int kReadoutPadding = 3;
constexpr int kReadoutOffset = 14;
const QColor kReadoutFill(0, 0, 0, 210);
const QColor kReadoutEdge(255, 255, 255);
const QColor kReadoutText(255, 255, 255);

} // namespace

std::optional<QString> ViewOScopeCtrl::ReadoutAt(QPointF) const {
    return std::nullopt;
}

void ViewOScopeCtrl::ApplyReadoutOption(bool on) {
    if (on == _bReadoutOn)
        return;
    _bReadoutOn = on;
    setMouseTracking(on);
    if (on) {
        connect(&_tmReadout, &QTimer::timeout, this, &ViewOScopeCtrl::OnReadoutTimer,
                Qt::UniqueConnection);
        _tmReadout.setInterval(kReadoutIntervalMs);
    } else {
        _ptPointer.reset();
    }
    UpdateReadout(true);
}

void ViewOScopeCtrl::OnReadoutTimer() {
    UpdateReadout(false);
}

void ViewOScopeCtrl::mouseMoveEvent(QMouseEvent* event) {
    QFrame::mouseMoveEvent(event);
    if (!_bReadoutOn)
        return;
    const QRect client = contentsRect();
    const QPointF at = event->position();
    if (client.contains(at.toPoint()))
        _ptPointer = at - QPointF(client.topLeft());
    else
        _ptPointer.reset();
    UpdateReadout(false);
}

void ViewOScopeCtrl::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    _ptPointer.reset();
    UpdateReadout(true);
}

void ViewOScopeCtrl::UpdateReadout(bool force) {
    std::optional<QString> text;
    if (_bReadoutOn && _ptPointer)
        text = ReadoutAt(*_ptPointer);
    const QString now = text.value_or(QString());

    // The box follows the pointer at once.
    QRect box;
    if (!now.isEmpty()) {
        const QFontMetrics metrics(font());
        // A line per trace read (channels drawn each on its own).
        const QSize size = metrics.size(0, now) + QSize(2 * kReadoutPadding, 2 * kReadoutPadding);
        const QRect client = contentsRect();
        const QPoint pointer = (*_ptPointer + QPointF(client.topLeft())).toPoint();
        // Below right of the pointer; left of it or above it where the window's edge would cut.
        int x = pointer.x() + kReadoutOffset;
        int y = pointer.y() + kReadoutOffset;
        if (x + size.width() > client.right() + 1)
            x = pointer.x() - kReadoutOffset - size.width();
        if (y + size.height() > client.bottom() + 1)
            y = pointer.y() - kReadoutOffset - size.height();
        x = std::clamp(x, client.left(),
                       std::max(client.left(), client.right() + 1 - size.width()));
        y = std::clamp(y, client.top(),
                       std::max(client.top(), client.bottom() + 1 - size.height()));
        box = QRect(QPoint(x, y), size);
    }
    if (box != _rcReadout || now != _sReadout) {
        update(_rcReadout.united(box));
        _rcReadout = box;
        _sReadout = now;
    }

    if (_bReadoutOn && _ptPointer) {
        if (!_tmReadout.isActive())
            _tmReadout.start();
    } else {
        _tmReadout.stop();
    }

    // The status bar's copy, at a pace a user can read while frames change it.
    if (now == _sReadoutSent)
        return;
    const Clock::time_point t = Clock::now();
    if (!force && !now.isEmpty() &&
        t - _stReadoutSent < std::chrono::milliseconds(kReadoutIntervalMs))
        return; // the timer sends it
    _sReadoutSent = now;
    _stReadoutSent = t;
    // The status bar's pane holds one line.
    emit ReadoutChanged(QString(now).replace(QLatin1Char('\n'), QStringLiteral("; ")));
}

void ViewOScopeCtrl::PaintReadout(QPainter& painter, const QRegion& exposed) const {
    if (_rcReadout.isEmpty() || !exposed.intersects(_rcReadout))
        return;
    painter.save();
    painter.setClipRegion(exposed);
    painter.setPen(kReadoutEdge);
    painter.setBrush(kReadoutFill);
    painter.drawRect(_rcReadout.adjusted(0, 0, -1, -1));
    painter.setPen(kReadoutText);
    painter.drawText(_rcReadout, Qt::AlignCenter, _sReadout);
    painter.restore();
}
