#include "platform/ribbon/Ribbon.h"

#include "platform/ribbon/CommandTarget.h"
#include "platform/ribbon/RibbonButtonWidget.h"
#include "platform/ribbon/RibbonCheckBoxWidget.h"
#include "platform/ribbon/RibbonColors.h"
#include "platform/ribbon/RibbonComboWidget.h"
#include "platform/ribbon/RibbonDefinition.h"
#include "platform/ribbon/RibbonFocusFrame.h"
#include "platform/ribbon/RibbonMenuItem.h"
#include "platform/ribbon/RibbonPanel.h"
#include "platform/ribbon/RibbonShared.h"
#include "platform/ribbon/RibbonSliderWidget.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int kTabRowHeight = 28;
constexpr int kAreaMargin = 4;
constexpr int kPanelSpacing = 3;
// Command-updates on idle come at most this often, however busy the event loop is.
constexpr int kIdleUpdateMs = 50;

QLinearGradient Vertical(const QRect& r, const QColor& top, const QColor& bottom, bool flat) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, flat ? top : bottom);
    return g;
}

// The round (or, in the Windows 7 look, square) application button at the left of the tab row.
class ApplicationButton : public QToolButton {
public:
    ApplicationButton(const QString& strip, std::shared_ptr<RibbonShared> context, QWidget* parent)
        : QToolButton(parent), _pContext(std::move(context)) {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(46, kTabRowHeight - 4);
        setIcon(RibbonShared::Image(strip, 0, false));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const RibbonColors& c = _pContext->colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor top = c.applicationButton;
        QColor bottom = c.applicationButtonEnd;
        if (isDown()) {
            top = top.darker(115);
            bottom = bottom.darker(115);
        } else if (underMouse()) {
            top = top.lighter(115);
            bottom = bottom.lighter(115);
        }
        p.setPen(c.frame);
        p.setBrush(Vertical(rect(), top, bottom, _pContext->windows7));
        const qreal radius = _pContext->windows7 ? 3 : r.height() / 2;
        p.drawRoundedRect(r, radius, radius);
        if (!icon().isNull()) {
            icon().paint(&p, rect().adjusted(4, 2, -4, -2), Qt::AlignCenter);
        } else {
            p.setPen(Qt::white);
            QFont f = font();
            f.setBold(true);
            p.setFont(f);
            p.drawText(rect(), Qt::AlignCenter, text());
        }
    }

private:
    std::shared_ptr<RibbonShared> _pContext;
};

// The tab of a category in the tab row; the selected one (checked) joins the category area below
// and is outlined in the tab text's colour, so that it stands out from the row in every look.
// The ribbon decides which tab is checked: a click only asks for the category.
class CategoryTab : public QToolButton {
public:
    CategoryTab(const QString& caption, std::shared_ptr<RibbonShared> context, QWidget* parent)
        : QToolButton(parent), _pContext(std::move(context)) {
        setText(RibbonPlainText(caption));
        setAccessibleName(text());
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setCheckable(true);
        setFixedHeight(kTabRowHeight - 4);
        setMinimumWidth(fontMetrics().horizontalAdvance(text()) + 28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const RibbonColors& c = _pContext->colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 4);
        if (isChecked() || underMouse()) {
            QPainterPath tab;
            tab.addRoundedRect(r, 4, 4);
            p.setPen(isChecked() ? c.tabText : c.frame);
            p.fillPath(tab, isChecked() ? c.activeTab : c.hover);
            p.drawPath(tab);
        }
        p.setPen(isChecked() ? c.buttonText : c.tabText);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    std::shared_ptr<RibbonShared> _pContext;
};

// A drop-down of the ribbon's own, painted like the category area: the application menu or a
// collapsed panel. Tells its owner when it closes, however it was closed.
class RibbonPopup : public QFrame {
public:
    RibbonPopup(std::shared_ptr<RibbonShared> context, QWidget* parent)
        : QFrame(parent, Qt::Popup), _pContext(std::move(context)) {}

    std::function<void()> onHidden;

    // Shows the popup below anchor, kept on anchor's screen.
    void ShowBelow(QWidget* anchor) {
        adjustSize();
        QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
        if (const QScreen* screen = anchor->screen()) {
            const QRect area = screen->availableGeometry();
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        }
        move(at);
        show();
    }

protected:
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        if (onHidden)
            onHidden();
    }
    void paintEvent(QPaintEvent*) override {
        const RibbonColors& c = _pContext->colors;
        QPainter p(this);
        p.fillRect(rect(), Vertical(rect(), c.category, c.categoryEnd, _pContext->windows7));
        p.setPen(c.frame);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    std::shared_ptr<RibbonShared> _pContext;
};

// The application menu: its large entries on the left and its bottom bar with Exit.
class ApplicationMenu : public RibbonPopup {
public:
    ApplicationMenu(std::shared_ptr<RibbonShared> context, QWidget* parent)
        : RibbonPopup(std::move(context), parent), _pEntries(new QVBoxLayout),
          _pBottom(new QHBoxLayout) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->setSpacing(6);
        _pEntries->setSpacing(1);
        layout->addLayout(_pEntries);
        _pBottom->addStretch();
        layout->addLayout(_pBottom);
    }

    void AddEntry(QWidget* entry) { _pEntries->addWidget(entry); }
    void AddBottom(QWidget* button) { _pBottom->addWidget(button); }

protected:
    void paintEvent(QPaintEvent* event) override {
        RibbonPopup::paintEvent(event);
        const RibbonColors& c = _pContext->colors;
        QPainter p(this);
        const int bar = _pBottom->geometry().top() - 3;
        p.fillRect(QRect(1, bar, width() - 2, height() - bar - 1), c.tabRow);
        p.setPen(c.frame);
        p.drawLine(0, bar, width(), bar);
    }

private:
    QVBoxLayout* _pEntries; // owned by the frame's layout
    QHBoxLayout* _pBottom;
};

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

