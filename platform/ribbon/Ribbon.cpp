#include "platform/ribbon/Ribbon.h"

#include "platform/ribbon/CommandTarget.h"
#include "platform/ribbon/RibbonButtonWidget.h"
#include "platform/ribbon/RibbonCheckBoxWidget.h"
#include "platform/ribbon/RibbonColors.h"
#include "platform/ribbon/RibbonComboWidget.h"
#include "platform/ribbon/RibbonDefinition.h"
#include "platform/ribbon/RibbonMenuItem.h"
#include "platform/ribbon/RibbonShared.h"
#include "platform/ribbon/RibbonSliderWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int kTabRowHeight = 28;
constexpr int kCaptionHeight = 17;
constexpr int kPanelRows = 3;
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
        setFocusPolicy(Qt::NoFocus);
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

// The tab of a category in the tab row; the selected one joins the category area below.
class CategoryTab : public QToolButton {
public:
    CategoryTab(const QString& caption, std::shared_ptr<RibbonShared> context, QWidget* parent)
        : QToolButton(parent), _pContext(std::move(context)) {
        setText(RibbonPlainText(caption));
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setCheckable(true);
        setChecked(true);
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
            p.setPen(c.frame);
            p.fillPath(tab, isChecked() ? c.activeTab : c.hover);
            p.drawPath(tab);
        }
        p.setPen(isChecked() ? c.buttonText : c.tabText);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    std::shared_ptr<RibbonShared> _pContext;
};

// One panel of a category: its elements in columns of up to three small ones (a large element
// takes a column of its own) and its caption in a strip along the bottom.
class Panel : public QWidget {
public:
    Panel(const QString& caption, std::shared_ptr<RibbonShared> context, QWidget* parent)
        : QWidget(parent), _strCaption(RibbonPlainText(caption)), _pContext(std::move(context)),
          _pGrid(new QGridLayout(this)) {
        _pGrid->setContentsMargins(4, 3, 4, kCaptionHeight + 3);
        _pGrid->setHorizontalSpacing(3);
        _pGrid->setVerticalSpacing(1);
    }

    void Add(QWidget* element, bool large) {
        if (large) {
            if (_iRow > 0)
                ++_iColumn;
            _pGrid->addWidget(element, 0, _iColumn++, kPanelRows, 1, Qt::AlignTop);
            _iRow = 0;
            return;
        }
        _pGrid->addWidget(element, _iRow, _iColumn, Qt::AlignLeft | Qt::AlignVCenter);
        if (++_iRow == kPanelRows) {
            _iRow = 0;
            ++_iColumn;
        }
    }

    QSize minimumSizeHint() const override {
        const QSize hint = QWidget::minimumSizeHint();
        return {std::max(hint.width(), fontMetrics().horizontalAdvance(_strCaption) + 16),
                hint.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const RibbonColors& c = _pContext->colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outline;
        outline.addRoundedRect(r, 3, 3);
        p.fillPath(outline, Vertical(rect(), c.panel, c.panelEnd, _pContext->windows7));
        const QRect caption(0, height() - kCaptionHeight, width(), kCaptionHeight);
        p.save();
        p.setClipPath(outline);
        p.fillRect(caption, c.panelCaption);
        p.restore();
        p.setPen(c.frame);
        p.drawPath(outline);
        p.setPen(c.panelCaptionText);
        p.drawText(caption, Qt::AlignCenter, _strCaption);
    }

private:
    QString _strCaption;
    std::shared_ptr<RibbonShared> _pContext;
    QGridLayout* _pGrid; // owned by this widget
    int _iRow = 0;
    int _iColumn = 0;
};

// The application menu: its large entries on the left and its bottom bar with Exit.
class ApplicationMenu : public QFrame {
public:
    ApplicationMenu(std::shared_ptr<RibbonShared> context, QWidget* parent)
        : QFrame(parent, Qt::Popup), _pContext(std::move(context)), _pEntries(new QVBoxLayout),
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
    void paintEvent(QPaintEvent*) override {
        const RibbonColors& c = _pContext->colors;
        QPainter p(this);
        p.fillRect(rect(), Vertical(rect(), c.category, c.categoryEnd, _pContext->windows7));
        const int bar = _pBottom->geometry().top() - 3;
        p.fillRect(QRect(0, bar, width(), height() - bar), c.tabRow);
        p.setPen(c.frame);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.drawLine(0, bar, width(), bar);
    }

private:
    std::shared_ptr<RibbonShared> _pContext;
    QVBoxLayout* _pEntries; // owned by the frame's layout
    QHBoxLayout* _pBottom;
};

// The small badge that shows a key tip's letter.
QLabel* MakeBadge(const QString& letter, const RibbonColors& colors, QWidget* parent) {
    auto* badge = new QLabel(letter, parent);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        QStringLiteral("QLabel { background: #f4f4f4; color: %1; border: 1px solid "
                       "%2; border-radius: 2px; font-size: 8pt; padding: 0 3px; }")
            .arg(colors.buttonText.name(), colors.frame.name()));
    badge->adjustSize();
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    return badge;
}

} // namespace

