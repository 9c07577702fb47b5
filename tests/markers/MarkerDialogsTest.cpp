/*
 * Drives the marker manager and the "Define New Marker" dialog with simulated clicks and keys.
 * Most manager tests use ScriptedManager, which answers the frequency question from a queue, so no
 * nested dialog opens. Tests of the real dialogs run them modally, with a zero timer set
 * beforehand to act once the dialog's event loop is running. The results are read from the
 * MarkerList, which keeps its own order, and from the list box, which sorts by number.
 */
#include "markers/DlgMarkerManager.h"
#include "markers/DlgNewMarker.h"
#include "markers/MarkerList.h"
#include "markers/ParseFrequency.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <optional>

namespace {

constexpr uint32_t kRate = 11025; // markers up to 5512 Hz

// The manager with "Define New Marker" replaced by a queue of answers (nullopt = Cancel). Records
// which marker each question was about (nullopt = a new one).
class ScriptedManager : public DlgMarkerManager {
public:
    ScriptedManager(MarkerList* pMarkers) : DlgMarkerManager(nullptr, pMarkers, kRate) {}
    std::deque<std::optional<int32_t>> answers;
    std::vector<std::optional<int32_t>> asked;

protected:
    // The queue must hold an answer before anything triggers a question, because front() on an
    // empty deque is undefined. On Cancel the target is left untouched.
    bool AskFrequency(std::optional<int32_t> editing, int32_t* pFrequency) override {
        asked.push_back(editing);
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

// Returns an empty string both for no selection and for more than one selected line.
QString Selected(const QListWidget* list) {
    const auto selected = list->selectedItems();
    return selected.size() == 1 ? selected.first()->text() : QString();
}

// Queues one answer just before each click, so the queue is empty again after every question.
void AddAll(ScriptedManager& dialog, std::initializer_list<std::optional<int32_t>> values) {
    for (const auto& v : values) {
        dialog.answers.push_back(v);
        QTest::mouseClick(dialog.AddNewButton(), Qt::LeftButton);
    }
}

// The match is on the whole text, so "440" does not find "4400". Among equal lines the first one
// is taken.
bool SelectLine(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    list->setCurrentItem(found.first());
    return true;
}

// What "Define New Marker" made of typed text: its result, the value it gave and what it showed
// beside the field when OK was pressed.
struct Outcome {
    // -1 is neither Accepted nor Rejected, and as a frequency it shows that the dialog wrote
    // nothing.
    int result = -1;
    int32_t frequency = -1;
    QString reason;
};

// `taken` lists the markers that exist already, and `editing` is the marker being changed, if
// there is one.
Outcome TypeAndOk(const QString& text, std::vector<int32_t> taken = {},
                  std::optional<int32_t> editing = std::nullopt) {
    Outcome outcome;
    DlgNewMarker dialog(nullptr, &outcome.frequency, MaxMarkerHz(kRate), std::move(taken), editing);
    // exec() blocks, so the input has to be scheduled first. Capturing by reference works because
    // exec() returns before the locals go out of scope.
    QTimer::singleShot(0, &dialog, [&] {
        // When editing, the text is not typed, so OK is pressed on the value the dialog filled in
        // itself.
        if (!editing)
            QTest::keyClicks(dialog.FrequencyEdit(), text);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        outcome.reason = dialog.ReasonLabel()->text();
        // An accepted dialog is already hidden. A refused one is still open and must be cancelled,
        // or exec() would never return.
        if (dialog.isVisible())
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
    outcome.result = dialog.exec();
    return outcome;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data supplies the rows for
// the slot of the same name.
class TestMarkerDialogs : public QObject {
    Q_OBJECT
private slots:
    void managerShowsItsTextsAndTheListInNumericOrder() {
        MarkerList markers;
        // Deliberately out of numeric order, to tell the order of the markers from the order on
        // the screen.
        markers.Assign({2600, 440});
        ScriptedManager dialog(&markers);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Manage Frequency Markers"));
        QCOMPARE(dialog.AddNewButton()->text(), QStringLiteral("Add New"));
        QCOMPARE(dialog.EditButton()->text(), QStringLiteral("Edit"));
        QCOMPARE(dialog.DeleteButton()->text(), QStringLiteral("Delete"));
        QVERIFY(dialog.OkButton()->isDefault());
        QCOMPARE(Lines(dialog.MarkerListBox()), (QStringList{"440", "2600"}));

        AddAll(dialog, {1000});
        QCOMPARE(Lines(dialog.MarkerListBox()), (QStringList{"440", "1000", "2600"}));
        QCOMPARE(Selected(dialog.MarkerListBox()), QStringLiteral("1000"));
        // The list (and the file written from it) keeps the order the markers came in.
        QCOMPARE(markers.Values(), (std::vector<int32_t>{2600, 440, 1000}));
    }

    void addNewIgnoresDuplicatesAndCancelledAnswers() {
        MarkerList markers;
        ScriptedManager dialog(&markers);
        // Seven questions give five markers: the second 440 is a duplicate and the nullopt is a
        // cancelled dialog.
        AddAll(dialog, {440, 1000, 2600, 440, std::nullopt, 50, 1});
        QCOMPARE(markers.Values(), (std::vector<int32_t>{440, 1000, 2600, 50, 1}));
        // Numeric order, not text order, which would put "1000" before "440" and "50".
        QCOMPARE(Lines(dialog.MarkerListBox()), (QStringList{"1", "50", "440", "1000", "2600"}));
        QCOMPARE(dialog.asked.size(), size_t(7));
        // Add New asks without a marker to edit.
        QVERIFY(!dialog.asked.front().has_value());
    }

    void deleteRemovesEveryEqualMarkerAndSelectsTheNeighbour() {
        MarkerList markers;
        markers.Assign({700, 440, 700, 1000, 2600});
        ScriptedManager dialog(&markers);
        QCOMPARE(Lines(dialog.MarkerListBox()), (QStringList{"440", "700", "700", "1000", "2600"}));
        QVERIFY(SelectLine(dialog.MarkerListBox(), "700"));
        QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
        QCOMPARE(markers.Values(), (std::vector<int32_t>{440, 1000, 2600}));
        QCOMPARE(Lines(dialog.MarkerListBox()), (QStringList{"440", "1000", "2600"}));
        QCOMPARE(Selected(dialog.MarkerListBox()), QStringLiteral("1000"));

        // The Delete key does the same; at the end the previous line takes the selection.
        QVERIFY(SelectLine(dialog.MarkerListBox(), "2600"));
        QTest::keyClick(dialog.MarkerListBox(), Qt::Key_Delete);
        QCOMPARE(markers.Values(), (std::vector<int32_t>{440, 1000}));
        QCOMPARE(Selected(dialog.MarkerListBox()), QStringLiteral("1000"));
        // Two more presses without a new selection: the first removes 1000 and passes the
        // selection to 440, the second removes 440.
        QTest::keyClick(dialog.MarkerListBox(), Qt::Key_Delete);
        QTest::keyClick(dialog.MarkerListBox(), Qt::Key_Delete);
        QCOMPARE(markers.Size(), size_t(0));
        QVERIFY(!dialog.DeleteButton()->isEnabled());
    }

    void deleteWithoutSelectionChangesNothing() {
        MarkerList markers;
        ScriptedManager emptyDialog(&markers);
        QTest::mouseClick(emptyDialog.DeleteButton(), Qt::LeftButton);
        QCOMPARE(markers.Size(), size_t(0));

        // Assigned before the second dialog is built, so that its list box starts with two lines.
        markers.Assign({440, 1000});
        ScriptedManager dialog(&markers);
        dialog.MarkerListBox()->clearSelection();
        // Clearing the selection alone can leave a current item, so both are reset.
        dialog.MarkerListBox()->setCurrentItem(nullptr);
        QVERIFY(!dialog.DeleteButton()->isEnabled());
        QVERIFY(!dialog.EditButton()->isEnabled());
        QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
        QTest::keyClick(dialog.MarkerListBox(), Qt::Key_Delete);
        // A disabled button swallows clicks, so the handlers are called directly to show that they
        // check for a selection themselves.
        dialog.OnDelete();
        dialog.OnEdit();
        QCOMPARE(markers.Values(), (std::vector<int32_t>{440, 1000}));
        // OnEdit must return before it asks. The answer queue is empty here, so a question could
        // not be answered.
        QVERIFY(dialog.asked.empty());
    }

    void editChangesTheMarkerInItsPlace() {
        MarkerList markers;
        markers.Assign({2600, 440, 1000});
        ScriptedManager dialog(&markers);
        dialog.show();
        // The double-click needs real line positions, so the window has to be on the screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QListWidget* list = dialog.MarkerListBox();

        // A double-click on a line.
        const QListWidgetItem* line = list->findItems("440", Qt::MatchExactly).first();
        dialog.answers.push_back(3000);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(line).center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualItemRect(line).center());
        // Exactly one question was asked, so the single click only selected the line and the
        // double-click opened the edit.
        QCOMPARE(dialog.asked, (std::vector<std::optional<int32_t>>{440}));
        // 3000 takes the index that 440 had among the markers, but moves to the last line of the
        // sorted list box.
        QCOMPARE(markers.Values(), (std::vector<int32_t>{2600, 3000, 1000}));
        QCOMPARE(Lines(list), (QStringList{"1000", "2600", "3000"}));
        QCOMPARE(Selected(list), QStringLiteral("3000"));

        // The Edit button; a cancelled question changes nothing.
        QVERIFY(SelectLine(list, "1000"));
        // The cancelled edit must leave 1000 selected, because the next click edits it without
        // selecting it again.
        dialog.answers.push_back(std::nullopt);
        QTest::mouseClick(dialog.EditButton(), Qt::LeftButton);
        dialog.answers.push_back(1500);
        QTest::mouseClick(dialog.EditButton(), Qt::LeftButton);
        QCOMPARE(dialog.asked.back(), std::optional<int32_t>(1000));
        QCOMPARE(markers.Values(), (std::vector<int32_t>{2600, 3000, 1500}));
        QCOMPARE(Selected(list), QStringLiteral("1500"));
    }

    void cancelKeepsTheChanges() {
        MarkerList markers;
        ScriptedManager dialog(&markers);
        // Set before exec(), which does not return until the dialog closes.
        QTimer::singleShot(0, &dialog, [&] {
            AddAll(dialog, {1234});
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        // Changes go to the MarkerList as they are made, so Cancel closes the dialog without
        // taking them back.
        QCOMPARE(markers.Values(), (std::vector<int32_t>{1234}));
    }

    // Only whole hertz from 1 to half the sample rate; anything else keeps the dialog open with
    // the reason beside the field.
    void newMarkerTakesOnlyWholeHertzInRange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: refused
        // Only a part of the message is given, and the test looks for it inside the full text.
        QTest::addColumn<QString>("reason");
        QTest::newRow("plain") << "2600" << 2600 << "";
        // 11025 / 2 is 5512.5, rounded down to 5512. This row and the one with 5513 mark the two
        // sides of the limit.
        QTest::newRow("half the rate") << "5512" << 5512 << "";
        QTest::newRow("letters") << "abc" << -1 << "digits 0-9 only";
        QTest::newRow("exponent") << "1e3" << -1 << "digits 0-9 only";
        QTest::newRow("unit") << "2600Hz" << -1 << "digits 0-9 only";
        QTest::newRow("fraction") << "3000.7" << -1 << "decimal point";
        // This number does not fit in 32 bits, yet it must get the range message and not wrap
        // round to some valid value.
        QTest::newRow("too many digits") << "99999999999" << -1 << "5512 Hz";
        QTest::newRow("above half the rate") << "5513" << -1 << "5512 Hz";
        // The leading blank and the minus sign are not treated as wrong characters: the text is
        // read as -50 and refused for its range.
        QTest::newRow("blank and minus") << " -50" << -1 << "at least 1 Hz";
        QTest::newRow("zero") << "0" << -1 << "at least 1 Hz";
        QTest::newRow("empty") << "" << -1 << "Type a frequency";
    }

    void newMarkerTakesOnlyWholeHertzInRange() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(QString, reason);
        const Outcome outcome = TypeAndOk(text);
        if (expected >= 0) {
            QCOMPARE(outcome.result, int(QDialog::Accepted));
            QCOMPARE(outcome.frequency, int32_t(expected));
            QVERIFY(outcome.reason.isEmpty());
        } else {
            QCOMPARE(outcome.result, int(QDialog::Rejected)); // still open after OK; Cancel
            // A refused entry must not write to the caller's variable.
            QCOMPARE(outcome.frequency, int32_t(-1));
            QVERIFY2(outcome.reason.contains(reason), qPrintable(outcome.reason));
        }
    }

    void newMarkerGivesNoticeOfADuplicate() {
        const Outcome duplicate = TypeAndOk("440", {1000, 440});
        // Rejected comes from the Cancel that TypeAndOk presses after the refusal, so the reason
        // is what proves the duplicate was noticed.
        QCOMPARE(duplicate.result, int(QDialog::Rejected));
        QCOMPARE(duplicate.reason, QStringLiteral("440 Hz is a marker already."));
        // Editing 440 may keep it.
        const Outcome kept = TypeAndOk(QString(), {1000, 440}, 440);
        QCOMPARE(kept.result, int(QDialog::Accepted));
        QCOMPARE(kept.frequency, int32_t(440));
    }

    void newMarkerReasonGoesWhenTheTextChanges() {
        int32_t frequency = -1;
        DlgNewMarker dialog(nullptr, &frequency, MaxMarkerHz(kRate));
        QTimer::singleShot(0, &dialog, [&] {
            QTest::keyClicks(dialog.FrequencyEdit(), "1e3");
            // Return in the field acts like a click on OK.
            QTest::keyClick(dialog.FrequencyEdit(), Qt::Key_Return);
            QVERIFY(!dialog.ReasonLabel()->text().isEmpty());
            // After a refusal the whole text is selected, so the next key replaces it and the user
            // need not delete it first.
            QCOMPARE(dialog.FrequencyEdit()->selectedText(), QStringLiteral("1e3"));
            QTest::keyClicks(dialog.FrequencyEdit(), "1000"); // replaces the selected text
            // The reason disappears while typing, before OK is pressed again.
            QVERIFY(dialog.ReasonLabel()->text().isEmpty());
            QTest::keyClick(dialog.FrequencyEdit(), Qt::Key_Return);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(frequency, int32_t(1000));
    }

    void managerRunsDefineNewMarkerAtItsSampleRate() {
        // The real nested dialog, answered through the active modal widget; at 8000 Hz the
        // highest marker is 4000 Hz.
        MarkerList markers;
        markers.Assign({440});
        DlgMarkerManager dialog(nullptr, &markers, 8000);
        dialog.show();
        QString refusal;
        // The click on Add New below blocks until the nested dialog closes, so its input is
        // scheduled first. Inside the timer the nested dialog is the active modal widget.
        QTimer::singleShot(0, &dialog, [&] {
            auto* inner = qobject_cast<DlgNewMarker*>(QApplication::activeModalWidget());
            QVERIFY(inner != nullptr);
            QCOMPARE(inner->windowTitle(), QStringLiteral("Define New Marker"));
            // One above the limit of 8000 / 2 is refused. The 4000 typed next replaces it, since a
            // refusal selects the text.
            QTest::keyClicks(inner->FrequencyEdit(), "4001");
            QTest::keyClick(inner->FrequencyEdit(), Qt::Key_Return);
            refusal = inner->ReasonLabel()->text();
            QTest::keyClicks(inner->FrequencyEdit(), "4000");
            QTest::keyClick(inner->FrequencyEdit(), Qt::Key_Return);
        });
        QTest::mouseClick(dialog.AddNewButton(), Qt::LeftButton);
        QVERIFY2(refusal.contains("4000 Hz"), qPrintable(refusal));
        // A limit still tied to another sample rate would have let 4001 in at the first try.
        QCOMPARE(markers.Values(), (std::vector<int32_t>{440, 4000}));
        QCOMPARE(Lines(dialog.MarkerListBox()), (QStringList{"440", "4000"}));

        // Edit asks with the marker in the field and its own title.
        QVERIFY(SelectLine(dialog.MarkerListBox(), "440"));
        QTimer::singleShot(0, &dialog, [&] {
            auto* inner = qobject_cast<DlgNewMarker*>(QApplication::activeModalWidget());
            QVERIFY(inner != nullptr);
            QCOMPARE(inner->windowTitle(), QStringLiteral("Edit Marker"));
            QCOMPARE(inner->FrequencyEdit()->text(), QStringLiteral("440"));
            // Gives 450 and not 440450, so the text the dialog filled in must start out selected.
            QTest::keyClicks(inner->FrequencyEdit(), "450");
            QTest::keyClick(inner->FrequencyEdit(), Qt::Key_Return);
        });
        QTest::mouseClick(dialog.EditButton(), Qt::LeftButton);
        // The edited marker keeps its index 0, in front of 4000.
        QCOMPARE(markers.Values(), (std::vector<int32_t>{450, 4000}));
    }
};

// The test class is declared in a source file, so its moc output has to be included here, after
// the class.
ORVANE_QTEST_MAIN(TestMarkerDialogs)
#include "MarkerDialogsTest.moc"