// Closes the drop-down that holds widget, if one does: using an element in a drop-down ends it,
// as choosing from a menu does.
void ClosePopupOf(QWidget* widget) {
    QWidget* window = widget->window();
    if (window->windowType() == Qt::Popup)
        window->hide();
}

} // namespace

struct RibbonBar::Impl {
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
        RibbonPopup* popup = nullptr;       // owned by q
        QString keyTip;
        QList<KeyTip> keyTips; // of the panel's elements
        Form form = Form::Large;
    };
    // A category: its tab and the row of its panels, shown only while the category is active.
    // A hidden category keeps the forms it last had; it is fitted again when it is shown.
    struct CategorySlot {
        CategoryTab* tab = nullptr; // in the tab row
        QWidget* area = nullptr;    // the row of panels; owned by content
        QList<PanelSlot> panels;    // left to right
    };

    RibbonBar* q;
    std::shared_ptr<RibbonShared> context = std::make_shared<RibbonShared>();
    bool followPalette = true; // colours from the application palette until SetColors
    RibbonDefinition def;
    bool loaded = false;
    CommandTarget* target = nullptr; // not owned

    QWidget* content = nullptr; // every widget of the loaded ribbon; owned by q
    QWidget* tabRow = nullptr;
    QWidget* appButton = nullptr;
    ApplicationMenu* applicationMenu = nullptr; // owned by q (a popup child)
    QList<RibbonElement*> elements;             // ribbon order; each owned by its widget or menu
    QMap<QObject*, int> promptOf; // element widget -> command id whose prompt it shows
    QList<CategorySlot> categories;
    // The category shown. Kept for the session only: every load starts with the first.
    int activeCategory = 0;
    QList<QWidget*> tabRowFocus; // focusable widgets of the tab row, left to right
    QPointer<RibbonFocusFrame> focusRing;
    bool refitPending = false;

    QList<KeyTip> topKeyTips;
    QList<KeyTip> applicationKeyTips;
    QList<KeyTip> shownKeyTips;
    QList<QLabel*> badges; // owned by their hosts
    int keyTipLevel = 0;
    int keyTipBack = 0;            // the level Esc returns to from level 3
    QPointer<QWidget> keyTipPopup; // the drop-down whose elements show key tips (level 3)
    bool altDown = false;
    bool altAlone = false;

    bool dirty = true;
    QElapsedTimer sinceUpdate;
    QTimer idleTimer;

    explicit Impl(RibbonBar* owner) : q(owner) {
        context->colors = RibbonColors::FromPalette(QApplication::palette());
        context->fire = [this](int id) { Fire(id); };
        context->toolTip = [this](int id, const QString& text) { return ToolTip(id, text); };
    }

    void Fire(int id) {
        HideKeyTips();
        if (!target || id <= 0)
            return;
        // The command may close the window that owns the ribbon.
        QPointer<RibbonBar> alive(q);
        target->OnCmdMsg(id, nullptr);
        if (alive)
            MarkDirty();
    }

    QString ToolTip(int id, const QString& text) const {
        if (!def.tooltips)
            return QString();
        const QString prompt = def.Prompt(id);
        QString title = RibbonPlainText(PromptTitle(prompt));
        if (title.isEmpty())
            title = RibbonPlainText(text);
        if (title.isEmpty())
            return QString();
        QString tip = QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped());
        const QString description = RibbonPlainText(PromptStatus(prompt));
        if (def.tooltipDescriptions && !description.isEmpty())
            tip += QStringLiteral("<br>%1").arg(description.toHtmlEscaped());
        return tip;
    }

    QString StatusPrompt(int id) const { return RibbonPlainText(PromptStatus(def.Prompt(id))); }

    void Clear() {
        HideKeyTips();
        if (focusRing)
            focusRing->Ring(nullptr, QColor());
        delete focusRing;
        delete content;
        content = nullptr;
        tabRow = nullptr;
        appButton = nullptr;
        delete applicationMenu;
        applicationMenu = nullptr;
        for (CategorySlot& category : categories)
            for (PanelSlot& slot : category.panels)
                delete slot.popup;
        categories.clear();
        activeCategory = 0;
        tabRowFocus.clear();
        elements.clear();
        promptOf.clear();
        topKeyTips.clear();
        applicationKeyTips.clear();
        def = RibbonDefinition();
        loaded = false;
    }

    void Register(RibbonElement* element, QObject* widget) {
        elements.append(element);
        promptOf.insert(widget, element->GetID());
        if (auto* w = qobject_cast<QWidget*>(widget))
            w->setAccessibleDescription(StatusPrompt(element->GetID()));
    }

    // A menu of items; the items become elements (in the order given). radio: the items are
    // alternatives, marked with radio marks (an exclusive group that may have none checked, as
    // the command-update decides the mark).
    QMenu* BuildMenu(const QList<RibbonElementDef>& items, bool radio, const QString& strip,
                     QWidget* parent, QList<RibbonMenuItem*>& created) {
        auto* menu = new QMenu(parent);
        QActionGroup* group = nullptr;
        if (radio) {
            group = new QActionGroup(menu);
            group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        }
        for (const RibbonElementDef& itemDef : items) {
            auto* item =
                new RibbonMenuItem(itemDef.id, itemDef.text, strip, itemDef.smallImage, menu);
            menu->addAction(item);
            if (group)
                group->addAction(item);
            created.append(item);
            QObject::connect(item, &QAction::triggered, q, [this, item, parent](bool checked) {
                item->setChecked(!checked); // the mark is the command-update's
                ClosePopupOf(parent);       // a choice ends a collapsed panel's drop-down too
                Fire(item->GetID());
            });
            QObject::connect(item, &QAction::hovered, q,
                             [this, item] { emit q->PromptChanged(StatusPrompt(item->GetID())); });
        }
        QObject::connect(menu, &QMenu::aboutToShow, q, [this] { q->UpdateCommandUI(); });
        QObject::connect(menu, &QMenu::aboutToHide, q, [this] { emit q->PromptChanged({}); });
        return menu;
    }

    RibbonButtonWidget* BuildButton(const RibbonElementDef& e, RibbonButtonWidget::Shape shape,
                                    const QString& smallStrip, const QString& largeStrip,
                                    QWidget* parent, QList<RibbonMenuItem*>& menuItems) {
        auto* button = new RibbonButtonWidget(e.id, shape, smallStrip, largeStrip, context, parent);
        button->SetText(e.text);
        button->SetImageIndex(e.smallImage, e.largeImage);
        if (e.kind == RibbonKind::MenuButton) {
            QMenu* menu = BuildMenu(e.items, e.radioItems, smallStrip, button, menuItems);
            button->setMenu(menu);
            button->setPopupMode(e.id > 0 ? QToolButton::MenuButtonPopup
                                          : QToolButton::InstantPopup);
            // The pointer is usually over the menu, not the button, when a choice closes it.
            QObject::connect(menu, &QMenu::aboutToHide, button, [button] { button->update(); });
        }
        QObject::connect(button, &QToolButton::clicked, q, [this, button] {
            ClosePopupOf(button);
            Fire(button->GetID());
        });
        if (e.id > 0)
            Register(button, button);
        for (RibbonMenuItem* item : menuItems)
            Register(item, item);
        menuItems.clear();
        return button;
    }

    // Opens a button's menu without waiting for it to close (key tips use it).
    static void PopUpMenu(QToolButton* button) {
        if (button->menu())
            button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
    }

    void OpenApplicationMenu(bool withKeyTips) {
        HideKeyTips();
        q->UpdateCommandUI();
        applicationMenu->ShowBelow(appButton);
        if (withKeyTips)
            ShowKeyTips(3, applicationKeyTips, applicationMenu, 1);
    }

    void OpenPanel(int category, int index, bool withKeyTips) {
        PanelSlot& slot = categories[category].panels[index];
        HideKeyTips();
        q->UpdateCommandUI();
        slot.popup->ShowBelow(slot.stub);
        if (withKeyTips)
            ShowKeyTips(3, slot.keyTips, slot.popup, 2);
    }

    void Build() {
        QList<RibbonMenuItem*> menuItems;
        content = new QWidget(q);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 2, 0, 0);
        column->setSpacing(0);

        // Tab row: application button, quick access toolbar, category tabs, right-end elements.
        tabRow = new QWidget(content);
        tabRow->setFixedHeight(kTabRowHeight - 2);
        auto* row = new QHBoxLayout(tabRow);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(2);
        column->addWidget(tabRow);

        const RibbonApplicationDef& app = def.application;
        auto* appTool = new ApplicationButton(app.buttonImage, context, tabRow);
        appButton = appTool;
        appTool->setText(RibbonPlainText(app.caption));
        appTool->setToolTip(RibbonPlainText(app.caption));
        appTool->setAccessibleName(RibbonPlainText(app.caption));
        row->addWidget(appTool);
        tabRowFocus.append(appTool);
        applicationMenu = new ApplicationMenu(context, q);
        applicationMenu->onHidden = [this] { PopupHidden(applicationMenu); };
        QObject::connect(appTool, &QToolButton::clicked, q, [this] { OpenApplicationMenu(false); });
        if (!app.keyTip.isEmpty())
            topKeyTips.append({app.keyTip, appTool, [this] { OpenApplicationMenu(true); }});
        for (const RibbonElementDef& e : app.items) {
            auto* entry = BuildButton(e, RibbonButtonWidget::Shape::MenuEntry, app.smallStrip,
                                      app.largeStrip, applicationMenu, menuItems);
            applicationMenu->AddEntry(entry);
            if (!e.keyTip.isEmpty())
                applicationKeyTips.append({e.keyTip, entry, UseOf(entry)});
        }
        for (const RibbonElementDef& e : app.bottomItems) {
            auto* entry = BuildButton(e, RibbonButtonWidget::Shape::MenuBottom, app.smallStrip,
                                      app.largeStrip, applicationMenu, menuItems);
            applicationMenu->AddBottom(entry);
            if (!e.keyTip.isEmpty())
                applicationKeyTips.append({e.keyTip, entry, UseOf(entry)});
        }
        OrderTabs(applicationMenu->findChildren<RibbonButtonWidget*>());

        auto* quickAccess = new QWidget(tabRow);
        auto* quickRow = new QHBoxLayout(quickAccess);
        quickRow->setContentsMargins(4, 0, 8, 0);
        quickRow->setSpacing(1);
        row->addWidget(quickAccess);

        for (int c = 0; c < def.categories.size(); ++c) {
            CategorySlot category;
            category.tab = new CategoryTab(def.categories[c].caption, context, tabRow);
            category.tab->setChecked(c == activeCategory);
            row->addWidget(category.tab, 0, Qt::AlignBottom);
            QObject::connect(category.tab, &QToolButton::clicked, q,
                             [this, c] { SelectCategory(c); });
            categories.append(category);
        }
        row->addStretch();

        // Category areas, one row of panels each; only the active category's is shown.
        QList<QPair<int, RibbonButtonWidget*>> categoryButtons;
        for (int c = 0; c < def.categories.size(); ++c) {
            const RibbonCategoryDef& category = def.categories[c];
            QWidget* area = new QWidget(content);
            categories[c].area = area;
            auto* panels = new QHBoxLayout(area);
            panels->setContentsMargins(kAreaMargin, kAreaMargin, kAreaMargin, kAreaMargin);
            panels->setSpacing(kPanelSpacing);
            column->addWidget(area);
            area->setVisible(c == activeCategory);
            if (!category.keyTip.isEmpty())
                topKeyTips.append({category.keyTip, categories[c].tab, [this, c] {
                                       SelectCategory(c);
                                       ShowCategoryKeyTips();
                                   }});
            for (const RibbonPanelDef& panelDef : category.panels) {
                PanelSlot slot;
                slot.keyTip = panelDef.keyTip;
                slot.holder = new QWidget(area);
                slot.holderRow = new QHBoxLayout(slot.holder);
                slot.holderRow->setContentsMargins(0, 0, 0, 0);
                slot.panel = new RibbonPanel(panelDef.caption, context, slot.holder);
                slot.holderRow->addWidget(slot.panel);
                QList<QLabel*> labels;
                QList<RibbonSliderWidget*> sliders;
                for (const RibbonElementDef& e : panelDef.elements) {
                    QWidget* widget =
                        BuildCategoryElement(e, category, slot.panel, menuItems, categoryButtons);
                    const bool large = e.alwaysLarge && (e.kind == RibbonKind::Button ||
                                                         e.kind == RibbonKind::MenuButton);
                    slot.panel->Add(widget, large);
                    if (!e.keyTip.isEmpty())
                        slot.keyTips.append({e.keyTip, widget, UseOf(widget)});
                    if (!e.commandKeyTip.isEmpty())
                        slot.keyTips.append({e.commandKeyTip, widget, RunOf(widget), true});
                    if (auto* label = qobject_cast<QLabel*>(widget))
                        labels.append(label);
                    if (auto* slider = dynamic_cast<RibbonSliderWidget*>(widget))
                        sliders.append(slider);
                }
                NameSliders(labels, sliders);
                panels->addWidget(slot.holder);
                AddCollapsedForm(c, slot, panelDef, category);
                categories[c].panels.append(slot);
            }
            panels->addStretch();
        }

        // Quick access toolbar: copies of category buttons, kept in step with their originals.
        for (int id : def.quickAccess) {
            for (const auto& [buttonId, original] : categoryButtons) {
                if (buttonId != id)
                    continue;
                RibbonElementDef copy;
                copy.id = id;
                copy.text = original->GetText();
                copy.smallImage = original->GetSmallImageIndex();
                copy.largeImage = original->GetLargeImageIndex();
                const RibbonCategoryDef& home = def.categories.first();
                auto* button =
                    BuildButton(copy, RibbonButtonWidget::Shape::ImageOnly, home.smallStrip,
                                home.largeStrip, quickAccess, menuItems);
                RibbonButtonWidget::MakeTwins(original, button);
                quickRow->addWidget(button);
                tabRowFocus.append(button);
                topKeyTips.append({QString::number(quickRow->count()), button, UseOf(button)});
                break;
            }
        }
        quickAccess->setVisible(quickRow->count() > 0);

        // Right end of the tab row. Its image buttons do not show their text (Help's is a
        // placeholder), so screen readers get the title their tooltip shows.
        for (const RibbonElementDef& e : def.tabElements) {
            const bool withText = e.kind == RibbonKind::MenuButton;
            auto* button = BuildButton(e,
                                       withText ? RibbonButtonWidget::Shape::Small
                                                : RibbonButtonWidget::Shape::ImageOnly,
                                       def.buttonsStrip, def.buttonsStrip, tabRow, menuItems);
            button->SetOnTabRow(true);
            if (!withText)
                button->SetAccessibleTitle(RibbonPlainText(PromptTitle(def.Prompt(e.id))));
            row->addWidget(button);
            tabRowFocus.append(button);
            if (!e.keyTip.isEmpty())
                topKeyTips.append({e.keyTip, button, UseOf(button)});
        }

        // Ribbon order for FindByID: application menu, categories, quick access, tab row.
        QList<RibbonElement*> ordered;
        for (int id : ElementIds())
            for (RibbonElement* element : std::as_const(elements))
                if (element->GetID() == id && !ordered.contains(element))
                    ordered.append(element);
        elements = ordered;

        q->layout()->addWidget(content);
        // High enough for every panel of every category in every form, so that neither
        // narrowing nor another category changes the ribbon's height or cuts a panel off.
        int panelHeight = 0;
        for (const CategorySlot& category : std::as_const(categories))
            for (const PanelSlot& slot : category.panels)
                for (RibbonPanel::Form form : {RibbonPanel::Form::Large, RibbonPanel::Form::Small})
                    panelHeight = std::max(panelHeight, slot.panel->SizeHintFor(form).height());
        for (const CategorySlot& category : std::as_const(categories))
            for (const PanelSlot& slot : category.panels)
                slot.stub->setFixedHeight(panelHeight);
        q->setFixedHeight(2 + (kTabRowHeight - 2) + 2 * kAreaMargin + panelHeight);
        OrderAllTabs();
    }

    // The collapsed form of a panel: a button with the panel's caption and image that opens the
    // panel in a drop-down. Hidden while the panel stands in the row.
    void AddCollapsedForm(int categoryIndex, PanelSlot& slot, const RibbonPanelDef& panelDef,
                          const RibbonCategoryDef& category) {
        const int index = static_cast<int>(categories[categoryIndex].panels.size());
        slot.stub = new RibbonButtonWidget(0, RibbonButtonWidget::Shape::Large, category.smallStrip,
                                           category.largeStrip, context, slot.holder);
        slot.stub->SetText(panelDef.caption);
        slot.stub->SetImageIndex(panelDef.image, -1);
        slot.stub->SetDropDown(true);
        slot.stub->setToolTip(RibbonPlainText(panelDef.caption).toHtmlEscaped());
        slot.stub->hide();
        slot.holderRow->addWidget(slot.stub, 0, Qt::AlignTop);
        QObject::connect(slot.stub, &QToolButton::clicked, q,
                         [this, categoryIndex, index] { OpenPanel(categoryIndex, index, false); });
        slot.popup = new RibbonPopup(context, q);
        auto* popupLayout = new QHBoxLayout(slot.popup);
        popupLayout->setContentsMargins(kAreaMargin, kAreaMargin, kAreaMargin, kAreaMargin);
        RibbonPopup* popup = slot.popup;
        slot.popup->onHidden = [this, popup] { PopupHidden(popup); };
    }

    // The k-th label of a panel names its k-th slider, as they stand side by side; a slider
    // without a label is named by its prompt's title.
    void NameSliders(const QList<QLabel*>& labels, const QList<RibbonSliderWidget*>& sliders) {
        for (int k = 0; k < sliders.size(); ++k) {
            QString title = k < labels.size() ? labels[k]->text() : QString();
            if (title.isEmpty())
                title = RibbonPlainText(PromptTitle(def.Prompt(sliders[k]->GetID())));
            sliders[k]->SetAccessibleTitle(title);
            if (k < labels.size())
                labels[k]->setBuddy(sliders[k]->Track());
        }
    }

    // Ids in the order the definition lists them; elements are then grouped per id in the
    // order they were built, which is the ribbon order.
    QList<int> ElementIds() const {
        QList<int> ids;
        auto add = [&ids](const QList<RibbonElementDef>& list, auto&& self) -> void {
            for (const auto& e : list) {
                if (e.id > 0 && !ids.contains(e.id))
                    ids.append(e.id);
                self(e.items, self);
            }
        };
        add(def.application.items, add);
        add(def.application.bottomItems, add);
        for (const auto& category : def.categories)
            for (const auto& panel : category.panels)
                add(panel.elements, add);
        add(def.tabElements, add);
        return ids;
    }

    QWidget* BuildCategoryElement(const RibbonElementDef& e, const RibbonCategoryDef& category,
                                  QWidget* panel, QList<RibbonMenuItem*>& menuItems,
                                  QList<QPair<int, RibbonButtonWidget*>>& categoryButtons) {
        switch (e.kind) {
        case RibbonKind::Button:
        case RibbonKind::MenuButton:
        case RibbonKind::MenuItem: {
            const auto shape =
                e.alwaysLarge ? RibbonButtonWidget::Shape::Large : RibbonButtonWidget::Shape::Small;
            auto* button =
                BuildButton(e, shape, category.smallStrip, category.largeStrip, panel, menuItems);
            categoryButtons.append({e.id, button});
            return button;
        }
        case RibbonKind::CheckBox: {
            auto* box = new RibbonCheckBoxWidget(e.id, context, panel);
            box->SetText(e.text);
            QObject::connect(box, &QCheckBox::clicked, q, [this, box] {
                ClosePopupOf(box);
                Fire(box->GetID());
            });
            Register(box, box);
            return box;
        }
        case RibbonKind::ComboBox: {
            auto* combo = new RibbonComboWidget(e.id, e.text, e.width, e.resizableList, panel);
            combo->SetOnChosen([this, combo] {
                ClosePopupOf(combo);
                Fire(combo->GetID());
            });
            combo->SetToolTipBase(ToolTip(e.id, e.text));
            Register(combo, combo);
            combo->List()->setAccessibleDescription(StatusPrompt(e.id));
            return combo;
        }
        case RibbonKind::Slider: {
            auto* slider = new RibbonSliderWidget(e.id, e.rangeMin, e.rangeMax, e.pos, e.width,
                                                  e.zoomButtons, panel);
            slider->SetOnMoved([this, slider] { Fire(slider->GetID()); });
            slider->setToolTip(ToolTip(e.id, e.text));
            Register(slider, slider);
            slider->Track()->setAccessibleDescription(StatusPrompt(e.id));
            return slider;
        }
        case RibbonKind::Label: {
            auto* label = new QLabel(RibbonPlainText(e.text), panel);
            return label;
        }
        }
        return nullptr;
    }

    // What typing a key tip does to its element: open the menu of a button that has one, open a
    // drop-down list, give a slider the focus, otherwise use the element as a click would.
    static std::function<void()> UseOf(QWidget* widget) {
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

    // The command key tip of a button with a menu: runs the button's own command.
    static std::function<void()> RunOf(QWidget* widget) {
        return [widget] {
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->click();
        };
    }

    // Tab visits the elements in the order they are seen: the tab row from the left, then each
    // panel (or its collapsed button) from the left. Qt orders within one window, and a panel
    // that moved to or from a drop-down joined the end of its new window's order.
    void OrderTabs(const QList<QWidget*>& widgets) {
        for (qsizetype i = 1; i < widgets.size(); ++i)
            if (widgets[i - 1]->window() == widgets[i]->window())
                QWidget::setTabOrder(widgets[i - 1], widgets[i]);
    }
    template <class T> void OrderTabs(const QList<T*>& widgets) {
        OrderTabs(QList<QWidget*>(widgets.begin(), widgets.end()));
    }

    static QList<QWidget*> FocusTargets(const RibbonPanel* panel) {
        QList<QWidget*> targets;
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            // The drop-down list's own popup is a window of its own, out of the order.
            if (!(w->focusPolicy() & Qt::TabFocus) || w->window() != panel->window())
                continue;
            targets.append(w);
        }
        return targets;
    }

    void OrderAllTabs() {
        QList<QWidget*> mainOrder = tabRowFocus;
        for (const PanelSlot& slot : ShownPanels()) {
            const QList<QWidget*> targets = FocusTargets(slot.panel);
            if (slot.form == Form::Collapsed) {
                mainOrder.append(slot.stub);
                OrderTabs(targets);
            } else {
                mainOrder += targets;
            }
        }
        OrderTabs(mainOrder);
    }

    // The shown category's panels, left to right; none while no category is loaded.
    const QList<PanelSlot>& ShownPanels() const {
        static const QList<PanelSlot> none;
        return categories.isEmpty() ? none : categories[activeCategory].panels;
    }

    // The width of a category row with its panels in forms, margins included.
    static int RowWidth(const QList<PanelSlot>& panelSlots, const QList<Form>& forms) {
        int width = 2 * kAreaMargin + kPanelSpacing * std::max(0, int(panelSlots.size()) - 1);
        for (qsizetype i = 0; i < panelSlots.size(); ++i) {
            const PanelSlot& slot = panelSlots[i];
            switch (forms[i]) {
            case Form::Large:
                width += slot.panel->SizeHintFor(RibbonPanel::Form::Large).width();
                break;
            case Form::Small:
                width += slot.panel->SizeHintFor(RibbonPanel::Form::Small).width();
                break;
            case Form::Collapsed:
                width += slot.stub->sizeHint().width();
                break;
            }
        }
        return width;
    }

    // The widest of the category rows with every panel in form: the ribbon asks for room for
    // whichever category is shown, so that choosing another never needs a wider window.
    int WidestRow(Form form) const {
        int widest = 0;
        for (const CategorySlot& category : categories)
            widest = std::max(widest,
                              RowWidth(category.panels, QList<Form>(category.panels.size(), form)));
        return widest;
    }

    // Chooses the forms of the shown category's panels for width: the steps a narrowing ribbon
    // takes are every panel from the right drawn small (where that is narrower), then every panel
    // from the right collapsed; the first step that fits is taken, the last when none does.
    void Fit(int width) {
        refitPending = false;
        if (!loaded || categories.isEmpty() || categories[activeCategory].panels.isEmpty())
            return;
        QList<PanelSlot>& panelSlots = categories[activeCategory].panels;
        QList<Form> forms(panelSlots.size(), Form::Large);
        QList<QList<Form>> steps{forms};
        for (qsizetype i = panelSlots.size() - 1; i >= 0; --i) {
            const RibbonPanel* panel = panelSlots[i].panel;
            if (panel->SizeHintFor(RibbonPanel::Form::Small).width() <
                panel->SizeHintFor(RibbonPanel::Form::Large).width()) {
                forms[i] = Form::Small;
                steps.append(forms);
            }
        }
        for (qsizetype i = panelSlots.size() - 1; i >= 0; --i) {
            forms[i] = Form::Collapsed;
            steps.append(forms);
        }
        const QList<Form>* chosen = &steps.last();
        for (const QList<Form>& step : steps) {
            if (RowWidth(panelSlots, step) <= width) {
                chosen = &step;
                break;
            }
        }
        bool changed = false;
        for (qsizetype i = 0; i < panelSlots.size(); ++i)
            changed = SetForm(panelSlots[i], (*chosen)[i]) || changed;
        if (changed)
            OrderAllTabs();
    }

    // Returns whether the form changed.
    bool SetForm(PanelSlot& slot, Form form) {
        if (slot.form == form)
            return false;
        if (form == Form::Collapsed) {
            slot.holderRow->removeWidget(slot.panel);
            slot.panel->SetForm(RibbonPanel::Form::Large);
            slot.popup->layout()->addWidget(slot.panel);
            slot.panel->show();
            slot.stub->show();
        } else {
            if (slot.form == Form::Collapsed) {
                slot.popup->hide();
                slot.popup->layout()->removeWidget(slot.panel);
                slot.holderRow->insertWidget(0, slot.panel);
                slot.panel->show();
                slot.stub->hide();
            }
            slot.panel->SetForm(form == Form::Large ? RibbonPanel::Form::Large
                                                    : RibbonPanel::Form::Small);
        }
        slot.form = form;
        return true;
    }

    // A panel asked for another size (a button's text changed): fit again once the events
    // already queued are handled. Fitting to the same forms changes nothing, so this settles.
    void ScheduleFit() {
        if (refitPending)
            return;
        refitPending = true;
        QPointer<RibbonBar> alive(q);
        QTimer::singleShot(0, q, [this, alive] {
            if (alive && refitPending)
                Fit(q->width());
        });
    }

    void ApplyColors() {
        const RibbonColors& c = context->colors;
        // The standard widgets on the ribbon (labels, the drop-down list, the sliders, the zoom
        // buttons) paint with the palette: give them the ribbon's surfaces and text, so that a
        // look's application palette (a dark base, say) cannot make them unreadable here.
        QPalette pal = q->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            for (QPalette::ColorRole role :
                 {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
                pal.setColor(group, role, c.buttonText);
            for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
                pal.setColor(group, role, c.panel);
            pal.setColor(group, QPalette::Highlight, c.focusFrame);
            pal.setColor(group, QPalette::HighlightedText,
                         RibbonColors::Contrast(Qt::white, c.focusFrame) >=
                                 RibbonColors::Contrast(Qt::black, c.focusFrame)
                             ? Qt::white
                             : Qt::black);
        }
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            pal.setColor(QPalette::Disabled, role, c.disabledText);
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
            pal.setColor(QPalette::Disabled, role, c.panel);
        q->setPalette(pal);
        q->update();
        for (QWidget* child : q->findChildren<QWidget*>())
            child->update();
        RingFocus(QApplication::focusWidget());
    }

    // Whether widget belongs to this ribbon: in the ribbon itself or in one of its drop-downs.
    bool IsOurs(const QWidget* widget) const {
        if (!widget)
            return false;
        const QWidget* window = widget->window();
        if (window == q->window())
            return q->isAncestorOf(widget) || widget == q;
        if (window == applicationMenu)
            return true;
        for (const CategorySlot& category : categories)
            for (const PanelSlot& slot : category.panels)
                if (window == slot.popup)
                    return true;
        return false;
    }

    void RingFocus(QWidget* focus) {
        if (!IsOurs(focus) || focus == q) {
            if (focusRing)
                focusRing->Ring(nullptr, QColor());
            return;
        }
        if (!focusRing)
            focusRing = new RibbonFocusFrame(q);
        const bool onTabRow = tabRow && tabRow->isAncestorOf(focus);
        focusRing->Ring(focus, onTabRow ? context->colors.tabText : context->colors.focusFrame);
    }

    // The key tips of the shown category's elements, a collapsed panel's own tip in place of
    // its elements'.
    void ShowCategoryKeyTips() {
        QList<KeyTip> tips;
        const QList<PanelSlot>& panelSlots = ShownPanels();
        for (int i = 0; i < panelSlots.size(); ++i) {
            const PanelSlot& slot = panelSlots[i];
            if (slot.form != Form::Collapsed)
                tips += slot.keyTips;
            else if (!slot.keyTip.isEmpty())
                tips.append({slot.keyTip, slot.stub,
                             [this, c = activeCategory, i] { OpenPanel(c, i, true); }});
        }
        ShowKeyTips(2, tips, nullptr, 1);
    }

    // Shows category index in place of the one shown, fitted to the ribbon's width; its tab is
    // the one selected. Does nothing for an index out of range.
    void SelectCategory(int index) {
        if (index < 0 || index >= categories.size())
            return;
        for (int c = 0; c < categories.size(); ++c)
            categories[c].tab->setChecked(c == index); // also the selected tab a click unchecked
        if (index == activeCategory)
            return;
        for (const PanelSlot& slot : std::as_const(categories[activeCategory].panels))
            slot.popup->hide();
        categories[activeCategory].area->hide();
        activeCategory = index;
        Fit(q->width());
        // Showing it lays the row out at once (Qt activates the layouts above a widget it shows),
        // so key tips shown right away stand on their elements.
        categories[activeCategory].area->show();
        OrderAllTabs();
    }

    // Shows tips as the key tips of level; popup: the drop-down they stand in (level 3), whose
    // closing takes them away; back: the level Esc returns to.
    void ShowKeyTips(int level, const QList<KeyTip>& tips, QWidget* popup, int back) {
        HideKeyTips();
        if (!def.keyTips)
            return;
        keyTipLevel = level;
        keyTipBack = back;
        keyTipPopup = popup;
        shownKeyTips = tips;
        for (const KeyTip& tip : tips) {
            if (!tip.widget || !tip.widget->isVisible())
                continue;
            QWidget* host = tip.widget->window() == q->window() ? q : tip.widget->window();
            QLabel* badge = MakeBadge(tip.letter, context->colors, host);
            if (!tip.widget->isEnabled())
                badge->setEnabled(false);
            const int y =
                tip.upper ? tip.widget->height() / 3 : tip.widget->height() - badge->height() / 2;
            const QPoint anchor = tip.widget->mapTo(host, QPoint(tip.widget->width() / 2, y));
            const int x = std::clamp(anchor.x() - badge->width() / 2, 0,
                                     std::max(0, host->width() - badge->width()));
            const int top =
                std::clamp(anchor.y(), 0, std::max(0, host->height() - badge->height()));
            badge->move(x, top);
            badge->show();
            badge->raise();
            badges.append(badge);
        }
    }

    void HideKeyTips() {
        qDeleteAll(badges);
        badges.clear();
        shownKeyTips.clear();
        keyTipLevel = 0;
        keyTipPopup = nullptr;
    }

    void PopupHidden(QWidget* popup) {
        if (keyTipLevel == 3 && keyTipPopup == popup)
            HideKeyTips();
    }

    void ShowLevel(int level) {
        if (level == 1)
            ShowKeyTips(1, topKeyTips, nullptr, 0);
        else if (level == 2)
            ShowCategoryKeyTips();
        else
            HideKeyTips();
    }

    // A key while key tips show. Returns whether it was taken.
    bool KeyTipKey(QKeyEvent* key) {
        if (key->key() == Qt::Key_Escape) {
            const int back = keyTipLevel == 3 ? keyTipBack : keyTipLevel - 1;
            if (keyTipLevel == 3 && keyTipPopup)
                keyTipPopup->hide();
            ShowLevel(back);
            return true;
        }
        const QString letter = key->text().toUpper();
        if (letter.isEmpty() || !letter[0].isLetterOrNumber()) {
            HideKeyTips();
            return false;
        }
        // With two tips of one letter the first in ribbon order wins.
        for (const KeyTip& tip : std::as_const(shownKeyTips)) {
            if (tip.letter.compare(letter, Qt::CaseInsensitive) != 0 || !tip.widget ||
                !tip.widget->isVisible())
                continue;
            if (!tip.widget->isEnabled())
                return true;
            const std::function<void()> use = tip.use; // the badges and this list may go
            HideKeyTips();
            use();
            return true;
        }
        return true;
    }

    // Something may have changed what the route handles: update once the events already queued
    // have been handled (a zero timer), but not more often than kIdleUpdateMs.
    void MarkDirty() {
        dirty = true;
        if (!loaded || idleTimer.isActive())
            return;
        const qint64 elapsed = sinceUpdate.isValid() ? sinceUpdate.elapsed() : kIdleUpdateMs;
        idleTimer.start(
            static_cast<int>(std::clamp<qint64>(kIdleUpdateMs - elapsed, 0, kIdleUpdateMs)));
    }
};

