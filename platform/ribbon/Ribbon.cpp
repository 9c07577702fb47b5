#include "platform/ribbon/Ribbon.h"

#include "platform/ribbon/CommandTarget.h"
#include "platform/ribbon/RibbonApplicationMenu.h"
#include "platform/ribbon/RibbonBuilder.h"
#include "platform/ribbon/RibbonButtonWidget.h"
#include "platform/ribbon/RibbonCategoryTab.h"
#include "platform/ribbon/RibbonCheckBoxWidget.h"
#include "platform/ribbon/RibbonColors.h"
#include "platform/ribbon/RibbonDefinition.h"
#include "platform/ribbon/RibbonFitter.h"
#include "platform/ribbon/RibbonFocus.h"
#include "platform/ribbon/RibbonKeyTips.h"
#include "platform/ribbon/RibbonMenuItem.h"
#include "platform/ribbon/RibbonMetrics.h"
#include "platform/ribbon/RibbonPanel.h"
#include "platform/ribbon/RibbonPopup.h"
#include "platform/ribbon/RibbonShared.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Command-updates on idle come at most this often, however busy the event loop is.
constexpr int kIdleUpdateMs = 50;

} // namespace

// The bar's state and what ties its parts together: the command route, the colours, which
// category is shown and which drop-down is open. Building, fitting, key tips and focus are each a
// class of their own working on the same RibbonParts.
struct RibbonBar::Impl {
    using Form = RibbonParts::Form;
    using PanelSlot = RibbonParts::PanelSlot;
    using KeyTip = RibbonParts::KeyTip;

    RibbonBar* q;
    std::shared_ptr<RibbonShared> context = std::make_shared<RibbonShared>();
    bool followPalette = true; // colours from the application palette until SetColors
    RibbonDefinition def;
    bool loaded = false;
    CommandTarget* target = nullptr; // not owned
    RibbonParts parts;
    RibbonBuilder builder;
    RibbonFitter fitter{parts};
    RibbonKeyTips keyTips;
    RibbonFocus focus;
    bool refitPending = false;

    bool dirty = true;
    QElapsedTimer sinceUpdate;
    QTimer idleTimer;

    explicit Impl(RibbonBar* owner)
        : q(owner), builder(owner, context, def, parts, MakeActions()),
          keyTips(owner, context, def), focus(owner, parts, context) {
        context->colors = RibbonColors::FromPalette(QApplication::palette());
        context->fire = [this](int id) { Fire(id); };
        context->toolTip = [this](int id, const QString& text) { return ToolTip(id, text); };
    }

    RibbonBuilder::Actions MakeActions() {
        RibbonBuilder::Actions actions;
        actions.fire = [this](int id) { Fire(id); };
        actions.statusPrompt = [this](int id) { return StatusPrompt(id); };
        actions.prompt = [this](const QString& prompt) { emit q->PromptChanged(prompt); };
        actions.updateCommandUI = [this] { q->UpdateCommandUI(); };
        actions.openApplicationMenu = [this](bool withKeyTips) {
            OpenApplicationMenu(withKeyTips);
        };
        actions.openPanel = [this](int category, int panel, bool withKeyTips) {
            OpenPanel(category, panel, withKeyTips);
        };
        actions.selectCategory = [this](int category) { SelectCategory(category); };
        actions.showCategoryKeyTips = [this] { ShowCategoryKeyTips(); };
        actions.popupHidden = [this](QWidget* popup) { keyTips.PopupHidden(popup); };
        return actions;
    }

    void Fire(int id) {
        keyTips.Hide();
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
        keyTips.Hide();
        focus.Clear();
        parts.Clear();
        def = RibbonDefinition();
        loaded = false;
    }

    void OpenApplicationMenu(bool withKeyTips) {
        keyTips.Hide();
        q->UpdateCommandUI();
        parts.applicationMenu->ShowBelow(parts.appButton);
        if (withKeyTips)
            keyTips.Show(3, parts.applicationKeyTips, parts.applicationMenu, 1);
    }

    void OpenPanel(int category, int index, bool withKeyTips) {
        PanelSlot& slot = parts.categories[category].panels[index];
        keyTips.Hide();
        q->UpdateCommandUI();
        slot.popup->ShowBelow(slot.stub);
        if (withKeyTips)
            keyTips.Show(3, slot.keyTips, slot.popup, 2);
    }

    // Shows category index in place of the one shown, fitted to the ribbon's width; its tab is
    // the one selected. Does nothing for an index out of range.
    void SelectCategory(int index) {
        if (index < 0 || index >= parts.categories.size())
            return;
        // Also checks again the selected tab a click unchecked.
        for (int c = 0; c < parts.categories.size(); ++c)
            parts.categories[c].tab->setChecked(c == index);
        if (index == parts.activeCategory)
            return;
        for (const PanelSlot& slot : std::as_const(parts.categories[parts.activeCategory].panels))
            slot.popup->hide();
        parts.categories[parts.activeCategory].area->hide();
        parts.activeCategory = index;
        Fit(q->width());
        // Showing it lays the row out at once (Qt activates the layouts above a widget it shows),
        // so key tips shown right away stand on their elements.
        parts.categories[parts.activeCategory].area->show();
        focus.OrderAll();
    }

