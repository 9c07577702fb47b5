// The ribbon widget built from the shipped definition: elements by id, the twin Start buttons,
// the drop-down list and sliders as the user and the program use them, command routing and
// command-update, prompts on hover and key tips, Tab and the focus ring, the category tabs,
// panels that collapse on a narrow ribbon, names for screen readers, the Style menu, and what the
// ribbon paints in which colour.

#include "platform/ribbon/CommandTarget.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonButtonWidget.h"
#include "platform/ribbon/RibbonCheckBoxWidget.h"
#include "platform/ribbon/RibbonColors.h"
#include "platform/ribbon/RibbonComboWidget.h"
#include "platform/ribbon/RibbonDefinition.h"
#include "platform/ribbon/RibbonFocusFrame.h"
#include "platform/ribbon/RibbonMenuItem.h"
#include "platform/ribbon/RibbonPanel.h"
#include "platform/ribbon/RibbonSliderWidget.h"
#include "res/CommandIds.h"
#include "tests/support/TestMain.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// A route end that handles the ids it is given, with the state it is given, and records the
// commands it runs.
class FakeTarget : public CommandTarget {
public:
    struct State {
        bool enabled = true;
        bool checked = false;
    };
    std::map<int, State> handled;
    QList<int> executed;

    bool OnCmdMsg(int id, CmdUI* pCmdUI) override {
        const auto it = handled.find(id);
        if (it == handled.end())
            return false;
        if (pCmdUI) {
            pCmdUI->Enable(it->second.enabled);
            pCmdUI->SetCheck(it->second.checked);
        } else {
            executed.append(id);
        }
        return true;
    }
};

QWidget* WidgetOf(RibbonElement* element) {
    return dynamic_cast<QWidget*>(element);
}

void Hover(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(widget, &enter);
}

