#include "platform/ribbon/RibbonSliderWidget.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

RibbonSliderWidget::RibbonSliderWidget(int id, int min, int max, int pos, int width,
                                       bool zoomButtons, QWidget* parent)
    : QWidget(parent), RibbonSlider(id), _model(min, max, pos),
      _pTrack(new QSlider(Qt::Horizontal, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(1);
    auto makeZoom = [this](const QString& text, int direction) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(16, 16);
        connect(button, &QToolButton::clicked, this, [this, direction] {
            _model.Zoom(direction);
            UserMoved();
        });
        return button;
    };
    if (zoomButtons) {
        _pZoomOut = makeZoom(QStringLiteral("\u2212"), -1);
        layout->addWidget(_pZoomOut);
    }
    layout->addWidget(_pTrack);
    if (zoomButtons) {
        _pZoomIn = makeZoom(QStringLiteral("+"), +1);
        layout->addWidget(_pZoomIn);
    }
    if (width > 0)
        _pTrack->setFixedWidth(width);
    _pTrack->setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    ShowModel();
    // Programmatic changes go through ShowModel with signals blocked, so this is the user's move:
    // a drag (with tracking), a click on the track, the wheel or a key.
    connect(_pTrack, &QSlider::valueChanged, this, [this](int value) {
        _model.SetPos(value);
        UserMoved();
    });
}

void RibbonSliderWidget::SetAccessibleTitle(const QString& title) {
    _pTrack->setAccessibleName(title);
    if (_pZoomOut)
        _pZoomOut->setAccessibleName(QStringLiteral("Decrease %1").arg(title));
    if (_pZoomIn)
        _pZoomIn->setAccessibleName(QStringLiteral("Increase %1").arg(title));
}

void RibbonSliderWidget::SetPos(int pos, bool redraw) {
    _model.SetPos(pos);
    ShowModel();
    if (redraw)
        _pTrack->repaint();
}

void RibbonSliderWidget::ShowModel() {
    const QSignalBlocker blocker(_pTrack);
    _pTrack->setRange(_model.Min(), _model.Max());
    _pTrack->setValue(_model.Pos());
}

// A zoom press at an end of the range moves nothing but still sends the command: the user
// used the slider, and the handler reads the (unchanged) position.
void RibbonSliderWidget::UserMoved() {
    ShowModel();
    if (_onMoved)
        _onMoved();
}
