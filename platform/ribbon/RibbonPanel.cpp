/*
 * Lays a panel's elements out in a grid of columns and paints the background, frame and caption
 * around them. Columns alone decides which element goes in which column; SizeHintFor measures that
 * result and Arrange places it, so the measured size and the real layout follow the same rule.
 * SizeHintFor changes nothing, which lets a caller compare forms before it picks one with SetForm.
 * The caption is painted, not laid out, so margins and minimum width have to make room for it.
 */
#include "platform/ribbon/RibbonPanel.h"

#include "platform/ribbon/RibbonButtonWidget.h"
#include "platform/ribbon/RibbonShared.h"

#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kCaptionHeight = 17;
constexpr int kRows = 3;
constexpr int kMargin = 4;
constexpr int kTopMargin = 3;
constexpr int kColumnSpacing = 3;
constexpr int kRowSpacing = 1;

} // namespace

RibbonPanel::RibbonPanel(const QString& caption, std::shared_ptr<RibbonShared> context,
                         QWidget* parent)
    : QWidget(parent), _strCaption(RibbonPlainText(caption)), _pContext(std::move(context)),
      _pGrid(new QGridLayout(this)) {
    // The bottom margin of 17 + 3 = 20 keeps the elements clear of the caption strip.
    _pGrid->setContentsMargins(kMargin, kTopMargin, kMargin, kCaptionHeight + kTopMargin);
    _pGrid->setHorizontalSpacing(kColumnSpacing);
    _pGrid->setVerticalSpacing(kRowSpacing);
    setAccessibleName(_strCaption);
}

void RibbonPanel::Add(QWidget* element, bool large) {
    _vItems.append({element, large});
    // Placing the element in the grid also makes it a child of this panel.
    Arrange();
}

void RibbonPanel::SetForm(Form form) {
    if (_form == form)
        return;
    _form = form;
    Arrange();
}

QList<QList<RibbonPanel::Item>> RibbonPanel::Columns(Form form) const {
    QList<QList<Item>> columns;
    // For small a, b, large L, small c, d, e, f the large form gives [a b] [L] [c d e] [f]: L
    // closes the column before it and the next small item starts a new one. The small form gives
    // [a b L] [c d e] [f].
    bool open = false; // the last column takes more small items
    for (const Item& item : _vItems) {
        if (item.large && form == Form::Large) {
            columns.append(QList<Item>{item});
            open = false;
            continue;
        }
        if (!open || columns.last().size() == kRows) {
            columns.append(QList<Item>());
            open = true;
        }
        columns.last().append(item);
    }
    return columns;
}

QSize RibbonPanel::ItemSize(const Item& item, Form form) {
    // A large button is asked for the shape it would have in form, not the one it has now;
    // otherwise measuring a form that is not shown would give the wrong size.
    if (auto* button = dynamic_cast<RibbonButtonWidget*>(item.widget); button && item.large)
        return button->SizeHintFor(form == Form::Large ? RibbonButtonWidget::Shape::Large
                                                       : RibbonButtonWidget::Shape::Small);
    const QWidget* w = item.widget;
    // The maximum is applied last, so it wins over the minimum: a hint of 50 with minimum 80 and
    // maximum 60 gives 60.
    return w->sizeHint()
        .expandedTo(w->minimumSizeHint())
        .expandedTo(w->minimumSize())
        .boundedTo(w->maximumSize());
}

QSize RibbonPanel::SizeHintFor(Form form) const {
    const QList<QList<Item>> columns = Columns(form);
    int width = 0;
    int height = 0;
    for (const QList<Item>& column : columns) {
        int columnWidth = 0;
        int columnHeight = 0;
        for (const Item& item : column) {
            const QSize size = ItemSize(item, form);
            columnWidth = std::max(columnWidth, size.width());
            columnHeight += size.height();
        }
        // Three items 22 high give 66 + 2 gaps of 1 = 68. Columns never returns an empty column,
        // so the count of gaps is not negative.
        columnHeight += kRowSpacing * (static_cast<int>(column.size()) - 1);
        width += columnWidth;
        height = std::max(height, columnHeight);
    }
    // Columns 40 and 60 wide give 100 + 3 + 8 = 111. The max covers a panel without elements,
    // which has no gaps.
    width += kColumnSpacing * std::max(0, static_cast<int>(columns.size()) - 1) + 2 * kMargin;
    width = std::max(width, fontMetrics().horizontalAdvance(_strCaption) + 16);
    return {width, height + 2 * kTopMargin + kCaptionHeight};
}

void RibbonPanel::Arrange() {
    // Takes the elements out of their old cells first, as they may move to other columns;
    // removeWidget leaves them children of the panel.
    for (const Item& item : std::as_const(_vItems))
        _pGrid->removeWidget(item.widget);
    const QList<QList<Item>> columns = Columns(_form);
    for (int c = 0; c < columns.size(); ++c) {
        const QList<Item>& column = columns[c];
        for (int r = 0; r < column.size(); ++r) {
            const Item& item = column[r];
            if (auto* button = dynamic_cast<RibbonButtonWidget*>(item.widget); button && item.large)
                button->SetShape(_form == Form::Large ? RibbonButtonWidget::Shape::Large
                                                      : RibbonButtonWidget::Shape::Small);
            // A large button is alone in its column here, so it starts at row 0 and spans all
            // three rows.
            if (item.large && _form == Form::Large)
                _pGrid->addWidget(item.widget, 0, c, kRows, 1, Qt::AlignTop);
            else
                _pGrid->addWidget(item.widget, r, c, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
}

QSize RibbonPanel::minimumSizeHint() const {
    // The grid knows nothing of the painted caption. The allowance of 16 matches SizeHintFor, so
    // both agree on the least width.
    const QSize hint = QWidget::minimumSizeHint();
    return {std::max(hint.width(), fontMetrics().horizontalAdvance(_strCaption) + 16),
            hint.height()};
}

void RibbonPanel::paintEvent(QPaintEvent*) {
    const RibbonColors& c = _pContext->colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one-pixel outline on pixel centres, which keeps it sharp under
    // antialiasing.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(r, 3, 3);
    QLinearGradient fill(rect().topLeft(), rect().bottomLeft());
    fill.setColorAt(0, c.panel);
    fill.setColorAt(1, _pContext->windows7 ? c.panel : c.panelEnd);
    p.fillPath(outline, fill);
    const QRect caption(0, height() - kCaptionHeight, width(), kCaptionHeight);
    p.save();
    // Clips the square caption strip to the rounded corners; the clip is lifted before the outline
    // is drawn, so that it does not cut the frame.
    p.setClipPath(outline);
    p.fillRect(caption, c.panelCaption);
    p.restore();
    p.setPen(c.frame);
    p.drawPath(outline);
    p.setPen(c.panelCaptionText);
    p.drawText(caption, Qt::AlignCenter, _strCaption);
}
