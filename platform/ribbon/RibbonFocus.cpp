/*
 * Links the ribbon's focusable widgets pair by pair into Qt's Tab order and moves one ring to the
 * widget that has the focus. OrderAll reads the shown panels and their forms from the shared
 * parts, so its result holds only until a form changes. Ring relies on IsOurs to decide between
 * showing and hiding.
 */
#include "platform/ribbon/RibbonFocus.h"

#include "platform/ribbon/RibbonApplicationMenu.h"
#include "platform/ribbon/RibbonButtonWidget.h"
#include "platform/ribbon/RibbonFocusFrame.h"
#include "platform/ribbon/RibbonPanel.h"
#include "platform/ribbon/RibbonShared.h"

RibbonFocus::RibbonFocus(QWidget* bar, const RibbonParts& parts,
                         std::shared_ptr<RibbonShared> context)
    : _pBar(bar), _parts(parts), _pContext(std::move(context)) {}

void RibbonFocus::OrderTabs(const QList<QWidget*>& widgets) {
    // A pair from two windows is skipped, not bridged: with A and C in one window and B between
    // them in another, A and C are not linked. Lists of fewer than two widgets do nothing.
    for (qsizetype i = 1; i < widgets.size(); ++i)
        if (widgets[i - 1]->window() == widgets[i]->window())
            QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

QList<QWidget*> RibbonFocus::FocusTargets(const RibbonPanel* panel) {
    QList<QWidget*> targets;
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        // The drop-down list's own popup is a window of its own, out of the order.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->window() != panel->window())
            continue;
        targets.append(w);
    }
    return targets;
}

void RibbonFocus::OrderAll() {
    QList<QWidget*> mainOrder = _parts.tabRowFocus;
    for (const RibbonParts::PanelSlot& slot : _parts.ShownPanels()) {
        const QList<QWidget*> targets = FocusTargets(slot.panel);
        // A collapsed panel's elements sit in its popup, a separate window, so they get a chain of
        // their own while the button takes the panel's place in the main one.
        if (slot.form == RibbonParts::Form::Collapsed) {
            mainOrder.append(slot.stub);
            OrderTabs(targets);
        } else {
            mainOrder += targets;
        }
    }
    OrderTabs(mainOrder);
}

bool RibbonFocus::IsOurs(const QWidget* widget) const {
    if (!widget)
        return false;
    const QWidget* window = widget->window();
    if (window == _pBar->window())
        return _pBar->isAncestorOf(widget) || widget == _pBar;
    if (window == _parts.applicationMenu)
        return true;
    for (const RibbonParts::CategorySlot& category : _parts.categories)
        for (const RibbonParts::PanelSlot& slot : category.panels)
            if (window == slot.popup)
                return true;
    return false;
}

void RibbonFocus::Ring(QWidget* focus) {
    if (!IsOurs(focus) || focus == _pBar) {
        if (_pRing)
            _pRing->Ring(nullptr, QColor());
        return;
    }
    // Made on first use and kept for later focus changes; after Clear the QPointer is null, so the
    // next focus makes a new one.
    if (!_pRing)
        _pRing = new RibbonFocusFrame(_pBar);
    const bool onTabRow = _parts.tabRow && _parts.tabRow->isAncestorOf(focus);
    _pRing->Ring(focus, onTabRow ? _pContext->colors.tabText : _pContext->colors.focusFrame);
}

void RibbonFocus::Clear() {
    if (_pRing)
        _pRing->Ring(nullptr, QColor());
    delete _pRing;
}
