#pragma once

// The ribbon's keyboard focus: the order Tab visits its elements in, and the ring around the
// element that has the focus, in the look's colours (RibbonFocusFrame). UI thread only.

#include "platform/ribbon/RibbonParts.h"

#include <QList>
#include <QPointer>

#include <memory>

class RibbonFocusFrame;
struct RibbonShared;

class RibbonFocus {
public:
    // bar: the ribbon; parts: its loaded widgets. Both must outlive this object.
    RibbonFocus(QWidget* bar, const RibbonParts& parts, std::shared_ptr<RibbonShared> context);

    // Tab visits the elements in the order they are seen: the tab row from the left, then each
    // panel (or its collapsed button) from the left. Qt orders within one window, and a panel
    // that moved to or from a drop-down joined the end of its new window's order: call after
    // every build and change of form.
    void OrderAll();
    // Chains widgets in the Tab order, where they share a window.
    static void OrderTabs(const QList<QWidget*>& widgets);
    template <class T> static void OrderTabs(const QList<T*>& widgets) {
        OrderTabs(QList<QWidget*>(widgets.begin(), widgets.end()));
    }

    // Whether widget belongs to this ribbon: in the ribbon itself or in one of its drop-downs.
    bool IsOurs(const QWidget* widget) const;

    // Rings focus when it is one of the ribbon's elements, in the tab row's text colour on the
    // tab row; hides the ring otherwise.
    void Ring(QWidget* focus);
    // Takes the ring down (before the ribbon's widgets go).
    void Clear();

private:
    static QList<QWidget*> FocusTargets(const RibbonPanel* panel);

    QWidget* _pBar; // not owned
    const RibbonParts& _parts;
    std::shared_ptr<RibbonShared> _pContext;
    QPointer<RibbonFocusFrame> _pRing; // a child of the bar
};