RibbonBar::RibbonBar(QWidget* parent) : QWidget(parent), _impl(std::make_unique<Impl>(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The ribbon's own size hints (the collapsed panels' width) rule, not its content's, which
    // depend on the forms the panels have now.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    _impl->idleTimer.setSingleShot(true);
    connect(&_impl->idleTimer, &QTimer::timeout, this, [this] {
        if (_impl->dirty)
            UpdateCommandUI();
    });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { _impl->RingFocus(now); });
    // The command-update on idle follows input, commands and changes of route (MarkDirty). The
    // timer itself marks nothing, so an idle program does no work here.
    qApp->installEventFilter(this);
}

RibbonBar::~RibbonBar() {
    qApp->removeEventFilter(this);
    // The element widgets reach _impl through their connections; take them down first.
    _impl->Clear();
}

bool RibbonBar::LoadFromResource(const QString& path) {
    _impl->Clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    std::optional<RibbonDefinition> def = ParseRibbonDefinition(QString::fromUtf8(file.readAll()));
    if (!def)
        return false;
    _impl->def = std::move(*def);
    _impl->Build();
    _impl->loaded = true;
    _impl->Fit(width());
    _impl->MarkDirty();
    _impl->ApplyColors();
    updateGeometry();
    return true;
}

QList<RibbonElement*> RibbonBar::FindByID(int id) const {
    QList<RibbonElement*> found;
    if (id <= 0)
        return found;
    for (RibbonElement* element : std::as_const(_impl->elements))
        if (element->GetID() == id)
            found.append(element);
    return found;
}

