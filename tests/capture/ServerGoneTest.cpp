// The sound server itself goes away while capturing. This process runs a server of its own
// (scripts/pulse.sh in a runtime folder of its own) so that stopping it disturbs no other test.

#include "capture/DeviceDiscovery.h"
#include "capture/QorSoundCardMono.h"
#include "capture/SampleBlock.h"
#include "platform/audio/AudioEndpoints.h"
#include "platform/audio/WaveInQt.h"
#include "platform/core/Profile.h"
#include "settings/Settings.h"
#include "tests/support/PrivateDevice.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

bool PulseScript(const char* command) {
    QProcess process;
    process.start(QStringLiteral(ORVANE_PULSE_SH), {QString::fromLatin1(command)});
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool Listed(const QString& name) {
    QList<QVariant> names;
    AudioEndpoints::System().List(&names);
    return names.contains(QVariant(name));
}

TEST(CaptureServerGone, StopStillWorksAndTheListEmpties) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // Before Qt connects: this process's server is the one in this folder.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qunsetenv("PULSE_SERVER");
    qunsetenv("PULSE_RUNTIME_PATH");
    struct StopServer {
        ~StopServer() { PulseScript("stop"); } // also when the test fails half-way
    } stopServer;
    ASSERT_TRUE(PulseScript("start"));
    int argc = 1;
    char name[] = "test_capture_server_gone";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    QTemporaryDir profile;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.path());
    const QString mic = QStringLiteral("Orvane Test Mic");
    for (int i = 0; i < 200 && !Listed(mic); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(Listed(mic));
    Profile::Set(Settings::SoundCard, mic);

    WaveInQt waveIn;
    {
        QorSoundCardMono card(waveIn);
        ASSERT_TRUE(card.CheckDevice());
        card.StartReading();
        int blocks = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (blocks < 2 && Clock::now() < deadline) {
            if (SampleBlock* pBlock = card._queue[0].Take()) {
                ++blocks;
                SampleBlock::Free(pBlock);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        ASSERT_EQ(blocks, 2);

        ASSERT_TRUE(PulseScript("stop"));
        for (int i = 0; i < 200 && PrivateDevice::ServerAnswers(); ++i)
            QThread::msleep(50);
        ASSERT_FALSE(PrivateDevice::ServerAnswers());
        auto stopped = std::async(std::launch::async, [&] { card.StopRecording(); });
        ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_FALSE(card._bRecording.load());

        for (int i = 0; i < 200 && Listed(mic); ++i)
            QThread::msleep(50);
        const auto list = DeviceDiscovery::ListDevices(AudioEndpoints::System());
        EXPECT_FALSE(list && list->names.contains(mic, Qt::CaseInsensitive));

        // With no server, the check says so and a start records nothing, but neither fails hard.
        EXPECT_FALSE(card.CheckDevice());
        card.StartReading();
        card.StopRecording();
        EXPECT_FALSE(card._bRecording.load());
    }
}

} // namespace
