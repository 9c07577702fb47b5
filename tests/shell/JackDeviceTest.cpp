// The main window on the private jackd of scripts/test.sh (JACK_DEFAULT_SERVER): the Device box
// offers the JACK clients with audio outputs after the sound server's devices.
#include "platform/core/Profile.h"
#include "platform/desktop/MessageBox.h"
#include "platform/ribbon/RibbonElement.h"
#include "res/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/OrvaneApp.h"
#include "tests/support/TestMain.h"
#include "tests/support/ToneClient.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Starts the application object against a running JACK server and reads the Device box after a
// refresh. initTestCase() makes sure a server is named, moves the user's settings to a temporary
// directory and installs this message box, which records texts instead of showing them. init()
// then builds a fresh COrvaneApp for each test and cleanup() destroys it, so redirection and
// message box are in place before any application exists.
class QuietMessageBox final : public MessageBoxLayer {
public:
    void Show(const QString& text, Icon) override { shown.append(text); }
    QStringList shown;
};

} // namespace

class JackDeviceTest : public QObject {
    Q_OBJECT

private:
    CMainFrame& Frame() { return *_app->MainFrame(); }
    RibbonComboBox* DeviceList() { return Frame().DeviceBoxes().value(0); }
    QStringList Items() {
        QStringList items;
        for (int i = 0; i < DeviceList()->GetCount(); ++i)
            items.append(DeviceList()->GetItem(i));
        return items;
    }

    QTemporaryDir _profileDir;
    QuietMessageBox _messages;
    std::unique_ptr<COrvaneApp> _app;
    QString _server;

private slots:
    void initTestCase() {
        _server = qEnvironmentVariable("JACK_DEFAULT_SERVER");
        // A failure in initTestCase() keeps Qt Test from running the test functions.
        if (_server.isEmpty())
            QFAIL("JACK_DEFAULT_SERVER names no private jackd: run through scripts/test.sh");
        QVERIFY(_profileDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _profileDir.path());
        SetAppMessageBox(&_messages);
    }
    // Withdraws the pointer before _messages is destroyed with this object.
    void cleanupTestCase() { SetAppMessageBox(nullptr); }
    void init() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                  Profile::kApplication)
            .clear();
        _messages.shown.clear();
        _app = std::make_unique<COrvaneApp>();
        QVERIFY(_app->InitInstance());
    }
    void cleanup() { _app.reset(); }

    void deviceBoxListsEveryJackClientAfterTheSoundServersDevices() {
        // Created before the refresh and alive to the end of the test, so its ports exist while
        // the list is read.
        ToneClient tone(_server.toStdString(), "orvane-shell-tone", {{1000, 0.5}, {2000, 0.5}});
        QVERIFY(tone.IsValid());
        QVERIFY(Frame().Router().OnCmdMsg(Cmd::ID_REFRESH, nullptr));
        const QStringList items = Items();
        // The name is asked for because JACK may change a requested name that is already taken.
        const QString ours = QStringLiteral("JACK: ") + QString::fromStdString(tone.Name());
        const qsizetype system = items.indexOf(QStringLiteral("JACK: system"));
        QVERIFY2(system >= 0, qPrintable(items.join(u',')));
        QCOMPARE(items.indexOf(ours), system + 1);
        // No entry before "JACK: system" may carry the prefix, which makes it the first JACK
        // entry.
        for (qsizetype i = 0; i < system; ++i)
            QVERIFY2(!items[i].startsWith(QStringLiteral("JACK: ")), qPrintable(items[i]));
        // Our own client, once recording, has inputs only: it never lists itself.
        QVERIFY(!items.contains(QStringLiteral("JACK: orvane")));
        QVERIFY(_messages.shown.isEmpty());
    }
};

ORVANE_QTEST_MAIN(JackDeviceTest)
#include "JackDeviceTest.moc"