void RibbonBar::SetCommandTarget(CommandTarget* target) {
    _impl->target = target;
    _impl->MarkDirty();
}

void RibbonBar::UpdateCommandUI() {
    _impl->dirty = false;
    _impl->sinceUpdate.start();
    _impl->idleTimer.stop();
    QPointer<RibbonBar> alive(this);
    // A copy: a handler could, in principle, reload the ribbon.
    const QList<RibbonElement*> elements = _impl->elements;
    for (RibbonElement* element : elements) {
        CmdUI state(element->GetID());
        const bool handled = _impl->target && _impl->target->OnCmdMsg(element->GetID(), &state);
        if (!alive || _impl->elements != elements)
            return;
        const bool enabled = handled && state.IsEnabled();
        const bool checked = handled && state.IsChecked();
        if (auto* item = dynamic_cast<RibbonMenuItem*>(element)) {
            item->setEnabled(enabled);
            item->setChecked(checked);
        } else if (auto* box = dynamic_cast<RibbonCheckBoxWidget*>(element)) {
            box->setEnabled(enabled);
            box->SetRibbonChecked(checked);
        } else if (auto* button = dynamic_cast<RibbonButtonWidget*>(element)) {
            button->setEnabled(enabled);
            button->SetRibbonChecked(checked);
        } else if (auto* widget = dynamic_cast<QWidget*>(element)) {
            widget->setEnabled(enabled);
        }
    }
}

