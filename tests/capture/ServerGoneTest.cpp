// The sound server itself goes away while capturing. This process runs a server of its own
// (scripts/pulse.sh in a runtime folder of its own) so that stopping it disturbs no other test.

#include "capture/DeviceDiscovery.h"
#include "capture/QorSoundCardMono.h"
#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "platform/audio/AudioEndpoints.h"
#include "platform/audio/PulseEndpoints.h"
#include "platform/audio/WaveInPulse.h"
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

bool Listed(WaveInPulse& waveIn, const QString& name) {
    PulseEndpoints endpoints(waveIn);
    QList<QVariant> names;
    endpoints.List(&names);
    return names.contains(QVariant(name));
}

// Takes n blocks within 10 s.
bool TakeBlocks(SampleBlockQueue& queue, int n) {
    int blocks = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (blocks < n && Clock::now() < deadline) {
        if (SampleBlock* pBlock = queue.Take()) {
            ++blocks;
            SampleBlock::Free(pBlock);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return blocks == n;
}

// The server goes away while recording: the capture hears of it at once, Stop neither hangs nor
// fails, the list empties and a check says so; once the server is back, the next check and
// Start record again without a new capture object or layer.
TEST(CaptureServerGone, StopWorksTheListEmptiesAndTheReturnedServerRecordsAgain) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // Before anything connects: this process's server is the one in this folder.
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
    WaveInPulse waveIn;
    for (int i = 0; i < 200 && !Listed(waveIn, mic); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(Listed(waveIn, mic));
    SampleBlockQueue queue;
    QorSoundCardMono card(waveIn);
    std::atomic<int> serverGone{0};
    card.SetEventHandler([&](SampleSource::Event event) {
        if (event == SampleSource::Event::ServerGone)
            ++serverGone;
    });
    ASSERT_TRUE(card.CheckDevice(mic, 11025));
    ASSERT_TRUE(card.Start(queue));
    ASSERT_TRUE(TakeBlocks(queue, 2));

    ASSERT_TRUE(PulseScript("stop"));
    for (int i = 0; i < 200 && serverGone.load() == 0; ++i)
        QThread::msleep(5);
    EXPECT_EQ(serverGone.load(), 1);
    auto stopped = std::async(std::launch::async, [&] { card.Stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(card.IsRunning());

    PulseEndpoints endpoints(waveIn);
    const auto list = DeviceDiscovery::ListDevices(endpoints);
    EXPECT_FALSE(list && list->names.contains(mic, Qt::CaseInsensitive));
    // With no server, the check and a start say so, and neither fails hard.
    EXPECT_FALSE(card.CheckDevice(mic, 11025));
    EXPECT_FALSE(card.Start(queue));
    EXPECT_FALSE(card.IsRunning());

    ASSERT_TRUE(PulseScript("start"));
    for (int i = 0; i < 200 && !Listed(waveIn, mic); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(Listed(waveIn, mic));
    EXPECT_TRUE(card.CheckDevice(mic, 11025));
    ASSERT_TRUE(card.Start(queue));
    EXPECT_TRUE(TakeBlocks(queue, 2));
    card.Stop();
}

} // namespace
