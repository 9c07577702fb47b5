// The libpulse recording layer against the private sound server of this test run (PulseAudio or
// PipeWire, scripts/test.sh runs it on each): device list, open results, the buffer contract,
// what arrives through an output's monitor and at which level, the stream's properties, and a
// stream the server moves.

#include "platform/audio/WaveInPulse.h"
#include "platform/audio/PulseEndpoints.h"
#include "tests/support/Recorder.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestRecord.h"
#include "tests/support/VirtualOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unistd.h>

using namespace WaveInResult;

namespace {

class WaveInPulseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_server.Answers())
            << "no sound server: run the tests through scripts/test.sh, which starts one";
        RecordProperty("server", SoundServer::Name(SoundServer::CurrentKind()));
    }

    // The device number of name, or -1.
    int IndexOf(const QString& name) {
        const std::optional<QStringList> names = _waveIn.FriendlyNames();
        return names ? static_cast<int>(names->indexOf(name)) : -1;
    }

    // Waits until the layer lists name and returns its number (-1 when it never appears).
    int WaitForDevice(const QString& name) {
        if (!VirtualOutput::WaitUntilListed([this] { return _waveIn.FriendlyNames(); }, name, true))
            return -1;
        return IndexOf(name);
    }

    // `pactl -f json list what`, parsed.
    QJsonArray List(const char* what) {
        bool ok = false;
        const QString out = _server.Pactl({QStringLiteral("-f"), QStringLiteral("json"),
                                           QStringLiteral("list"), QString::fromLatin1(what)},
                                          &ok);
        EXPECT_TRUE(ok) << "pactl list " << what;
        return QJsonDocument::fromJson(out.toUtf8()).array();
    }

    // The server's index of the source named name, or -1.
    int SourceIndex(const QString& name) {
        for (const QJsonValue& source : List("sources"))
            if (source[QStringLiteral("name")].toString() == name)
                return source[QStringLiteral("index")].toInt();
        return -1;
    }

    // This process's recording streams as the server lists them.
    std::vector<QJsonObject> OurStreams() {
        std::vector<QJsonObject> ours;
        for (const QJsonValue& stream : List("source-outputs")) {
            const QJsonObject props = stream[QStringLiteral("properties")].toObject();
            if (props[QStringLiteral("application.process.id")].toString() ==
                QString::number(getpid()))
                ours.push_back(stream.toObject());
        }
        return ours;
    }

    // Has the server record stream (an entry of OurStreams) from the monitor of to; true when
    // the server took the request. PulseAudio moves the stream before it answers. On PipeWire
    // the policy (wireplumber) moves it when the stream's target in the "default" metadata
    // changes. pipewire-pulse's move request sets two targets there one after the other, and
    // wireplumber 0.4 left the stream where it was after 4 of 20 such requests on the test
    // machine; the one target it follows (target.object: the new node's serial) set alone, as
    // the desktop's own sound settings set it, moved the stream 70 times out of 70.
    bool MoveStream(const QJsonObject& stream, const VirtualOutput& to) {
        if (SoundServer::CurrentKind() == SoundServer::Kind::PulseAudio) {
            bool ok = false;
            _server.Pactl({QStringLiteral("move-source-output"),
                           QString::number(stream[QStringLiteral("index")].toInt()),
                           to.MonitorSource()},
                          &ok);
            return ok;
        }
        QString serial;
        for (const QJsonValue& sink : List("sinks"))
            if (sink[QStringLiteral("name")].toString() == to.SinkName())
                serial =
                    sink[QStringLiteral("properties")][QStringLiteral("object.serial")].toString();
        const QString node =
            stream[QStringLiteral("properties")][QStringLiteral("object.id")].toString();
        EXPECT_FALSE(serial.isEmpty() || node.isEmpty()) << "no PipeWire ids for the move";
        QProcess metadata;
        metadata.start(QStringLiteral("pw-metadata"),
                       {node, QStringLiteral("target.object"), serial, QStringLiteral("Spa:Id")});
        return metadata.waitForFinished(10000) && metadata.exitStatus() == QProcess::NormalExit &&
               metadata.exitCode() == 0;
    }

    SoundServer _server;
    WaveInPulse _waveIn;
};