struct RibbonBar::Impl {
    struct KeyTip {
        QString letter;
        QPointer<QWidget> widget;
        std::function<void()> use;
    };

    RibbonBar* q;
    std::shared_ptr<RibbonShared> context = std::make_shared<RibbonShared>();
    RibbonDefinition def;
    bool loaded = false;
    CommandTarget* target = nullptr; // not owned

    QWidget* content = nullptr; // every widget of the loaded ribbon; owned by q
    QWidget* tabRow = nullptr;
    ApplicationMenu* applicationMenu = nullptr; // owned by q (a popup child)
    QList<RibbonElement*> elements;             // ribbon order; each owned by its widget or menu
    QMap<QObject*, int> promptOf; // element widget -> command id whose prompt it shows

    QList<KeyTip> topKeyTips;
    QList<KeyTip> categoryKeyTips;
    QList<QLabel*> badges; // owned by q
    int keyTipLevel = 0;
    bool altDown = false;
    bool altAlone = false;

    bool dirty = true;
    QElapsedTimer sinceUpdate;
    QTimer idleTimer;

    explicit Impl(RibbonBar* owner) : q(owner) {
        context->colors = RibbonColors::FromPalette(owner->palette());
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
        delete content;
        content = nullptr;
        tabRow = nullptr;
        delete applicationMenu;
        applicationMenu = nullptr;
        elements.clear();
        promptOf.clear();
        topKeyTips.clear();
        categoryKeyTips.clear();
        def = RibbonDefinition();
        loaded = false;
    }

    void Register(RibbonElement* element, QObject* widget) {
        elements.append(element);
        promptOf.insert(widget, element->GetID());
    }

