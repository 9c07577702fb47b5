#pragma once

// The widgets of a loaded ribbon as RibbonBuilder made them, and the form each panel stands in:
// what the bar, its fitter, its key tips and its focus order share. The widgets are owned by
// their Qt parents (noted per member); the lists only point at them. Empty while no ribbon is
// loaded. UI thread only.

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class RibbonApplicationMenu;
class RibbonButtonWidget;
class RibbonCategoryTab;
class RibbonElement;
class RibbonPanel;
class RibbonPopup;

struct RibbonParts {
    // A key tip: typing letter while it shows calls use (unless widget is gone, hidden or
    // disabled).
    struct KeyTip {
        QString letter;
        QPointer<QWidget> widget;
        std::function<void()> use;
        bool upper = false; // the badge goes on the upper part (the command part of a split button)
    };

    // Where a panel of the category stands: in the row in its large or small form, or collapsed
    // behind its button, with the panel itself in a drop-down.
    enum class Form { Large, Small, Collapsed };
    struct PanelSlot {
        RibbonPanel* panel = nullptr;       // in holder or popup
        QWidget* holder = nullptr;          // in the category row; owned by the category area
        QHBoxLayout* holderRow = nullptr;   // holder's layout
        RibbonButtonWidget* stub = nullptr; // the collapsed panel's button, in holder
        RibbonPopup* popup = nullptr;       // owned by the bar
        QString keyTip;
        QList<KeyTip> keyTips; // of the panel's elements
        Form form = Form::Large;
    };
    // A category: its tab and the row of its panels, shown only while the category is active.
    // A hidden category keeps the forms it last had; it is fitted again when it is shown.
    struct CategorySlot {
        RibbonCategoryTab* tab = nullptr; // in the tab row
        QWidget* area = nullptr;          // the row of panels; owned by content
        QList<PanelSlot> panels;          // left to right
    };

    QWidget* content = nullptr; // every widget of the loaded ribbon; owned by the bar
    QWidget* tabRow = nullptr;
    QWidget* appButton = nullptr;
    RibbonApplicationMenu* applicationMenu = nullptr; // owned by the bar (a popup child)
    QList<RibbonElement*> elements; // ribbon order; each owned by its widget or menu
    QMap<QObject*, int> promptOf;   // element widget -> command id whose prompt it shows
    QList<CategorySlot> categories;
    // The category shown. Kept for the session only: every load starts with the first.
    int activeCategory = 0;
    QList<QWidget*> tabRowFocus;      // focusable widgets of the tab row, left to right
    QList<KeyTip> topKeyTips;         // the tab row's
    QList<KeyTip> applicationKeyTips; // the application menu's

    // The shown category's panels, left to right; none while no category is loaded.
    const QList<PanelSlot>& ShownPanels() const;
    // Deletes every widget of the loaded ribbon and empties the lists.
    void Clear();
};