// Interleaved stereo frames of a sine of hz at rate: left = amplitudeL * sin, right likewise.
std::vector<int16_t> StereoSine(double hz, int rate, double seconds, double amplitudeL,
                                double amplitudeR) {
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> samples(2 * frames);
    for (size_t n = 0; n < frames; ++n) {
        const double s = std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate);
        samples[2 * n] = static_cast<int16_t>(std::lround(amplitudeL * s));
        samples[2 * n + 1] = static_cast<int16_t>(std::lround(amplitudeR * s));
    }
    return samples;
}

bool Loud(int16_t sample) {
    return std::abs(sample) > 1000;
}

// The samples from the first loud one on (none when nothing loud arrived).
std::vector<int16_t> FromSignal(const std::vector<int16_t>& samples) {
    const auto first = std::find_if(samples.begin(), samples.end(), Loud);
    return std::vector<int16_t>(first, samples.end());
}

TEST_F(WaveInPulseTest, DeviceListHoldsTheInputsThenOneMonitorPerOutputByFriendlyName) {
    VirtualOutput out(_server, QStringLiteral("list"));
    ASSERT_TRUE(out.IsValid());
    ASSERT_TRUE(out.AddSource());
    ASSERT_GE(WaitForDevice(out.SourceDescription()), 0);
    ASSERT_GE(WaitForDevice(out.MonitorFriendlyName()), 0);

    const QStringList names = _waveIn.FriendlyNames().value_or(QStringList());
    const QString monitorPrefix = QStringLiteral("Monitor of ");
    const auto firstMonitor = std::find_if(names.begin(), names.end(), [&](const QString& name) {
        return name.startsWith(monitorPrefix);
    });
    const auto nInputs = static_cast<int>(firstMonitor - names.begin());
    // Inputs first, then only monitors: one per output, none of the server's own monitor
    // sources among the inputs.
    EXPECT_LT(names.indexOf(out.SourceDescription()), nInputs);
    EXPECT_GE(names.indexOf(out.MonitorFriendlyName()), nInputs);
    EXPECT_TRUE(std::all_of(firstMonitor, names.end(),
                            [&](const QString& name) { return name.startsWith(monitorPrefix); }));
    EXPECT_EQ(names.count(out.MonitorFriendlyName()), 1);
    int nSinks = 0;
    int nCaptureSources = 0;
    for (const QJsonValue& sink : List("sinks"))
        nSinks += sink[QStringLiteral("monitor_source")].toString().isEmpty() ? 0 : 1;
    for (const QJsonValue& source : List("sources"))
        nCaptureSources +=
            source[QStringLiteral("monitor_source")].toString().isEmpty() &&
                    !source[QStringLiteral("name")].toString().endsWith(QStringLiteral(".monitor"))
                ? 1
                : 0;
    EXPECT_EQ(names.size() - nInputs, nSinks);
    EXPECT_EQ(nInputs, nCaptureSources);

    // Product names are the same names cut to 31 characters; the endpoints give them whole.
    ASSERT_EQ(_waveIn.GetNumDevs(), static_cast<uint32_t>(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        QString product;
        ASSERT_EQ(_waveIn.GetDevCaps(static_cast<uint32_t>(i), &product), MMSYSERR_NOERROR);
        EXPECT_EQ(product, names[i].left(WaveIn::kMaxProductName));
    }
    ASSERT_GT(out.MonitorFriendlyName().size(), WaveIn::kMaxProductName);
    QString product;
    EXPECT_EQ(_waveIn.GetDevCaps(static_cast<uint32_t>(names.size()), &product),
              MMSYSERR_BADDEVICEID);
    PulseEndpoints endpoints(_waveIn);
    QList<QVariant> listed;
    ASSERT_EQ(endpoints.List(&listed), AudioEndpoints::Result::Ok);
    QStringList listedNames;
    for (const QVariant& name : listed)
        listedNames.append(name.toString());
    EXPECT_EQ(listedNames, names);

    // The default output's monitor follows the server's default output. PipeWire's policy
    // takes a moment to make a new default its own.
    const QString previousDefault = _server.Pactl({QStringLiteral("get-default-sink")});
    _server.Pactl({QStringLiteral("set-default-sink"), out.SinkName()});
    for (int i = 0;
         i < 200 && _server.Pactl({QStringLiteral("get-default-sink")}) != out.SinkName(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The index is into the list as it stands: other tests' devices come and go on the same
    // server meanwhile, so it is read again until the list stayed the same around it.
    std::optional<uint32_t> defaultMonitor;
    QStringList around;
    for (int attempt = 0; attempt < 10; ++attempt) {
        around = _waveIn.FriendlyNames().value_or(QStringList());
        defaultMonitor = _waveIn.DefaultMonitorDevice();
        if (_waveIn.FriendlyNames().value_or(QStringList()) == around)
            break;
    }
    _server.Pactl({QStringLiteral("set-default-sink"), previousDefault});
    ASSERT_TRUE(defaultMonitor.has_value());
    EXPECT_EQ(around.value(static_cast<qsizetype>(*defaultMonitor)), out.MonitorFriendlyName());
}

TEST_F(WaveInPulseTest, OpenReportsWhyItCannotOpen) {
    ASSERT_GT(_waveIn.GetNumDevs(), 0u);
    WaveFormat good;
    good.wFormatTag = WaveIn::WAVE_FORMAT_PCM;
    good.nChannels = 1;
    good.nSamplesPerSec = 11025;
    good.nBlockAlign = 2;
    good.nAvgBytesPerSec = 22050;
    good.wBitsPerSample = 16;
    WaveFormat eightBit = good;
    eightBit.wBitsPerSample = 8;
    eightBit.nBlockAlign = 1;
    eightBit.nAvgBytesPerSec = 11025;
    WaveFormat inconsistent = good;
    inconsistent.nAvgBytesPerSec = 11025;
    WaveFormat notPcm = good;
    notPcm.wFormatTag = 3;
    WaveFormat tooFast = good;
    tooFast.nSamplesPerSec = 100'000'000;
    tooFast.nAvgBytesPerSec = 200'000'000;
    const auto noop = [](HWaveIn, uint32_t, uintptr_t, uintptr_t, uintptr_t) {};
    const uint32_t none = _waveIn.GetNumDevs();
    const struct {
        const char* what;
        uint32_t device;
        WaveFormat format;
        WaveInProc callback;
        uint32_t flags;
        uint32_t expected;
    } cases[] = {
        {"no such device", none, good, nullptr, WaveIn::CALLBACK_NULL, MMSYSERR_BADDEVICEID},
        {"query of no such device", none, good, nullptr, WaveIn::WAVE_FORMAT_QUERY,
         MMSYSERR_BADDEVICEID},
        {"8 bits", 0, eightBit, nullptr, WaveIn::CALLBACK_NULL, WAVERR_BADFORMAT},
        {"inconsistent byte rate", 0, inconsistent, nullptr, WaveIn::CALLBACK_NULL,
         WAVERR_BADFORMAT},
        {"not PCM", 0, notPcm, nullptr, WaveIn::CALLBACK_NULL, WAVERR_BADFORMAT},
        {"rate beyond the server's", 0, tooFast, nullptr, WaveIn::CALLBACK_NULL, WAVERR_BADFORMAT},
        {"unknown callback kind", 0, good, nullptr, 0x50000, MMSYSERR_INVALFLAG},
        {"unknown flag", 0, good, nullptr, 0x0100, MMSYSERR_INVALFLAG},
        {"function without function", 0, good, nullptr, WaveIn::CALLBACK_FUNCTION,
         MMSYSERR_INVALPARAM},
        {"format query only", 0, good, nullptr, WaveIn::WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWaveIn h = 1;
        EXPECT_EQ(_waveIn.Open(&h, c.device, &c.format, c.callback, 0, c.flags), c.expected);
        EXPECT_EQ(h, 0u);
    }
    EXPECT_TRUE(OurStreams().empty()) << "a failed open or a query left a stream behind";

    // The device check: open without notification and close at once; the handle dies with it.
    HWaveIn h = 0;
    ASSERT_EQ(_waveIn.Open(&h, 0, &good, nullptr, 0, WaveIn::CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(_waveIn.Close(h), MMSYSERR_NOERROR);
    EXPECT_EQ(_waveIn.Close(h), MMSYSERR_INVALHANDLE);
    ASSERT_EQ(_waveIn.Open(&h, 0, &good, +noop, 0,
                           WaveIn::CALLBACK_FUNCTION | WaveIn::WAVE_FORMAT_DIRECT),
              MMSYSERR_NOERROR);
    EXPECT_EQ(_waveIn.Close(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(OurStreams().empty()) << "a closed device left its stream behind";
}

TEST_F(WaveInPulseTest, BuffersComeBackFullInOrderOnTheNotificationThreadAndResetReturnsTheRest) {
    VirtualOutput out(_server, QStringLiteral("buffers"));
    ASSERT_TRUE(out.IsValid());
    const int device = WaitForDevice(out.MonitorFriendlyName());
    ASSERT_GE(device, 0);
    constexpr int kCount = 4;
    Recorder recorder(_waveIn, kCount);
    ASSERT_EQ(recorder.Open(static_cast<uint32_t>(device), 11025), MMSYSERR_NOERROR);
    const HWaveIn h = recorder.Handle();
    std::vector<WaveHdr>& hdr = recorder.Headers();
    WaveHdr unprepared = hdr[0];
    unprepared.dwFlags = 0;
    EXPECT_EQ(_waveIn.AddBuffer(h, &unprepared), WAVERR_UNPREPARED);
    ASSERT_EQ(recorder.Start(false), MMSYSERR_NOERROR);
    ASSERT_TRUE(recorder.WaitForFull(2));
    EXPECT_EQ(_waveIn.UnprepareHeader(h, &hdr[kCount - 1]), WAVERR_STILLPLAYING);
    EXPECT_EQ(_waveIn.Close(h), WAVERR_STILLPLAYING);
    ASSERT_EQ(_waveIn.Reset(h), MMSYSERR_NOERROR);

    // Every buffer is back once Reset returns, in the order added, all on one thread that is
    // not the caller's; the first ones full, the last one not.
    const std::vector<Recorder::Returned> returned = recorder.ReturnedBuffers();
    ASSERT_EQ(returned.size(), static_cast<size_t>(kCount));
    for (int b = 0; b < kCount; ++b) {
        EXPECT_EQ(returned[b].user, static_cast<uintptr_t>(b));
        EXPECT_NE(returned[b].thread, std::this_thread::get_id());
        EXPECT_EQ(returned[b].thread, returned[0].thread);
        EXPECT_EQ(hdr[b].dwFlags & WaveIn::WHDR_DONE, WaveIn::WHDR_DONE);
        EXPECT_EQ(hdr[b].dwFlags & WaveIn::WHDR_INQUEUE, 0u);
    }
    EXPECT_EQ(returned[0].bytes, 2048u);
    EXPECT_EQ(returned[1].bytes, 2048u);
    EXPECT_LT(returned[kCount - 1].bytes, 2048u);
    EXPECT_EQ(recorder.Close(), MMSYSERR_NOERROR);
    const std::vector<Recorder::Message> messages = recorder.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].msg, WaveIn::WIM_OPEN);
    EXPECT_EQ(messages[1].msg, WaveIn::WIM_CLOSE);
}

TEST_F(WaveInPulseTest, FullBuffersCarryTheCaptureTimeOfTheirLastSampleFromTheServer) {
    VirtualOutput out(_server, QStringLiteral("ctime"));
    ASSERT_TRUE(out.IsValid());
    ASSERT_TRUE(out.AddSource());
    constexpr uint32_t kBytesPerSecond = 11025 * 2; // mono, 16 bits
    const struct {
        const char* what;
        QString device;
        int buffers;
        uint32_t bytes;
    } cases[] = {
        {"capture source", out.SourceDescription(), 3, 2048},
        // The server's time of a monitor is when its output plays the sample: later than it
        // reaches us.
        {"monitor", out.MonitorFriendlyName(), 3, 2048},
        // Many buffers end inside one chunk, each at its own time.
        {"capture source, small buffers", out.SourceDescription(), 40, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int device = WaitForDevice(c.device);
        ASSERT_GE(device, 0);
        // A second and a bit of recording.
        const size_t nFull = (kBytesPerSecond * 11 / 10 + c.bytes - 1) / c.bytes;
        Recorder recorder(_waveIn, c.buffers, c.bytes);
        ASSERT_EQ(recorder.Open(static_cast<uint32_t>(device), 11025), MMSYSERR_NOERROR);
        ASSERT_EQ(recorder.Start(), MMSYSERR_NOERROR);
        ASSERT_TRUE(recorder.WaitForFull(nFull));
        ASSERT_EQ(recorder.Close(), MMSYSERR_NOERROR);

        std::vector<Recorder::Returned> full = recorder.ReturnedBuffers();
        std::erase_if(full, [&](const Recorder::Returned& r) { return r.bytes != c.bytes; });
        ASSERT_GE(full.size(), nFull);
        // Unknown only until the server has answered the layer's first timing request: a round
        // trip after the first chunk.
        const auto firstKnown =
            std::find_if(full.begin(), full.end(), [](const auto& r) { return r.captureNs != 0; });
        ASSERT_LT(firstKnown - full.begin(), static_cast<ptrdiff_t>(nFull / 4));
        for (auto r = firstKnown; r != full.end(); ++r) {
            SCOPED_TRACE(testing::Message() << "full buffer " << (r - full.begin()));
            ASSERT_NE(r->captureNs, 0);
            const auto age = std::chrono::nanoseconds(r->when.time_since_epoch()) -
                             std::chrono::nanoseconds(r->captureNs);
            EXPECT_GE(age.count(), 0) << "captured after it came back";
            EXPECT_LT(age, std::chrono::seconds(1));
            if (r != firstKnown) {
                EXPECT_NE(r->captureNs, (r - 1)->captureNs) << "two buffers end at one sample";
            }
        }
        // Apart by their duration: on average over the second, within what the server's
        // interpolation can be off by at one end (a fragment).
        const double spanNs = static_cast<double>(full.back().captureNs - firstKnown->captureNs);
        const double expectedNs = 1e9 * static_cast<double>(c.bytes) *
                                  static_cast<double>(full.end() - 1 - firstKnown) /
                                  kBytesPerSecond;
        EXPECT_NEAR(spanNs / expectedNs, 1.0, 0.25) << "over " << expectedNs / 1e6 << " ms";
    }
}

TEST_F(WaveInPulseTest, StopReturnsThePartBufferAndStartGoesOnIntoTheRest) {
    VirtualOutput out(_server, QStringLiteral("stop"));
    ASSERT_TRUE(out.IsValid());
    const int device = WaitForDevice(out.MonitorFriendlyName());
    ASSERT_GE(device, 0);
    // Small buffers: one fragment fills many of them, so some are still empty when Stop comes.
    // Nearly two seconds of them, so that they are, also when this thread gets no processor for a
    // while on a busy machine (40, a fifth of a second, were once all full by then).
    Recorder recorder(_waveIn, 400, 100);
    ASSERT_EQ(recorder.Open(static_cast<uint32_t>(device), 11025), MMSYSERR_NOERROR);
    ASSERT_EQ(recorder.Start(false), MMSYSERR_NOERROR);
    ASSERT_TRUE(recorder.WaitForFull(3));
    ASSERT_EQ(_waveIn.Stop(recorder.Handle()), MMSYSERR_NOERROR);
    const std::vector<Recorder::Returned> stopped = recorder.ReturnedBuffers();
    ASSERT_LT(stopped.size(), 400u) << "Stop must leave the empty buffers queued";
    for (size_t i = 0; i + 1 < stopped.size(); ++i)
        EXPECT_EQ(stopped[i].bytes, 100u);
    ASSERT_EQ(_waveIn.Start(recorder.Handle()), MMSYSERR_NOERROR);
    ASSERT_TRUE(recorder.WaitForFull(stopped.size() + 2));
    const std::vector<Recorder::Returned> returned = recorder.ReturnedBuffers();
    for (size_t i = 0; i < returned.size(); ++i)
        EXPECT_EQ(returned[i].user, i);
}

TEST_F(WaveInPulseTest, ToneIntoAnOutputArrivesThroughItsMonitorInTheRightBin) {
    const struct {
        int rate;
        int bin;
    } cases[] = {{11025, 46}, {48000, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        VirtualOutput out(_server, QStringLiteral("tone"), c.rate);
        ASSERT_TRUE(out.IsValid());
        const int device = WaitForDevice(out.MonitorFriendlyName());
        ASSERT_GE(device, 0);
        Recorder recorder(_waveIn);
        ASSERT_EQ(recorder.Open(static_cast<uint32_t>(device), static_cast<uint32_t>(c.rate)),
                  MMSYSERR_NOERROR);
        ASSERT_EQ(recorder.Start(), MMSYSERR_NOERROR);
        constexpr size_t kTransformPoints = 512;
        const double hz = c.bin * static_cast<double>(c.rate) / kTransformPoints;
        ASSERT_TRUE(out.Play(StereoSine(hz, c.rate, 10.0, 16000, 16000)));
        constexpr size_t kBlocks = 6;
        ASSERT_TRUE(recorder.WaitForSamples([](const std::vector<int16_t>& samples) {
            return FromSignal(samples).size() >= (kBlocks + 1) * kTransformPoints;
        }));
        const std::vector<int16_t> signal = FromSignal(recorder.Samples());
        TestRecord transform;
        transform.Init(static_cast<uint32_t>(c.rate));
        // The block where the tone begins is skipped: it is not a steady tone.
        for (size_t b = 1; b <= kBlocks; ++b) {
            transform.Transform(signal.data() + b * kTransformPoints);
            const auto peak = std::max_element(transform._vMagnitude.begin() + 1,
                                               transform._vMagnitude.begin() + 256);
            EXPECT_EQ(peak - transform._vMagnitude.begin(), c.bin) << "block " << b;
        }
    }
}

TEST_F(WaveInPulseTest, MonoIsTheMeanOfTheChannelsSoAFullScaleSineReadsTheSameOnEveryServer) {
    const double full = 32767.0;
    const struct {
        const char* what;
        int rate;
        double left;
        double right;
        double gain; // of the recorded mono against a full-scale sine
    } cases[] = {
        {"both channels", 11025, full, full, 1.0},
        {"both channels at 48000 Hz", 48000, full, full, 1.0},
        {"left only", 11025, full, 0.0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualOutput out(_server, QStringLiteral("level"), c.rate);
        ASSERT_TRUE(out.IsValid());
        const int device = WaitForDevice(out.MonitorFriendlyName());
        ASSERT_GE(device, 0);
        Recorder recorder(_waveIn);
        ASSERT_EQ(recorder.Open(static_cast<uint32_t>(device), static_cast<uint32_t>(c.rate)),
                  MMSYSERR_NOERROR);
        ASSERT_EQ(recorder.Start(), MMSYSERR_NOERROR);
        ASSERT_TRUE(out.Play(StereoSine(997.0, c.rate, 10.0, c.left, c.right)));
        // Two seconds of steady tone, after the first 0.2 s of it, in quarters: a player that
        // falls behind on a loaded machine leaves a gap of silence, which only lowers a quarter's
        // level, so the loudest quarter is the level of the tone.
        const auto skip = static_cast<size_t>(c.rate / 5);
        const auto quarter = static_cast<size_t>(c.rate / 4);
        ASSERT_TRUE(recorder.WaitForSamples([&](const std::vector<int16_t>& samples) {
            return FromSignal(samples).size() >= skip + 8 * quarter;
        }));
        const std::vector<int16_t> signal = FromSignal(recorder.Samples());
        double rms = 0.0;
        for (size_t q = 0; q < 8; ++q) {
            double sum = 0.0;
            for (size_t n = skip + q * quarter; n < skip + (q + 1) * quarter; ++n)
                sum += static_cast<double>(signal[n]) * signal[n];
            rms = std::max(rms, std::sqrt(sum / static_cast<double>(quarter)));
        }
        const double expected = c.gain * full / std::numbers::sqrt2;
        const double db = 20.0 * std::log10(rms / expected);
        RecordProperty(std::string("level_db_") + std::to_string(c.rate), std::to_string(db));
        EXPECT_NEAR(db, 0.0, 0.1) << "rms " << rms << ", expected " << expected;
    }
}

// Fewer, larger deliveries: the server is asked for fragments of several buffers, also while
// recording, and every buffer still comes back full, in order.
TEST_F(WaveInPulseTest, SeveralBuffersAtATimeAreAskedOfTheServerWhileRecording) {
    VirtualOutput out(_server, QStringLiteral("gather"));
    ASSERT_TRUE(out.IsValid());
    const int device = WaitForDevice(out.MonitorFriendlyName());
    ASSERT_GE(device, 0);
    constexpr int kCount = 3;
    Recorder recorder(_waveIn, kCount);
    ASSERT_EQ(recorder.Open(static_cast<uint32_t>(device), 48000), MMSYSERR_NOERROR);
    const auto fragmentFrames = [&] {
        WaveInPulse::Status status;
        return _waveIn.GetStatus(recorder.Handle(), &status) == MMSYSERR_NOERROR
                   ? status.nFragmentFrames
                   : 0u;
    };
    EXPECT_EQ(fragmentFrames(), 1024u); // one buffer: 2048 bytes of 16-bit mono
    ASSERT_EQ(recorder.Start(), MMSYSERR_NOERROR);
    ASSERT_TRUE(recorder.WaitForFull(2));
    ASSERT_EQ(_waveIn.SetDeliveryBuffers(recorder.Handle(), 4), MMSYSERR_NOERROR);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (fragmentFrames() != 4096u && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(fragmentFrames(), 4096u);
    const size_t full = recorder.FullCount();
    ASSERT_TRUE(recorder.WaitForFull(full + 9));
    const std::vector<Recorder::Returned> returned = recorder.ReturnedBuffers();
    for (size_t b = 0; b < returned.size(); ++b) {
        EXPECT_EQ(returned[b].bytes, 2048u) << b;
        EXPECT_EQ(returned[b].user, b % kCount) << b;
    }
    EXPECT_EQ(_waveIn.SetDeliveryBuffers(0, 4), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveInPulseTest, StreamCarriesTheApplicationsNameIconAndRole) {
    VirtualOutput out(_server, QStringLiteral("props"));
    ASSERT_TRUE(out.IsValid());
    const int device = WaitForDevice(out.MonitorFriendlyName());
    ASSERT_GE(device, 0);
    Recorder recorder(_waveIn);
    ASSERT_EQ(recorder.Open(static_cast<uint32_t>(device), 11025), MMSYSERR_NOERROR);
    // Open makes the stream; the server runs it only from Start on.
    std::vector<QJsonObject> streams = OurStreams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(streams[0][QStringLiteral("corked")].toBool());
    ASSERT_EQ(recorder.Start(), MMSYSERR_NOERROR);
    ASSERT_TRUE(recorder.WaitForFull(1));

    streams = OurStreams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_FALSE(streams[0][QStringLiteral("corked")].toBool());
    const QJsonObject props = streams[0][QStringLiteral("properties")].toObject();
    EXPECT_EQ(props[QStringLiteral("application.name")].toString(), QStringLiteral("Orvane"));
    EXPECT_EQ(props[QStringLiteral("application.icon_name")].toString(), QStringLiteral("orvane"));
    EXPECT_EQ(props[QStringLiteral("media.role")].toString(), QStringLiteral("production"));
    EXPECT_EQ(streams[0][QStringLiteral("source")].toInt(), SourceIndex(out.MonitorSource()));
}

TEST_F(WaveInPulseTest, MoveByTheServerIsReportedWithTheSourceNowRecorded) {
    VirtualOutput quiet(_server, QStringLiteral("from"));
    VirtualOutput playing(_server, QStringLiteral("to"));
    ASSERT_TRUE(quiet.IsValid() && playing.IsValid());
    const int device = WaitForDevice(quiet.MonitorFriendlyName());
    ASSERT_GE(device, 0);
    ASSERT_GE(WaitForDevice(playing.MonitorFriendlyName()), 0);
    ASSERT_TRUE(playing.Play(StereoSine(1000.0, 11025, 30.0, 16000, 16000)));
    Recorder recorder(_waveIn);
    ASSERT_EQ(recorder.Open(static_cast<uint32_t>(device), 11025), MMSYSERR_NOERROR);
    ASSERT_EQ(recorder.Start(), MMSYSERR_NOERROR);
    ASSERT_TRUE(recorder.WaitForFull(2));
    EXPECT_TRUE(FromSignal(recorder.Samples()).empty());

    // As the desktop's sound settings do when the user picks another source for us.
    const std::vector<QJsonObject> streams = OurStreams();
    ASSERT_EQ(streams.size(), 1u);
    ASSERT_TRUE(MoveStream(streams[0], playing));
    const QString stream = QString::number(streams[0][QStringLiteral("index")].toInt());
    // The wait ends with the server's word; the limit is only for a move that never comes (on
    // a busy machine PipeWire's policy has taken several seconds).
    ASSERT_TRUE(recorder.WaitForMessage(WaveInPulse::WIM_MOVED, std::chrono::seconds(30)))
        << "the server now records stream " << stream.toStdString() << " from source "
        << OurStreams().at(0)[QStringLiteral("source")].toInt() << ", the new one is "
        << SourceIndex(playing.MonitorSource());
    WaveInPulse::Status status;
    ASSERT_EQ(_waveIn.GetStatus(recorder.Handle(), &status), MMSYSERR_NOERROR);
    EXPECT_EQ(status.state, WaveInPulse::Status::State::Recording);
    EXPECT_EQ(status.source, playing.MonitorSource().toStdString());
    EXPECT_EQ(status.friendlyName, playing.MonitorFriendlyName());
    EXPECT_EQ(status.nMoves, 1);
    // What is recorded now is what the new name says.
    EXPECT_TRUE(recorder.WaitForSamples(
        [](const std::vector<int16_t>& samples) { return FromSignal(samples).size() > 2048; }));
}

TEST_F(WaveInPulseTest, SourceRemovedWhileRecordingIsReportedAsAMoveOrAnEnd) {
    VirtualOutput out(_server, QStringLiteral("unplug"));
    ASSERT_TRUE(out.IsValid());
    ASSERT_TRUE(out.AddSource());
    const int device = WaitForDevice(out.SourceDescription());
    ASSERT_GE(device, 0);
    Recorder recorder(_waveIn);
    ASSERT_EQ(recorder.Open(static_cast<uint32_t>(device), 11025), MMSYSERR_NOERROR);
    ASSERT_EQ(recorder.Start(), MMSYSERR_NOERROR);
    ASSERT_TRUE(recorder.WaitForFull(2));

    out.RemoveSource();
    ASSERT_TRUE(recorder.WaitUntilMessage([](const Recorder::Message& m) {
        return m.msg == WaveInPulse::WIM_MOVED || m.msg == WaveInPulse::WIM_GONE;
    })) << "the layer said nothing about the vanished source";
    WaveInPulse::Status status;
    ASSERT_EQ(_waveIn.GetStatus(recorder.Handle(), &status), MMSYSERR_NOERROR);
    RecordProperty("outcome",
                   status.state == WaveInPulse::Status::State::Recording ? "moved" : "ended");
    if (status.state == WaveInPulse::Status::State::Recording) {
        // Moved: the status names a source that exists, and recording goes on from it.
        EXPECT_NE(status.source, out.SourceName().toStdString());
        EXPECT_FALSE(status.friendlyName.isEmpty());
        EXPECT_NE(status.friendlyName, out.SourceDescription());
        const size_t full = recorder.FullCount();
        EXPECT_TRUE(recorder.WaitForFull(full + 2));
    } else {
        // Ended: said once, every buffer back, nothing more accepted.
        EXPECT_EQ(status.state, WaveInPulse::Status::State::SourceGone);
        const std::vector<Recorder::Message> messages = recorder.Messages();
        EXPECT_EQ(std::count_if(
                      messages.begin(), messages.end(),
                      [](const Recorder::Message& m) { return m.msg == WaveInPulse::WIM_GONE; }),
                  1);
        EXPECT_EQ(messages.back().param1, WaveInPulse::kSourceGone);
        EXPECT_EQ(_waveIn.AddBuffer(recorder.Handle(), &recorder.Headers()[0]), MMSYSERR_NODRIVER);
    }
    EXPECT_EQ(recorder.Close(), MMSYSERR_NOERROR);
}

} // namespace
