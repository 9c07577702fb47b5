/*
 * Runs the sound capture object, in its one-channel and two-channel kinds, against a fake wave-in
 * device that records the calls made to it and returns scripted results. A typical test makes a
 * card, perhaps applies a device and rate with CheckDevice, starts it on a block queue, and has
 * the fake deliver buffers. The card turns full buffers into sample blocks, which the test takes
 * from the queue, compares and frees. Other tests script failures of open, start, stop, close or
 * memory and check what is undone, retried or reported. The card calls into the fake up to its own
 * destruction, so the fake has to outlive it.
 */
#include "capture/QorSoundCardMono.h"
#include "capture/SampleBlock.h"
#include "capture/SampleBlockQueue.h"
#include "capture/WinException.h"
#include "platform/core/Profile.h"
#include "settings/Settings.h"
#include "tests/support/TestHome.h"
#include "tests/support/WaveInFake.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

using namespace WaveInResult;

namespace {

// A recording capture object of either kind on fake, pushing onto queue, its retry sleeps
// skipped.
std::unique_ptr<QorSoundCard> StartedCard(WaveInFake& fake, SampleBlockQueue& queue, bool mono) {
    std::unique_ptr<QorSoundCard> card;
    if (mono)
        card = std::make_unique<QorSoundCardMono>(fake);
    else
        card = std::make_unique<QorSoundCard>(fake);
    // Set before Start, so that a failed stop or close later retries at once instead of waiting in
    // real time.
    card->SetSleep([](int) {});
    // The result is not asserted here because gtest's ASSERT macros need a function that returns
    // void; callers notice a failed start by what they deliver afterwards.
    card->Start(queue);
    return card;
}

// A fresh profile, a scripted device, and the failures the capture reports, per test.
class SoundCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing comes first in each test, so a device or rate saved by one test cannot change
        // what the next one opens.
        TestHome::ClearProfile();
        // The position in this list is the device id: "Mic A" opens as device 0 and "Mic B" as
        // device 1.
        _fake.SetProductNames({QStringLiteral("Mic A"), QStringLiteral("Mic B")});
    }

    // A card whose retry sleeps are only counted and whose reported failures are kept.
    template <typename Card> std::unique_ptr<Card> Make() {
        auto card = std::make_unique<Card>(_fake);
        // Both callbacks capture the fixture, so the card must not outlive the test. Cards held in
        // the test body are destroyed before the fixture's members.
        card->SetSleep([this](int ms) { _sleeps.push_back(ms); });
        card->SetErrorReporter([this](const QString& text) { _reported.push_back(text); });
        return card;
    }

    // Byte i is seed + 7i modulo 256, so seed 1 gives 1, 8, 15 and so on. As 7 is odd, 256 bytes
    // in a row all differ, which exposes shifted data, and two different seeds differ at every
    // position, which exposes swapped buffers.
    static std::vector<uint8_t> Pattern(uint32_t n, uint8_t seed) {
        std::vector<uint8_t> bytes(n);
        for (uint32_t i = 0; i < n; ++i)
            bytes[i] = static_cast<uint8_t>(seed + i * 7);
        return bytes;
    }

    // Copies the bytes out, so the result stays valid after the block is freed.
    static std::vector<uint8_t> Payload(const SampleBlock* pBlock) {
        return std::vector<uint8_t>(pBlock->_pData, pBlock->_pData + pBlock->_iLength);
    }

    // The device check as the main frame makes it: the saved device and rate as they stand.
    static QString SavedDevice() {
        // Reads the profile at the time of the call, so a test has to save its choice before it
        // asks for this.
        return Profile::Get(Settings::SoundCard,
                            QString::fromLatin1(Settings::kSoundCardDefaultForCheck));
    }
    static uint32_t SavedRate() {
        return static_cast<uint32_t>(Profile::Get(Settings::SampleRate));
    }

    std::vector<QString> _reported;
    WaveInFake _fake;
    SampleBlockQueue _queue; // the cards' blocks
    std::vector<int> _sleeps;
};

