/*
 * Plays float frames through one blocking libpulse stream: Open creates it, Write feeds it, Drain
 * waits until it has been heard and Close discards it. A null _pStream means closed, and the
 * playing calls then return at once. A failed Write or Drain stores its message but keeps the
 * stream, which stays allocated until Close, the next Open or the destructor.
 */
#include "platform/audio/PulsePlayback.h"

#include <pulse/error.h>
#include <pulse/simple.h>

PulsePlayback::~PulsePlayback() {
    Close();
}

bool PulsePlayback::Open(int rate, int channels, const std::string& sink, int bufferMs) {
    Close();
    _error.clear();
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_FLOAT32NE;
    sampleFormat.rate = static_cast<uint32_t>(rate);
    sampleFormat.channels = static_cast<uint8_t>(channels);
    if (!pa_sample_spec_valid(&sampleFormat)) {
        _error = "cannot play " + std::to_string(channels) + " channels at " +
                 std::to_string(rate) + " Hz to the output";
        return false;
    }
    // Only bufferMs waits in the server: the rest of the server's values as it likes them.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // The target length is in bytes: 20 ms of stereo at 48000 Hz is 960 frames of 8 bytes, so
    // 7680.
    attr.tlength =
        static_cast<uint32_t>(pa_usec_to_bytes(pa_usec_t(bufferMs) * 1000, &sampleFormat));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int code = 0;
    _pStream =
        pa_simple_new(nullptr, "Orvane", PA_STREAM_PLAYBACK, sink.empty() ? nullptr : sink.c_str(),
                      "Audio file", &sampleFormat, nullptr, &attr, &code);
    if (_pStream == nullptr) {
        _error = std::string("cannot play to the output: ") + pa_strerror(code);
        return false;
    }
    _nChannels = channels;
    return true;
}

bool PulsePlayback::Write(const float* pFrames, size_t nFrames) {
    if (_pStream == nullptr)
        return false;
    int code = 0;
    // libpulse counts bytes, not frames: 480 stereo frames are 480 * 2 * 4 = 3840 bytes.
    if (pa_simple_write(_pStream, pFrames, nFrames * size_t(_nChannels) * sizeof(float), &code) <
        0) {
        _error = std::string("playing to the output stopped: ") + pa_strerror(code);
        return false;
    }
    return true;
}

int64_t PulsePlayback::LatencyUs() {
    if (_pStream == nullptr)
        return 0;
    int code = 0;
    const pa_usec_t latency = pa_simple_get_latency(_pStream, &code);
    // libpulse reports failure as the largest unsigned value, which must not reach the caller as a
    // time.
    return latency == static_cast<pa_usec_t>(-1) ? 0 : static_cast<int64_t>(latency);
}

bool PulsePlayback::Drain() {
    if (_pStream == nullptr)
        return false;
    int code = 0;
    if (pa_simple_drain(_pStream, &code) < 0) {
        _error = std::string("playing to the output stopped: ") + pa_strerror(code);
        return false;
    }
    return true;
}

void PulsePlayback::Close() {
    if (_pStream == nullptr)
        return;
    int code = 0;
    // Flushing discards the queued audio; its result is ignored because the stream is freed either
    // way.
    pa_simple_flush(_pStream, &code);
    pa_simple_free(_pStream);
    _pStream = nullptr;
}
