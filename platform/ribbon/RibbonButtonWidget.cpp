/*
 * Draws a ribbon button from its stored text, image indexes and shape, and keeps linked copies in
 * step. Text and image changes all pass through Apply, which stores them, refreshes the icon and
 * names that Qt holds, and asks for a new layout and a repaint. SizeHintFor and paintEvent both
 * read that state, so a margin changed in one has to be matched in the other. Hover and checked
 * state affect only the drawing, never the size.
 */
#include "platform/ribbon/RibbonButtonWidget.h"

#include "platform/ribbon/RibbonShared.h"

#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>

namespace {
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kLargeHeight = 66;
constexpr int kSmallHeight = 22;
constexpr int kMenuEntryHeight = 44;
constexpr int kMenuEntryWidth = 240;
} // namespace

RibbonButtonWidget::RibbonButtonWidget(int id, Shape shape, const QString& smallStrip,
                                       const QString& largeStrip,
                                       std::shared_ptr<RibbonShared> context, QWidget* parent)
    : QToolButton(parent), RibbonButton(id), _shape(shape), _strSmallStrip(smallStrip),
      _strLargeStrip(largeStrip), _pContext(std::move(context)) {
    setAutoRaise(true);
    // Makes Qt repaint when the pointer enters or leaves, which paintEvent needs because it draws
    // the hover fill itself.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

// Links exactly this pair; neither pointer may be null. Links are not followed further, so three
// copies that must all agree need all three pairs linked.
void RibbonButtonWidget::MakeTwins(RibbonButtonWidget* a, RibbonButtonWidget* b) {
    // Both lists are always extended together, so looking in one of them is enough to detect an
    // existing link.
    if (a == b || a->_vTwins.contains(b))
        return;
    a->_vTwins.append(b);
    b->_vTwins.append(a);
}

void RibbonButtonWidget::SetText(const QString& text) {
    Apply(text, _iSmallImage, _iLargeImage);
    // Calls Apply on the twin rather than SetText, which would call back here and never end. Each
    // twin keeps its own image indexes.
    for (RibbonButtonWidget* twin : _vTwins)
        twin->Apply(text, twin->_iSmallImage, twin->_iLargeImage);
}

void RibbonButtonWidget::SetImageIndex(int small, int large) {
    Apply(_strText, small, large);
    // Twins receive the same indexes but look them up in their own strips, and keep their own
    // text.
    for (RibbonButtonWidget* twin : _vTwins)
        twin->Apply(twin->_strText, small, large);
}

void RibbonButtonWidget::Apply(const QString& text, int small, int large) {
    // The fields are stored first because CurrentIcon, and the size hint that updateGeometry
    // causes to be read again, work from them.
    _strText = text;
    _iSmallImage = small;
    _iLargeImage = large;
    // The accessible name and the plain QToolButton text stay meaningful for screen readers and
    // tests; the mnemonic is kept out so that it registers no Alt shortcut.
    setText(RibbonPlainText(text));
    // A title set through SetAccessibleTitle survives later text changes.
    setAccessibleName(_strAccessibleTitle.isEmpty() ? RibbonPlainText(text) : _strAccessibleTitle);
    setIcon(CurrentIcon());
    if (_pContext->toolTip)
        setToolTip(_pContext->toolTip(GetID(), text));
    updateGeometry();
    update();
}

void RibbonButtonWidget::SetShape(Shape shape) {
    if (_shape == shape)
        return;
    _shape = shape;
    // The choice of icon depends on the shape, so it is made again before the layout asks for the
    // new size.
    setIcon(CurrentIcon());
    updateGeometry();
    update();
}

void RibbonButtonWidget::SetDropDown(bool dropDown) {
    _bDropDown = dropDown;
    // The arrow adds 12 pixels to the size hint of most shapes, so a repaint alone would not do.
    updateGeometry();
    update();
}

void RibbonButtonWidget::SetAccessibleTitle(const QString& title) {
    _strAccessibleTitle = title;
    setAccessibleName(title.isEmpty() ? RibbonPlainText(_strText) : title);
}

// underMouse() is a flag driven by enter and leave events and can stay set after a popup closes,
// so the real cursor position is checked as well.
bool RibbonButtonWidget::IsHovered() const {
    return underMouse() && rect().contains(mapFromGlobal(QCursor::pos()));
}

bool RibbonButtonWidget::IsHighlighted() const {
    return isEnabled() && (isDown() || _bChecked || IsHovered());
}

void RibbonButtonWidget::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Down && menu()) {
        showMenu();
        return;
    }
    // Enter on the number pad arrives with KeypadModifier, which is masked out so that it counts
    // as a plain Enter. With Ctrl, Shift or Alt held, the key goes on to QToolButton, as Space
    // does.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // An InstantPopup button has no action apart from its menu; a split button runs its
        // command here, and Down opens its menu.
        if (menu() && popupMode() == QToolButton::InstantPopup)
            showMenu();
        else
            click();
        return;
    }
    QToolButton::keyPressEvent(event);
}

