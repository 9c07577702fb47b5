#include "platform/ribbon/RibbonCheckBoxWidget.h"

#include "platform/ribbon/RibbonShared.h"

#include <QPainter>

RibbonCheckBoxWidget::RibbonCheckBoxWidget(int id, std::shared_ptr<RibbonShared> context,
                                           QWidget* parent)
    : QCheckBox(parent), RibbonButton(id), _pContext(std::move(context)) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

void RibbonCheckBoxWidget::SetText(const QString& text) {
    _strText = text;
    setText(RibbonPlainText(text));
    if (_pContext->toolTip)
        setToolTip(_pContext->toolTip(GetID(), text));
}

void RibbonCheckBoxWidget::paintEvent(QPaintEvent* event) {
    if (isEnabled() && underMouse()) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(_pContext->colors.hoverBorder);
        p.setBrush(_pContext->colors.hover);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    QCheckBox::paintEvent(event);
}
