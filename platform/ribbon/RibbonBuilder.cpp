/*
 * Turns a parsed definition into live widgets in one pass of Build() and records in the shared
 * parts what the bar needs later: elements, prompts, key tips, categories and panels. Buttons come
 * from BuildButton, which also makes their menus; the other controls are made in
 * BuildCategoryElement. Signals are wired to lambdas that call back through the actions, so this
 * object stays in use after Build() returns. The order of the steps matters: the quick access
 * copies need the category buttons, and sorting and height need everything built.
 */
#include "platform/ribbon/RibbonBuilder.h"

#include "platform/ribbon/RibbonApplicationButton.h"
#include "platform/ribbon/RibbonApplicationMenu.h"
#include "platform/ribbon/RibbonCategoryTab.h"
#include "platform/ribbon/RibbonCheckBoxWidget.h"
#include "platform/ribbon/RibbonComboWidget.h"
#include "platform/ribbon/RibbonFocus.h"
#include "platform/ribbon/RibbonKeyTips.h"
#include "platform/ribbon/RibbonMenuItem.h"
#include "platform/ribbon/RibbonMetrics.h"
#include "platform/ribbon/RibbonPanel.h"
#include "platform/ribbon/RibbonPopup.h"
#include "platform/ribbon/RibbonShared.h"
#include "platform/ribbon/RibbonSliderWidget.h"

#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Closes the drop-down that holds widget, if one does: using an element in a drop-down ends it,
// as choosing from a menu does.
void ClosePopupOf(QWidget* widget) {
    // For a widget standing in the ribbon itself this is the ordinary top-level window, which is
    // not a popup and stays open. Hiding leaves the widgets alive, so the click handler that
    // called this can go on using its own.
    QWidget* window = widget->window();
    if (window->windowType() == Qt::Popup)
        window->hide();
}

} // namespace

RibbonBuilder::RibbonBuilder(QWidget* bar, std::shared_ptr<RibbonShared> context,
                             const RibbonDefinition& def, RibbonParts& parts, Actions actions)
    : _pBar(bar), _pContext(std::move(context)), _def(def), _parts(parts),
      _actions(std::move(actions)) {}

// The prompt is looked up by object, so menu items, which are actions and not widgets, get one
// too. Only widgets can carry an accessible description, hence the cast. The status prompt is
// asked for during the build, so that action must already work then.
void RibbonBuilder::Register(RibbonElement* element, QObject* widget) {
    _parts.elements.append(element);
    _parts.promptOf.insert(widget, element->GetID());
    if (auto* w = qobject_cast<QWidget*>(widget))
        w->setAccessibleDescription(_actions.statusPrompt(element->GetID()));
}

