/*
 * Paints a category tab from Qt's checked and hover state, using the shared colours at each
 * repaint, so a changed look needs only an update.
 */
#include "platform/ribbon/RibbonCategoryTab.h"

#include "platform/ribbon/RibbonMetrics.h"
#include "platform/ribbon/RibbonShared.h"

#include <QPainter>
#include <QPainterPath>

RibbonCategoryTab::RibbonCategoryTab(const QString& caption, std::shared_ptr<RibbonShared> context,
                                     QWidget* parent)
    : QToolButton(parent), _pContext(std::move(context)) {
    setText(RibbonPlainText(caption));
    setAccessibleName(text());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    setFixedHeight(RibbonMetrics::kTabRowHeight - 4);
    // The caption is centred, so the extra 28 pixels leave 14 on each side.
    setMinimumWidth(fontMetrics().horizontalAdvance(text()) + 28);
}

void RibbonCategoryTab::paintEvent(QPaintEvent*) {
    const RibbonColors& c = _pContext->colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The rectangle runs 4 pixels below the widget, where its lower rounded corners and bottom
    // line are clipped away; the tab thus appears open towards the category area.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 4);
    if (isChecked() || underMouse()) {
        QPainterPath tab;
        tab.addRoundedRect(r, 4, 4);
        p.setPen(isChecked() ? c.tabText : c.frame);
        p.fillPath(tab, isChecked() ? c.activeTab : c.hover);
        p.drawPath(tab);
    }
    p.setPen(isChecked() ? c.buttonText : c.tabText);
    p.drawText(rect(), Qt::AlignCenter, text());
}