// Stored apart from Qt's own checked state, so a click does not toggle it. Twins are not told and
// need their own call.
void RibbonButtonWidget::SetRibbonChecked(bool checked) {
    if (_bChecked == checked)
        return;
    _bChecked = checked;
    update();
}

bool RibbonButtonWidget::UsesLargeImage() const {
    return _shape == Shape::Large || _shape == Shape::MenuEntry;
}

QIcon RibbonButtonWidget::CurrentIcon() const {
    const QIcon large = RibbonShared::Image(_strLargeStrip, _iLargeImage, true);
    const QIcon small = RibbonShared::Image(_strSmallStrip, _iSmallImage, false);
    // A large place without a large image shows the small one, as the ribbon always has; a
    // large button drawn small by a narrow ribbon shows its large image when it has no small one.
    if (UsesLargeImage())
        return large.isNull() ? small : large;
    // ImageOnly and MenuBottom get no large image as a substitute. An ImageOnly button without a
    // small image therefore has a null icon, and is measured and painted as text.
    return small.isNull() && _shape == Shape::Small ? large : small;
}

QSize RibbonButtonWidget::SizeHintFor(Shape shape) const {
    const QFontMetrics fm(font());
    const QString text = RibbonPlainText(_strText);
    const int arrow = menu() || _bDropDown ? 12 : 0;
    switch (shape) {
    case Shape::Large:
        // With a text 60 pixels wide and an arrow this gives max(44, 60 + 12 + 12) = 84 pixels; a
        // very short text still leaves room for the icon.
        return {std::max(kLargeIcon + 12, fm.horizontalAdvance(text) + 12 + arrow), kLargeHeight};
    case Shape::Small:
        // A 40 pixel text without an arrow gives 16 + 10 + 44 = 70. An empty text also drops its 4
        // pixel gap, leaving 26.
        return {kSmallIcon + 10 + (text.isEmpty() ? 0 : fm.horizontalAdvance(text) + 4) + arrow,
                kSmallHeight};
    case Shape::ImageOnly:
        if (icon().isNull())
            return {fm.horizontalAdvance(text) + 12 + arrow, kSmallHeight};
        return {kSmallIcon + 8 + arrow, kSmallHeight};
    case Shape::MenuEntry:
        return {kMenuEntryWidth, kMenuEntryHeight};
    case Shape::MenuBottom:
        return {kSmallIcon + 16 + fm.horizontalAdvance(text) + 8, kSmallHeight + 2};
    }
    return {};
}