// Before any device check: device 0 at the default rate, two channels or (the program's) one.
TEST_F(SoundCardTest, EachVariantStartsInItsCaptureFormat) {
    for (int mono = 0; mono < 2; ++mono) {
        const uint16_t channels = mono ? 1 : 2;
        SCOPED_TRACE(channels);
        // A new fake for each kind keeps Opens()[0] the open of this card. It is declared before
        // the card and so destroyed after it.
        WaveInFake fake;
        SampleBlockQueue queue;
        std::unique_ptr<QorSoundCard> card;
        if (mono)
            card = std::make_unique<QorSoundCardMono>(fake);
        else
            card = std::make_unique<QorSoundCard>(fake);
        EXPECT_FALSE(card->IsRunning());
        // The format can be asked for before the first start, and must already be the one that the
        // open below uses.
        const SourceFormat format = card->Format();
        EXPECT_EQ(format._iSampleRate, 11025u);
        EXPECT_EQ(format._nChannels, channels);
        EXPECT_EQ(format._sampleFormat, SampleFormat::Int16);
        EXPECT_TRUE(format._bRealTime);
        ASSERT_TRUE(card->Start(queue));
        ASSERT_EQ(fake.Opens().size(), 1u);
        EXPECT_EQ(fake.Opens()[0].deviceId, 0u);
        const WaveFormat f = fake.Opens()[0].format;
        EXPECT_EQ(f.wFormatTag, 1);
        EXPECT_EQ(f.nChannels, channels);
        EXPECT_EQ(f.nSamplesPerSec, 11025u);
        EXPECT_EQ(f.wBitsPerSample, 16);
        // One frame is a 16-bit sample per channel: 2 bytes for one channel, 4 for two. The byte
        // rate below is that times 11025, so 22050 or 44100.
        EXPECT_EQ(f.nBlockAlign, channels * 2);
        EXPECT_EQ(f.nAvgBytesPerSec, 11025u * channels * 2);
        EXPECT_EQ(f.cbSize, 0);
        card->Stop();
    }
}

