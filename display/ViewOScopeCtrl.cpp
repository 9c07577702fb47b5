#include "display/ViewOScopeCtrl.h"

#include "display/geometry/ScopeSensitivity.h"
#include "platform/core/Profile.h"
#include "platform/ribbon/Ribbon.h"
#include "res/CommandIds.h"

#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// No screen shows more than this many frames a second that anyone would miss.
constexpr int kMostFramesPerSecond = 60;

} // namespace

ViewOScopeCtrl::ViewOScopeCtrl(RibbonBar* pRibbon, QWidget* parent)
    : QFrame(parent), _pRibbon(pRibbon), _surface(this, kClearColour),
      _nFrameInterval(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)).count() /
                      kMostFramesPerSecond) {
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

ViewOScopeCtrl::~ViewOScopeCtrl() = default;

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

void ViewOScopeCtrl::TakeScope(SpectrumTransform* pTransform) {
    if (!IsCreated() || pTransform == nullptr)
        return;
    TakeResult(*pTransform);
    if (++_nWaiting >= kMaxWaiting)
        DrawWaiting();
}

std::optional<ViewOScopeCtrl::Clock::time_point> ViewOScopeCtrl::FlushScope(Clock::time_point now) {
    if (_nWaiting == 0)
        return std::nullopt;
    if (now != Clock::time_point::max()) {
        const Clock::time_point due = _stLastFrame + FrameInterval();
        if (now < due)
            return due;
    }
    DrawWaiting();
    return std::nullopt;
}

void ViewOScopeCtrl::DrawScope(SpectrumTransform* pTransform) {
    TakeScope(pTransform);
    if (_nWaiting > 0)
        DrawWaiting();
}

void ViewOScopeCtrl::DrawWaiting() {
    _nWaiting = 0;
    {
        const std::lock_guard lock(_mxFrame);
        const quint64 published = _surface.PublishedFrames();
        DrawFrame();
        if (_surface.PublishedFrames() != published)
            _bShownResults.store(true, std::memory_order_release);
    }
    _stLastFrame = Clock::now();
}

void ViewOScopeCtrl::Redraw() {
    const std::lock_guard lock(_mxFrame);
    DrawIdleLocked();
}

void ViewOScopeCtrl::DrawIdleLocked() {
    if (!IsCreated())
        return;
    if (_surface.BeginDraw())
        DrawIdleFrame();
    _surface.EndDraw();
}

void ViewOScopeCtrl::DrawIdleFrame() {
    _surface.Clear(kClearColour);
    DrawGrid(_surface);
}

void ViewOScopeCtrl::SetDisplayOptions(const DisplayOptions& options) {
    {
        const std::lock_guard lock(_csOptions);
        _options = options.Clamped();
    }
    Redraw();
}

DisplayOptions ViewOScopeCtrl::Options() const {
    const std::lock_guard lock(_csOptions);
    return _options;
}

ViewOScopeCtrl::Clock::duration ViewOScopeCtrl::FrameInterval() const {
    return Clock::duration(_nFrameInterval.load());
}

void ViewOScopeCtrl::UpdateFrameInterval() {
    const QScreen* pScreen = screen();
    const qreal rate = pScreen ? pScreen->refreshRate() : 0.0;
    const qreal perSecond = rate > 0 && rate < kMostFramesPerSecond ? rate : kMostFramesPerSecond;
    const auto second = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1));
    _nFrameInterval.store(Clock::rep(double(second.count()) / perSecond));
}

void ViewOScopeCtrl::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    UpdateFrameInterval();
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
    QPainter painter(this);
    const QRect client = contentsRect();
    if (devicePixelRatioF() != _dPaintedDpr) {
        // Moved to a screen with another pixel ratio: the picture is drawn anew for it.
        ResizeSurface();
    }
    if (!_surface.Paint(painter, client.topLeft(), event->region()))
        painter.fillRect(client, kClearColour);
    // The edge lies outside the picture; a repaint of the picture alone leaves it as it is.
    if (!client.contains(event->rect()))
        drawFrame(&painter);
}

void ViewOScopeCtrl::LoadPlainSensitivity(std::atomic<int>& sensitivity,
                                          const IntSetting& setting) const {
    sensitivity.store(Profile::Get(setting));
    ShowSliders();
}

void ViewOScopeCtrl::TakePlainSensitivity(std::atomic<int>& sensitivity,
                                          const IntSetting& setting) const {
    int pos = 0;
    if (!LastSliderPos(Cmd::ID_SLD_SENSITIVITY, &pos))
        pos = ScopeSensitivity::SliderPosition(sensitivity.load());
    const int value = ScopeSensitivity::FromSlider(pos);
    sensitivity.store(value);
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
