/*
 * Places, paints and reports the closing of a drop-down window; hideEvent passes each hide on to
 * onHidden if one is set.
 */
#include "platform/ribbon/RibbonPopup.h"

#include "platform/ribbon/RibbonShared.h"

#include <QPainter>
#include <QScreen>

#include <algorithm>

RibbonPopup::RibbonPopup(std::shared_ptr<RibbonShared> context, QWidget* parent)
    : QFrame(parent, Qt::Popup), _pContext(std::move(context)) {}

void RibbonPopup::ShowBelow(QWidget* anchor) {
    // The clamp below needs the final width.
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // On an area from 0 to 1919 a popup 300 wide starts at 1619 at most; one wider than the
        // area starts at its left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    }
    move(at);
    show();
}

void RibbonPopup::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (onHidden)
        onHidden();
}

void RibbonPopup::paintEvent(QPaintEvent*) {
    const RibbonColors& c = _pContext->colors;
    QPainter p(this);
    p.fillRect(rect(), _pContext->Surface(rect(), c.category, c.categoryEnd));
    p.setPen(c.frame);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
