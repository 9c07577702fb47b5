// The sound server itself goes away while the libpulse layer records, and comes back. Each test
// runs a server of its own (of the kind this test run is about) in a runtime folder of its own,
// so stopping it disturbs no other test.

#include "platform/audio/PulseEndpoints.h"
#include "platform/audio/WaveInPulse.h"
#include "tests/support/Recorder.h"
#include "tests/support/SoundServer.h"
#include "tests/support/VirtualOutput.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace WaveInResult;

namespace {

using Clock = std::chrono::steady_clock;

class WaveInPulseServerGoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_runtime.isValid());
        RecordProperty("server", SoundServer::Name(SoundServer::CurrentKind()));
        ASSERT_TRUE(_server.Start()) << "cannot start a private sound server";
    }

    int WaitForDevice(const QString& name) {
        if (!VirtualOutput::WaitUntilListed([this] { return _waveIn.FriendlyNames(); }, name, true))
            return -1;
        return static_cast<int>(_waveIn.FriendlyNames()->indexOf(name));
    }

    QTemporaryDir _runtime;
    SoundServer _server{SoundServer::CurrentKind(), _runtime.path()};
    WaveInPulse _waveIn{_server.Address().toStdString()};
};

TEST_F(WaveInPulseServerGoneTest, GoingIsReportedOnceAndAfterTheReturnDevicesOpenAgain) {
    std::optional<VirtualOutput> out;
    out.emplace(_server, QStringLiteral("gone"));
    ASSERT_TRUE(out->IsValid());
    const int device = WaitForDevice(out->MonitorFriendlyName());
    ASSERT_GE(device, 0);
    Recorder recorder(_waveIn);
    ASSERT_EQ(recorder.Open(static_cast<uint32_t>(device), 11025), MMSYSERR_NOERROR);
    ASSERT_EQ(recorder.Start(), MMSYSERR_NOERROR);
    ASSERT_TRUE(recorder.WaitForFull(2));

    const auto killed = Clock::now();
    ASSERT_TRUE(_server.Kill());
    ASSERT_TRUE(recorder.WaitForMessage(WaveInPulse::WIM_GONE));
    RecordProperty(
        "gone_reported_ms",
        std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed).count()));
    ASSERT_TRUE(_server.Stop());
    out.reset(); // its modules went with the server

    // Said once, after every buffer came back; the device takes nothing more.
    const std::vector<Recorder::Message> messages = recorder.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].msg, WaveIn::WIM_OPEN);
    EXPECT_EQ(messages[1].msg, WaveInPulse::WIM_GONE);
    EXPECT_EQ(messages[1].param1, WaveInPulse::kServerGone);
    for (const WaveHdr& hdr : recorder.Headers())
        EXPECT_EQ(hdr.dwFlags & WaveIn::WHDR_INQUEUE, 0u);
    WaveInPulse::Status status;
    ASSERT_EQ(_waveIn.GetStatus(recorder.Handle(), &status), MMSYSERR_NOERROR);
    EXPECT_EQ(status.state, WaveInPulse::Status::State::ServerGone);
    EXPECT_EQ(_waveIn.AddBuffer(recorder.Handle(), &recorder.Headers()[0]), MMSYSERR_NODRIVER);
    EXPECT_EQ(_waveIn.Start(recorder.Handle()), MMSYSERR_NODRIVER);

    // Without a server: no devices, opens say so, and the device still closes.
    EXPECT_EQ(_waveIn.GetNumDevs(), 0u);
    QList<QVariant> names;
    EXPECT_EQ(PulseEndpoints(_waveIn).List(&names), AudioEndpoints::Result::NoCollection);
    EXPECT_TRUE(names.isEmpty());
    Recorder refused(_waveIn);
    EXPECT_EQ(refused.Open(0, 11025), MMSYSERR_NODRIVER);
    EXPECT_EQ(recorder.Close(), MMSYSERR_NOERROR);

    // The server returns: the same layer lists and records again.
    ASSERT_TRUE(_server.Start());
    VirtualOutput back(_server, QStringLiteral("back"));
    ASSERT_TRUE(back.IsValid());
    const int again = WaitForDevice(back.MonitorFriendlyName());
    ASSERT_GE(again, 0);
    Recorder second(_waveIn);
    ASSERT_EQ(second.Open(static_cast<uint32_t>(again), 11025), MMSYSERR_NOERROR);
    ASSERT_EQ(second.Start(), MMSYSERR_NOERROR);
    EXPECT_TRUE(second.WaitForFull(2));
    EXPECT_EQ(second.Close(), MMSYSERR_NOERROR);
}

} // namespace
