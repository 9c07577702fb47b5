/*
 * Shows a badge for each visible key tip of a level and turns typed keys into uses of the matching
 * elements. Show replaces whatever stood before and records the level, the popup and the way back;
 * Key reads that state to go back, to use an element or to give up. Alt is tracked apart from this
 * in two flags, and the caller acts on the result. Hide is the one place that resets the level, so
 * every way out passes through it.
 */
#include "platform/ribbon/RibbonKeyTips.h"

#include "platform/ribbon/RibbonComboWidget.h"
#include "platform/ribbon/RibbonDefinition.h"
#include "platform/ribbon/RibbonShared.h"
#include "platform/ribbon/RibbonSliderWidget.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include <algorithm>

namespace {

// The small badge that shows a key tip's letter.
QLabel* MakeBadge(const QString& letter, const RibbonColors& colors, QWidget* parent) {
    auto* badge = new QLabel(letter, parent);
    badge->setObjectName(QStringLiteral("KeyTip"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        QStringLiteral("QLabel { background: #f4f4f4; color: %1; border: 1px solid "
                       "%2; border-radius: 2px; font-size: 8pt; padding: 0 3px; }")
            .arg(colors.buttonText.name(), colors.frame.name()));
    badge->adjustSize();
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    return badge;
}

// Opens a button's menu without waiting for it to close.
void PopUpMenu(QToolButton* button) {
    if (button->menu())
        button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
}

} // namespace

RibbonKeyTips::RibbonKeyTips(QWidget* bar, std::shared_ptr<RibbonShared> context,
                             const RibbonDefinition& def)
    : _pBar(bar), _pContext(std::move(context)), _def(def) {}

void RibbonKeyTips::Show(int level, const QList<KeyTip>& tips, QWidget* popup, int back) {
    // Runs before the check on keyTips, so with key tips off the level is left at 0 and no badge
    // remains.
    Hide();
    if (!_def.keyTips)
        return;
    _level = level;
    _back = back;
    _pPopup = popup;
    _vShown = tips;
    for (const KeyTip& tip : tips) {
        if (!tip.widget || !tip.widget->isVisible())
            continue;
        // A drop-down is a window of its own, where a child of the bar could not appear, so its
        // badges become children of that window. The host must also be an ancestor of the widget
        // for mapTo below.
        QWidget* host = tip.widget->window() == _pBar->window() ? _pBar : tip.widget->window();
        QLabel* badge = MakeBadge(tip.letter, _pContext->colors, host);
        if (!tip.widget->isEnabled())
            badge->setEnabled(false);
        // An upper tip on a button 66 high starts at 22. Any other badge straddles the lower edge:
        // a widget 22 high with a badge 14 high gives 15, before the clamp to the host.
        const int y =
            tip.upper ? tip.widget->height() / 3 : tip.widget->height() - badge->height() / 2;
        const QPoint anchor = tip.widget->mapTo(host, QPoint(tip.widget->width() / 2, y));
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow; a badge wider than its host lands at 0.
        const int x = std::clamp(anchor.x() - badge->width() / 2, 0,
                                 std::max(0, host->width() - badge->width()));
        const int top = std::clamp(anchor.y(), 0, std::max(0, host->height() - badge->height()));
        badge->move(x, top);
        badge->show();
        badge->raise();
        _vBadges.append(badge);
    }
}

void RibbonKeyTips::Hide() {
    // The list holds plain pointers to children of the hosts, so this has to run while the hosts
    // still exist.
    qDeleteAll(_vBadges);
    _vBadges.clear();
    _vShown.clear();
    _level = 0;
    _pPopup = nullptr;
}

void RibbonKeyTips::PopupHidden(QWidget* popup) {
    if (_level == 3 && _pPopup == popup)
        Hide();
}

bool RibbonKeyTips::Key(QKeyEvent* key, const std::function<void(int level)>& showLevel) {
    if (key->key() == Qt::Key_Escape) {
        // Worked out before the popup is hidden, because a call to PopupHidden would reset _level
        // to 0. Level 2 goes back to 1 and level 1 to 0; level 3 goes to the level given to Show.
        const int back = _level == 3 ? _back : _level - 1;
        if (_level == 3 && _pPopup)
            _pPopup->hide();
        showLevel(back);
        return true;
    }
    const QString letter = key->text().toUpper();
    // Keys without text, such as the arrows, and punctuation end the key tips and are left for
    // normal handling.
    if (letter.isEmpty() || !letter[0].isLetterOrNumber()) {
        Hide();
        return false;
    }
    // With two tips of one letter the first in ribbon order wins.
    for (const KeyTip& tip : std::as_const(_vShown)) {
        if (tip.letter.compare(letter, Qt::CaseInsensitive) != 0 || !tip.widget ||
            !tip.widget->isVisible())
            continue;
        // The letter of a disabled element is taken without effect and the tips stay, as they do
        // for a letter that matches no tip.
        if (!tip.widget->isEnabled())
            return true;
        const std::function<void()> use = tip.use; // the badges and this list may go
        Hide();
        use();
        return true;
    }
    return true;
}

void RibbonKeyTips::AltPressed() {
    _bAltDown = true;
    _bAltAlone = true;
}

bool RibbonKeyTips::AltReleased() {
    // True only if a press was seen and OtherInput has not been called since. WindowDeactivated
    // clears _bAltDown, so a release that arrives after switching windows does not toggle.
    const bool toggle = _bAltDown && _bAltAlone;
    _bAltDown = false;
    return toggle;
}

void RibbonKeyTips::WindowDeactivated() {
    Hide();
    _bAltDown = false;
}

std::function<void()> RibbonKeyTips::UseOf(QWidget* widget) {
    // The order of the cases matters: a QToolButton is also a QAbstractButton, so the menu has to
    // be looked for before the plain click. The widget is captured as a bare pointer; Key checks
    // the tip's QPointer before it calls this.
    return [widget] {
        auto* tool = qobject_cast<QToolButton*>(widget);
        if (tool && tool->menu()) {
            PopUpMenu(tool);
        } else if (auto* combo = dynamic_cast<RibbonComboWidget*>(widget)) {
            combo->List()->setFocus(Qt::ShortcutFocusReason);
            combo->List()->showPopup();
        } else if (auto* slider = dynamic_cast<RibbonSliderWidget*>(widget)) {
            slider->Track()->setFocus(Qt::ShortcutFocusReason);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->click();
        }
    };
}

std::function<void()> RibbonKeyTips::RunOf(QWidget* widget) {
    return [widget] {
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->click();
    };
}
