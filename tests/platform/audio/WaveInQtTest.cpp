// The Qt WaveIn layer against the private sound server: device names, open results, and the
// buffer contract the capture relies on (order, full buffers, the notification thread, reset).

#include "platform/audio/WaveInQt.h"
#include "tests/support/PrivateDevice.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace WaveInResult;

namespace {

using Clock = std::chrono::steady_clock;

// Fixture for the tests below. The application object is set up once, ahead of the first test,
// while the sound server is asked before each one: a fatal failure in SetUp keeps the test body
// from running, so a missing server shows up as that one message.
class WaveInQtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PrivateDevice::EnsureApplication(); }
    void SetUp() override {
        ASSERT_TRUE(PrivateDevice::ServerAnswers())
            << "no sound server: run the tests through scripts/test.sh (scripts/pulse.sh start)";
    }

    // Position of the first input with this description in Qt's own list. The tests pass it to
    // WaveInQt as a device number, so they rely on both numbering devices in the same order. An
    // unlisted device gives UINT32_MAX, which the callers' ASSERT_LT against GetNumDevs() turns
    // into a failure.
    static uint32_t IndexOf(const QString& description) {
        const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
        for (qsizetype i = 0; i < inputs.size(); ++i)
            if (inputs[i].description() == description)
                return static_cast<uint32_t>(i);
        return UINT32_MAX;
    }

    // The derived fields must agree with each other: one channel of 16 bits makes 2 bytes a frame,
    // so 11025 Hz gives 22050 bytes a second.
    static WaveFormat Mono16(uint32_t rate) {
        WaveFormat f;
        f.wFormatTag = WaveIn::WAVE_FORMAT_PCM;
        f.nChannels = 1;
        f.nSamplesPerSec = rate;
        f.nBlockAlign = 2;
        f.nAvgBytesPerSec = 2 * rate;
        f.wBitsPerSample = 16;
        return f;
    }
};

TEST_F(WaveInQtTest, ProductNamesAreTheDescriptionsCutTo31Characters) {
    PrivateDevice device(QStringLiteral("a_description_longer_than_31_characters"));
    ASSERT_TRUE(device.IsValid());
    ASSERT_TRUE(device.WaitUntilListed(true));
    // With a shorter description left(31) would be the whole text, and the test would pass without
    // any cutting.
    ASSERT_GT(device.Description().size(), 31);
    WaveInQt waveIn;
    const uint32_t index = IndexOf(device.Description());
    ASSERT_LT(index, waveIn.GetNumDevs());
    QString product;
    ASSERT_EQ(waveIn.GetDevCaps(index, &product), MMSYSERR_NOERROR);
    EXPECT_EQ(product, device.Description().left(31));
    // Device numbers run from 0, so the count itself is the first one out of range.
    EXPECT_EQ(waveIn.GetDevCaps(waveIn.GetNumDevs(), &product), MMSYSERR_BADDEVICEID);
}

