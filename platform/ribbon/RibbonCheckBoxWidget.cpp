/*
 * Draws a check box in the ribbon's colours while the style still decides where the box and label
 * lie. The unmodified text is kept for GetText, and a plain copy goes to Qt for display and screen
 * readers.
 */
#include "platform/ribbon/RibbonCheckBoxWidget.h"

#include "platform/ribbon/RibbonShared.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

RibbonCheckBoxWidget::RibbonCheckBoxWidget(int id, std::shared_ptr<RibbonShared> context,
                                           QWidget* parent)
    : QCheckBox(parent), RibbonButton(id), _pContext(std::move(context)) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

void RibbonCheckBoxWidget::SetText(const QString& text) {
    _strText = text;
    setText(RibbonPlainText(text));
    setAccessibleName(RibbonPlainText(text));
    if (_pContext->toolTip)
        setToolTip(_pContext->toolTip(GetID(), text));
}

// Asks the style for the same indicator area that QCheckBox uses, so the drawn box stays where the
// style expects it.
QRect RibbonCheckBoxWidget::BoxRect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
}

// The style's own drawing takes the application palette, whose base colour a look may make dark
// while the ribbon's panels stay light; so the box is drawn here, in the ribbon's colours.
void RibbonCheckBoxWidget::paintEvent(QPaintEvent*) {
    const RibbonColors& colors = _pContext->colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && underMouse()) {
        p.setPen(colors.hoverBorder);
        p.setBrush(colors.hover);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    // One colour serves box, mark and label, so they all dim together when disabled.
    const QColor ink = isEnabled() ? colors.buttonText : colors.disabledText;
    const QRectF box = QRectF(BoxRect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(ink, 1));
    p.setBrush(colors.panel);
    p.drawRoundedRect(box, 1.5, 1.5);
    if (isChecked()) {
        QPainterPath mark;
        // The points are fractions of the box, so the mark scales with the style's indicator. In a
        // box 10 pixels square it runs from (2.2, 5.2) through (4.2, 7.4) to (8, 2.7).
        mark.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        mark.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.74);
        mark.lineTo(box.left() + box.width() * 0.80, box.top() + box.height() * 0.27);
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(mark);
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect label = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    p.setPen(ink);
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