// The parent is both the owner of the menu and the widget whose surrounding drop-down closes after
// a choice. The new items are only appended to created; registering them is left to the caller, so
// that they can follow their button.
QMenu* RibbonBuilder::BuildMenu(const QList<RibbonElementDef>& items, bool radio,
                                const QString& strip, QWidget* parent,
                                QList<RibbonMenuItem*>& created) {
    auto* menu = new QMenu(parent);
    QActionGroup* group = nullptr;
    if (radio) {
        group = new QActionGroup(menu);
        // The group clears the old mark when another item is triggered, and the handler below then
        // takes back the new one. With no mark left until the next command-update, a group that
        // insists on one would not fit.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    }
    for (const RibbonElementDef& itemDef : items) {
        auto* item = new RibbonMenuItem(itemDef.id, itemDef.text, strip, itemDef.smallImage, menu);
        menu->addAction(item);
        if (group)
            group->addAction(item);
        created.append(item);
        QObject::connect(item, &QAction::triggered, _pBar, [this, item, parent](bool checked) {
            // Qt has already toggled a checkable item when this signal arrives: an unmarked one
            // comes with checked true and is set back to false here. Closing comes before firing,
            // so the command does not run underneath an open drop-down.
            item->setChecked(!checked); // the mark is the command-update's
            ClosePopupOf(parent);       // a choice ends a collapsed panel's drop-down too
            _actions.fire(item->GetID());
        });
        QObject::connect(item, &QAction::hovered, _pBar,
                         [this, item] { _actions.prompt(_actions.statusPrompt(item->GetID())); });
    }
    // Runs just before the menu appears, so its items show the current enabled and checked state.
    // The prompt is cleared on hiding because hovering an item only ever sets one.
    QObject::connect(menu, &QMenu::aboutToShow, _pBar, [this] { _actions.updateCommandUI(); });
    QObject::connect(menu, &QMenu::aboutToHide, _pBar, [this] { _actions.prompt(QString()); });
    return menu;
}

// menuItems is a scratch list shared by all calls: it comes in empty, is filled by BuildMenu and
// is emptied again before returning. Items left in it would be registered a second time with the
// next button.
RibbonButtonWidget* RibbonBuilder::BuildButton(const RibbonElementDef& e,
                                               RibbonButtonWidget::Shape shape,
                                               const QString& smallStrip, const QString& largeStrip,
                                               QWidget* parent, QList<RibbonMenuItem*>& menuItems) {
    auto* button = new RibbonButtonWidget(e.id, shape, smallStrip, largeStrip, _pContext, parent);
    button->SetText(e.text);
    button->SetImageIndex(e.smallImage, e.largeImage);
    if (e.kind == RibbonKind::MenuButton) {
        QMenu* menu = BuildMenu(e.items, e.radioItems, smallStrip, button, menuItems);
        button->setMenu(menu);
        // With an id of its own the button has a command, so its face runs that and only the arrow
        // opens the menu. Without one there is nothing to run, and a press anywhere opens the
        // menu.
        button->setPopupMode(e.id > 0 ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
        // The pointer is usually over the menu, not the button, when a choice closes it.
        QObject::connect(menu, &QMenu::aboutToHide, button, [button] { button->update(); });
    }
    QObject::connect(button, &QToolButton::clicked, _pBar, [this, button] {
        ClosePopupOf(button);
        _actions.fire(button->GetID());
    });
    // A button without a command is left out of the elements, so FindByID cannot return it, but
    // its menu items are still registered. The button goes first, which puts it ahead of its items
    // in build order.
    if (e.id > 0)
        Register(button, button);
    for (RibbonMenuItem* item : menuItems)
        Register(item, item);
    menuItems.clear();
    return button;
}

void RibbonBuilder::Build() {
    QList<RibbonMenuItem*> menuItems;
    _parts.content = new QWidget(_pBar);
    auto* column = new QVBoxLayout(_parts.content);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(0);

    // Tab row: application button, quick access toolbar, category tabs, right-end elements.
    _parts.tabRow = new QWidget(_parts.content);
    // The 2 taken off here is the top margin of the column, so margin and row together are exactly
    // kTabRowHeight.
    _parts.tabRow->setFixedHeight(RibbonMetrics::kTabRowHeight - 2);
    auto* row = new QHBoxLayout(_parts.tabRow);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);
    column->addWidget(_parts.tabRow);

    const RibbonApplicationDef& app = _def.application;
    auto* appTool = new RibbonApplicationButton(app.buttonImage, _pContext, _parts.tabRow);
    _parts.appButton = appTool;
    appTool->setText(RibbonPlainText(app.caption));
    appTool->setToolTip(RibbonPlainText(app.caption));
    appTool->setAccessibleName(RibbonPlainText(app.caption));
    row->addWidget(appTool);
    _parts.tabRowFocus.append(appTool);
    _parts.applicationMenu = new RibbonApplicationMenu(_pContext, _pBar);
    _parts.applicationMenu->onHidden = [this] { _actions.popupHidden(_parts.applicationMenu); };
    // A click opens the menu without key tips; the key tip below passes true, so that typing can
    // go on inside the menu.
    QObject::connect(appTool, &QToolButton::clicked, _pBar,
                     [this] { _actions.openApplicationMenu(false); });
    if (!app.keyTip.isEmpty())
        _parts.topKeyTips.append(
            {app.keyTip, appTool, [this] { _actions.openApplicationMenu(true); }});
    for (const RibbonElementDef& e : app.items) {
        auto* entry = BuildButton(e, RibbonButtonWidget::Shape::MenuEntry, app.smallStrip,
                                  app.largeStrip, _parts.applicationMenu, menuItems);
        _parts.applicationMenu->AddEntry(entry);
        if (!e.keyTip.isEmpty())
            _parts.applicationKeyTips.append({e.keyTip, entry, RibbonKeyTips::UseOf(entry)});
    }
    for (const RibbonElementDef& e : app.bottomItems) {
        auto* entry = BuildButton(e, RibbonButtonWidget::Shape::MenuBottom, app.smallStrip,
                                  app.largeStrip, _parts.applicationMenu, menuItems);
        _parts.applicationMenu->AddBottom(entry);
        if (!e.keyTip.isEmpty())
            _parts.applicationKeyTips.append({e.keyTip, entry, RibbonKeyTips::UseOf(entry)});
    }
    // Has to follow both loops, since findChildren returns only the buttons that exist by now.
    RibbonFocus::OrderTabs(_parts.applicationMenu->findChildren<RibbonButtonWidget*>());

    // Placed in the row now to hold its position left of the tabs, but filled only after the
    // categories, whose buttons it copies.
    auto* quickAccess = new QWidget(_parts.tabRow);
    auto* quickRow = new QHBoxLayout(quickAccess);
    quickRow->setContentsMargins(4, 0, 8, 0);
    quickRow->setSpacing(1);
    row->addWidget(quickAccess);

    for (int c = 0; c < _def.categories.size(); ++c) {
        RibbonParts::CategorySlot category;
        category.tab = new RibbonCategoryTab(_def.categories[c].caption, _pContext, _parts.tabRow);
        category.tab->setChecked(c == _parts.activeCategory);
        row->addWidget(category.tab, 0, Qt::AlignBottom);
        // Listens to clicked and not toggled, so that checking a tab from code does not select its
        // category again. The index is captured by value, as the loop variable is gone by the time
        // of a click.
        QObject::connect(category.tab, &QToolButton::clicked, _pBar,
                         [this, c] { _actions.selectCategory(c); });
        _parts.categories.append(category);
    }
    row->addStretch();

    // Category areas, one row of panels each; only the active category's is shown.
    QList<QPair<int, RibbonButtonWidget*>> categoryButtons;
    // A second pass over the categories fills in the area of the slots appended above; index c
    // means the same category in both.
    for (int c = 0; c < _def.categories.size(); ++c) {
        const RibbonCategoryDef& category = _def.categories[c];
        QWidget* area = new QWidget(_parts.content);
        _parts.categories[c].area = area;
        auto* panels = new QHBoxLayout(area);
        panels->setContentsMargins(RibbonMetrics::kAreaMargin, RibbonMetrics::kAreaMargin,
                                   RibbonMetrics::kAreaMargin, RibbonMetrics::kAreaMargin);
        panels->setSpacing(RibbonMetrics::kPanelSpacing);
        column->addWidget(area);
        area->setVisible(c == _parts.activeCategory);
        if (!category.keyTip.isEmpty())
            _parts.topKeyTips.append({category.keyTip, _parts.categories[c].tab, [this, c] {
                                          // The category must be shown first, because the second
                                          // level of key tips belongs to the category on show.
                                          _actions.selectCategory(c);
                                          _actions.showCategoryKeyTips();
                                      }});
        for (const RibbonPanelDef& panelDef : category.panels) {
            // Filled as a local and copied into the list at the end of the loop body, so nothing
            // that outlives this pass may keep a reference to it.
            RibbonParts::PanelSlot slot;
            slot.keyTip = panelDef.keyTip;
            // The holder carries both the full panel and its collapsed button, so swapping one for
            // the other keeps the place in the row.
            slot.holder = new QWidget(area);
            slot.holderRow = new QHBoxLayout(slot.holder);
            slot.holderRow->setContentsMargins(0, 0, 0, 0);
            slot.panel = new RibbonPanel(panelDef.caption, _pContext, slot.holder);
            slot.holderRow->addWidget(slot.panel);
            QList<QLabel*> labels;
            QList<RibbonSliderWidget*> sliders;
            for (const RibbonElementDef& e : panelDef.elements) {
                QWidget* widget =
                    BuildCategoryElement(e, category, slot.panel, menuItems, categoryButtons);
                // Only real buttons are passed on as large: a check box marked alwaysLarge in the
                // definition is added like any other element.
                const bool large = e.alwaysLarge && (e.kind == RibbonKind::Button ||
                                                     e.kind == RibbonKind::MenuButton);
                slot.panel->Add(widget, large);
                if (!e.keyTip.isEmpty())
                    slot.keyTips.append({e.keyTip, widget, RibbonKeyTips::UseOf(widget)});
                // One element can have both tips; the two entries point at the same widget but
                // carry different actions.
                if (!e.commandKeyTip.isEmpty())
                    slot.keyTips.append(
                        {e.commandKeyTip, widget, RibbonKeyTips::RunOf(widget), true});
                if (auto* label = qobject_cast<QLabel*>(widget))
                    labels.append(label);
                if (auto* slider = dynamic_cast<RibbonSliderWidget*>(widget))
                    sliders.append(slider);
            }
            // Waits until all elements are built, because labels and sliders are paired by
            // position in their lists, whatever stands between them.
            NameSliders(labels, sliders);
            panels->addWidget(slot.holder);
            // Must come before the append below, since it takes the present number of panels as
            // the index of this one.
            AddCollapsedForm(c, slot, panelDef, category);
            _parts.categories[c].panels.append(slot);
        }
        panels->addStretch();
    }

    // Quick access toolbar: copies of category buttons, kept in step with their originals.
    for (int id : _def.quickAccess) {
        // The first button with the id is copied and the search stops, so an id used in two
        // categories gives one copy. An id with no button is skipped without leaving a gap: if the
        // second of three is missing, the key tips are still 1 and 2.
        for (const auto& [buttonId, original] : categoryButtons) {
            if (buttonId != id)
                continue;
            RibbonElementDef copy;
            copy.id = id;
            copy.text = original->GetText();
            copy.smallImage = original->GetSmallImageIndex();
            copy.largeImage = original->GetLargeImageIndex();
            // A match means that at least one category exists, so first() is valid here.
            const RibbonCategoryDef& home = _def.categories.first();
            auto* button = BuildButton(copy, RibbonButtonWidget::Shape::ImageOnly, home.smallStrip,
                                       home.largeStrip, quickAccess, menuItems);
            RibbonButtonWidget::MakeTwins(original, button);
            quickRow->addWidget(button);
            _parts.tabRowFocus.append(button);
            // The count is read after adding the button, so the first copy gets 1 and not 0.
            _parts.topKeyTips.append(
                {QString::number(quickRow->count()), button, RibbonKeyTips::UseOf(button)});
            break;
        }
    }
    // An empty toolbar would still take up the 12 pixels of its side margins.
    quickAccess->setVisible(quickRow->count() > 0);

    // Right end of the tab row. Its image buttons do not show their text (Help's is a
    // placeholder), so screen readers get the title their tooltip shows.
    for (const RibbonElementDef& e : _def.tabElements) {
        const bool withText = e.kind == RibbonKind::MenuButton;
        auto* button = BuildButton(
            e, withText ? RibbonButtonWidget::Shape::Small : RibbonButtonWidget::Shape::ImageOnly,
            _def.buttonsStrip, _def.buttonsStrip, _parts.tabRow, menuItems);
        button->SetOnTabRow(true);
        if (!withText)
            button->SetAccessibleTitle(RibbonPlainText(PromptTitle(_def.Prompt(e.id))));
        row->addWidget(button);
        _parts.tabRowFocus.append(button);
        if (!e.keyTip.isEmpty())
            _parts.topKeyTips.append({e.keyTip, button, RibbonKeyTips::UseOf(button)});
    }

    // Ribbon order for FindByID: application menu, categories, quick access, tab row.
    QList<RibbonElement*> ordered;
    // Groups the elements by id and keeps build order within a group: a button and its quick
    // access copy end up side by side, although the copy was built after all the panels. An
    // element whose id is not above zero drops out here, because ElementIds skips it.
    for (int id : ElementIds())
        for (RibbonElement* element : std::as_const(_parts.elements))
            if (element->GetID() == id && !ordered.contains(element))
                ordered.append(element);
    _parts.elements = ordered;

    // The bar must already have a layout when Build() is called.
    _pBar->layout()->addWidget(_parts.content);
    // High enough for every panel of every category in every form, so that neither
    // narrowing nor another category changes the ribbon's height or cuts a panel off.
    int panelHeight = 0;
    for (const RibbonParts::CategorySlot& category : std::as_const(_parts.categories))
        for (const RibbonParts::PanelSlot& slot : category.panels)
            for (RibbonPanel::Form form : {RibbonPanel::Form::Large, RibbonPanel::Form::Small})
                panelHeight = std::max(panelHeight, slot.panel->SizeHintFor(form).height());
    // Needs the final maximum, hence a second loop. Collapsed buttons get the full panel height,
    // so a collapsed panel stands as high as its neighbours.
    for (const RibbonParts::CategorySlot& category : std::as_const(_parts.categories))
        for (const RibbonParts::PanelSlot& slot : category.panels)
            slot.stub->setFixedHeight(panelHeight);
    // Adds up the column from the top: its margin of 2, the tab row, the area's margins above and
    // below, and the highest panel. A single area counts because only one category is shown at a
    // time and the column has no spacing.
    _pBar->setFixedHeight(2 + (RibbonMetrics::kTabRowHeight - 2) + 2 * RibbonMetrics::kAreaMargin +
                          panelHeight);
}

void RibbonBuilder::AddCollapsedForm(int categoryIndex, RibbonParts::PanelSlot& slot,
                                     const RibbonPanelDef& panelDef,
                                     const RibbonCategoryDef& category) {
    // The slot is not in the list yet, so the size is the index it will get: with two panels
    // already there, this one becomes index 2.
    const int index = static_cast<int>(_parts.categories[categoryIndex].panels.size());
    // Made directly and not by BuildButton, with id 0, because it stands for no command: it is not
    // registered and its click opens the panel instead of firing.
    slot.stub = new RibbonButtonWidget(0, RibbonButtonWidget::Shape::Large, category.smallStrip,
                                       category.largeStrip, _pContext, slot.holder);
    slot.stub->SetText(panelDef.caption);
    slot.stub->SetImageIndex(panelDef.image, -1);
    slot.stub->SetDropDown(true);
    slot.stub->setToolTip(RibbonPlainText(panelDef.caption).toHtmlEscaped());
    slot.stub->hide();
    slot.holderRow->addWidget(slot.stub, 0, Qt::AlignTop);
    // Captures the two indices and not the slot, which is a local of the caller and gone when the
    // click comes.
    QObject::connect(slot.stub, &QToolButton::clicked, _pBar, [this, categoryIndex, index] {
        _actions.openPanel(categoryIndex, index, false);
    });
    slot.popup = new RibbonPopup(_pContext, _pBar);
    auto* popupLayout = new QHBoxLayout(slot.popup);
    popupLayout->setContentsMargins(RibbonMetrics::kAreaMargin, RibbonMetrics::kAreaMargin,
                                    RibbonMetrics::kAreaMargin, RibbonMetrics::kAreaMargin);
    // Copied out of the slot for the same reason: the callback outlives it. The popup's layout
    // starts empty, as the panel itself stands in the holder for now.
    RibbonPopup* popup = slot.popup;
    slot.popup->onHidden = [this, popup] { _actions.popupHidden(popup); };
}

void RibbonBuilder::NameSliders(const QList<QLabel*>& labels,
                                const QList<RibbonSliderWidget*>& sliders) {
    for (int k = 0; k < sliders.size(); ++k) {
        QString title = k < labels.size() ? labels[k]->text() : QString();
        // Covers both a slider beyond the last label and a label without text. With one label and
        // two sliders, the first is named by the label and the second by its prompt.
        if (title.isEmpty())
            title = RibbonPlainText(PromptTitle(_def.Prompt(sliders[k]->GetID())));
        sliders[k]->SetAccessibleTitle(title);
        // Tied to the inner track and not to the slider widget around it. A label without text
        // still becomes the buddy, though the name then comes from the prompt.
        if (k < labels.size())
            labels[k]->setBuddy(sliders[k]->Track());
    }
}

QList<int> RibbonBuilder::ElementIds() const {
    QList<int> ids;
    // The lambda receives itself as self in order to recurse, and the return type has to be
    // written out because it is called before it could be deduced.
    auto add = [&ids](const QList<RibbonElementDef>& list, auto&& self) -> void {
        for (const auto& e : list) {
            // An id keeps the place of its first appearance. A button 5 with items 6 and 7,
            // followed by button 8, gives 5, 6, 7, 8; the items of a button without an id are
            // still visited.
            if (e.id > 0 && !ids.contains(e.id))
                ids.append(e.id);
            self(e.items, self);
        }
    };
    add(_def.application.items, add);
    add(_def.application.bottomItems, add);
    for (const auto& category : _def.categories)
        for (const auto& panel : category.panels)
            add(panel.elements, add);
    add(_def.tabElements, add);
    return ids;
}

QWidget*
RibbonBuilder::BuildCategoryElement(const RibbonElementDef& e, const RibbonCategoryDef& category,
                                    QWidget* panel, QList<RibbonMenuItem*>& menuItems,
                                    QList<QPair<int, RibbonButtonWidget*>>& categoryButtons) {
    switch (e.kind) {
    case RibbonKind::Button:
    case RibbonKind::MenuButton:
    // A menu item placed straight in a panel becomes a plain button, as BuildButton gives a menu
    // only to the MenuButton kind.
    case RibbonKind::MenuItem: {
        const auto shape =
            e.alwaysLarge ? RibbonButtonWidget::Shape::Large : RibbonButtonWidget::Shape::Small;
        auto* button =
            BuildButton(e, shape, category.smallStrip, category.largeStrip, panel, menuItems);
        // Remembered by id so that the quick access toolbar can find the original to copy.
        categoryButtons.append({e.id, button});
        return button;
    }
    case RibbonKind::CheckBox: {
        auto* box = new RibbonCheckBoxWidget(e.id, _pContext, panel);
        box->SetText(e.text);
        // clicked comes only from the user. With toggled, a command-update that changes the mark
        // would send the command as well.
        QObject::connect(box, &QCheckBox::clicked, _pBar, [this, box] {
            ClosePopupOf(box);
            _actions.fire(box->GetID());
        });
        Register(box, box);
        return box;
    }
    case RibbonKind::ComboBox: {
        auto* combo = new RibbonComboWidget(e.id, e.text, e.width, e.resizableList, panel);
        combo->SetOnChosen([this, combo] {
            ClosePopupOf(combo);
            _actions.fire(combo->GetID());
        });
        combo->SetToolTipBase(_pContext->toolTip(e.id, e.text));
        Register(combo, combo);
        // Register describes only the outer widget, so the list inside it is given the same text.
        combo->List()->setAccessibleDescription(_actions.statusPrompt(e.id));
        return combo;
    }
    case RibbonKind::Slider: {
        auto* slider = new RibbonSliderWidget(e.id, e.rangeMin, e.rangeMax, e.pos, e.width,
                                              e.zoomButtons, panel);
        // Does not close a surrounding drop-down, unlike the other controls: a slider is moved in
        // many steps, and the first would otherwise end it.
        slider->SetOnMoved([this, slider] { _actions.fire(slider->GetID()); });
        slider->setToolTip(_pContext->toolTip(e.id, e.text));
        Register(slider, slider);
        slider->Track()->setAccessibleDescription(_actions.statusPrompt(e.id));
        return slider;
    }
    case RibbonKind::Label: {
        // Not registered, as a label has no command or state to update.
        auto* label = new QLabel(RibbonPlainText(e.text), panel);
        return label;
    }
    }
    return nullptr;
}
