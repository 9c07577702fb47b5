// Capture through the real sound server (the private one of scripts/pulse.sh): each test plays
// into a device of its own and records it through the Qt WaveIn layer and the mono capture.

#include "capture/CaptureSession.h"
#include "capture/DeviceDiscovery.h"
#include "capture/QorSoundCardMono.h"
#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "capture/ScopeTarget.h"
#include "dsp/SpectrumRecord.h"
#include "platform/audio/AudioEndpoints.h"
#include "platform/audio/PulseEndpoints.h"
#include "platform/audio/WaveInPulse.h"
#include "platform/core/Profile.h"
#include "settings/Settings.h"
#include "tests/support/PrivateDevice.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class CaptureAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PrivateDevice::ServerAnswers())
            << "no sound server: run the tests through scripts/test.sh (scripts/pulse.sh start)";
        ASSERT_TRUE(_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _dir.path());
    }

    // Chooses device as the user would (it becomes the saved one) and checks it through the
    // capture (a capture object or the session) at the default rate.
    template <typename Capture> void Choose(const PrivateDevice& device, Capture& capture) {
        ASSERT_TRUE(device.IsValid());
        ASSERT_TRUE(device.WaitUntilListed(true));
        Profile::Set(Settings::SoundCard, device.Description());
        QStringList reported;
        capture.SetErrorReporter([&reported](const QString& text) { reported.append(text); });
        ASSERT_TRUE(capture.CheckDevice(device.Description(), QorSoundCard::kDefaultSampleRate))
            << reported.join(u'|').toStdString();
        capture.SetErrorReporter(nullptr);
    }

    // Takes every block the capture makes until done(samples so far) or the deadline.
    template <typename Done>
    std::vector<int16_t> Collect(std::vector<Clock::time_point>* pTimes, Done done,
                                 std::chrono::seconds limit) {
        std::vector<int16_t> samples;
        const auto deadline = Clock::now() + limit;
        while (!done(samples) && Clock::now() < deadline) {
            SampleBlock* pBlock = _queue.Take();
            if (!pBlock) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            EXPECT_EQ(pBlock->_iLength, 2048);
            if (pTimes)
                pTimes->push_back(Clock::now());
            samples.insert(samples.end(), pBlock->Samples(),
                           pBlock->Samples() + pBlock->SampleCount());
            SampleBlock::Free(pBlock);
        }
        return samples;
    }

    QTemporaryDir _dir;
    SampleBlockQueue _queue; // the capture object's blocks
};

// The peak bin of every spectrum with a signal in it (worker thread).
class PeakBins : public ScopeTarget {
public:
    void UpdateScope(const SpectrumRecord& record) override {
        int peak = 1;
        for (int k = 1; k < 256; ++k)
            if (record._vMagnitude[k] > record._vMagnitude[peak])
                peak = k;
        if (record._vMagnitude[peak] < 10000.0)
            return; // silence before and after the tone
        std::lock_guard lock(_cs);
        _peaks.push_back(peak);
    }
    std::vector<int> Get() {
        std::lock_guard lock(_cs);
        return _peaks;
    }

private:
    std::mutex _cs; // guards _peaks
    std::vector<int> _peaks;
};

TEST_F(CaptureAudioTest, ToneOf1000HzAt11025HzIsFoundInBin46) {
    PrivateDevice device(QStringLiteral("tone"));
    WaveInPulse waveIn;
    CaptureSession session(waveIn);
    ASSERT_NO_FATAL_FAILURE(Choose(device, session));
    ASSERT_EQ(session.SampleRate(), 11025u);

    PeakBins peaks;
    session.SetTarget(&peaks);
    ASSERT_TRUE(session.Start());
    std::vector<int16_t> tone(11025 * 3);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = static_cast<int16_t>(
            std::lround(12000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * n / 11025.0)));
    ASSERT_TRUE(device.Play(tone));

    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (peaks.Get().size() < 10 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    session.Stop();

    const std::vector<int> found = peaks.Get();
    ASSERT_GE(found.size(), 10u);
    // 1000 Hz lies at 46.44 bins of 11025/512 Hz.
    for (int peak : found)
        EXPECT_EQ(peak, 46);
}

// The rate itself shows in the tone test (a wrong rate moves the peak to another bin); a clock
// window on block arrivals would only measure how busy the machine is.
TEST_F(CaptureAudioTest, EverySampleArrivesOnceInOrder) {
    PrivateDevice device(QStringLiteral("ramp"));
    WaveInPulse waveIn;
    QorSoundCardMono card(waveIn);
    ASSERT_NO_FATAL_FAILURE(Choose(device, card));

    // A counter 1, 2, ..., 30000, 1, ... never 0, so silence and every lost sample show.
    constexpr int kPeriod = 30000;
    std::vector<int16_t> ramp(11025 * 3);
    for (size_t n = 0; n < ramp.size(); ++n)
        ramp[n] = static_cast<int16_t>(n % kPeriod + 1);

    card.Start(_queue);
    // Recording runs before anything is played, so the whole ramp must arrive.
    const auto running = Collect(
        nullptr, [](const auto& s) { return !s.empty(); }, std::chrono::seconds(10));
    ASSERT_FALSE(running.empty()) << "no block arrived";
    ASSERT_TRUE(device.Play(ramp));
    const auto ramped = [&](const std::vector<int16_t>& s) {
        // Done when the ramp began and 4096 samples of silence followed it.
        size_t zeros = 0;
        bool seen = false;
        for (int16_t v : s) {
            seen = seen || v != 0;
            zeros = (seen && v == 0) ? zeros + 1 : 0;
        }
        return seen && zeros >= 4096;
    };
    const std::vector<int16_t> samples = Collect(nullptr, ramped, std::chrono::seconds(30));
    card.Stop();

    size_t first = 0;
    while (first < samples.size() && samples[first] == 0)
        ++first;
    ASSERT_LT(first, samples.size()) << "the ramp never arrived";
    size_t n = first;
    while (n < samples.size() && samples[n] != 0) {
        ASSERT_EQ(samples[n], ramp[n - first]) << "sample " << n - first << " of the ramp";
        ++n;
    }
    EXPECT_EQ(n - first, ramp.size());
    for (; n < samples.size(); ++n)
        ASSERT_EQ(samples[n], 0) << n;
}

TEST_F(CaptureAudioTest, UnpluggedDeviceDoesNotHangStopAndVanishesFromTheList) {
    PrivateDevice device(QStringLiteral("gone"));
    WaveInPulse waveIn;
    QorSoundCardMono card(waveIn);
    ASSERT_NO_FATAL_FAILURE(Choose(device, card));

    card.Start(_queue);
    const auto blocks = Collect(
        nullptr, [](const auto& s) { return s.size() >= 2048; }, std::chrono::seconds(10));
    ASSERT_GE(blocks.size(), 2048u);
    device.Unplug();
    ASSERT_TRUE(device.WaitUntilListed(false));

    // A hang would show here instead of blocking the run.
    auto stopped = std::async(std::launch::async, [&] { card.Stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(card.IsRunning());

    PulseEndpoints endpoints(waveIn);
    const auto list = DeviceDiscovery::ListDevices(endpoints);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->names.contains(device.Description(), Qt::CaseInsensitive));
    EXPECT_EQ(list->selected, -1); // the saved device is gone

    // The next check and start work on the new list.
    card.CheckDevice(device.Description(), QorSoundCard::kDefaultSampleRate);
    card.Start(_queue);
    card.Stop();
    EXPECT_FALSE(card.IsRunning());
}

} // namespace
