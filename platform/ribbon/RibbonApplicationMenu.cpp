/*
 * Stacks two layouts, a column of entries above a row of bottom buttons, and paints the band
 * behind that row from where the layout has placed it.
 */
#include "platform/ribbon/RibbonApplicationMenu.h"

#include "platform/ribbon/RibbonShared.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

RibbonApplicationMenu::RibbonApplicationMenu(std::shared_ptr<RibbonShared> context, QWidget* parent)
    : RibbonPopup(std::move(context), parent), _pEntries(new QVBoxLayout),
      _pBottom(new QHBoxLayout) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    _pEntries->setSpacing(1);
    layout->addLayout(_pEntries);
    // The stretch comes before any button, so the buttons added later gather at the right end.
    _pBottom->addStretch();
    layout->addLayout(_pBottom);
}

void RibbonApplicationMenu::AddEntry(QWidget* entry) {
    _pEntries->addWidget(entry);
}

void RibbonApplicationMenu::AddBottom(QWidget* button) {
    _pBottom->addWidget(button);
}

void RibbonApplicationMenu::paintEvent(QPaintEvent* event) {
    RibbonPopup::paintEvent(event);
    const RibbonColors& c = _pContext->colors;
    QPainter p(this);
    // Three pixels is half the layout spacing of 6, so the dividing line runs midway between the
    // entries and the buttons. The fill stops one pixel short of the left, right and bottom edges,
    // leaving what the base class painted there.
    const int bar = _pBottom->geometry().top() - 3;
    p.fillRect(QRect(1, bar, width() - 2, height() - bar - 1), c.tabRow);
    p.setPen(c.frame);
    p.drawLine(0, bar, width(), bar);
}