void Unhover(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

void PressAlt(QWidget* widget) {
    QTest::keyPress(widget, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(widget, Qt::Key_Alt);
}

// The ribbon's panels (in the row or in a drop-down) and the buttons that stand for collapsed
// ones.
QList<RibbonPanel*> Panels(QWidget* ribbon) {
    QList<RibbonPanel*> panels;
    for (QWidget* w : ribbon->findChildren<QWidget*>())
        if (auto* panel = dynamic_cast<RibbonPanel*>(w))
            panels.append(panel);
    return panels;
}

// A panel whose small form is narrower than its large one.
bool Reducible(const RibbonPanel* panel) {
    return panel->SizeHintFor(RibbonPanel::Form::Small).width() <
           panel->SizeHintFor(RibbonPanel::Form::Large).width();
}

// The button that stands for panel while it is collapsed (hidden while it is not). A menu button
// without a command of its own may bear a panel's caption too ("Window"): it has a menu.
RibbonButtonWidget* CollapsedButton(QWidget* ribbon, const RibbonPanel* panel) {
    for (auto* button : ribbon->findChildren<RibbonButtonWidget*>())
        if (button->GetID() == 0 && !button->menu() && button->GetText() == panel->Caption() &&
            button->window() == ribbon->window())
            return button;
    return nullptr;
}

RibbonDefinition Shipped() {
    QFile file(QString::fromLatin1(RibbonBar::kDefinitionResource));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseRibbonDefinition(QString::fromUtf8(file.readAll())).value_or(RibbonDefinition());
}

// The panels of the category with this caption in the shipped definition, left to right,
// wherever the ribbon holds them now.
QList<RibbonPanel*> PanelsOf(QWidget* ribbon, const QString& category) {
    QList<RibbonPanel*> ordered;
    const QList<RibbonPanel*> all = Panels(ribbon);
    for (const RibbonCategoryDef& def : Shipped().categories) {
        if (def.caption != category)
            continue;
        for (const RibbonPanelDef& panelDef : def.panels)
            for (RibbonPanel* panel : all)
                if (panel->Caption() == panelDef.caption)
                    ordered.append(panel);
    }
    return ordered;
}

// The tab of the category with this caption on the tab row.
QToolButton* CategoryTab(QWidget* ribbon, const QString& caption) {
    for (auto* button : ribbon->findChildren<QToolButton*>())
        if (button->isCheckable() && button->text() == caption)
            return button;
    return nullptr;
}

// The colour of widget's pixel at point (in widget's coordinates) as the ribbon shows it.
QColor ShownColor(QWidget* ribbon, QWidget* widget, QPoint point) {
    const QImage image = ribbon->grab().toImage();
    const QPoint at = widget->mapTo(ribbon, point) * image.devicePixelRatio();
    return image.pixelColor(at);
}

// Every command id of the ribbon with the text its element shows (menu items with their
// mnemonic) and how many elements carry it.
struct Row {
    int id;
    const char* text;
    int count;
};
const Row kRows[] = {
    {32771, nullptr, 1},
    {32772, "Start", 2},
    {32773, "Refresh", 1},
    {59393, "Status Bar", 1},
    {131, "Windows", 1},
    {57648, "&New Window", 1},
    {32777, "Clear Screen", 1},
    {32774, nullptr, 1},
    {32776, nullptr, 1},
    {32778, "Add Marker", 1},
    {32779, "Live Update", 1},
    {32780, "Technical Support", 1},
    {32781, "Send Error Report", 1},
    {32782, "Web Location", 1},
    {57665, "E&xit", 1},
    {57670, "Button1", 1},
    {57664, "", 1},
    {215, "Office 2007 (&Blue Style)", 1},
    {216, "Office 2007 (B&lack Style)", 1},
    {217, "Office 2007 (&Silver Style)", 1},
    {218, "Office 2007 (&Aqua Style)", 1},
    {219, "Win&dows 7", 1},
    {220, "S&ystem", 1},
    {33001, "&Rectangular", 1},
    {33002, "&Hann", 1},
    {33003, "&Blackman-Harris", 1},
    {33004, "&Flat-top", 1},
    {33010, "&512 points", 1},
    {33011, "&1024 points", 1},
    {33012, "&2048 points", 1},
    {33013, "&4096 points", 1},
    {33014, "&8192 points", 1},
    {33015, "16&384 points", 1},
    {33016, "32&768 points", 1},
    {33017, "&65536 points", 1},
    {33020, "&Off", 1},
    {33021, "&Exponential", 1},
    {33022, "&Linear", 1},
    {33030, "&Off", 1},
    {33031, "&Falling", 1},
    {33032, "&Until Cleared", 1},
    {Cmd::ID_FREEZE, "Freeze", 1},
    {Cmd::ID_SAVE_PICTURE, "Save Picture", 1},
    {Cmd::ID_COPY_PICTURE, "Copy Picture", 1},
    {Cmd::ID_DISPLAY_AMPLITUDE_LINEAR, "&Linear", 1},
    {Cmd::ID_DISPLAY_AMPLITUDE_DB60, "dBFS, &60 dB", 1},
    {Cmd::ID_DISPLAY_AMPLITUDE_DB90, "dBFS, &90 dB", 1},
    {Cmd::ID_DISPLAY_AMPLITUDE_DB120, "dBFS, &120 dB", 1},
    {Cmd::ID_DISPLAY_TOP_0, "&0 dBFS", 1},
    {Cmd::ID_DISPLAY_TOP_10, "-&10 dBFS", 1},
    {Cmd::ID_DISPLAY_TOP_20, "-&20 dBFS", 1},
    {Cmd::ID_DISPLAY_TOP_30, "-&30 dBFS", 1},
    {Cmd::ID_DISPLAY_TOP_40, "-&40 dBFS", 1},
    {Cmd::ID_DISPLAY_FREQUENCY_LINEAR, "&Linear", 1},
    {Cmd::ID_DISPLAY_FREQUENCY_LOG, "L&ogarithmic", 1},
    {Cmd::ID_DISPLAY_ROUND_TICKS, "Round Ticks", 1},
    {Cmd::ID_DISPLAY_MARKER_LABELS, "Marker Labels", 1},
    {Cmd::ID_DISPLAY_CURSOR_READOUT, "Cursor Readout", 1},
    {Cmd::ID_DISPLAY_PEAK_READOUT, "Peak Readout", 1},
    {Cmd::ID_DISPLAY_RANGE, "Range...", 1},
    {Cmd::ID_DISPLAY_RANGE_WHOLE, "Reset", 1},
    {Cmd::ID_WATERFALL_COLOURS_VIRIDIS, "&Viridis", 1},
    {Cmd::ID_WATERFALL_SPEED_25, "&25 Rows a Second", 1},
};

} // namespace

class RibbonWidgetTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<RibbonBar> _ribbon;
    FakeTarget _target;

    template <class T> T* Only(int id) {
        const QList<RibbonElement*> found = _ribbon->FindByID(id);
        return found.size() == 1 ? dynamic_cast<T*>(found.first()) : nullptr;
    }

    // Handles every element's id, enabled and unchecked.
    void HandleAll() {
        for (const Row& row : kRows)
            _target.handled[row.id] = {};
    }

    QWidget* TabFromHere() {
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : _ribbon.get();
        QTest::keyClick(from, Qt::Key_Tab);
        return QApplication::focusWidget();
    }

private slots:
    void init() {
        _target = FakeTarget();
        _ribbon = std::make_unique<RibbonBar>();
        QVERIFY(_ribbon->LoadFromResource(QString::fromLatin1(RibbonBar::kDefinitionResource)));
        _ribbon->SetCommandTarget(&_target);
        _ribbon->resize(1000, _ribbon->height());
        _ribbon->show();
        QVERIFY(QTest::qWaitForWindowExposed(_ribbon.get()));
    }

    void cleanup() { _ribbon.reset(); }

    void everyCommandHasItsElements() {
        for (const Row& row : kRows) {
            const QList<RibbonElement*> found = _ribbon->FindByID(row.id);
            QCOMPARE(found.size(), row.count);
            for (RibbonElement* element : found) {
                QCOMPARE(element->GetID(), row.id);
                if (!row.text)
                    continue;
                auto* button = dynamic_cast<RibbonButton*>(element);
                QVERIFY2(button, qPrintable(QString::number(row.id)));
                QCOMPARE(button->GetText(), QString::fromUtf8(row.text));
            }
        }
        QVERIFY(Only<RibbonComboBox>(Cmd::ID_CB_SCIN));
        QVERIFY(Only<RibbonSlider>(Cmd::ID_SLD_SENSITIVITY));
        QVERIFY(Only<RibbonSlider>(Cmd::ID_SD_REFRESHINTERVAL));
        QVERIFY(_ribbon->FindByID(0).isEmpty());
        QVERIFY(_ribbon->FindByID(12345).isEmpty());
    }

    void failedLoadLeavesTheRibbonEmpty() {
        QVERIFY(!_ribbon->LoadFromResource(QStringLiteral(":/ribbon/missing.def")));
        QVERIFY(_ribbon->FindByID(Cmd::ID_STARTSOUND).isEmpty());
    }

    void startAndItsCopyStayAlike() {
        const QList<RibbonElement*> found = _ribbon->FindByID(Cmd::ID_STARTSOUND);
        QCOMPARE(found.size(), 2);
        auto* panel = dynamic_cast<RibbonButtonWidget*>(found[0]);
        auto* copy = dynamic_cast<RibbonButtonWidget*>(found[1]);
        QVERIFY(panel && copy && panel != copy);
        QCOMPARE(panel->GetShape(), RibbonButtonWidget::Shape::Large); // panel first, then copy
        QCOMPARE(panel->GetSmallImageIndex(), 9);
        QCOMPARE(panel->GetLargeImageIndex(), 5);

        struct Step {
            int on; // which of the two is changed
            const char* text;
            int small, large;
        };
        for (const Step& step :
             {Step{0, "Stop", 10, 4}, Step{1, "Start", 9, 5}, Step{1, "Stop", 10, 4}}) {
            auto* changed = step.on == 0 ? panel : copy;
            changed->SetText(QString::fromUtf8(step.text));
            changed->SetImageIndex(step.small, step.large);
            for (RibbonButtonWidget* b : {panel, copy}) {
                QCOMPARE(b->GetText(), QString::fromUtf8(step.text));
                QCOMPARE(b->text(), QString::fromUtf8(step.text)); // what the widget shows
                QCOMPARE(b->GetSmallImageIndex(), step.small);
                QCOMPARE(b->GetLargeImageIndex(), step.large);
            }
        }
    }

    void comboSendsOnlyTheUsersChoice() {
        HandleAll();
        auto* combo = Only<RibbonComboWidget>(Cmd::ID_CB_SCIN);
        QVERIFY(combo);
        QCOMPARE(combo->AddItem(QStringLiteral("Mic")), 0);
        QCOMPARE(combo->AddItem(QStringLiteral("Line In")), 1);
        QCOMPARE(combo->AddItem(QStringLiteral("MIC")), 0);
        QCOMPARE(combo->List()->count(), 2);
        QCOMPARE(combo->GetCurSel(), -1);
        QCOMPARE(combo->List()->currentText(), QString()); // the widget shows no selection

        QVERIFY(combo->SelectItem(1));
        QVERIFY(!combo->SelectItem(2));
        QCOMPARE(combo->GetCurSel(), 1);
        QCOMPARE(combo->List()->currentText(), QStringLiteral("Line In"));
        QVERIFY(_target.executed.isEmpty()); // selection by program sends nothing

        _ribbon->UpdateCommandUI();
        QTest::keyClick(combo->List(), Qt::Key_Up); // the user picks "Mic"
        QCOMPARE(_target.executed, QList<int>{Cmd::ID_CB_SCIN});
        QCOMPARE(combo->GetCurSel(), 0);
        QCOMPARE(combo->GetEditText(), QStringLiteral("Mic"));

        // The box is 220 pixels wide; its opened list shows a long device name in full.
        QCOMPARE(combo->List()->width(), 220);
        const QString longName(60, QLatin1Char('W'));
        combo->AddItem(longName);
        QVERIFY(combo->List()->view()->minimumWidth() >=
                combo->List()->fontMetrics().horizontalAdvance(longName));

        combo->RemoveAllItems();
        QCOMPARE(combo->GetCount(), 0);
        QCOMPARE(combo->GetEditText(), QString());
        QCOMPARE(combo->List()->count(), 0);
        QCOMPARE(_target.executed.size(), 1);
    }

    void slidersClampAndZoom() {
        HandleAll();
        _ribbon->UpdateCommandUI();
        auto* sensitivity = Only<RibbonSliderWidget>(Cmd::ID_SLD_SENSITIVITY);
        auto* interval = Only<RibbonSliderWidget>(Cmd::ID_SD_REFRESHINTERVAL);
        QVERIFY(sensitivity && interval);
        QCOMPARE(sensitivity->GetRangeMin(), 0);
        QCOMPARE(sensitivity->GetRangeMax(), 512);
        QCOMPARE(sensitivity->GetPos(), 128);
        QCOMPARE(interval->GetRangeMax(), 30);
        QCOMPARE(interval->GetPos(), 0);
        QCOMPARE(sensitivity->GetZoomIncrement(), 1);

        sensitivity->SetPos(600);
        QCOMPARE(sensitivity->GetPos(), 512);
        QCOMPARE(sensitivity->Track()->value(), 512);
        interval->SetPos(-4);
        QCOMPARE(interval->GetPos(), 0);
        QVERIFY(_target.executed.isEmpty()); // positioning by program sends nothing

        sensitivity->SetPos(100);
        QVERIFY(sensitivity->ZoomIn() && sensitivity->ZoomOut());
        sensitivity->ZoomIn()->click();
        QCOMPARE(sensitivity->GetPos(), 101);
        sensitivity->SetZoomIncrement(50);
        sensitivity->ZoomOut()->click();
        QCOMPARE(sensitivity->GetPos(), 51);
        sensitivity->ZoomOut()->click();
        QCOMPARE(sensitivity->GetPos(), 1);
        sensitivity->ZoomOut()->click();
        QCOMPARE(sensitivity->GetPos(), 0);
        QCOMPARE(sensitivity->Track()->value(), 0);
        QCOMPARE(_target.executed.size(), 4);
        QVERIFY(_target.executed.count(Cmd::ID_SLD_SENSITIVITY) == 4);

        // The user moving the track itself.
        QTest::keyClick(interval->Track(), Qt::Key_Right);
        QCOMPARE(interval->GetPos(), 1);
        QCOMPARE(_target.executed.last(), Cmd::ID_SD_REFRESHINTERVAL);
    }

    void routingEnablesWhatIsHandled() {
        _target.handled[Cmd::ID_STARTSOUND] = {};
        _target.handled[Cmd::ID_CLS] = {false, false}; // handled but refused
        _target.handled[Cmd::ID_VIEW_STATUS_BAR] = {true, true};
        _target.handled[Cmd::ID_VIEW_APPLOOK_OFF_2007_SILVER] = {true, true};
        _target.handled[Cmd::ID_VIEW_APPLOOK_WINDOWS_7] = {true, false};
        _ribbon->UpdateCommandUI();

        for (RibbonElement* start : _ribbon->FindByID(Cmd::ID_STARTSOUND))
            QVERIFY(WidgetOf(start)->isEnabled());
        QVERIFY(!WidgetOf(Only<RibbonElement>(Cmd::ID_CLS))->isEnabled());
        QVERIFY(!WidgetOf(Only<RibbonElement>(Cmd::ID_ADDFRQMARKER))->isEnabled());
        QVERIFY(!WidgetOf(Only<RibbonElement>(Cmd::ID_SLD_SENSITIVITY))->isEnabled());
        QVERIFY(!WidgetOf(Only<RibbonElement>(Cmd::ID_CB_SCIN))->isEnabled());
        auto* statusBar = Only<RibbonCheckBoxWidget>(Cmd::ID_VIEW_STATUS_BAR);
        QVERIFY(statusBar->isEnabled() && statusBar->isChecked());
        auto* silver = Only<RibbonMenuItem>(Cmd::ID_VIEW_APPLOOK_OFF_2007_SILVER);
        auto* windows7 = Only<RibbonMenuItem>(Cmd::ID_VIEW_APPLOOK_WINDOWS_7);
        auto* blue = Only<RibbonMenuItem>(Cmd::ID_VIEW_APPLOOK_OFF_2007_BLUE);
        QVERIFY(silver->isEnabled() && silver->isChecked());
        QVERIFY(windows7->isEnabled() && !windows7->isChecked());
        QVERIFY(!blue->isEnabled());

        // Using elements runs their commands; a disabled one cannot be used.
        qobject_cast<QToolButton*>(WidgetOf(_ribbon->FindByID(Cmd::ID_STARTSOUND)[1]))->click();
        qobject_cast<QToolButton*>(WidgetOf(Only<RibbonElement>(Cmd::ID_CLS)))->click();
        statusBar->click();
        QVERIFY(statusBar->isChecked()); // the mark is the command-update's, not the click's
        windows7->trigger();
        QVERIFY(!windows7->isChecked());
        QCOMPARE(_target.executed, (QList<int>{Cmd::ID_STARTSOUND, Cmd::ID_VIEW_STATUS_BAR,
                                               Cmd::ID_VIEW_APPLOOK_WINDOWS_7}));
        // An entry of the application menu closes the menu and runs its command.
        _target.handled[Cmd::ID_WEB_LOCATION] = {};
        _ribbon->UpdateCommandUI();
        auto* web = Only<RibbonButtonWidget>(Cmd::ID_WEB_LOCATION);
        web->window()->show();
        web->click();
        QVERIFY(!web->window()->isVisible());
        QCOMPARE(_target.executed.last(), Cmd::ID_WEB_LOCATION);

        // Another route (say another active child frame) is re-evaluated on request.
        _target.handled.erase(Cmd::ID_STARTSOUND);
        _target.handled[Cmd::ID_CLS] = {};
        _target.handled[Cmd::ID_VIEW_STATUS_BAR] = {true, false};
        _target.handled[Cmd::ID_VIEW_APPLOOK_OFF_2007_SILVER] = {true, false};
        _target.handled[Cmd::ID_VIEW_APPLOOK_WINDOWS_7] = {true, true};
        _ribbon->UpdateCommandUI();
        for (RibbonElement* start : _ribbon->FindByID(Cmd::ID_STARTSOUND))
            QVERIFY(!WidgetOf(start)->isEnabled());
        QVERIFY(WidgetOf(Only<RibbonElement>(Cmd::ID_CLS))->isEnabled());
        QVERIFY(!statusBar->isChecked());
        QVERIFY(!silver->isChecked());
        QVERIFY(windows7->isChecked());
    }

    void noTargetDisablesEverything() {
        HandleAll();
        _ribbon->UpdateCommandUI();
        QVERIFY(WidgetOf(Only<RibbonElement>(Cmd::ID_REFRESH))->isEnabled());
        _ribbon->SetCommandTarget(nullptr);
        _ribbon->UpdateCommandUI();
        QVERIFY(!WidgetOf(Only<RibbonElement>(Cmd::ID_REFRESH))->isEnabled());
    }

    void commandUpdateRunsWhenIdle() {
        HandleAll();
        auto* refresh = WidgetOf(Only<RibbonElement>(Cmd::ID_REFRESH));
        _ribbon->UpdateCommandUI();
        QVERIFY(refresh->isEnabled());
        _target.handled.erase(Cmd::ID_REFRESH);
        _ribbon->SetCommandTarget(&_target); // as after a change of route
        QTRY_VERIFY(!refresh->isEnabled());
    }

    void hoverShowsThePrompt() {
        HandleAll();
        _ribbon->UpdateCommandUI();
        QSignalSpy spy(_ribbon.get(), &RibbonBar::PromptChanged);
        struct Case {
            int id;
            int index; // which element of the id
            const char* status;
        };
        const Case cases[] = {
            {Cmd::ID_STARTSOUND, 0, "Start The Audio Spectrum Analyzer"},
            {Cmd::ID_STARTSOUND, 1, "Start The Audio Spectrum Analyzer"},
            {Cmd::ID_CB_SCIN, 0, "Select the Soundcard to Read from"},
            {Cmd::ID_SLD_SENSITIVITY, 0, "Adjust the sensitivity of the Spectrum Analyzer."},
            {Cmd::ID_SD_REFRESHINTERVAL, 0, ""},
            {Cmd::ID_WINDOW_MANAGER, 0, "Windows..."},
            {Cmd::ID_APP_ABOUT, 0, "Display program information, version number and copyright"},
            {Cmd::ID_APP_EXIT, 0, "Quit the application; prompts to save documents"},
        };
        for (const Case& c : cases) {
            QWidget* widget = WidgetOf(_ribbon->FindByID(c.id).value(c.index));
            QVERIFY(widget);
            spy.clear();
            Hover(widget);
            QCOMPARE(spy.size(), 1);
            QCOMPARE(spy[0][0].toString(), QString::fromUtf8(c.status));
            Unhover(widget);
            QCOMPARE(spy.size(), 2);
            QCOMPARE(spy[1][0].toString(), QString());
        }
        // Menu items report theirs while highlighted.
        spy.clear();
        emit Only<RibbonMenuItem>(Cmd::ID_WINDOW_NEW)->hovered();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0][0].toString(), QString());

        // The tooltip: the title in bold, then the description.
        const QString tip = WidgetOf(Only<RibbonElement>(Cmd::ID_CLS))->toolTip();
        QVERIFY2(tip.contains(QStringLiteral("<b>Spectrum Analyzer</b>")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("Clear Screen (CLS)")), qPrintable(tip));
    }

    void keyTipsRunTheirElements() {
        HandleAll();
        _ribbon->UpdateCommandUI();
        QWidget* focus = _ribbon.get();
        QCOMPARE(_ribbon->KeyTipLevel(), 0);

        PressAlt(focus);
        QCOMPARE(_ribbon->KeyTipLevel(), 1);
        QTest::keyClick(focus, Qt::Key_A); // About, at the right end of the tab row
        QCOMPARE(_target.executed, QList<int>{Cmd::ID_APP_ABOUT});
        QCOMPARE(_ribbon->KeyTipLevel(), 0);

        PressAlt(focus);
        QTest::keyClick(focus, Qt::Key_H); // the Home category
        QCOMPARE(_ribbon->KeyTipLevel(), 2);
        QTest::keyClick(focus, Qt::Key_S); // Status Bar
        QCOMPARE(_target.executed.last(), Cmd::ID_VIEW_STATUS_BAR);
        QCOMPARE(_ribbon->KeyTipLevel(), 0);

        // Esc goes back one level, then hides; a letter typed afterwards is plain typing.
        PressAlt(focus);
        QTest::keyClick(focus, Qt::Key_H);
        QTest::keyClick(focus, Qt::Key_Escape);
        QCOMPARE(_ribbon->KeyTipLevel(), 1);
        QTest::keyClick(focus, Qt::Key_Escape);
        QCOMPARE(_ribbon->KeyTipLevel(), 0);
        QTest::keyClick(focus, Qt::Key_A);
        QCOMPARE(_target.executed.size(), 2);

        // A disabled element's key tip does nothing.
        _target.handled.erase(Cmd::ID_APP_ABOUT);
        _ribbon->UpdateCommandUI();
        PressAlt(focus);
        QTest::keyClick(focus, Qt::Key_A);
        QCOMPARE(_target.executed.size(), 2);
        QCOMPARE(_ribbon->KeyTipLevel(), 1);
        QTest::keyClick(focus, Qt::Key_Escape);

        // Key tips of elements with menus open the menu: the application menu ("F") and the
        // Windows button's ("W" in the category).
        struct MenuCase {
            Qt::Key category; // Qt::Key_unknown: on the tab row
            Qt::Key key;
        };
        for (const MenuCase& c :
             {MenuCase{Qt::Key_unknown, Qt::Key_F}, MenuCase{Qt::Key_H, Qt::Key_W}}) {
            PressAlt(focus);
            if (c.category != Qt::Key_unknown)
                QTest::keyClick(focus, c.category);
            QVERIFY(!QApplication::activePopupWidget());
            QTest::keyClick(focus, c.key);
            QWidget* popup = QApplication::activePopupWidget();
            QVERIFY(popup);
            popup->close();
            QCOMPARE(_ribbon->KeyTipLevel(), 0);
        }

        // Alt used as a modifier shows no key tips.
        QTest::keyPress(focus, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyClick(focus, Qt::Key_X, Qt::AltModifier);
        QTest::keyRelease(focus, Qt::Key_Alt);
        QCOMPARE(_ribbon->KeyTipLevel(), 0);
    }

    // Tab visits every control of the ribbon in the order they are seen, once per round; the
    // focused one wears a ring in the look's focus colour (the tab row's text colour up there).
    void tabMovesARingThroughEveryControl() {
        HandleAll();
        _ribbon->resize(_ribbon->sizeHint().width(), _ribbon->height());
        _ribbon->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_ribbon.get()));
        _ribbon->UpdateCommandUI();
        RibbonColors colors = _ribbon->Colors();
        colors.focusFrame = QColor(0x12, 0x34, 0xAB);
        colors.tabText = QColor(0xAB, 0x12, 0x34);
        _ribbon->SetColors(colors);

        QList<QWidget*> expected;
        for (QWidget* w : _ribbon->findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->window() == _ribbon.get())
                expected.append(w);
        QVERIFY(expected.size() >= 14);
        QList<QWidget*> visited;
        for (int step = 0; step < expected.size(); ++step) {
            QWidget* focus = TabFromHere();
            QVERIFY(focus && _ribbon->isAncestorOf(focus));
            visited.append(focus);
            auto* ring = _ribbon->findChild<RibbonFocusFrame*>();
            QVERIFY(ring && ring->isVisible() && ring->widget() == focus);
            QWidget* row = _ribbon->findChild<QToolButton*>()->parentWidget(); // the tab row
            const QColor expectedColor =
                row->isAncestorOf(focus) ? colors.tabText : colors.focusFrame;
            QCOMPARE(ShownColor(_ribbon.get(), focus, QPoint(-1, focus->height() / 2)),
                     expectedColor);
            QCOMPARE(ShownColor(_ribbon.get(), focus, QPoint(focus->width(), focus->height() / 2)),
                     expectedColor);
        }
        QCOMPARE(QSet<QWidget*>(visited.begin(), visited.end()).size(), expected.size());
        QCOMPARE(TabFromHere(), visited.first()); // round and round
        // Seen order: everything on the tab row comes before the panels, and Start before Refresh.
        auto at = [&](int id) { return visited.indexOf(WidgetOf(_ribbon->FindByID(id).value(0))); };
        QVERIFY(at(Cmd::ID_APP_ABOUT) < at(Cmd::ID_STARTSOUND));
        QVERIFY(at(Cmd::ID_STARTSOUND) < at(Cmd::ID_REFRESH));
        QVERIFY(at(Cmd::ID_REFRESH) < at(Cmd::ID_VIEW_STATUS_BAR));
        QVERIFY(at(Cmd::ID_CLS) < at(Cmd::ID_ADDFRQMARKER));

        // Space and Return use the focused button.
        auto* refresh = WidgetOf(Only<RibbonElement>(Cmd::ID_REFRESH));
        refresh->setFocus(Qt::TabFocusReason);
        QTest::keyClick(refresh, Qt::Key_Space);
        QTest::keyClick(refresh, Qt::Key_Return);
        QCOMPARE(_target.executed, (QList<int>{Cmd::ID_REFRESH, Cmd::ID_REFRESH}));
    }

    // Narrowing takes the shown category's panels from large to small forms to collapsed ones,
    // right to left, never beyond the ribbon's edge unless even the collapsed panels do not fit;
    // the narrowest ribbon is at most 640 pixels, whichever category is shown.
    void narrowRibbonCollapsesItsPanels_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("panelCount");
        QTest::addColumn<QString>("lastPanel");
        QTest::addColumn<int>("usedInDropDown"); // an element of the last panel
        QTest::newRow("Home") << "Home" << 4 << "Spectrum" << Cmd::ID_CLS;
        QTest::newRow("Analysis") << "Analysis" << 6 << "Waterfall" << Cmd::ID_WATERFALL_SPEED_25;
    }
    void narrowRibbonCollapsesItsPanels() {
        QFETCH(QString, category);
        QFETCH(int, panelCount);
        QFETCH(QString, lastPanel);
        QFETCH(int, usedInDropDown);
        const int widest = _ribbon->sizeHint().width();
        const int narrowest = _ribbon->minimumSizeHint().width();
        QVERIFY2(narrowest <= 640, qPrintable(QString::number(narrowest)));
        QVERIFY(narrowest < widest);
        QTest::mouseClick(CategoryTab(_ribbon.get(), category), Qt::LeftButton);
        QCOMPARE(_ribbon->minimumSizeHint().width(), narrowest); // the same for every category
        const QList<RibbonPanel*> panels = PanelsOf(_ribbon.get(), category);
        QCOMPARE(panels.size(), panelCount);
        // 0 large, 1 small, 2 collapsed: never more reduced as the ribbon widens again.
        auto stage = [&](const RibbonPanel* panel) {
            if (panel->window() != _ribbon.get())
                return 2;
            return panel->GetForm() == RibbonPanel::Form::Large ? 0 : 1;
        };
        QList<int> before(panels.size(), 2);
        int collapsedAt = 0; // the widest width seen with every panel collapsed
        // From below the point where every panel is collapsed (a category with few panels gets
        // there far below the narrowest ribbon) to beyond the widest.
        for (int width = 120; width <= widest + 20; width += 15) {
            _ribbon->resize(width, _ribbon->height());
            QCoreApplication::processEvents();
            QList<int> stages;
            for (const RibbonPanel* panel : panels)
                stages.append(stage(panel));
            const bool allCollapsed = stages == QList<int>(panels.size(), 2);
            for (qsizetype i = 0; i < panels.size(); ++i) {
                const RibbonPanel* panel = panels[i];
                QWidget* shown =
                    stages[i] == 2 ? CollapsedButton(_ribbon.get(), panel) : (QWidget*)panel;
                QVERIFY(shown && shown->isVisible());
                const QRect r(shown->mapTo(_ribbon.get(), QPoint()), shown->size());
                if (allCollapsed && width < narrowest)
                    continue; // the last resort: nothing narrower exists
                QVERIFY2(r.right() < width, qPrintable(QStringLiteral("%1 at width %2: right %3")
                                                           .arg(panel->Caption())
                                                           .arg(width)
                                                           .arg(r.right())));
            }
            // Collapsed panels are the rightmost ones; a panel drawn small has every panel to
            // its right that has a smaller form small or collapsed too.
            for (int i = 0; i < panels.size(); ++i) {
                QVERIFY(stages[i] <= before[i]);
                if (i + 1 < panels.size() && stages[i] == 2)
                    QCOMPARE(stages[i + 1], 2);
                for (int right = i + 1; right < panels.size() && stages[i] == 1; ++right)
                    if (Reducible(panels[right]))
                        QVERIFY(stages[right] >= 1);
            }
            if (allCollapsed)
                collapsedAt = width;
            before = stages;
        }
        QCOMPARE(before, QList<int>(panels.size(), 0));
        QVERIFY(collapsedAt > 0);

        // Narrowed while another category is shown, the category comes back fitted at once.
        const QString other = category == QLatin1String("Home") ? "Analysis" : "Home";
        QTest::mouseClick(CategoryTab(_ribbon.get(), other), Qt::LeftButton);
        _ribbon->resize(collapsedAt, _ribbon->height());
        QCoreApplication::processEvents();
        QTest::mouseClick(CategoryTab(_ribbon.get(), category), Qt::LeftButton);
        for (const RibbonPanel* panel : panels)
            QVERIFY2(stage(panel) == 2, qPrintable(panel->Caption()));

        // A collapsed panel opens in a drop-down, large, with its elements working there; using
        // one closes the drop-down.
        HandleAll();
        _ribbon->UpdateCommandUI();
        RibbonPanel* last = panels.last();
        QCOMPARE(last->Caption(), lastPanel);
        RibbonButtonWidget* button = CollapsedButton(_ribbon.get(), last);
        QVERIFY(button);
        const QRect r(button->mapTo(_ribbon.get(), QPoint()), button->size());
        QVERIFY(r.right() < collapsedAt);
        button->click();
        QCOMPARE(QApplication::activePopupWidget(), last->window());
        QCOMPARE(last->GetForm(), RibbonPanel::Form::Large);
        RibbonElement* element = Only<RibbonElement>(usedInDropDown);
        if (auto* item = dynamic_cast<RibbonMenuItem*>(element)) {
            auto* menu = qobject_cast<QMenu*>(item->parent());
            QVERIFY(menu && last->isAncestorOf(menu->parentWidget()));
            item->trigger();
        } else {
            auto* tool = qobject_cast<QToolButton*>(WidgetOf(element));
            QVERIFY(tool && last->isAncestorOf(tool));
            tool->click();
        }
        QCOMPARE(_target.executed, QList<int>{usedInDropDown});
        QVERIFY(!QApplication::activePopupWidget()); // using it closed the drop-down
    }

    // Clicking a category's tab shows that category's panels in place of the others' and selects
    // its tab; Alt and the category's key tip do the same, with the tips standing on the
    // elements they use. The ribbon's height stays.
    void categoryTabsShowTheirOwnPanels() {
        HandleAll();
        _ribbon->UpdateCommandUI();
        QToolButton* home = CategoryTab(_ribbon.get(), QStringLiteral("Home"));
        QToolButton* analysis = CategoryTab(_ribbon.get(), QStringLiteral("Analysis"));
        QVERIFY(home && analysis);
        const int height = _ribbon->height();
        auto expectShown = [&](const QString& shown, const QString& hidden) {
            QCOMPARE(home->isChecked(), shown == QLatin1String("Home"));
            QCOMPARE(analysis->isChecked(), shown == QLatin1String("Analysis"));
            QCOMPARE(_ribbon->ActiveCategory(), shown == QLatin1String("Home") ? 0 : 1);
            for (RibbonPanel* panel : PanelsOf(_ribbon.get(), shown)) {
                QVERIFY2(panel->isVisible(), qPrintable(panel->Caption()));
                const QRect r(panel->mapTo(_ribbon.get(), QPoint()), panel->size());
                QVERIFY2(_ribbon->rect().contains(r), qPrintable(panel->Caption()));
            }
            for (RibbonPanel* panel : PanelsOf(_ribbon.get(), hidden))
                QVERIFY2(!panel->isVisible(), qPrintable(panel->Caption()));
            QCOMPARE(_ribbon->height(), height);
        };
        expectShown(QStringLiteral("Home"), QStringLiteral("Analysis")); // as at every start

        QTest::mouseClick(analysis, Qt::LeftButton);
        expectShown(QStringLiteral("Analysis"), QStringLiteral("Home"));
        QTest::mouseClick(analysis, Qt::LeftButton); // the selected tab stays selected
        expectShown(QStringLiteral("Analysis"), QStringLiteral("Home"));
        // Its elements work: the FFT size menu's items are there, marked by command-update.
        _target.handled[Cmd::ID_ANALYSIS_SIZE_4096] = {true, true};
        _ribbon->UpdateCommandUI();
        auto* size4096 = Only<RibbonMenuItem>(Cmd::ID_ANALYSIS_SIZE_4096);
        QVERIFY(size4096 && size4096->isChecked() && size4096->actionGroup());
        QVERIFY(!Only<RibbonMenuItem>(Cmd::ID_ANALYSIS_SIZE_512)->isChecked());
        size4096->trigger();
        QCOMPARE(_target.executed, QList<int>{Cmd::ID_ANALYSIS_SIZE_4096});

        QTest::mouseClick(home, Qt::LeftButton);
        expectShown(QStringLiteral("Home"), QStringLiteral("Analysis"));

        // Alt, N: the Analysis tab, with the key tips of its elements on those elements.
        PressAlt(_ribbon.get());
        QTest::keyClick(_ribbon.get(), Qt::Key_N);
        QCOMPARE(_ribbon->KeyTipLevel(), 2);
        expectShown(QStringLiteral("Analysis"), QStringLiteral("Home"));
        const struct {
            const char* letter;
            const char* button;
        } tips[] = {{"W", "Window"},        {"S", "FFT Size"},       {"V", "Averaging"},
                    {"P", "Peak Hold"},     {"Y", "Weighting"},      {"Z", "Freeze"},
                    {"G", "Save Picture"},  {"C", "Copy Picture"},   {"A", "Amplitude"},
                    {"O", "Top"},           {"F", "Frequency"},      {"R", "Round Ticks"},
                    {"M", "Marker Labels"}, {"U", "Cursor Readout"}, {"K", "Peak Readout"},
                    {"E", "Frame Rate"},    {"H", "Rate"},           {"N", "Range..."},
                    {"J", "Reset"},         {"1", "Colours"},        {"2", "Speed"},
                    {"B", "Bands"}};
        QList<QLabel*> badges;
        for (QLabel* label : _ribbon->findChildren<QLabel*>(QStringLiteral("KeyTip")))
            if (label->isVisible())
                badges.append(label);
        QCOMPARE(badges.size(), std::size(tips));
        for (const auto& tip : tips) {
            QWidget* button = nullptr;
            for (auto* b : _ribbon->findChildren<RibbonButtonWidget*>())
                if (b->isVisible() && b->GetText() == QLatin1String(tip.button))
                    button = b;
            for (auto* b : _ribbon->findChildren<QCheckBox*>())
                if (b->isVisible() && b->text() == QLatin1String(tip.button))
                    button = b;
            for (auto* c : _ribbon->findChildren<RibbonComboWidget*>())
                for (auto* caption : c->findChildren<QLabel*>())
                    if (c->isVisible() && caption->text().remove(u'&') == QLatin1String(tip.button))
                        button = c;
            QVERIFY2(button, tip.button);
            const QRect area(button->mapTo(_ribbon.get(), QPoint()), button->size());
            bool onIt = false;
            for (QLabel* badge : badges)
                onIt = onIt ||
                       (badge->text() == QLatin1String(tip.letter) &&
                        area.contains(QPoint(badge->geometry().center().x(), area.center().y())));
            QVERIFY2(onIt, tip.letter);
        }
        // Esc leaves the category shown; Alt, H goes back to Home.
        QTest::keyClick(_ribbon.get(), Qt::Key_Escape);
        QCOMPARE(_ribbon->KeyTipLevel(), 1);
        QCOMPARE(_ribbon->ActiveCategory(), 1);
        QTest::keyClick(_ribbon.get(), Qt::Key_H);
        QCOMPARE(_ribbon->KeyTipLevel(), 2);
        expectShown(QStringLiteral("Home"), QStringLiteral("Analysis"));
        QTest::keyClick(_ribbon.get(), Qt::Key_Escape);
        QTest::keyClick(_ribbon.get(), Qt::Key_Escape);
        QCOMPARE(_ribbon->KeyTipLevel(), 0);

        // Loading again starts with the first category.
        QTest::mouseClick(analysis, Qt::LeftButton);
        QVERIFY(_ribbon->LoadFromResource(QString::fromLatin1(RibbonBar::kDefinitionResource)));
        QCOMPARE(_ribbon->ActiveCategory(), 0);
        QVERIFY(CategoryTab(_ribbon.get(), QStringLiteral("Home"))->isChecked());
        QVERIFY(!CategoryTab(_ribbon.get(), QStringLiteral("Analysis"))->isChecked());
    }

    void everyControlHasAnAccessibleName() {
        HandleAll();
        _ribbon->UpdateCommandUI();
        QStringList unnamed;
        for (QWidget* w : _ribbon->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QSlider*>(w);
            if (control && w->accessibleName().isEmpty())
                unnamed.append(QString::fromLatin1(w->metaObject()->className()));
        }
        QCOMPARE(unnamed, QStringList());
        const struct {
            QWidget* widget;
            const char* name;
        } names[] = {
            {WidgetOf(Only<RibbonElement>(Cmd::ID_HELP)), "Help"},
            {WidgetOf(Only<RibbonElement>(Cmd::ID_APP_ABOUT)), "About"},
            {WidgetOf(_ribbon->FindByID(Cmd::ID_STARTSOUND)[1]), "Start"}, // the quick access copy
            {Only<RibbonComboWidget>(Cmd::ID_CB_SCIN)->List(), "Device"},
            {Only<RibbonSliderWidget>(Cmd::ID_SLD_SENSITIVITY)->Track(), "Sensitivity"},
            {Only<RibbonSliderWidget>(Cmd::ID_SLD_SENSITIVITY)->ZoomOut(), "Decrease Sensitivity"},
            {Only<RibbonSliderWidget>(Cmd::ID_SD_REFRESHINTERVAL)->Track(), "Refresh Interval"},
            {WidgetOf(Only<RibbonElement>(Cmd::ID_VIEW_STATUS_BAR)), "Status Bar"},
        };
        for (const auto& n : names)
            QCOMPARE(n.widget->accessibleName(), QString::fromUtf8(n.name));
        QCOMPARE(WidgetOf(Only<RibbonElement>(Cmd::ID_REFRESH))->accessibleDescription(),
                 QStringLiteral("Scan for new Devices (Soundcard)"));
    }

    // The looks are alternatives with radio marks; after a choice the Style button is no longer
    // drawn highlighted, although the pointer was over it when the menu opened.
    void styleMenuMarksOneLookAndLetsGoOfTheButton() {
        HandleAll();
        _target.handled[Cmd::ID_VIEW_APPLOOK_WINDOWS_7] = {true, true};
        _ribbon->UpdateCommandUI();
        auto* windows7 = Only<RibbonMenuItem>(Cmd::ID_VIEW_APPLOOK_WINDOWS_7);
        QActionGroup* group = windows7->actionGroup();
        QVERIFY(group);
        QVERIFY(group->exclusionPolicy() != QActionGroup::ExclusionPolicy::None);
        QCOMPARE(group->actions().size(), 6);
        QVERIFY(windows7->isChecked());
        QVERIFY(!Only<RibbonMenuItem>(Cmd::ID_WINDOW_NEW)->actionGroup()); // not a choice

        RibbonButtonWidget* style = nullptr;
        for (auto* button : _ribbon->findChildren<RibbonButtonWidget*>())
            if (button->GetText() == QLatin1String("Style"))
                style = button;
        QVERIFY(style && style->menu());
        QCursor::setPos(style->mapToGlobal(style->rect().center()));
        style->setAttribute(Qt::WA_UnderMouse); // as the pointer's arrival leaves it
        QVERIFY(style->IsHighlighted());
        QMenu* menu = style->menu();
        menu->popup(style->mapToGlobal(QPoint(0, style->height())));
        QCursor::setPos(menu->mapToGlobal(menu->rect().center())); // over the menu
        Only<RibbonMenuItem>(Cmd::ID_VIEW_APPLOOK_OFF_2007_SILVER)->trigger();
        menu->close();
        QCOMPARE(_target.executed, QList<int>{Cmd::ID_VIEW_APPLOOK_OFF_2007_SILVER});
        QVERIFY(!style->IsHighlighted());
    }

    // A look may give the application a dark base colour while the ribbon's panels stay light:
    // the check box is still an empty box outlined in the ribbon's text colour, and the selected
    // tab is outlined in the tab text's colour.
    void checkBoxAndTabPaintInTheRibbonsColours() {
        HandleAll();
        _ribbon->UpdateCommandUI();
        const QPalette saved = QApplication::palette();
        QPalette dark = saved;
        dark.setColor(QPalette::Base, QColor(0x2F, 0x2F, 0x2F));
        dark.setColor(QPalette::Window, QColor(0x53, 0x53, 0x53));
        dark.setColor(QPalette::Button, QColor(0x5E, 0x5E, 0x5E));
        QApplication::setPalette(dark);
        RibbonColors colors = RibbonColors::FromPalette(saved);
        colors.panel = colors.panelEnd = QColor(0xEF, 0xEF, 0xEF);
        colors.buttonText = QColor(0x10, 0x20, 0x30);
        colors.tabRow = colors.tabRowEnd = QColor(0x0A, 0x0A, 0x0A);
        colors.activeTab = QColor(0xEB, 0xEB, 0xEB);
        colors.tabText = QColor(0xF0, 0xE0, 0x10);
        _ribbon->SetColors(colors);

        auto* box = Only<RibbonCheckBoxWidget>(Cmd::ID_VIEW_STATUS_BAR);
        QVERIFY(box && !box->isChecked());
        const QRect r = box->BoxRect();
        QCOMPARE(ShownColor(_ribbon.get(), box, r.center()), colors.panel);
        const QPoint edge(r.left() + 1, r.center().y()); // the box's 1-pixel outline
        QCOMPARE(ShownColor(_ribbon.get(), box, edge), colors.buttonText);

        QToolButton* tab = nullptr;
        for (auto* button : _ribbon->findChildren<QToolButton*>())
            if (button->isCheckable() && button->text() == QLatin1String("Home"))
                tab = button;
        QVERIFY(tab && tab->isChecked());
        QCOMPARE(ShownColor(_ribbon.get(), tab, QPoint(tab->width() / 2, 0)), colors.tabText);
        QCOMPARE(ShownColor(_ribbon.get(), tab, QPoint(tab->width() / 2, 3)), colors.activeTab);
        QApplication::setPalette(saved);
    }

    // Until a look gives it colours, and again after FollowPalette, the ribbon takes them from
    // the application palette, also when that palette changes (a desktop turning dark).
    void followsTheApplicationPalette() {
        const QPalette saved = QApplication::palette();
        _ribbon->SetColors(RibbonColors::FromPalette(QPalette(Qt::red)));
        _ribbon->FollowPalette();
        QCOMPARE(_ribbon->Colors().tabRow, saved.color(QPalette::Window));
        QPalette dark(QColor(0x31, 0x36, 0x3B), QColor(0x20, 0x23, 0x26));
        dark.setColor(QPalette::WindowText, QColor(0xFC, 0xFC, 0xFC));
        dark.setColor(QPalette::ButtonText, QColor(0xFC, 0xFC, 0xFC));
        QApplication::setPalette(dark);
        QCOMPARE(_ribbon->Colors().tabRow, dark.color(QPalette::Window));
        QCOMPARE(_ribbon->Colors().buttonText, QColor(0xFC, 0xFC, 0xFC));
        const RibbonColors fixed = RibbonColors::FromPalette(QPalette(Qt::green));
        _ribbon->SetColors(fixed); // a look of its own: palette changes no longer count
        QApplication::setPalette(saved);
        QCOMPARE(_ribbon->Colors().tabRow, fixed.tabRow);
    }

    // The box is narrower than long device names: its tooltip and the opened list's entries
    // carry them in full.
    void deviceBoxShowsLongNamesInFull() {
        auto* combo = Only<RibbonComboWidget>(Cmd::ID_CB_SCIN);
        const QString name = QStringLiteral("USB Audio Device Analog Stereo (Front Microphone)");
        combo->AddItem(QStringLiteral("Mic"));
        combo->SelectItem(combo->AddItem(name));
        QVERIFY(combo->List()->fontMetrics().horizontalAdvance(name) > combo->List()->width());
        QVERIFY2(combo->List()->toolTip().contains(name), qPrintable(combo->List()->toolTip()));
        QVERIFY(combo->List()->toolTip().contains(QStringLiteral("SoundCard Device")));
        QCOMPARE(combo->List()->itemData(1, Qt::ToolTipRole).toString(), name);
        combo->SelectItem(0);
        QVERIFY(!combo->List()->toolTip().contains(name));
    }
};

ORVANE_QTEST_MAIN(RibbonWidgetTest)
#include "RibbonWidgetTest.moc"
