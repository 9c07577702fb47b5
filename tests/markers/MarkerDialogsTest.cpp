#include "markers/DlgMarkerManager.h"
#include "markers/DlgNewMarker.h"
#include "markers/MarkerList.h"
#include "tests/support/TestMain.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <optional>

namespace {

// The manager with "Define New Marker" replaced by a queue of answers (nullopt = Cancel).
class ScriptedManager : public DlgMarkerManager {
public:
    using DlgMarkerManager::DlgMarkerManager;
    std::deque<std::optional<int32_t>> answers;

protected:
    bool AskNewFrequency(int32_t* pFrequency) override {
        const std::optional<int32_t> answer = answers.front();
        answers.pop_front();
        if (answer)
            *pFrequency = *answer;
        return answer.has_value();
    }
};

QStringList Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

void AddAll(ScriptedManager& dialog, std::initializer_list<std::optional<int32_t>> values) {
    for (const auto& v : values) {
        dialog.answers.push_back(v);
        QTest::mouseClick(dialog.AddNewButton(), Qt::LeftButton);
    }
}

bool SelectLine(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    list->setCurrentItem(found.first());
    return true;
}

} // namespace

class TestMarkerDialogs : public QObject {
    Q_OBJECT
private slots:
    void managerShowsItsTextsAndTheListSortedAsText() {
        MarkerList markers;
        markers.Assign({2600, 440});
        ScriptedManager dialog(nullptr, &markers);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Manage Frequency Markers"));
        QCOMPARE(dialog.AddNewButton()->text(), QStringLiteral("Add New"));
        QCOMPARE(dialog.DeleteButton()->text(), QStringLiteral("Delete"));
        QVERIFY(dialog.OkButton()->isDefault());
        QCOMPARE(Lines(dialog.MarkerListBox()), (QStringList{"2600", "440"}));

        AddAll(dialog, {1000});
        QCOMPARE(Lines(dialog.MarkerListBox()), (QStringList{"1000", "2600", "440"}));
        QCOMPARE(markers.Values(), (std::vector<int32_t>{2600, 440, 1000}));
    }

    void addNewIgnoresDuplicatesAndCancelledAnswers() {
        MarkerList markers;
        ScriptedManager dialog(nullptr, &markers);
        AddAll(dialog, {440, 1000, 2600, 440, std::nullopt, -50, 0});
        QCOMPARE(markers.Values(), (std::vector<int32_t>{440, 1000, 2600, -50, 0}));
        QCOMPARE(Lines(dialog.MarkerListBox()), (QStringList{"-50", "0", "1000", "2600", "440"}));
    }

    void deleteRemovesEveryEqualMarker() {
        MarkerList markers;
        markers.Assign({700, 440, 700, 1000});
        ScriptedManager dialog(nullptr, &markers);
        QVERIFY(SelectLine(dialog.MarkerListBox(), "700"));
        QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
        QCOMPARE(markers.Values(), (std::vector<int32_t>{440, 1000}));
        QCOMPARE(Lines(dialog.MarkerListBox()), (QStringList{"1000", "440"}));
    }

    void deleteWithoutSelectionChangesNothing() {
        MarkerList markers;
        ScriptedManager emptyDialog(nullptr, &markers);
        QTest::mouseClick(emptyDialog.DeleteButton(), Qt::LeftButton);
        QCOMPARE(markers.Size(), size_t(0));

        markers.Assign({440, 1000});
        ScriptedManager dialog(nullptr, &markers);
        dialog.MarkerListBox()->clearSelection();
        dialog.MarkerListBox()->setCurrentItem(nullptr);
        QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
        QCOMPARE(markers.Values(), (std::vector<int32_t>{440, 1000}));
    }

    void cancelKeepsTheChanges() {
        MarkerList markers;
        ScriptedManager dialog(nullptr, &markers);
        QTimer::singleShot(0, &dialog, [&] {
            AddAll(dialog, {1234});
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(markers.Values(), (std::vector<int32_t>{1234}));
    }

    void newMarkerReadsTheTypedText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << "2600" << 2600;
        QTest::newRow("letters after") << "2600Hz" << 2600;
        QTest::newRow("blank and sign") << " -50" << -50;
        QTest::newRow("letters") << "abc" << 0;
    }

    void newMarkerReadsTheTypedText() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        int32_t frequency = 99999;
        DlgNewMarker dialog(nullptr, &frequency);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Define New Marker"));
        QTimer::singleShot(0, &dialog, [&] {
            QTest::keyClicks(dialog.FrequencyEdit(), text);
            QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(frequency, int32_t(expected));
    }

    void newMarkerOkOnEmptyTextStaysOpen() {
        int32_t frequency = 99999;
        DlgNewMarker dialog(nullptr, &frequency);
        bool openAfterOk = false;
        QTimer::singleShot(0, &dialog, [&] {
            QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
            openAfterOk = dialog.isVisible();
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(openAfterOk);
        QCOMPARE(frequency, int32_t(99999));
    }

    void managerRunsDefineNewMarker() {
        // The real nested dialog, answered through the active modal widget.
        MarkerList markers;
        DlgMarkerManager dialog(nullptr, &markers);
        dialog.show();
        QTimer::singleShot(0, &dialog, [&] {
            auto* inner = qobject_cast<DlgNewMarker*>(QApplication::activeModalWidget());
            QVERIFY(inner != nullptr);
            QTest::keyClicks(inner->FrequencyEdit(), "440");
            QTest::keyClick(inner->FrequencyEdit(), Qt::Key_Return);
        });
        QTest::mouseClick(dialog.AddNewButton(), Qt::LeftButton);
        QCOMPARE(markers.Values(), (std::vector<int32_t>{440}));
        QCOMPARE(Lines(dialog.MarkerListBox()), (QStringList{"440"}));
    }
};

ORVANE_QTEST_MAIN(TestMarkerDialogs)
#include "MarkerDialogsTest.moc"
