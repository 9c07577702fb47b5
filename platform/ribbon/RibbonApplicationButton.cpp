/*
 * Draws the whole button itself instead of through the widget style, reading the shared colours
 * and the Windows 7 flag at every paint, so a new look shows at the next repaint.
 */
#include "platform/ribbon/RibbonApplicationButton.h"

#include "platform/ribbon/RibbonMetrics.h"
#include "platform/ribbon/RibbonShared.h"

#include <QPainter>

RibbonApplicationButton::RibbonApplicationButton(const QString& strip,
                                                 std::shared_ptr<RibbonShared> context,
                                                 QWidget* parent)
    : QToolButton(parent), _pContext(std::move(context)) {
    // Makes Qt repaint when the pointer enters or leaves, which the underMouse() branch of
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(46, RibbonMetrics::kTabRowHeight - 4);
    setIcon(RibbonShared::Image(strip, 0, false));
}

void RibbonApplicationButton::paintEvent(QPaintEvent*) {
    const RibbonColors& c = _pContext->colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the one-pixel outline on pixel centres: at width 46 it
    // runs from 0.5 to 45.5, sharp and not clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor top = c.applicationButton;
    QColor bottom = c.applicationButtonEnd;
    if (isDown()) {
        top = top.darker(115);
        bottom = bottom.darker(115);
    } else if (underMouse()) {
        top = top.lighter(115);
        bottom = bottom.lighter(115);
    }
    p.setPen(c.frame);
    p.setBrush(_pContext->Surface(rect(), top, bottom));
    // Half the height rounds the ends fully.
    const qreal radius = _pContext->windows7 ? 3 : r.height() / 2;
    p.drawRoundedRect(r, radius, radius);
    if (!icon().isNull()) {
        icon().paint(&p, rect().adjusted(4, 2, -4, -2), Qt::AlignCenter);
    } else {
        p.setPen(Qt::white);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
}
