#include "platform/ribbon/RibbonFocusFrame.h"

#include <QPainter>

#include <algorithm>

RibbonFocusFrame::RibbonFocusFrame(QWidget* parent) : QFocusFrame(parent) {}

void RibbonFocusFrame::Ring(QWidget* widget, const QColor& color) {
    _color = color;
    setWidget(widget);
    update();
}

// QFocusFrame places itself around the widget by the style's focus-frame margins; the ring is
// drawn along the frame's edges whatever they are, leaving the element itself uncovered.
void RibbonFocusFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const int w = std::min(kWidth, std::min(r.width(), r.height()) / 2);
    p.fillRect(QRect(r.left(), r.top(), r.width(), w), _color);
    p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), _color);
    p.fillRect(QRect(r.left(), r.top() + w, w, r.height() - 2 * w), _color);
    p.fillRect(QRect(r.right() - w + 1, r.top() + w, w, r.height() - 2 * w), _color);
}
