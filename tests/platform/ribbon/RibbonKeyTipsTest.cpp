// Key tips of the shipped ribbon: walked in the definition (every command has a key-tip path, no
// two tips shown together are alike), then typed into the built ribbon at its widest, its
// narrowest and narrower still, where every path must reach its command, in whichever category it
// stands (the category's tip shows that category).

#include "platform/ribbon/CommandTarget.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonComboWidget.h"
#include "platform/ribbon/RibbonDefinition.h"
#include "platform/ribbon/RibbonPanel.h"
#include "platform/ribbon/RibbonShared.h"
#include "platform/ribbon/RibbonSliderWidget.h"
#include "tests/support/TestMain.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QSlider>
#include <QtTest>

#include <memory>

namespace {

// Handles every id, enabled, and records the commands it runs.
class AllTarget : public CommandTarget {
public:
    QList<int> executed;
    bool OnCmdMsg(int id, CmdUI* pCmdUI) override {
        if (!pCmdUI)
            executed.append(id);
        return true;
    }
};

RibbonDefinition Shipped() {
    QFile file(QString::fromLatin1(RibbonBar::kDefinitionResource));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseRibbonDefinition(QString::fromUtf8(file.readAll())).value_or(RibbonDefinition());
}

// The letter a menu item answers to: the one after its single '&'.
QString Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

// What the user does after the last key tip of a path to make the element send its command.
enum class Then { Nothing, ChooseFromList, MoveSlider };

struct KeyPath {
    int id;
    QStringList keys;      // after Alt (and, in a category, its tip and a collapsed panel's)
    QString panelKey;      // the key of the element's panel; empty outside the category
    QString categoryKey;   // the key of the element's category; empty outside the category
    bool menuItem = false; // the last key is a menu item's underlined letter
    Then then = Then::Nothing;
    QString panel{}; // the caption of the element's panel; empty outside the category
};

// Every command's key-tip path, as the definition gives it.
QList<KeyPath> Paths(const RibbonDefinition& def) {
    QList<KeyPath> paths;
    const QString app = def.application.keyTip;
    for (const auto* list : {&def.application.items, &def.application.bottomItems})
        for (const RibbonElementDef& e : *list)
            paths.append({e.id, {app, e.keyTip}, {}, {}});
    for (int i = 0; i < def.quickAccess.size(); ++i)
        paths.append({def.quickAccess[i], {QString::number(i + 1)}, {}, {}});
    for (const RibbonElementDef& e : def.tabElements) {
        if (e.id > 0)
            paths.append({e.id, {e.keyTip}, {}, {}});
        for (const RibbonElementDef& item : e.items)
            paths.append({item.id, {e.keyTip, Mnemonic(item.text)}, {}, {}, true});
    }
    for (const RibbonCategoryDef& category : def.categories) {
        for (const RibbonPanelDef& panel : category.panels) {
            for (const RibbonElementDef& e : panel.elements) {
                // A menu's items have paths whether or not the menu button has a command.
                for (const RibbonElementDef& item : e.items)
                    paths.append({item.id,
                                  {e.keyTip, Mnemonic(item.text)},
                                  panel.keyTip,
                                  category.keyTip,
                                  true,
                                  Then::Nothing,
                                  panel.caption});
                if (e.id <= 0)
                    continue;
                KeyPath path{e.id, {}, panel.keyTip, category.keyTip};
                path.panel = panel.caption;
                switch (e.kind) {
                case RibbonKind::MenuButton:
                    path.keys = {e.commandKeyTip};
                    break;
                case RibbonKind::ComboBox:
                    path.keys = {e.keyTip};
                    path.then = Then::ChooseFromList;
                    break;
                case RibbonKind::Slider:
                    path.keys = {e.keyTip};
                    path.then = Then::MoveSlider;
                    break;
                default:
                    path.keys = {e.keyTip};
                }
                paths.append(path);
            }
        }
    }
    return paths;
}

QString Describe(const KeyPath& path) {
    return QStringLiteral("id %1: %2 %3 %4")
        .arg(path.id)
        .arg(path.categoryKey, path.panelKey, path.keys.join(QLatin1Char(' ')));
}

// The letters of a list of tips that occur more than once.
// The index of the category with the most panels (the first of them): the one that sets the
// ribbon's narrowest width.
qsizetype MostPanels(const QList<RibbonCategoryDef>& categories) {
    qsizetype most = 0;
    for (qsizetype c = 1; c < categories.size(); ++c)
        if (categories[c].panels.size() > categories[most].panels.size())
            most = c;
    return most;
}

QStringList Repeated(const QStringList& tips) {
    QStringList repeated;
    QSet<QString> seen;
    for (const QString& tip : tips)
        if (seen.contains(tip) && !repeated.contains(tip))
            repeated.append(tip);
        else
            seen.insert(tip);
    return repeated;
}

// The key tips the ribbon shows now, wherever they stand.
QStringList ShownBadges() {
    QStringList letters;
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("KeyTip") && w->isVisible())
            letters.append(static_cast<QLabel*>(w)->text());
    return letters;
}

} // namespace

class RibbonKeyTipsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<RibbonBar> _ribbon;
    AllTarget _target;

    // Where typed keys go: the open drop-down, else the ribbon's window.
    static QWidget* KeyReceiver(QWidget* window) {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup;
        return window;
    }

    void CloseDropDowns() {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    void PressAlt() {
        QTest::keyPress(_ribbon.get(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(_ribbon.get(), Qt::Key_Alt);
    }

    void TypeKey(const QString& key) {
        QWidget* to = KeyReceiver(_ribbon.get());
        QTest::keyClick(to, key.at(0).toLatin1());
    }

    // width: the ribbon's widest (0), its narrowest (-1), or that many pixels.
    void ShowAt(int width) {
        if (width == 0)
            width = _ribbon->sizeHint().width();
        else if (width < 0)
            width = _ribbon->minimumSizeHint().width();
        _ribbon->resize(width, _ribbon->height());
        QCoreApplication::processEvents();
        QCOMPARE(_ribbon->width(), width);
    }

    // Whether the panel with this caption stands collapsed behind its button now.
    bool Collapsed(const QString& caption) const {
        for (const RibbonPanel* panel : _ribbon->findChildren<RibbonPanel*>())
            if (panel->Caption() == caption)
                return panel->window() != _ribbon.get();
        return false;
    }

    // The widths the built ribbon is tried at: its widest, its narrowest (where the categories
    // with many panels collapse them), and narrower than any window, where every panel of every
    // category is collapsed.
    static void WidthRows() {
        QTest::addColumn<int>("width");
        QTest::newRow("widest") << 0;
        QTest::newRow("narrowest") << -1;
        QTest::newRow("every panel collapsed") << 120;
    }

private slots:
    void init() {
        _target = AllTarget();
        _ribbon = std::make_unique<RibbonBar>();
        QVERIFY(_ribbon->LoadFromResource(QString::fromLatin1(RibbonBar::kDefinitionResource)));
        _ribbon->SetCommandTarget(&_target);
        _ribbon->show();
        QVERIFY(QTest::qWaitForWindowExposed(_ribbon.get()));
        _ribbon->UpdateCommandUI();
    }

    void cleanup() {
        CloseDropDowns();
        _ribbon.reset();
    }

    // Every element with a command has a path of non-empty tips, and the tips shown together are
    // all different: on the tab row, in the application menu, in each menu, and in a category
    // whichever of its panels are collapsed (a collapsed panel shows its own tip instead of its
    // elements').
    void definitionGivesEveryCommandAPathWithoutDuplicates() {
        const RibbonDefinition def = Shipped();
        QVERIFY(!def.categories.isEmpty());

        QSet<int> withPath;
        for (const KeyPath& path : Paths(def)) {
            QStringList all = path.keys;
            if (!path.panelKey.isNull())
                all << path.categoryKey << path.panelKey;
            for (const QString& key : all)
                QVERIFY2(!key.isEmpty(), qPrintable(Describe(path)));
            withPath.insert(path.id);
        }
        std::function<void(const QList<RibbonElementDef>&)> every =
            [&](const QList<RibbonElementDef>& list) {
                for (const RibbonElementDef& e : list) {
                    if (e.id > 0)
                        QVERIFY2(withPath.contains(e.id), qPrintable(QString::number(e.id)));
                    every(e.items);
                }
            };
        every(def.application.items);
        every(def.application.bottomItems);
        every(def.tabElements);
        for (const RibbonCategoryDef& category : def.categories)
            for (const RibbonPanelDef& panel : category.panels)
                every(panel.elements);

        QStringList top{def.application.keyTip};
        for (int i = 0; i < def.quickAccess.size(); ++i)
            top << QString::number(i + 1);
        for (const RibbonCategoryDef& category : def.categories)
            top << category.keyTip;
        for (const RibbonElementDef& e : def.tabElements)
            top << e.keyTip << e.commandKeyTip;
        top.removeAll(QString());
        QCOMPARE(Repeated(top), QStringList());

        QStringList application;
        for (const auto* list : {&def.application.items, &def.application.bottomItems})
            for (const RibbonElementDef& e : *list)
                application << e.keyTip;
        QCOMPARE(Repeated(application), QStringList());

        QList<const RibbonElementDef*> menus;
        for (const RibbonElementDef& e : def.tabElements)
            menus << &e;
        for (const RibbonCategoryDef& category : def.categories) {
            QStringList elementTips;
            QStringList panelTips;
            QList<QStringList> perPanel;
            for (const RibbonPanelDef& panel : category.panels) {
                QStringList own;
                for (const RibbonElementDef& e : panel.elements) {
                    own << e.keyTip << e.commandKeyTip;
                    menus << &e;
                }
                own.removeAll(QString());
                elementTips += own;
                panelTips << panel.keyTip;
                perPanel << own;
            }
            QCOMPARE(Repeated(elementTips), QStringList());
            QCOMPARE(Repeated(panelTips), QStringList());
            for (int p = 0; p < category.panels.size(); ++p)
                for (int other = 0; other < perPanel.size(); ++other)
                    if (other != p)
                        QVERIFY2(!perPanel[other].contains(panelTips[p]),
                                 qPrintable(category.panels[p].caption));
        }
        for (const RibbonElementDef* menu : menus) {
            QStringList letters;
            for (const RibbonElementDef& item : menu->items)
                letters << Mnemonic(item.text);
            QCOMPARE(Repeated(letters), QStringList());
        }
    }

    void everyPathReachesItsCommand_data() { WidthRows(); }
    void everyPathReachesItsCommand() {
        QFETCH(int, width);
        ShowAt(width);
        // The Device box (32771), the Rate box (32783) and the A4 box (33120) are filled by the
        // program; here by hand.
        for (const int id : {32771, 32783, 33120})
            for (RibbonElement* element : _ribbon->FindByID(id))
                if (auto* combo = dynamic_cast<RibbonComboBox*>(element)) {
                    combo->AddItem(QStringLiteral("First"));
                    combo->AddItem(QStringLiteral("Second"));
                    combo->SelectItem(0);
                }
        const RibbonDefinition def = Shipped();
        const QList<KeyPath> paths = Paths(def);
        QVERIFY(paths.size() > 20);
        QSet<QString> categoriesReached;
        for (const KeyPath& path : paths) {
            const QString what = Describe(path);
            _target.executed.clear();
            PressAlt();
            QCOMPARE(_ribbon->KeyTipLevel(), 1);
            if (!path.categoryKey.isEmpty()) {
                TypeKey(path.categoryKey);
                QVERIFY2(_ribbon->KeyTipLevel() == 2, qPrintable(what));
                // The panel's own tip comes next when the ribbon shows it collapsed. The category
                // with the most panels sets the narrowest width: there all its panels are
                // collapsed.
                const bool collapsed = Collapsed(path.panel);
                const bool most =
                    path.categoryKey == def.categories[MostPanels(def.categories)].keyTip;
                if (width == 0)
                    QVERIFY2(!collapsed, qPrintable(what));
                if (width > 0 || (width < 0 && most))
                    QVERIFY2(collapsed, qPrintable(what));
                if (collapsed) {
                    TypeKey(path.panelKey);
                    QVERIFY2(_ribbon->KeyTipLevel() == 3, qPrintable(what));
                }
            }
            for (const QString& key : path.keys)
                TypeKey(key);
            switch (path.then) {
            case Then::Nothing:
                break;
            case Then::ChooseFromList: {
                auto* combo = dynamic_cast<RibbonComboWidget*>(_ribbon->FindByID(path.id).value(0));
                QVERIFY2(combo && combo->List()->view()->isVisible(), qPrintable(what));
                QTest::keyClick(combo->List()->view(), Qt::Key_Down);
                QTest::keyClick(combo->List()->view(), Qt::Key_Return);
                break;
            }
            case Then::MoveSlider: {
                auto* slider =
                    dynamic_cast<RibbonSliderWidget*>(_ribbon->FindByID(path.id).value(0));
                QVERIFY2(slider && slider->Track()->hasFocus(), qPrintable(what));
                QSlider* track = slider->Track();
                QTest::keyClick(track,
                                track->value() < track->maximum() ? Qt::Key_Right : Qt::Key_Left);
                break;
            }
            }
            QVERIFY2(
                _target.executed == QList<int>{path.id},
                qPrintable(
                    QStringLiteral("%1 ran %2 commands").arg(what).arg(_target.executed.size())));
            if (!path.categoryKey.isEmpty()) {
                // The category stays shown after its command.
                QCOMPARE(def.categories.value(_ribbon->ActiveCategory()).keyTip, path.categoryKey);
                categoriesReached.insert(path.categoryKey);
            }
            CloseDropDowns();
            QCOMPARE(_ribbon->KeyTipLevel(), 0);
        }
        QCOMPARE(categoriesReached.size(), def.categories.size());
    }

    // What the built ribbon shows at each level has no two tips alike, at every width.
    void shownTipsAreUniqueAtEveryLevel_data() { WidthRows(); }
    void shownTipsAreUniqueAtEveryLevel() {
        QFETCH(int, width);
        const RibbonDefinition def = Shipped();
        ShowAt(width);

        PressAlt();
        const QStringList top = ShownBadges();
        QVERIFY(top.contains(def.application.keyTip));
        QCOMPARE(Repeated(top), QStringList());

        TypeKey(def.application.keyTip);
        QCOMPARE(_ribbon->KeyTipLevel(), 3);
        const QStringList application = ShownBadges();
        QCOMPARE(application.size(),
                 def.application.items.size() + def.application.bottomItems.size());
        QCOMPARE(Repeated(application), QStringList());
        QTest::keyClick(KeyReceiver(_ribbon.get()), Qt::Key_Escape);
        QCOMPARE(_ribbon->KeyTipLevel(), 1);
        QVERIFY(!QApplication::activePopupWidget());

        // Each category, the last first so that the first is shown again at the end: its own
        // tips and no other category's.
        QVERIFY(!def.categories.isEmpty());
        for (qsizetype c = def.categories.size() - 1; c >= 0; --c) {
            const RibbonCategoryDef& shown = def.categories[c];
            TypeKey(shown.keyTip);
            QCOMPARE(_ribbon->KeyTipLevel(), 2);
            QCOMPARE(_ribbon->ActiveCategory(), c);
            const QStringList category = ShownBadges();
            QVERIFY(!category.isEmpty());
            QCOMPARE(Repeated(category), QStringList());
            // A collapsed panel shows its own tip, any other its elements' tips.
            QStringList expected;
            QList<const RibbonPanelDef*> collapsed;
            for (const RibbonPanelDef& panel : shown.panels) {
                if (Collapsed(panel.caption)) {
                    expected << panel.keyTip;
                    collapsed << &panel;
                    continue;
                }
                for (const RibbonElementDef& e : panel.elements)
                    expected << e.keyTip << e.commandKeyTip;
            }
            expected.removeAll(QString());
            QCOMPARE(QSet<QString>(category.begin(), category.end()),
                     QSet<QString>(expected.begin(), expected.end()));
            if (width == 0)
                QVERIFY(collapsed.isEmpty());
            if (width > 0 || (width < 0 && c == MostPanels(def.categories))) // as above
                QCOMPARE(collapsed.size(), shown.panels.size());
            // Each collapsed panel's tip opens it with its elements' tips.
            for (const RibbonPanelDef* panelDef : collapsed) {
                const RibbonPanelDef& panel = *panelDef;
                TypeKey(panel.keyTip);
                QCOMPARE(_ribbon->KeyTipLevel(), 3);
                QVERIFY(QApplication::activePopupWidget());
                const QStringList inside = ShownBadges();
                QCOMPARE(Repeated(inside), QStringList());
                QStringList own;
                for (const RibbonElementDef& e : panel.elements)
                    own << e.keyTip << e.commandKeyTip;
                own.removeAll(QString());
                QCOMPARE(QSet<QString>(inside.begin(), inside.end()),
                         QSet<QString>(own.begin(), own.end()));
                QTest::keyClick(KeyReceiver(_ribbon.get()), Qt::Key_Escape);
                QCOMPARE(_ribbon->KeyTipLevel(), 2); // back in the category
                QVERIFY(!QApplication::activePopupWidget());
            }
            QTest::keyClick(KeyReceiver(_ribbon.get()), Qt::Key_Escape);
            QCOMPARE(_ribbon->KeyTipLevel(), 1);
        }
    }
};

ORVANE_QTEST_MAIN(RibbonKeyTipsTest)
#include "RibbonKeyTipsTest.moc"
