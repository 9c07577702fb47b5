// Key tips of the shipped ribbon: walked in the definition (every command has a key-tip path, no
// two tips shown together are alike), then typed into the built ribbon at its widest and its
// narrowest, where every path must reach its command.

#include "platform/ribbon/CommandTarget.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonComboWidget.h"
#include "platform/ribbon/RibbonDefinition.h"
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
    QStringList keys;      // after Alt; a collapsed panel adds its own tip before the element's
    QString panelKey;      // the key of the element's panel; empty outside the category
    QString categoryKey;   // the key of the element's category; empty outside the category
    bool menuItem = false; // the last key is a menu item's underlined letter
    Then then = Then::Nothing;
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
                                  true});
                if (e.id <= 0)
                    continue;
                KeyPath path{e.id, {}, panel.keyTip, category.keyTip};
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

    void ShowAt(int width) {
        _ribbon->resize(width, _ribbon->height());
        QCoreApplication::processEvents();
        QCOMPARE(_ribbon->width(), width);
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

    void everyPathReachesItsCommand_data() {
        QTest::addColumn<bool>("narrow");
        QTest::newRow("widest") << false;
        QTest::newRow("narrowest") << true;
    }
    void everyPathReachesItsCommand() {
        QFETCH(bool, narrow);
        ShowAt(narrow ? _ribbon->minimumSizeHint().width() : _ribbon->sizeHint().width());
        for (RibbonElement* element : _ribbon->FindByID(32771))
            if (auto* combo = dynamic_cast<RibbonComboBox*>(element)) {
                combo->AddItem(QStringLiteral("First card"));
                combo->AddItem(QStringLiteral("Second card"));
                combo->SelectItem(0);
            }
        const QList<KeyPath> paths = Paths(Shipped());
        QVERIFY(paths.size() > 20);
        for (const KeyPath& path : paths) {
            const QString what = Describe(path);
            _target.executed.clear();
            PressAlt();
            QCOMPARE(_ribbon->KeyTipLevel(), 1);
            QStringList keys = path.keys;
            if (!path.categoryKey.isEmpty()) {
                // The panel's own tip comes first when the ribbon shows it collapsed.
                if (narrow)
                    keys.prepend(path.panelKey);
                keys.prepend(path.categoryKey);
            }
            for (const QString& key : std::as_const(keys))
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
            CloseDropDowns();
            QCOMPARE(_ribbon->KeyTipLevel(), 0);
        }
    }

    // What the built ribbon shows at each level has no two tips alike, at every width.
    void shownTipsAreUniqueAtEveryLevel_data() {
        QTest::addColumn<bool>("narrow");
        QTest::newRow("widest") << false;
        QTest::newRow("narrowest") << true;
    }
    void shownTipsAreUniqueAtEveryLevel() {
        QFETCH(bool, narrow);
        const RibbonDefinition def = Shipped();
        ShowAt(narrow ? _ribbon->minimumSizeHint().width() : _ribbon->sizeHint().width());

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

        const RibbonCategoryDef& home = def.categories.first();
        TypeKey(home.keyTip);
        QCOMPARE(_ribbon->KeyTipLevel(), 2);
        const QStringList category = ShownBadges();
        QCOMPARE(Repeated(category), QStringList());
        if (!narrow) {
            QVERIFY(!category.isEmpty());
            return;
        }
        // Every panel is collapsed: the category shows one tip per panel, and each opens its
        // panel with the panel's elements' tips.
        QStringList panelTips;
        for (const RibbonPanelDef& panel : home.panels)
            panelTips << panel.keyTip;
        QCOMPARE(QSet<QString>(category.begin(), category.end()),
                 QSet<QString>(panelTips.begin(), panelTips.end()));
        for (const RibbonPanelDef& panel : home.panels) {
            TypeKey(panel.keyTip);
            QCOMPARE(_ribbon->KeyTipLevel(), 3);
            QVERIFY(QApplication::activePopupWidget());
            const QStringList inside = ShownBadges();
            QCOMPARE(Repeated(inside), QStringList());
            QStringList expected;
            for (const RibbonElementDef& e : panel.elements)
                expected << e.keyTip << e.commandKeyTip;
            expected.removeAll(QString());
            QCOMPARE(QSet<QString>(inside.begin(), inside.end()),
                     QSet<QString>(expected.begin(), expected.end()));
            QTest::keyClick(KeyReceiver(_ribbon.get()), Qt::Key_Escape);
            QCOMPARE(_ribbon->KeyTipLevel(), 2); // back in the category
            QVERIFY(!QApplication::activePopupWidget());
        }
    }
};

ORVANE_QTEST_MAIN(RibbonKeyTipsTest)
#include "RibbonKeyTipsTest.moc"