// The program's capture records the channels the device has, named by their positions, and
// the first eight of more, saying so; each block carries its channel count and rate.
TEST_F(SoundCardTest, TheDevicesOwnChannelsAreRecordedUpToEight) {
    // Twelve channels of which two have a position name. It tests the limit of eight and the
    // naming of channels without a position, which get their number alone.
    const QStringList twelve = {
        "Front Left", "Front Right", "", "", "", "", "", "", "", "", "", ""};
    // A device that gives no positions still counts as one channel, named "1". Otherwise a name is
    // the channel's number from 1, followed by its position if it has one.
    const struct {
        QStringList positions;
        int channels;
        QStringList names;
        bool note;
    } cases[] = {
        {{}, 1, {"1"}, false},
        {{"Mono"}, 1, {"1 Mono"}, false},
        {{"Left", "Right"}, 2, {"1 Left", "2 Right"}, false},
        {twelve, 8, {"1 Front Left", "2 Front Right", "3", "4", "5", "6", "7", "8"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        WaveInFake fake;
        fake.SetProductNames({QStringLiteral("Mic A")});
        // Has to be set before CheckDevice, after which the card's format shows the device's
        // channels.
        fake.SetChannelPositions(c.positions);
        SampleBlockQueue queue;
        QorSoundCardMono card(fake);
        ASSERT_TRUE(card.CheckDevice(QStringLiteral("Mic A"), 48000));
        const SourceFormat format = card.Format();
        EXPECT_EQ(format._nChannels, c.channels);
        EXPECT_EQ(format._vChannelNames, c.names);
        EXPECT_EQ(format._iSampleRate, 48000u);
        // The note is empty unless channels were left out. It then gives the device's own count,
        // 12, and not the 8 recorded.
        EXPECT_EQ(format._strNote.isEmpty(), !c.note) << format._strNote.toStdString();
        if (c.note) {
            EXPECT_TRUE(format._strNote.contains(QStringLiteral("12 channels")));
        }
        ASSERT_TRUE(card.Start(queue));
        // The last open is the one to look at, because CheckDevice has already made a test open of
        // its own.
        EXPECT_EQ(fake.Opens().back().format.nChannels, c.channels);
        EXPECT_EQ(fake.Opens().back().format.nBlockAlign, 2 * c.channels);
        ASSERT_TRUE(fake.DeliverFull());
        SampleBlock* pBlock = queue.Take();
        ASSERT_NE(pBlock, nullptr);
        EXPECT_EQ(pBlock->_nChannels, c.channels);
        // A buffer's length is fixed in frames, not bytes: 1024 frames are 2048 bytes for one
        // channel and 16384 for eight.
        EXPECT_EQ(pBlock->FrameCount(), 1024);
        EXPECT_EQ(pBlock->_iSampleRate, 48000u);
        EXPECT_EQ(pBlock->_format, SampleFormat::Int16);
        SampleBlock::Free(pBlock);
        card.Stop();
    }
}

TEST_F(SoundCardTest, CheckDeviceWithNoSavedDeviceChangesAndShowsNothing) {
    // A rate is saved but no device. The check must then leave the rate alone too, so the format
    // below still reads 11025 and not 8000.
    Profile::Set(Settings::SampleRate, 8000);
    auto card = Make<QorSoundCardMono>();
    EXPECT_FALSE(card->CheckDevice(SavedDevice(), SavedRate()));
    EXPECT_TRUE(_fake.Opens().empty());
    EXPECT_TRUE(_reported.empty());
    EXPECT_EQ(card->Format()._iSampleRate, 11025u);
}

TEST_F(SoundCardTest, CheckDeviceAppliesSavedDeviceAndRateAndTestOpens) {
    Profile::Set(Settings::SoundCard, QStringLiteral("Mic B"));
    Profile::Set(Settings::SampleRate, 8000);
    // The byte rate is 8000 frames a second times 2 bytes times the channels: 16000 for one
    // channel, 32000 for two.
    const struct {
        bool mono;
        uint32_t avgBytes;
    } cases[] = {{true, 16000}, {false, 32000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mono);
        std::unique_ptr<QorSoundCard> card;
        if (c.mono)
            card = Make<QorSoundCardMono>();
        else
            card = Make<QorSoundCard>();
        // The fake is shared by both cases and keeps its list of opens. The first case leaves two,
        // its check and its start, so the second has to count from there.
        const size_t opensBefore = _fake.Opens().size();
        EXPECT_TRUE(card->CheckDevice(SavedDevice(), SavedRate()));
        EXPECT_EQ(card->Format()._iSampleRate, 8000u);
        ASSERT_EQ(_fake.Opens().size(), opensBefore + 1);
        const WaveInFake::OpenCall open = _fake.Opens().back();
        // The saved name "Mic B" is resolved to its position in the device list.
        EXPECT_EQ(open.deviceId, 1u);
        // The test open asks only whether the device takes the format, so it passes no callback
        // and no buffer can arrive from it.
        EXPECT_FALSE(open.hasCallback);
        EXPECT_EQ(open.flags, WaveIn::CALLBACK_NULL);
        EXPECT_EQ(open.format.nSamplesPerSec, 8000u);
        EXPECT_EQ(open.format.nAvgBytesPerSec, c.avgBytes);
        EXPECT_FALSE(_fake.IsOpen()); // closed again at once
        EXPECT_TRUE(_reported.empty());
        // The next start records what the check applied.
        ASSERT_TRUE(card->Start(_queue));
        EXPECT_EQ(_fake.Opens().back().deviceId, 1u);
        EXPECT_EQ(_fake.Opens().back().format.nSamplesPerSec, 8000u);
        card->Stop();
    }
}

TEST_F(SoundCardTest, CheckDeviceShowsTheTextOfEachOpenFailure) {
    Profile::Set(Settings::SoundCard, QStringLiteral("Mic A"));
    // Five results have a text of their own; 1 and 11 stand for the rest, which share the general
    // one. Result 6 says "it gave no reason" because this test gives the fake no reason to pass
    // on.
    const struct {
        uint32_t result;
        const char* text;
    } cases[] = {
        {2, "Bad SoundCard Device"},
        {4, "Your SoundCard is Already in use By Another Program !"},
        {6, "No sound server answers (PulseAudio or PipeWire): it gave no reason"},
        {7, "Not enough memory for SoundCard"},
        {32, "Your SoundCard Driver cannot Support the Wave Format"},
        {1, "An Error occured !"},
        {11, "An Error occured !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        _reported.clear();
        // Scripts one result, which the check's open uses up, so the start further down succeeds
        // on the same device.
        _fake.ScriptOpenResults({c.result});
        auto card = Make<QorSoundCardMono>();
        EXPECT_FALSE(card->CheckDevice(SavedDevice(), SavedRate()));
        ASSERT_EQ(_reported.size(), 1u);
        EXPECT_EQ(_reported[0], QString::fromLatin1(c.text));
        // The saved choice stays applied for the next start.
        EXPECT_EQ(card->Format()._iSampleRate, 11025u);
        ASSERT_TRUE(card->Start(_queue));
        EXPECT_EQ(_fake.Opens().back().deviceId, 0u);
        card->Stop();
    }
}

TEST_F(SoundCardTest, FirstStartOpensDeviceZeroWithTheDefaultFormat) {
    auto card = Make<QorSoundCardMono>();
    card->Start(_queue);
    EXPECT_TRUE(card->IsRunning());
    ASSERT_EQ(_fake.Opens().size(), 1u);
    const WaveInFake::OpenCall open = _fake.Opens()[0];
    EXPECT_EQ(open.deviceId, 0u);
    EXPECT_TRUE(open.hasCallback);
    // The card passes its own address as the instance value, by which a plain callback function
    // can find the object it belongs to.
    EXPECT_EQ(open.instance, reinterpret_cast<uintptr_t>(card.get()));
    EXPECT_EQ(open.flags, WaveIn::CALLBACK_FUNCTION | WaveIn::WAVE_FORMAT_DIRECT);
    EXPECT_EQ(open.format.nSamplesPerSec, 11025u);
    EXPECT_EQ(open.format.nChannels, 1);
    EXPECT_EQ(open.format.wBitsPerSample, 16);
    EXPECT_EQ(open.format.nAvgBytesPerSec, 22050u);
    EXPECT_EQ(open.format.nBlockAlign, 2);
    // The ring has three buffers. Two go to the device at the start, so it can go on filling one
    // while the other is processed, and the third is kept as a spare.
    EXPECT_EQ(_fake.Prepared(), (std::vector<uintptr_t>{0, 1}));
    EXPECT_EQ(_fake.Added(), (std::vector<uintptr_t>{0, 1}));
    EXPECT_EQ(_fake.Count("Start"), 1);
    // Each buffer holds 2048 bytes: a shorter delivery does not fill it, a longer one does not fit.
    EXPECT_FALSE(_fake.Deliver(2049));
    ASSERT_TRUE(_fake.DeliverFull());
    SampleBlock* pBlock = _queue.Take();
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(pBlock->_iLength, 2048);
    SampleBlock::Free(pBlock);
    // The spare buffer went in next.
    EXPECT_EQ(_fake.Added(), (std::vector<uintptr_t>{0, 1, 2}));
}

// A lower frame rate lets the device deliver one frame's time of buffers at once: as many whole
// buffers as fit, at least one; one at the screen's rate.
TEST(SoundCardDelivery, BuffersPerDeliveryFollowTheFrameRate) {
    // The count is rate / (frames per buffer * frames per second), rounded down and at least 1.
    // For 48000 Hz and 1024 frames, 15 a second gives 3.125, so 3, and 10 a second gives 4.69, so
    // 4. A frame rate of 0 or below gives 1, and so does a buffer of 0 frames, which must not be
    // divided by.
    const struct {
        uint32_t rate;
        uint32_t framesPerBuffer;
        int framesPerSecond;
        uint32_t buffers;
    } cases[] = {
        {48000, 1024, 0, 1},    {48000, 1024, 30, 1}, {48000, 1024, 15, 3}, {48000, 1024, 10, 4},
        {192000, 1024, 10, 18}, {192000, 512, 60, 6}, {11025, 1024, 10, 1}, {8000, 1024, 1, 7},
        {48000, 1024, -5, 1},   {48000, 0, 10, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QorSoundCard::DeliveryBuffers(c.rate, c.framesPerBuffer, c.framesPerSecond),
                  c.buffers)
            << c.rate << " Hz, " << c.framesPerBuffer << " frames, " << c.framesPerSecond << "/s";
}

TEST_F(SoundCardTest, FrameRateReachesTheDeviceAtStartAndWhileRecording) {
    auto card = Make<QorSoundCardMono>();
    card->SetFramesPerSecond(10); // not recording: kept for the start
    // Nothing may reach the device yet, as the count also depends on the sample rate, which the
    // check below changes to 48000.
    EXPECT_TRUE(_fake.DeliveryHints().empty());
    _fake.SetProductNames({QStringLiteral("Mic A")});
    ASSERT_TRUE(card->CheckDevice(QStringLiteral("Mic A"), 48000));
    ASSERT_TRUE(card->Start(_queue));
    card->SetFramesPerSecond(15);
    card->SetFramesPerSecond(0);
    // At 48000 Hz these are 10 frames a second, sent by the start, then 15 and 0, sent while
    // recording. The check's test open sends no hint.
    EXPECT_EQ(_fake.DeliveryHints(), (std::vector<uint32_t>{4, 3, 1}));
    card->Stop();
    card->SetFramesPerSecond(30);
    // After the stop a new frame rate is again just kept, so the count stays at the three hints
    // from before.
    EXPECT_EQ(_fake.DeliveryHints().size(), 3u);
}

TEST_F(SoundCardTest, StartWhileRecordingDoesNothing) {
    auto card = Make<QorSoundCardMono>();
    card->Start(_queue);
    // A second open would replace the buffers and handle of the running capture, so this call must
    // return without touching the device.
    card->Start(_queue);
    EXPECT_EQ(_fake.Opens().size(), 1u);
}

// A start that fails is undone and said once, naming the device and the cause; the next start
// tries again.
TEST_F(SoundCardTest, FailedOpenIsUndoneAndReportedOnce) {
    const struct {
        uint32_t result;
        const char* text;
    } cases[] = {
        {MMSYSERR_ALLOCATED,
         "Recording could not start on \"Mic A\": Your SoundCard is Already in use By Another "
         "Program !"},
        {MMSYSERR_BADDEVICEID, "Recording could not start on \"Mic A\": Bad SoundCard Device"},
        // No server at all: no device to name, the server's own reason instead.
        {MMSYSERR_NODRIVER, "No sound server answers (PulseAudio or PipeWire): Connection refused"},
    };
    // The reason shows up in the no-driver case alone; the other two texts must not contain it.
    _fake.SetNoDriverReason(QStringLiteral("Connection refused"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // The list belongs to the fixture and would otherwise still hold the previous case's
        // message, breaking the count of one below.
        _reported.clear();
        _fake.ScriptOpenResults({c.result});
        auto card = Make<QorSoundCardMono>();
        EXPECT_FALSE(card->Start(_queue));
        EXPECT_FALSE(card->IsRunning());
        // After a failed open no buffer may stay with the device, or the next start would find it
        // still queued.
        EXPECT_EQ(_fake.Queued(), 0u);
        ASSERT_EQ(_reported.size(), 1u);
        EXPECT_EQ(_reported[0], QString::fromUtf8(c.text));
        // The one scripted failure is used up, so this start succeeds and shows that the failed
        // one left nothing behind to block it.
        EXPECT_TRUE(card->Start(_queue));
        EXPECT_TRUE(card->IsRunning());
        card->Stop();
    }
}

TEST_F(SoundCardTest, FailedDeviceStartStopsAgainAndIsReported) {
    // Here the open succeeds and the device's own start fails, so there is an open device to close
    // again before the failure is reported.
    _fake.ScriptStartResult(MMSYSERR_ERROR);
    auto card = Make<QorSoundCardMono>();
    EXPECT_FALSE(card->Start(_queue));
    EXPECT_FALSE(card->IsRunning());
    EXPECT_EQ(_fake.Queued(), 0u);
    EXPECT_EQ(_fake.Count("Close"), 1);
    ASSERT_EQ(_reported.size(), 1u);
    EXPECT_EQ(_reported[0],
              QStringLiteral("Recording could not start on \"Mic A\": An Error occured !"));
}

TEST_F(SoundCardTest, FullBuffersBecomeBlocksInOrderAndTheRingHandsBack201) {
    auto card = Make<QorSoundCardMono>();
    card->Start(_queue);
    std::vector<std::vector<uint8_t>> sent;
    // Six buffers go through a ring of three before any block is taken, so each ring buffer is
    // filled twice. The payloads checked below are right only if a block holds its own copy of the
    // data.
    for (int k = 0; k < 6; ++k) {
        sent.push_back(Pattern(2048, static_cast<uint8_t>(k * 31 + 1)));
        ASSERT_TRUE(_fake.DeliverFull(sent.back().data()));
    }
    // Buffers 0 and 1 are from the start. When 0 comes back full the spare 2 goes in, then 0 when
    // 1 comes back, and so on: each delivery hands in the buffer that was emptied before it.
    EXPECT_EQ(_fake.Added(), (std::vector<uintptr_t>{0, 1, 2, 0, 1, 2, 0, 1}));
    EXPECT_EQ(_fake.Queued(), 2u);
    for (const auto& expected : sent) {
        SampleBlock* pBlock = _queue.Take();
        ASSERT_NE(pBlock, nullptr);
        EXPECT_EQ(pBlock->_iLength, 2048);
        EXPECT_EQ(Payload(pBlock), expected);
        SampleBlock::Free(pBlock);
    }
    // Six deliveries make exactly six blocks, with nothing extra behind them.
    EXPECT_EQ(_queue.Take(), nullptr);
}

// A buffer holds 1024 frames: 2048 bytes of one channel, 4096 of two.
TEST_F(SoundCardTest, ShortBuffersYieldNoBlockAndAreNotHandedBack) {
    // The three cases differ in how far the buffer gets. An empty one is ignored before its header
    // is unprepared, one that lacks a single byte is unprepared but then dropped, and a full one
    // becomes a block.
    const struct {
        uint32_t shortBy; // bytes missing from a full buffer; full = the whole buffer missing
        bool full;
        bool unprepared;
        int blocks;
    } cases[] = {
        {0, true, false, 0},
        {0, false, true, 1},
        {1, false, true, 0},
    };
    for (const auto& c : cases) {
        for (int mono = 0; mono < 2; ++mono) {
            const uint32_t full = mono ? 2048 : 4096;
            const uint32_t bytes = c.full ? 0 : full - c.shortBy;
            SCOPED_TRACE(testing::Message() << bytes << (mono ? " mono" : " stereo"));
            WaveInFake fake;
            SampleBlockQueue queue;
            const std::unique_ptr<QorSoundCard> card = StartedCard(fake, queue, mono);
            ASSERT_TRUE(fake.Deliver(bytes));
            EXPECT_EQ(fake.Unprepared().size(), c.unprepared ? 1u : 0u);
            const bool handedBack = c.blocks == 1;
            // Two buffers are added by the start; a third appears only when a full buffer makes
            // the card hand in the spare.
            EXPECT_EQ(fake.Added().size(), handedBack ? 3u : 2u);
            for (int k = 0; k < c.blocks; ++k) {
                SampleBlock* pBlock = queue.Take();
                ASSERT_NE(pBlock, nullptr);
                EXPECT_EQ(pBlock->_iLength, static_cast<int32_t>(full));
                EXPECT_EQ(pBlock->FrameCount(), 1024);
                SampleBlock::Free(pBlock);
            }
            EXPECT_EQ(queue.Take(), nullptr);
        }
    }
}

TEST_F(SoundCardTest, TwoChannelsArriveInOneBlockFrameByFrame) {
    auto card = Make<QorSoundCard>();
    card->Start(_queue);
    std::vector<int16_t> frames(2048);
    for (int k = 0; k < 1024; ++k) {
        // The two channels follow different lines, one rising from -700 to 2369 and one falling
        // from 40 to -5075. Swapped channels or a slip by one sample therefore show up, and no
        // value leaves the 16-bit range.
        frames[2 * k] = static_cast<int16_t>(k * 3 - 700);
        frames[2 * k + 1] = static_cast<int16_t>(-k * 5 + 40);
    }
    ASSERT_TRUE(_fake.DeliverFull(frames.data()));
    SampleBlock* pBlock = _queue.Take();
    ASSERT_NE(pBlock, nullptr);
    // 4096 bytes are 2048 samples of 16 bits, or 1024 frames with the two channels alternating.
    ASSERT_EQ(pBlock->SampleCount(), 2048);
    ASSERT_EQ(pBlock->_nChannels, 2);
    for (int k = 0; k < 1024; ++k) {
        ASSERT_EQ(pBlock->Samples()[2 * k], k * 3 - 700) << k;
        ASSERT_EQ(pBlock->Samples()[2 * k + 1], -k * 5 + 40) << k;
    }
    SampleBlock::Free(pBlock);
    EXPECT_EQ(_queue.Take(), nullptr);
}

TEST_F(SoundCardTest, BlocksCarryTheCaptureTimeOfTheirBuffersLastSample) {
    // Per buffer delivered: the capture time the layer reports (0: it cannot tell).
    const int64_t captured[] = {7'000'000'000, 0, 7'042'666'667};
    for (int mono = 0; mono < 2; ++mono) {
        SCOPED_TRACE(mono ? "mono" : "stereo");
        WaveInFake fake;
        SampleBlockQueue queue;
        const std::unique_ptr<QorSoundCard> card = StartedCard(fake, queue, mono);
        for (const int64_t ns : captured) {
            // Set before each delivery, so that each buffer has its own time.
            fake.ScriptCaptureTime(ns);
            ASSERT_TRUE(fake.DeliverFull());
        }
        for (const int64_t ns : captured) {
            SampleBlock* pBlock = queue.Take();
            ASSERT_NE(pBlock, nullptr);
            // The time passes through unchanged, including the 0 in the middle, which must not be
            // replaced by the current time or a neighbour's.
            EXPECT_EQ(pBlock->_stCaptured.time_since_epoch(), std::chrono::nanoseconds(ns));
            SampleBlock::Free(pBlock);
        }
    }
}

TEST_F(SoundCardTest, StopRetriesStopAndCloseThenClearsRecording) {
    // Stop is tried up to 20 times and close up to 10, with one sleep after each failure. Three
    // stop failures give 4 calls and 3 sleeps. With 25 and 12 scripted both give up, after 20 + 10
    // = 30 sleeps, and close is still tried although stop never succeeded.
    const struct {
        int stopFailures;
        int closeFailures;
        int stopCalls;
        int closeCalls;
        int sleeps;
    } cases[] = {
        {0, 0, 1, 1, 0}, {3, 0, 4, 1, 3}, {25, 0, 20, 1, 20}, {0, 4, 1, 5, 4}, {25, 12, 20, 10, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stopFailures << "/" << c.closeFailures);
        WaveInFake fake;
        std::vector<int> sleeps;
        SampleBlockQueue queue;
        QorSoundCardMono card(fake);
        card.SetSleep([&](int ms) { sleeps.push_back(ms); });
        card.Start(queue);
        ASSERT_TRUE(fake.DeliverFull());
        ASSERT_TRUE(fake.Fill(100)); // the next buffer is partly filled when capture stops
        fake.ScriptStopFailures(c.stopFailures);
        fake.ScriptCloseFailures(c.closeFailures);
        card.Stop();
        // Holds even when the device refused to close, so the card does not stay stuck in the
        // recording state.
        EXPECT_FALSE(card.IsRunning());
        EXPECT_EQ(fake.Count("Stop"), c.stopCalls);
        EXPECT_EQ(fake.Count("Close"), c.closeCalls);
        // One reset, and one more after each failed close.
        EXPECT_EQ(fake.Count("Reset"), 1 + std::min(c.closeFailures, 10));
        EXPECT_EQ(sleeps, std::vector<int>(c.sleeps, 5));
        // In the case where close gives up, the device stays open, so these two checks apply to
        // the others alone.
        if (c.closeFailures < 10) {
            EXPECT_FALSE(fake.IsOpen());
            EXPECT_EQ(fake.Queued(), 0u);
        }
        // Partial and empty buffers that came back made no block and went not back in.
        EXPECT_EQ(fake.Added().size(), 3u);
        // The one full buffer delivered before the stop is still in the queue and belongs to
        // whoever takes it.
        SampleBlock::Free(queue.Take());
        EXPECT_EQ(queue.Take(), nullptr);
        // Checked in all cases: headers must be unprepared even when the close was given up.
        EXPECT_EQ(fake.PreparedHeaders(), 0u);
    }
}

// The allocator is handed over as a plain function, which cannot carry state of its own, so the
// count is kept here and the test resets it.
int g_allocations = 0;
// Fails every second allocation, as an exhausted heap would now and then.
SampleBlock* FlakyAllocate(int32_t requested) {
    // The count is read before it is raised, so calls 0, 2, 4 succeed and 1, 3, 5 throw.
    if (g_allocations++ % 2 == 1)
        throw WinException(ENOMEM, "stframe Memory Allocation");
    return SampleBlock::Allocate(requested);
}

TEST_F(SoundCardTest, ExhaustedMemoryDropsTheBlockButCaptureGoesOn) {
    g_allocations = 0;
    auto card = Make<QorSoundCardMono>();
    card->SetBlockAllocator(&FlakyAllocate);
    card->Start(_queue);
    std::vector<std::vector<uint8_t>> sent;
    for (int k = 0; k < 8; ++k) {
        sent.push_back(Pattern(2048, static_cast<uint8_t>(k + 5)));
        // One allocation is made per full buffer, so the deliveries with odd k lose their block.
        // Each must still succeed, which needs the buffer handed on despite the failure.
        ASSERT_TRUE(_fake.DeliverFull(sent.back().data())) << k;
    }
    // Every buffer went back, so two stay in the device.
    EXPECT_EQ(_fake.Added().size(), 2u + 8u);
    EXPECT_EQ(_fake.Queued(), 2u);
    // The blocks of deliveries 0, 2, 4 and 6 remain, in order and with their own data; a lost
    // block leaves no gap or empty entry in the queue.
    for (int k = 0; k < 8; k += 2) {
        SampleBlock* pBlock = _queue.Take();
        ASSERT_NE(pBlock, nullptr);
        EXPECT_EQ(Payload(pBlock), sent[static_cast<size_t>(k)]);
        SampleBlock::Free(pBlock);
    }
    EXPECT_EQ(_queue.Take(), nullptr);
}

// A variant whose notification fails outright: the exception must end at the callback, not in
// the device's thread.
class FailingCard : public QorSoundCardMono {
public:
    using QorSoundCardMono::QorSoundCardMono;
    void ProcessData(int) override {
        // Counted before the throw, so the test can tell that the notification was reached.
        ++calls;
        throw WinException(ENOMEM, "stframe Memory Allocation");
    }
    int calls = 0;
};

TEST_F(SoundCardTest, ExceptionFromANotificationStopsAtTheCallback) {
    FailingCard card(_fake);
    card.SetSleep([](int) {});
    card.Start(_queue);
    // Two deliveries are as many as the buffers queued by the start, so the test does not depend
    // on a buffer being handed back.
    ASSERT_TRUE(_fake.DeliverFull());
    ASSERT_TRUE(_fake.DeliverFull());
    // The second notification arriving shows that the first exception did not end the capture.
    EXPECT_EQ(card.calls, 2);
    card.Stop();
}

TEST_F(SoundCardTest, DestroyingWhileRecordingClosesTheDevice) {
    {
        // The inner scope destroys the card without a call to Stop, so the destructor alone has to
        // close the device and get its buffers back.
        auto card = Make<QorSoundCardMono>();
        card->Start(_queue);
        ASSERT_TRUE(_fake.DeliverFull());
        ASSERT_TRUE(_fake.IsOpen());
    }
    EXPECT_FALSE(_fake.IsOpen());
    EXPECT_EQ(_fake.Queued(), 0u);
}

TEST_F(SoundCardTest, BlocksLeftByAStopComeBeforeTheNextStartsBlocks) {
    auto card = Make<QorSoundCardMono>();
    card->Start(_queue);
    const auto first = Pattern(2048, 1);
    ASSERT_TRUE(_fake.DeliverFull(first.data()));
    // Neither this stop nor the start after it may empty the queue: the block recorded before is
    // still waiting to be taken.
    card->Stop();
    card->Start(_queue);
    const auto second = Pattern(2048, 99);
    ASSERT_TRUE(_fake.DeliverFull(second.data()));
    // Seeds 1 and 99 make the two payloads differ in every byte, so blocks in the wrong order
    // would fail the comparison.
    for (const auto* expected : {&first, &second}) {
        SampleBlock* pBlock = _queue.Take();
        ASSERT_NE(pBlock, nullptr);
        EXPECT_EQ(Payload(pBlock), *expected);
        SampleBlock::Free(pBlock);
    }
}

} // namespace