void RibbonBar::SetColors(const RibbonColors& colors) {
    _impl->followPalette = false;
    _impl->context->colors = colors;
    _impl->ApplyColors();
}

void RibbonBar::FollowPalette() {
    _impl->followPalette = true;
    _impl->context->colors = RibbonColors::FromPalette(QApplication::palette());
    _impl->ApplyColors();
}

const RibbonColors& RibbonBar::Colors() const {
    return _impl->context->colors;
}

void RibbonBar::SetWindows7Look(bool on) {
    _impl->context->windows7 = on;
    _impl->ApplyColors();
}

int RibbonBar::ActiveCategory() const {
    return _impl->activeCategory;
}

int RibbonBar::KeyTipLevel() const {
    return _impl->keyTipLevel;
}

QSize RibbonBar::sizeHint() const {
    if (!_impl->loaded)
        return QWidget::sizeHint();
    return {std::max(_impl->tabRow->sizeHint().width(), _impl->WidestRow(Impl::Form::Large)),
            height()};
}

QSize RibbonBar::minimumSizeHint() const {
    if (!_impl->loaded)
        return QWidget::minimumSizeHint();
    return {
        std::max(_impl->tabRow->minimumSizeHint().width(), _impl->WidestRow(Impl::Form::Collapsed)),
        height()};
}

void RibbonBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _impl->HideKeyTips();
    _impl->Fit(width());
}

bool RibbonBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave) {
        const auto it = _impl->promptOf.constFind(watched);
        if (it != _impl->promptOf.cend())
            emit PromptChanged(type == QEvent::Enter ? _impl->StatusPrompt(it.value()) : QString());
        return false;
    }
    if (type == QEvent::ApplicationPaletteChange && watched == qApp) {
        if (_impl->followPalette) {
            _impl->context->colors = RibbonColors::FromPalette(QApplication::palette());
            _impl->ApplyColors();
        }
        return false;
    }
    if (!watched->isWidgetType() || !_impl->loaded || !isVisible())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::LayoutRequest) {
        for (const Impl::PanelSlot& slot : _impl->ShownPanels())
            if (widget == slot.panel)
                _impl->ScheduleFit();
        return false;
    }
    if (widget->window() != window() && !_impl->IsOurs(widget))
        return false;
    switch (type) {
    case QEvent::KeyPress: {
        _impl->MarkDirty();
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt) {
            if (!key->isAutoRepeat()) {
                _impl->altDown = true;
                _impl->altAlone = true;
            }
            return false;
        }
        _impl->altAlone = false;
        if (_impl->keyTipLevel > 0)
            return _impl->KeyTipKey(key);
        return false;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt && !key->isAutoRepeat()) {
            const bool toggle = _impl->altDown && _impl->altAlone;
            _impl->altDown = false;
            if (toggle) {
                if (_impl->keyTipLevel > 0)
                    _impl->HideKeyTips();
                else
                    _impl->ShowLevel(1);
                return true;
            }
        }
        return _impl->keyTipLevel > 0;
    }
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        _impl->MarkDirty();
        _impl->altAlone = false;
        _impl->HideKeyTips();
        return false;
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
        _impl->MarkDirty();
        return false;
    case QEvent::WindowDeactivate:
        if (widget->window() == window()) {
            _impl->HideKeyTips();
            _impl->altDown = false;
        }
        return false;
    default:
        return false;
    }
}

void RibbonBar::paintEvent(QPaintEvent*) {
    const RibbonColors& c = _impl->context->colors;
    const bool flat = _impl->context->windows7;
    QPainter p(this);
    const int split = _impl->tabRow ? _impl->tabRow->geometry().bottom() + 1 : kTabRowHeight;
    const QRect tabs(0, 0, width(), split);
    const QRect category(0, split, width(), height() - split);
    p.fillRect(tabs, Vertical(tabs, c.tabRow, c.tabRowEnd, flat));
    p.fillRect(category, Vertical(category, c.category, c.categoryEnd, flat));
    p.setPen(c.frame);
    p.drawLine(0, split, width(), split);
    p.drawLine(0, height() - 1, width(), height() - 1);
}
