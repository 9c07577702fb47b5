#pragma once

// The ribbon's key tips: the badges that show them, the level they stand at and the keys typed
// while they show, and the Alt key that shows and hides them. Levels: 0 hidden, 1 the tab row,
// 2 the shown category, 3 a drop-down the ribbon opened (RibbonBar::KeyTipLevel says what each
// holds). Which tips a level shows is the bar's to say; this class shows the ones it is given.
// UI thread only.

#include "platform/ribbon/RibbonParts.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QKeyEvent;
class QLabel;
class QWidget;
struct RibbonDefinition;
struct RibbonShared;

class RibbonKeyTips {
public:
    using KeyTip = RibbonParts::KeyTip;

    // bar: the ribbon, which hosts the badges of the tips in its window; def says whether key
    // tips are on. Both must outlive this object. The owner calls Hide before it deletes the
    // widgets the badges stand on.
    RibbonKeyTips(QWidget* bar, std::shared_ptr<RibbonShared> context, const RibbonDefinition& def);
    RibbonKeyTips(const RibbonKeyTips&) = delete;
    RibbonKeyTips& operator=(const RibbonKeyTips&) = delete;

    int Level() const { return _level; }

    // Shows tips as the key tips of level (nothing while key tips are off); popup: the drop-down
    // they stand in (level 3), whose closing takes them away; back: the level Esc returns to.
    void Show(int level, const QList<KeyTip>& tips, QWidget* popup, int back);
    void Hide();
    // A drop-down closed.
    void PopupHidden(QWidget* popup);

    // A key while key tips show: Esc goes back a level (showLevel shows it), a tip's letter uses
    // its element. Returns whether the key was taken.
    bool Key(QKeyEvent* key, const std::function<void(int level)>& showLevel);

    // Alt pressed and released with nothing else between toggles the key tips.
    void AltPressed();
    // Any other key, a click or the wheel.
    void OtherInput() { _bAltAlone = false; }
    // Returns whether this release toggles the key tips.
    bool AltReleased();
    // The ribbon's window lost the activation: the tips go.
    void WindowDeactivated();

    // What typing a key tip does to its element: open the menu of a button that has one, open a
    // drop-down list, give a slider the focus, otherwise use the element as a click would.
    static std::function<void()> UseOf(QWidget* widget);
    // The command key tip of a button with a menu: runs the button's own command.
    static std::function<void()> RunOf(QWidget* widget);

private:
    QWidget* _pBar; // not owned
    std::shared_ptr<RibbonShared> _pContext;
    const RibbonDefinition& _def;
    QList<KeyTip> _vShown;
    QList<QLabel*> _vBadges; // owned by their hosts
    int _level = 0;
    int _back = 0;             // the level Esc returns to from level 3
    QPointer<QWidget> _pPopup; // the drop-down whose elements show key tips (level 3)
    bool _bAltDown = false;
    bool _bAltAlone = false;
};
