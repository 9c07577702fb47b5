#pragma once

// Builds a ribbon's widgets from its definition: the tab row (application button and menu, quick
// access toolbar, category tabs, the right-end elements), each category's row of panels with the
// collapsed form of each panel, the key tips of every level and the elements in ribbon order.
// What the widgets do when used goes back to the bar through Actions. UI thread only.

#include "platform/ribbon/RibbonButtonWidget.h"
#include "platform/ribbon/RibbonDefinition.h"
#include "platform/ribbon/RibbonParts.h"

#include <QList>
#include <QPair>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class RibbonMenuItem;
class RibbonSliderWidget;
struct RibbonShared;

class RibbonBuilder {
public:
    // The bar's side of the built widgets; each is called on the UI thread when a widget is used.
    struct Actions {
        std::function<void(int id)> fire; // sends id along the command route
        std::function<QString(int id)> statusPrompt;
        // The status-bar prompt to show (empty: none), as RibbonBar::PromptChanged.
        std::function<void(const QString& prompt)> prompt;
        // Re-evaluates every element's state along the route (before a menu opens).
        std::function<void()> updateCommandUI;
        std::function<void(bool withKeyTips)> openApplicationMenu;
        std::function<void(int category, int panel, bool withKeyTips)> openPanel;
        std::function<void(int category)> selectCategory;
        std::function<void()> showCategoryKeyTips;
        std::function<void(QWidget* popup)> popupHidden;
    };

    // bar: the ribbon the widgets go into; def and parts: the bar's, which must outlive this
    // object and every widget built (the widgets' connections reach this object).
    RibbonBuilder(QWidget* bar, std::shared_ptr<RibbonShared> context, const RibbonDefinition& def,
                  RibbonParts& parts, Actions actions);

    // Builds the widgets of def into parts (which must be empty), shows the active category and
    // fixes the bar's height: high enough for every panel of every category in every form.
    void Build();

private:
    void Register(RibbonElement* element, QObject* widget);
    // A menu of items; the items become elements (in the order given). radio: the items are
    // alternatives, marked with radio marks (an exclusive group that may have none checked, as
    // the command-update decides the mark).
    QMenu* BuildMenu(const QList<RibbonElementDef>& items, bool radio, const QString& strip,
                     QWidget* parent, QList<RibbonMenuItem*>& created);
    RibbonButtonWidget* BuildButton(const RibbonElementDef& e, RibbonButtonWidget::Shape shape,
                                    const QString& smallStrip, const QString& largeStrip,
                                    QWidget* parent, QList<RibbonMenuItem*>& menuItems);
    QWidget* BuildCategoryElement(const RibbonElementDef& e, const RibbonCategoryDef& category,
                                  QWidget* panel, QList<RibbonMenuItem*>& menuItems,
                                  QList<QPair<int, RibbonButtonWidget*>>& categoryButtons);
    // The collapsed form of a panel: a button with the panel's caption and image that opens the
    // panel in a drop-down. Hidden while the panel stands in the row.
    void AddCollapsedForm(int categoryIndex, RibbonParts::PanelSlot& slot,
                          const RibbonPanelDef& panelDef, const RibbonCategoryDef& category);
    // The k-th label of a panel names its k-th slider, as they stand side by side; a slider
    // without a label is named by its prompt's title.
    void NameSliders(const QList<QLabel*>& labels, const QList<RibbonSliderWidget*>& sliders);
    // Ids in the order the definition lists them; elements are then grouped per id in the
    // order they were built, which is the ribbon order.
    QList<int> ElementIds() const;

    QWidget* _pBar; // not owned
    std::shared_ptr<RibbonShared> _pContext;
    const RibbonDefinition& _def;
    RibbonParts& _parts;
    Actions _actions;
};