TEST_F(WaveInQtTest, OpenReportsWhyItCannotOpen) {
    WaveInQt waveIn;
    ASSERT_GT(waveIn.GetNumDevs(), 0u);
    const WaveFormat good = Mono16(11025);
    // Consistent in itself (1 byte a frame, 11025 bytes a second), so only the sample size can be
    // the reason for the refusal.
    WaveFormat eightBit = good;
    eightBit.wBitsPerSample = 8;
    eightBit.nBlockAlign = 1;
    eightBit.nAvgBytesPerSec = 11025;
    // Still 16 bits with 2 bytes a frame, which needs 22050 bytes a second, not 11025.
    WaveFormat inconsistent = good;
    inconsistent.nAvgBytesPerSec = 11025;
    WaveFormat notPcm = good;
    notPcm.wFormatTag = 3;
    const auto noop = [](HWaveIn, uint32_t, uintptr_t, uintptr_t, uintptr_t) {};
    const struct {
        const char* what;
        uint32_t device;
        WaveFormat format;
        WaveInProc callback;
        uint32_t flags;
        uint32_t expected;
    } cases[] = {
        {"no such device", waveIn.GetNumDevs(), good, nullptr, WaveIn::CALLBACK_NULL,
         MMSYSERR_BADDEVICEID},
        {"8 bits", 0, eightBit, nullptr, WaveIn::CALLBACK_NULL, WAVERR_BADFORMAT},
        {"inconsistent byte rate", 0, inconsistent, nullptr, WaveIn::CALLBACK_NULL,
         WAVERR_BADFORMAT},
        {"not PCM", 0, notPcm, nullptr, WaveIn::CALLBACK_NULL, WAVERR_BADFORMAT},
        {"unknown callback kind", 0, good, nullptr, 0x50000, MMSYSERR_INVALFLAG},
        {"function without function", 0, good, nullptr, WaveIn::CALLBACK_FUNCTION,
         MMSYSERR_INVALPARAM},
        {"format query only", 0, good, nullptr, WaveIn::WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts non-zero so that the check for 0 proves Open cleared it, in the refused cases and
        // also in the format query, which succeeds without giving a handle.
        HWaveIn h = 1;
        EXPECT_EQ(waveIn.Open(&h, c.device, &c.format, c.callback, 0, c.flags), c.expected);
        EXPECT_EQ(h, 0u);
    }
    // The device check: open without notification and close at once; the handle dies with it.
    HWaveIn h = 0;
    ASSERT_EQ(waveIn.Open(&h, 0, &good, nullptr, 0, WaveIn::CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(waveIn.Close(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveIn.Close(h), MMSYSERR_INVALHANDLE);
    // The unary plus turns the captureless lambda into a plain function pointer.
    ASSERT_EQ(
        waveIn.Open(&h, 0, &good, +noop, 0, WaveIn::CALLBACK_FUNCTION | WaveIn::WAVE_FORMAT_DIRECT),
        MMSYSERR_NOERROR);
    EXPECT_EQ(waveIn.Close(h), MMSYSERR_NOERROR);
}

struct Returned {
    uintptr_t user;
    uint32_t bytes;
    std::thread::id thread;
};

struct Log {
    std::mutex cs; // guards returned
    std::vector<Returned> returned;
};

// Runs on the notification thread. instance carries the address of the Log given to Open, and
// param1 that of the returned header; its values are copied at once, together with the calling
// thread, for the test to compare later.
void Record(HWaveIn, uint32_t msg, uintptr_t instance, uintptr_t param1, uintptr_t) {
    if (msg != WaveIn::WIM_DATA)
        return;
    auto* pLog = reinterpret_cast<Log*>(instance);
    const auto* pHdr = reinterpret_cast<const WaveHdr*>(param1);
    std::lock_guard lock(pLog->cs);
    pLog->returned.push_back({pHdr->dwUser, pHdr->dwBytesRecorded, std::this_thread::get_id()});
}

TEST_F(WaveInQtTest, BuffersComeBackFullInOrderOnTheDeviceThreadAndResetReturnsTheRest) {
    PrivateDevice device(QStringLiteral("buffers"));
    ASSERT_TRUE(device.IsValid());
    ASSERT_TRUE(device.WaitUntilListed(true));
    WaveInQt waveIn;
    const uint32_t index = IndexOf(device.Description());
    ASSERT_LT(index, waveIn.GetNumDevs());

    Log log;
    HWaveIn h = 0;
    const WaveFormat format = Mono16(11025);
    ASSERT_EQ(waveIn.Open(&h, index, &format, &Record, reinterpret_cast<uintptr_t>(&log),
                          WaveIn::CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // 2048 bytes are 1024 frames, about 93 ms at 11025 Hz, so four buffers last some 370 ms.
    constexpr int kCount = 4;
    std::vector<std::vector<uint8_t>> memory(kCount, std::vector<uint8_t>(2048));
    std::vector<WaveHdr> hdr(kCount);
    for (int b = 0; b < kCount; ++b) {
        hdr[b].lpData = memory[b].data();
        hdr[b].dwBufferLength = 2048;
        hdr[b].dwUser = static_cast<uintptr_t>(b);
        EXPECT_EQ(waveIn.AddBuffer(h, &hdr[b]), WAVERR_UNPREPARED);
        ASSERT_EQ(waveIn.PrepareHeader(h, &hdr[b]), MMSYSERR_NOERROR);
        ASSERT_EQ(waveIn.AddBuffer(h, &hdr[b]), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveIn.Start(h), MMSYSERR_NOERROR);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Waits for two full buffers, about 186 ms of sound, which leaves the last one still queued
    // for the checks that follow. The inner block frees the lock before the sleep; held through
    // it, it would keep Record waiting. After a timeout the byte counts below tell the failure.
    for (;;) {
        {
            std::lock_guard lock(log.cs);
            if (log.returned.size() >= 2 || Clock::now() > deadline)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(waveIn.UnprepareHeader(h, &hdr[kCount - 1]), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveIn.Close(h), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveIn.Reset(h), MMSYSERR_NOERROR);

    std::vector<Returned> returned;
    {
        std::lock_guard lock(log.cs);
        returned = log.returned;
    }
    // Every buffer is back once Reset returns, in the order added; the first ones full.
    ASSERT_EQ(returned.size(), static_cast<size_t>(kCount));
    for (int b = 0; b < kCount; ++b) {
        EXPECT_EQ(returned[b].user, static_cast<uintptr_t>(b));
        // Holds for the buffers handed back by Reset too: they arrive through the same thread as
        // the full ones, not through the caller's.
        EXPECT_NE(returned[b].thread, std::this_thread::get_id());
        EXPECT_EQ(returned[b].thread, returned[0].thread);
        EXPECT_EQ(hdr[b].dwFlags & WaveIn::WHDR_DONE, WaveIn::WHDR_DONE);
        EXPECT_EQ(hdr[b].dwFlags & WaveIn::WHDR_INQUEUE, 0u);
    }
    EXPECT_EQ(returned[0].bytes, 2048u);
    EXPECT_EQ(returned[1].bytes, 2048u);
    // Reset took this one back before it could fill. The third buffer's count is left unchecked,
    // as it depends on when Reset came.
    EXPECT_LT(returned[kCount - 1].bytes, 2048u);
    // With nothing queued any more, the two calls refused before Reset now succeed.
    for (WaveHdr& header : hdr)
        EXPECT_EQ(waveIn.UnprepareHeader(h, &header), MMSYSERR_NOERROR);
    EXPECT_EQ(waveIn.Close(h), MMSYSERR_NOERROR);
}

} // namespace