    // The key tips of the shown category's elements, a collapsed panel's own tip in place of
    // its elements'.
    void ShowCategoryKeyTips() {
        QList<KeyTip> tips;
        const QList<PanelSlot>& panelSlots = parts.ShownPanels();
        for (int i = 0; i < panelSlots.size(); ++i) {
            const PanelSlot& slot = panelSlots[i];
            if (slot.form != Form::Collapsed)
                tips += slot.keyTips;
            else if (!slot.keyTip.isEmpty())
                tips.append({slot.keyTip, slot.stub,
                             [this, c = parts.activeCategory, i] { OpenPanel(c, i, true); }});
        }
        keyTips.Show(2, tips, nullptr, 1);
    }

    void ShowLevel(int level) {
        if (level == 1)
            keyTips.Show(1, parts.topKeyTips, nullptr, 0);
        else if (level == 2)
            ShowCategoryKeyTips();
        else
            keyTips.Hide();
    }

    // Fits the shown category to width, once a ribbon is loaded.
    void Fit(int width) {
        refitPending = false;
        if (loaded && fitter.Fit(width))
            focus.OrderAll();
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
        focus.Ring(QApplication::focusWidget());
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
            [this](QWidget*, QWidget* now) { _impl->focus.Ring(now); });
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
    _impl->builder.Build();
    _impl->focus.OrderAll();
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
    for (RibbonElement* element : std::as_const(_impl->parts.elements))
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
    const QList<RibbonElement*> elements = _impl->parts.elements;
    for (RibbonElement* element : elements) {
        CmdUI state(element->GetID());
        const bool handled = _impl->target && _impl->target->OnCmdMsg(element->GetID(), &state);
        if (!alive || _impl->parts.elements != elements)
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
    return _impl->parts.activeCategory;
}

int RibbonBar::KeyTipLevel() const {
    return _impl->keyTips.Level();
}

QSize RibbonBar::sizeHint() const {
    if (!_impl->loaded)
        return QWidget::sizeHint();
    return {std::max(_impl->parts.tabRow->sizeHint().width(),
                     _impl->fitter.WidestRow(RibbonParts::Form::Large)),
            height()};
}

QSize RibbonBar::minimumSizeHint() const {
    if (!_impl->loaded)
        return QWidget::minimumSizeHint();
    return {std::max(_impl->parts.tabRow->minimumSizeHint().width(),
                     _impl->fitter.WidestRow(RibbonParts::Form::Collapsed)),
            height()};
}

void RibbonBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _impl->keyTips.Hide();
    _impl->Fit(width());
}

bool RibbonBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave) {
        const auto it = _impl->parts.promptOf.constFind(watched);
        if (it != _impl->parts.promptOf.cend())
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
        for (const RibbonParts::PanelSlot& slot : _impl->parts.ShownPanels())
            if (widget == slot.panel)
                _impl->ScheduleFit();
        return false;
    }
    if (widget->window() != window() && !_impl->focus.IsOurs(widget))
        return false;
    switch (type) {
    case QEvent::KeyPress: {
        _impl->MarkDirty();
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt) {
            if (!key->isAutoRepeat())
                _impl->keyTips.AltPressed();
            return false;
        }
        _impl->keyTips.OtherInput();
        if (_impl->keyTips.Level() > 0)
            return _impl->keyTips.Key(key, [this](int level) { _impl->ShowLevel(level); });
        return false;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt && !key->isAutoRepeat()) {
            if (_impl->keyTips.AltReleased()) {
                if (_impl->keyTips.Level() > 0)
                    _impl->keyTips.Hide();
                else
                    _impl->ShowLevel(1);
                return true;
            }
        }
        return _impl->keyTips.Level() > 0;
    }
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        _impl->MarkDirty();
        _impl->keyTips.OtherInput();
        _impl->keyTips.Hide();
        return false;
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
        _impl->MarkDirty();
        return false;
    case QEvent::WindowDeactivate:
        if (widget->window() == window())
            _impl->keyTips.WindowDeactivated();
        return false;
    default:
        return false;
    }
}

void RibbonBar::paintEvent(QPaintEvent*) {
    const RibbonColors& c = _impl->context->colors;
    QPainter p(this);
    const int split = _impl->parts.tabRow ? _impl->parts.tabRow->geometry().bottom() + 1
                                          : RibbonMetrics::kTabRowHeight;
    const QRect tabs(0, 0, width(), split);
    const QRect category(0, split, width(), height() - split);
    p.fillRect(tabs, _impl->context->Surface(tabs, c.tabRow, c.tabRowEnd));
    p.fillRect(category, _impl->context->Surface(category, c.category, c.categoryEnd));
    p.setPen(c.frame);
    p.drawLine(0, split, width(), split);
    p.drawLine(0, height() - 1, width(), height() - 1);
}