void RibbonButtonWidget::paintEvent(QPaintEvent*) {
    const RibbonColors& colors = _pContext->colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const bool enabled = isEnabled();
    const bool hover = enabled && IsHovered();
    const bool down = enabled && (isDown() || _bChecked);
    // Half a pixel inwards puts the one pixel outline on pixel centres, so it stays sharp under
    // antialiasing and inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // MenuBottom has a frame even at rest. Pressed or checked wins over hover when the colours are
    // chosen.
    if (down || hover || _shape == Shape::MenuBottom) {
        QColor fill = down ? colors.pressed : hover ? colors.hover : colors.panel;
        QColor border = down ? colors.pressedBorder : hover ? colors.hoverBorder : colors.frame;
        p.setPen(border);
        p.setBrush(fill);
        p.drawRoundedRect(frame, 3, 3);
    }

    // The split part of a button that both runs its command and opens a menu.
    QRect menuPart;
    if (menu() && popupMode() == QToolButton::MenuButtonPopup) {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // The style decides where the menu part lies, so the divider and arrow match the area in
        // which QToolButton opens the menu.
        menuPart = style()->subControlRect(QStyle::CC_ToolButton, &option,
                                           QStyle::SC_ToolButtonMenu, this);
        if (hover) {
            p.setPen(colors.hoverBorder);
            p.drawLine(menuPart.topLeft(), menuPart.bottomLeft());
        }
    }
    const QRect content = menuPart.isNull() ? rect() : rect().adjusted(0, 0, -menuPart.width(), 0);

    const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
    const QIcon shown = icon();
    // The tab row's text colour applies only at rest; once a hover or pressed fill covers the row,
    // the text must contrast with that fill instead.
    const QColor textColor = !enabled                        ? colors.disabledText
                             : _bOnTabRow && !hover && !down ? colors.tabText
                                                             : colors.buttonText;
    p.setPen(textColor);
    const QString text = RibbonPlainText(_strText);
    const int flags = Qt::TextSingleLine;

    switch (_shape) {
    case Shape::Large: {
        // QRect's centre rounds down, hence the + 1: at width 84 the centre is 41 and the icon
        // covers 26 to 57, with 26 pixels free on both sides.
        const QRect iconRect(content.center().x() - kLargeIcon / 2 + 1, 4, kLargeIcon, kLargeIcon);
        if (!shown.isNull())
            shown.paint(&p, iconRect, Qt::AlignCenter, mode);
        // The icon ends at row 35, so at the usual height of 66 the text starts at 39 and has 25
        // rows.
        const QRect textRect(content.left() + 2, iconRect.bottom() + 4, content.width() - 4,
                             content.height() - iconRect.bottom() - 6);
        p.drawText(textRect, flags | Qt::AlignHCenter | Qt::AlignTop, text);
        break;
    }
    case Shape::Small:
    case Shape::MenuBottom: {
        int x = content.left() + 4;
        // At height 22 the icon covers rows 3 to 18. Its space is kept when there is no icon, so
        // texts in a column stay aligned.
        const QRect iconRect(x, content.center().y() - kSmallIcon / 2 + 1, kSmallIcon, kSmallIcon);
        if (!shown.isNull())
            shown.paint(&p, iconRect, Qt::AlignCenter, mode);
        x = iconRect.right() + 5;
        p.drawText(QRect(x, content.top(), content.right() - x, content.height()),
                   flags | Qt::AlignLeft | Qt::AlignVCenter, text);
        break;
    }
    case Shape::ImageOnly:
        if (!shown.isNull())
            shown.paint(&p, content.adjusted(3, 3, -3, -3), Qt::AlignCenter, mode);
        else
            p.drawText(content, flags | Qt::AlignCenter, text);
        break;
    case Shape::MenuEntry: {
        // Placed from the widget's edges rather than from content; at height 44 the icon has 6
        // pixels above and below.
        const QRect iconRect(6, (height() - kLargeIcon) / 2, kLargeIcon, kLargeIcon);
        if (!shown.isNull())
            shown.paint(&p, iconRect, Qt::AlignCenter, mode);
        const int x = iconRect.right() + 10;
        p.drawText(QRect(x, 0, width() - x - 4, height()), flags | Qt::AlignLeft | Qt::AlignVCenter,
                   text);
        break;
    }
    }

    if (menu() || _bDropDown) {
        // A small down arrow: in the split part, or after the content of a menu-only button.
        QPointF tip;
        if (!menuPart.isNull())
            tip = QPointF(menuPart.center().x() + 0.5, menuPart.center().y() + 2.5);
        else if (_shape == Shape::Large)
            tip = QPointF(content.center().x() + 0.5, content.bottom() - 4.5);
        else
            tip = QPointF(content.right() - 6.5, content.center().y() + 2.5);
        QPainterPath arrow;
        arrow.moveTo(tip);
        arrow.lineTo(tip + QPointF(-3, -3));
        arrow.lineTo(tip + QPointF(3, -3));
        arrow.closeSubpath();
        p.fillPath(arrow, textColor);
    }
}