    // A menu of items; the items become elements (in the order given).
    QMenu* BuildMenu(const QList<RibbonElementDef>& items, const QString& strip, QWidget* parent,
                     QList<RibbonMenuItem*>& created) {
        auto* menu = new QMenu(parent);
        for (const RibbonElementDef& itemDef : items) {
            auto* item =
                new RibbonMenuItem(itemDef.id, itemDef.text, strip, itemDef.smallImage, menu);
            menu->addAction(item);
            created.append(item);
            QObject::connect(item, &QAction::triggered, q, [this, item](bool checked) {
                item->setChecked(!checked); // the mark is the command-update's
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
                                    QWidget* parent, QList<RibbonMenuItem*>& menuItems,
                                    bool closeMenuFirst = false) {
        auto* button = new RibbonButtonWidget(e.id, shape, smallStrip, largeStrip, context, parent);
        button->SetText(e.text);
        button->SetImageIndex(e.smallImage, e.largeImage);
        if (e.kind == RibbonKind::MenuButton) {
            button->setMenu(BuildMenu(e.items, smallStrip, button, menuItems));
            button->setPopupMode(e.id > 0 ? QToolButton::MenuButtonPopup
                                          : QToolButton::InstantPopup);
        }
        QObject::connect(button, &QToolButton::clicked, q, [this, button, closeMenuFirst] {
            if (closeMenuFirst && applicationMenu)
                applicationMenu->hide();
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
        auto* appButton = new ApplicationButton(app.buttonImage, context, tabRow);
        appButton->setText(RibbonPlainText(app.caption));
        appButton->setToolTip(RibbonPlainText(app.caption));
        row->addWidget(appButton);
        applicationMenu = new ApplicationMenu(context, q);
        auto openApplicationMenu = [this, appButton] {
            HideKeyTips();
            q->UpdateCommandUI();
            applicationMenu->adjustSize();
            applicationMenu->move(appButton->mapToGlobal(QPoint(0, appButton->height())));
            applicationMenu->show();
        };
        QObject::connect(appButton, &QToolButton::clicked, q, openApplicationMenu);
        if (!app.keyTip.isEmpty())
            topKeyTips.append({app.keyTip, appButton, openApplicationMenu});
        for (const RibbonElementDef& e : app.items) {
            const auto shape = RibbonButtonWidget::Shape::MenuEntry;
            applicationMenu->AddEntry(BuildButton(e, shape, app.smallStrip, app.largeStrip,
                                                  applicationMenu, menuItems, true));
        }
        for (const RibbonElementDef& e : app.bottomItems) {
            const auto shape = RibbonButtonWidget::Shape::MenuBottom;
            applicationMenu->AddBottom(BuildButton(e, shape, app.smallStrip, app.largeStrip,
                                                   applicationMenu, menuItems, true));
        }

        auto* quickAccess = new QWidget(tabRow);
        auto* quickRow = new QHBoxLayout(quickAccess);
        quickRow->setContentsMargins(4, 0, 8, 0);
        quickRow->setSpacing(1);
        row->addWidget(quickAccess);

        QList<CategoryTab*> tabs;
        for (const RibbonCategoryDef& category : def.categories) {
            auto* tab = new CategoryTab(category.caption, context, tabRow);
            row->addWidget(tab, 0, Qt::AlignBottom);
            tabs.append(tab);
        }
        row->addStretch();

        // Category area. One category is shown; further categories would need tab switching,
        // which this program's single "Home" does not.
        auto* area = new QWidget(content);
        auto* panels = new QHBoxLayout(area);
        panels->setContentsMargins(4, 4, 4, 4);
        panels->setSpacing(3);
        column->addWidget(area);
        QList<QPair<int, RibbonButtonWidget*>> categoryButtons;
        for (int c = 0; c < def.categories.size(); ++c) {
            const RibbonCategoryDef& category = def.categories[c];
            if (!category.keyTip.isEmpty())
                topKeyTips.append({category.keyTip, tabs[c], [this] { ShowKeyTips(2); }});
            for (const RibbonPanelDef& panelDef : category.panels) {
                auto* panel = new Panel(panelDef.caption, context, area);
                if (c == 0)
                    panels->addWidget(panel);
                else
                    panel->hide();
                for (const RibbonElementDef& e : panelDef.elements) {
                    QWidget* widget =
                        BuildCategoryElement(e, category, panel, menuItems, categoryButtons);
                    const bool large = e.alwaysLarge && (e.kind == RibbonKind::Button ||
                                                         e.kind == RibbonKind::MenuButton);
                    panel->Add(widget, large);
                    // Panel key tips belong to collapsed panels; these panels never collapse.
                    if (!e.keyTip.isEmpty() && c == 0)
                        categoryKeyTips.append({e.keyTip, widget, UseOf(widget)});
                }
            }
        }
        panels->addStretch();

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
                break;
            }
        }
        quickAccess->setVisible(quickRow->count() > 0);

        // Right end of the tab row.
        for (const RibbonElementDef& e : def.tabElements) {
            const bool withText = e.kind == RibbonKind::MenuButton;
            auto* button = BuildButton(e,
                                       withText ? RibbonButtonWidget::Shape::Small
                                                : RibbonButtonWidget::Shape::ImageOnly,
                                       def.buttonsStrip, def.buttonsStrip, tabRow, menuItems);
            button->SetOnTabRow(true);
            row->addWidget(button);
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
        q->setFixedHeight(content->sizeHint().height());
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
            QObject::connect(box, &QCheckBox::clicked, q, [this, box] { Fire(box->GetID()); });
            Register(box, box);
            return box;
        }
        case RibbonKind::ComboBox: {
            auto* combo = new RibbonComboWidget(e.id, e.text, e.width, e.resizableList, panel);
            combo->SetOnChosen([this, combo] { Fire(combo->GetID()); });
            combo->setToolTip(ToolTip(e.id, e.text));
            Register(combo, combo);
            return combo;
        }
        case RibbonKind::Slider: {
            auto* slider = new RibbonSliderWidget(e.id, e.rangeMin, e.rangeMax, e.pos, e.width,
                                                  e.zoomButtons, panel);
            slider->SetOnMoved([this, slider] { Fire(slider->GetID()); });
            slider->setToolTip(ToolTip(e.id, e.text));
            Register(slider, slider);
            return slider;
        }
        case RibbonKind::Label: {
            auto* label = new QLabel(RibbonPlainText(e.text), panel);
            return label;
        }
        }
        return nullptr;
    }

    // What typing a key tip does to its element: open the menu of a button that has one,
    // otherwise use the element as a click would.
    static std::function<void()> UseOf(QWidget* widget) {
        return [widget] {
            auto* tool = qobject_cast<QToolButton*>(widget);
            if (tool && tool->menu())
                PopUpMenu(tool);
            else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->click();
        };
    }

    void ApplyColors() {
        // Labels, check boxes and the zoom buttons take their text colour from here.
        QPalette pal = q->palette();
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
            pal.setColor(QPalette::Active, role, context->colors.buttonText);
            pal.setColor(QPalette::Inactive, role, context->colors.buttonText);
            pal.setColor(QPalette::Disabled, role, context->colors.disabledText);
        }
        q->setPalette(pal);
        q->update();
        for (QWidget* child : q->findChildren<QWidget*>())
            child->update();
    }

    void ShowKeyTips(int level) {
        HideKeyTips();
        if (!def.keyTips)
            return;
        keyTipLevel = level;
        for (const KeyTip& tip : level == 1 ? topKeyTips : categoryKeyTips) {
            if (!tip.widget || !tip.widget->isVisible())
                continue;
            QLabel* badge = MakeBadge(tip.letter, context->colors, q);
            if (!tip.widget->isEnabled())
                badge->setEnabled(false);
            const QPoint anchor = tip.widget->mapTo(
                q, QPoint(tip.widget->width() / 2, tip.widget->height() - badge->height() / 2));
            const int x = std::clamp(anchor.x() - badge->width() / 2, 0,
                                     std::max(0, q->width() - badge->width()));
            const int y = std::clamp(anchor.y(), 0, std::max(0, q->height() - badge->height()));
            badge->move(x, y);
            badge->show();
            badge->raise();
            badges.append(badge);
        }
    }

    void HideKeyTips() {
        qDeleteAll(badges);
        badges.clear();
        keyTipLevel = 0;
    }

    // A key while key tips show. Returns whether it was taken.
    bool KeyTipKey(QKeyEvent* key) {
        if (key->key() == Qt::Key_Escape) {
            if (keyTipLevel == 2)
                ShowKeyTips(1);
            else
                HideKeyTips();
            return true;
        }
        const QString letter = key->text().toUpper();
        if (letter.isEmpty() || !letter[0].isLetterOrNumber()) {
            HideKeyTips();
            return false;
        }
        // With two tips of one letter the first in ribbon order wins.
        for (const KeyTip& tip : keyTipLevel == 1 ? topKeyTips : categoryKeyTips) {
            if (tip.letter.compare(letter, Qt::CaseInsensitive) != 0 || !tip.widget)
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
    _impl->idleTimer.setSingleShot(true);
    connect(&_impl->idleTimer, &QTimer::timeout, this, [this] {
        if (_impl->dirty)
            UpdateCommandUI();
    });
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
    _impl->MarkDirty();
    _impl->ApplyColors();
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
    _impl->context->colors = colors;
    _impl->ApplyColors();
}

void RibbonBar::SetWindows7Look(bool on) {
    _impl->context->windows7 = on;
    _impl->ApplyColors();
}

int RibbonBar::KeyTipLevel() const {
    return _impl->keyTipLevel;
}

bool RibbonBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave) {
        const auto it = _impl->promptOf.constFind(watched);
        if (it != _impl->promptOf.cend())
            emit PromptChanged(type == QEvent::Enter ? _impl->StatusPrompt(it.value()) : QString());
        return false;
    }
    if (!watched->isWidgetType() || !_impl->loaded || !isVisible())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != window())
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
                    _impl->ShowKeyTips(1);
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
        _impl->HideKeyTips();
        _impl->altDown = false;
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
