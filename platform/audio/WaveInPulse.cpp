#include "platform/audio/WaveInPulse.h"

#include "platform/audio/CaptureTime.h"
#include "platform/audio/MonoMix.h"
#include "platform/audio/PulseServer.h"
#include "platform/audio/SampleConvert.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

using namespace WaveInResult;
using namespace WaveIn;

namespace {

// The layer records 16-bit PCM only, and the format must be consistent in itself and within
// what the server can describe.
bool IsRecordableFormat(const WaveFormat& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 16 && f.nChannels >= 1 &&
           f.nChannels <= PA_CHANNELS_MAX && f.nSamplesPerSec >= 1 &&
           f.nSamplesPerSec <= PA_RATE_MAX && f.nBlockAlign == f.nChannels * 2u &&
           f.nAvgBytesPerSec == uint64_t{f.nBlockAlign} * f.nSamplesPerSec;
}

// A channel's position as the user knows it: "Left" and "Right" for the front pair of a stereo
// source, the server's own words for the rest ("Rear Left", "Aux 3"); empty for none.
QString PositionName(pa_channel_position_t position) {
    switch (position) {
    case PA_CHANNEL_POSITION_FRONT_LEFT:
        return QStringLiteral("Left");
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
        return QStringLiteral("Right");
    case PA_CHANNEL_POSITION_FRONT_CENTER:
        return QStringLiteral("Center");
    case PA_CHANNEL_POSITION_INVALID:
        return QString();
    default:
        break;
    }
    const char* pretty = pa_channel_position_to_pretty_string(position);
    return pretty ? QString::fromUtf8(pretty) : QString();
}

// The capture block the server is asked to deliver in one fragment: 1024 frames, 2048 bytes of
// one channel, whatever the channel count.
constexpr size_t kBlockFrames = 1024;

} // namespace

// One open device: a record stream on the connection's context and the buffers it fills.
class WaveInPulse::Device {
public:
    Device(PulseServer& server, WaveInProc callback, uintptr_t instance)
        : _server(server), _callback(callback), _instance(instance) {}
    ~Device() = default; // the stream is let go by a failed Connect or by Close

    HWaveIn Handle() { return reinterpret_cast<HWaveIn>(this); }

    // Makes the record stream of source in format and waits until the server accepted or
    // refused it. On failure nothing is left of it. UI thread.
    uint32_t Connect(const PulseServer::Source& source, const WaveFormat& format) {
        PulseServer::Lock lock(_server);
        pa_context* pContext = _server.ConnectLocked();
        if (!pContext)
            return MMSYSERR_NODRIVER;

        // A mono open records the source's own channels and mixes them here; other counts are
        // the server's to map. A float source (PipeWire's are) is recorded as float and
        // converted here: converting for us costs PipeWire about as much again as the rest of
        // our stream (scripts/measure.sh --server pipewire), the conversion here next to nothing.
        // More than one channel but fewer than the source has: the source's channels are
        // recorded and the first ones kept, so channel n is the source's channel n (the server's
        // remix would fold the others in).
        const unsigned sourceChannels = source.channelMap.channels;
        _bMix = format.nChannels == 1 && sourceChannels > 1;
        _bFloat = source.sampleFormat == PA_SAMPLE_FLOAT32NE;
        _nOutChannels = format.nChannels;
        _nStreamChannels = format.nChannels < sourceChannels ? sourceChannels : format.nChannels;
        _nBytesPerSecond = format.nAvgBytesPerSec;
        const pa_sample_spec spec{_bFloat ? PA_SAMPLE_FLOAT32NE : PA_SAMPLE_S16NE,
                                  format.nSamplesPerSec, static_cast<uint8_t>(_nStreamChannels)};
        pa_channel_map map = source.channelMap;
        if (_nStreamChannels != sourceChannels)
            pa_channel_map_init_extend(&map, _nStreamChannels, PA_CHANNEL_MAP_DEFAULT);
        pa_proplist* pProps = pa_proplist_new();
        pa_proplist_sets(pProps, PA_PROP_MEDIA_ROLE, "production");
        _pStream = pa_stream_new_with_proplist(pContext, "Spectrum analysis", &spec, &map, pProps);
        pa_proplist_free(pProps);
        if (!_pStream)
            return WAVERR_BADFORMAT;
        pa_stream_set_state_callback(_pStream, &Device::OnState, this);
        pa_stream_set_read_callback(_pStream, &Device::OnRead, this);
        pa_stream_set_moved_callback(_pStream, &Device::OnMoved, this);
        pa_stream_set_latency_update_callback(_pStream, &Device::OnTimingUpdate, this);

        // One fragment per capture block (or per the blocks SetDelivery gathers): the first
        // block arrives one block after Start instead of after the server's default fragment
        // (up to two seconds).
        _nBlockFrames = kBlockFrames;
        _nFrameBytes = pa_frame_size(&spec);
        _vOut.reserve(_nBlockFrames * format.nChannels * 2);
        if (_bFloat && _nStreamChannels != _nOutChannels)
            _vMixIn.reserve(_nBlockFrames * _nStreamChannels * 2);
        const pa_buffer_attr attr = BufferAttr();
        // Capture times: the client library keeps the server's timing and interpolates it
        // between our timing requests (AskForTiming), so reading the latency per chunk costs no
        // round trip. Each capture time is worked out on its own: the interpolation need not
        // be held back to run monotonically.
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                           PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_NOT_MONOTONIC);
        if (pa_stream_connect_record(_pStream, source.sourceName.c_str(), &attr, flags) < 0) {
            ReleaseLocked();
            return MMSYSERR_ALLOCATED;
        }
        pa_stream* pStream = _pStream;
        _server.WaitLocked([pStream] { return pa_stream_get_state(pStream) != PA_STREAM_CREATING; },
                           PulseServer::kRequestTimeout);

        const pa_stream_state_t state = pa_stream_get_state(_pStream);
        uint32_t result = MMSYSERR_NOERROR;
        if (pa_context_get_state(pContext) != PA_CONTEXT_READY)
            result = MMSYSERR_NODRIVER;
        else if (state == PA_STREAM_CREATING)
            result = MMSYSERR_ERROR; // the server did not answer in time
        else if (state != PA_STREAM_READY)
            result = ResultOf(pa_context_errno(pContext));
        else if (source.sourceName != pa_stream_get_device_name(_pStream))
            result = MMSYSERR_BADDEVICEID; // the source vanished and the server chose another
        if (result != MMSYSERR_NOERROR) {
            ReleaseLocked();
            return result;
        }
        std::lock_guard buffers(_csBuffers);
        _source = source.sourceName;
        _bOpened = true;
        return MMSYSERR_NOERROR;
    }

    // UI thread: from now on the server sends nBlocks capture blocks at a time.
    void SetDelivery(uint32_t nBlocks) {
        PulseServer::Lock lock(_server);
        _nDeliveryBlocks = std::max<uint32_t>(1, nBlocks);
        if (!_pStream || pa_stream_get_state(_pStream) != PA_STREAM_READY)
            return; // Connect asks for it, or the stream is gone
        const pa_buffer_attr attr = BufferAttr();
        if (pa_operation* pOperation = pa_stream_set_buffer_attr(_pStream, &attr, nullptr, nullptr))
            pa_operation_unref(pOperation);
    }

    // With the loop's lock held: the record stream's buffer: fragments of the blocks wanted at
    // a time, the rest the server's choice.
    pa_buffer_attr BufferAttr() const {
        pa_buffer_attr attr;
        attr.maxlength = UINT32_MAX;
        attr.tlength = UINT32_MAX;
        attr.prebuf = UINT32_MAX;
        attr.minreq = UINT32_MAX;
        attr.fragsize = static_cast<uint32_t>(_nDeliveryBlocks * _nBlockFrames * _nFrameBytes);
        return attr;
    }

    // Loop thread, or with the loop's lock held: lets go of the stream; nothing of it calls back.
    void ReleaseLocked() {
        if (!_pStream)
            return;
        pa_stream_set_state_callback(_pStream, nullptr, nullptr);
        pa_stream_set_read_callback(_pStream, nullptr, nullptr);
        pa_stream_set_moved_callback(_pStream, nullptr, nullptr);
        pa_stream_set_latency_update_callback(_pStream, nullptr, nullptr);
        if (_pTimingRequest) {
            if (pa_operation_get_state(_pTimingRequest) == PA_OPERATION_RUNNING)
                pa_operation_cancel(_pTimingRequest);
            pa_operation_unref(_pTimingRequest);
            _pTimingRequest = nullptr;
        }
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(_pStream)))
            pa_stream_disconnect(_pStream);
        pa_stream_unref(_pStream);
        _pStream = nullptr;
    }

    // Ends the stream and waits (bounded) until the server has let it go, so that the source is
    // free again when Close returns. UI thread.
    void Close() {
        {
            PulseServer::Lock lock(_server);
            if (_pStream && PA_STREAM_IS_GOOD(pa_stream_get_state(_pStream))) {
                pa_stream_set_read_callback(_pStream, nullptr, nullptr);
                pa_stream_set_moved_callback(_pStream, nullptr, nullptr);
                pa_stream_set_latency_update_callback(_pStream, nullptr, nullptr);
                pa_stream_set_state_callback(
                    _pStream,
                    [](pa_stream*, void* pUser) { static_cast<PulseServer*>(pUser)->Signal(); },
                    &_server);
                pa_stream_disconnect(_pStream);
                pa_stream* pStream = _pStream;
                _server.WaitLocked(
                    [pStream] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(pStream)); },
                    PulseServer::kRequestTimeout);
            }
            ReleaseLocked();
        }
        _server.RunInLoop([this] { Notify(WIM_CLOSE, 0); });
    }

    void NotifyOpen() {
        _server.RunInLoop([this] { Notify(WIM_OPEN, 0); });
    }

    uint32_t Prepare(WaveHdr* pHdr) {
        std::lock_guard lock(_csBuffers);
        if (pHdr->dwFlags & WHDR_INQUEUE)
            return WAVERR_STILLPLAYING;
        pHdr->dwFlags |= WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }

    uint32_t Unprepare(WaveHdr* pHdr) {
        std::lock_guard lock(_csBuffers);
        if (pHdr->dwFlags & WHDR_INQUEUE)
            return WAVERR_STILLPLAYING;
        pHdr->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }

    uint32_t Add(WaveHdr* pHdr) {
        std::lock_guard lock(_csBuffers);
        if (!(pHdr->dwFlags & WHDR_PREPARED))
            return WAVERR_UNPREPARED;
        if (pHdr->dwFlags & WHDR_INQUEUE)
            return WAVERR_STILLPLAYING;
        if (!pHdr->lpData || pHdr->dwBufferLength == 0)
            return MMSYSERR_INVALPARAM;
        if (_gone != 0)
            return MMSYSERR_NODRIVER; // nothing would ever fill it
        pHdr->dwBytesRecorded = 0;
        pHdr->llCaptureNs = 0;
        pHdr->dwFlags = (pHdr->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        _queue.push_back(pHdr);
        return MMSYSERR_NOERROR;
    }

    // Recording begins once the server has confirmed the start: what it sent before (from
    // before Start) is dropped, and what it buffered meanwhile is flushed.
    uint32_t Start() {
        {
            std::lock_guard lock(_csBuffers);
            if (_gone != 0)
                return MMSYSERR_NODRIVER;
            if (_bStarted)
                return MMSYSERR_NOERROR;
            _bStartPending = true;
        }
        PulseServer::Lock lock(_server);
        if (!_pStream || pa_stream_get_state(_pStream) != PA_STREAM_READY)
            return MMSYSERR_NOERROR; // it failed meanwhile: WIM_GONE is on its way
        if (pa_operation* pOperation = pa_stream_flush(_pStream, nullptr, nullptr))
            pa_operation_unref(pOperation);
        if (pa_operation* pOperation = pa_stream_cork(_pStream, 0, &Device::OnUncorked, this))
            pa_operation_unref(pOperation);
        return MMSYSERR_NOERROR;
    }

    // Stops filling; a partly filled current buffer comes back, empty ones stay.
    void Stop() {
        _server.RunInLoop([this] {
            std::vector<WaveHdr*> done;
            {
                std::lock_guard lock(_csBuffers);
                _bStarted = false;
                _bStartPending = false;
                if (!_queue.empty() && _queue.front()->dwBytesRecorded > 0)
                    done.push_back(Complete());
            }
            Cork(true);
            Report(done);
        });
    }

    void Reset() {
        _server.RunInLoop([this] {
            Cork(true);
            Report(StopAndCompleteAll(0));
        });
    }

    bool HoldsBuffers() {
        std::lock_guard lock(_csBuffers);
        return !_queue.empty();
    }

    void GetStatus(Status* pStatus) {
        {
            PulseServer::Lock lock(_server);
            if (_pStream && pa_stream_get_state(_pStream) == PA_STREAM_READY)
                if (const pa_buffer_attr* pAttr = pa_stream_get_buffer_attr(_pStream))
                    pStatus->nFragmentFrames =
                        static_cast<uint32_t>(pAttr->fragsize / _nFrameBytes);
        }
        std::lock_guard lock(_csBuffers);
        pStatus->state = _gone == kServerGone   ? Status::State::ServerGone
                         : _gone == kSourceGone ? Status::State::SourceGone
                                                : Status::State::Recording;
        pStatus->source = _source;
        pStatus->nMoves = _nMoves;
    }

private:
    static uint32_t ResultOf(int error) {
        switch (error) {
        case PA_ERR_NOENTITY:
            return MMSYSERR_BADDEVICEID;
        case PA_ERR_NOTSUPPORTED:
        case PA_ERR_INVALID:
            return WAVERR_BADFORMAT;
        default:
            return MMSYSERR_ALLOCATED;
        }
    }

    // Loop thread or with the loop's lock held.
    void Cork(bool bCork) {
        if (!_pStream || pa_stream_get_state(_pStream) != PA_STREAM_READY)
            return;
        if (pa_operation* pOperation = pa_stream_cork(_pStream, bCork ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(pOperation);
    }

    // Takes the front buffer out of the queue and marks it done. Caller holds _csBuffers.
    WaveHdr* Complete() {
        WaveHdr* pHdr = _queue.front();
        _queue.pop_front();
        pHdr->dwFlags = (pHdr->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        return pHdr;
    }

    // Stops filling and takes every held buffer out, oldest first; gone (when not 0) marks the
    // device gone for that reason. Returns what to report.
    std::vector<WaveHdr*> StopAndCompleteAll(uintptr_t gone) {
        std::lock_guard lock(_csBuffers);
        _bStarted = false;
        _bStartPending = false;
        if (gone != 0)
            _gone = gone;
        std::vector<WaveHdr*> done;
        while (!_queue.empty())
            done.push_back(Complete());
        return done;
    }

    // Reports buffers in order, without holding _csBuffers: the callback adds buffers.
    void Report(const std::vector<WaveHdr*>& done) {
        for (WaveHdr* pHdr : done)
            Notify(WIM_DATA, reinterpret_cast<uintptr_t>(pHdr));
    }

    void Notify(uint32_t msg, uintptr_t param1) {
        if (_callback)
            _callback(Handle(), msg, _instance, param1, 0);
    }

    static void OnState(pa_stream* pStream, void* pUser) {
        auto* pDevice = static_cast<Device*>(pUser);
        pDevice->_server.Signal(); // Connect may be waiting
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(pStream)))
            return;
        {
            std::lock_guard lock(pDevice->_csBuffers);
            if (!pDevice->_bOpened || pDevice->_gone != 0)
                return; // Connect reports a refusal itself
        }
        // A failed context takes its streams with it: then the server went away. Otherwise the
        // server ended just this stream.
        const bool bServerUp =
            pa_context_get_state(pa_stream_get_context(pStream)) == PA_CONTEXT_READY;
        const uintptr_t why = bServerUp ? kSourceGone : kServerGone;
        pDevice->Report(pDevice->StopAndCompleteAll(why));
        pDevice->Notify(WIM_GONE, why);
    }

    // Loop thread: the server has started the stream (or failed to).
    static void OnUncorked(pa_stream*, int success, void* pUser) {
        auto* pDevice = static_cast<Device*>(pUser);
        pDevice->ForgetTiming();
        std::lock_guard lock(pDevice->_csBuffers);
        pDevice->_bStarted = success && pDevice->_bStartPending;
        pDevice->_bStartPending = false;
    }

    static void OnMoved(pa_stream* pStream, void* pUser) {
        auto* pDevice = static_cast<Device*>(pUser);
        pDevice->ForgetTiming();
        {
            std::lock_guard lock(pDevice->_csBuffers);
            const char* pName = pa_stream_get_device_name(pStream);
            pDevice->_source = pName ? pName : "";
            ++pDevice->_nMoves;
        }
        pDevice->Notify(WIM_MOVED, 0);
    }

    // Loop thread: takes everything the server has sent, one fragment (a block) per call when
    // the server keeps to the fragment size.
    static void OnRead(pa_stream* pStream, size_t, void* pUser) {
        auto* pDevice = static_cast<Device*>(pUser);
        pDevice->_bDataSinceStart = true;
        pDevice->AskForTiming(pStream);
        for (;;) {
            const void* pData = nullptr;
            size_t nBytes = 0;
            if (pa_stream_peek(pStream, &pData, &nBytes) < 0 || nBytes == 0)
                return;
            // No data with a length is a hole in the recording: it is silence.
            pDevice->Receive(static_cast<const uint8_t*>(pData), nBytes);
            pa_stream_drop(pStream);
            // Once the chunk is dropped, the server's latency counts to its last sample.
            pDevice->Place(reinterpret_cast<const uint8_t*>(pDevice->_vOut.data()),
                           pDevice->_vOut.size() * sizeof(int16_t), pDevice->ChunkTiming(pStream));
        }
    }

    // Loop thread: the stream started or moved to another source. Timing the server gave
    // before does not hold for what comes now, and neither does timing given between the start
    // and the first chunk: the interpolation would run from the start, while the first chunk can
    // come long after it (0.7 s from a null sink, which renders ahead in large blocks), making
    // the first capture times far too old. Only an answer that comes after data counts.
    void ForgetTiming() {
        _bDataSinceStart = false;
        _bTimingFresh = false;
    }

    // Loop thread: the server answered a timing request. The server answers in order, so an
    // answer that comes after a chunk counts that chunk.
    static void OnTimingUpdate(pa_stream*, void* pUser) {
        auto* pDevice = static_cast<Device*>(pUser);
        if (pDevice->_bDataSinceStart)
            pDevice->_bTimingFresh = true;
    }

    // Loop thread, when data came: asks the server for its timing once the data flows, then
    // every kTimingEvery; one request at a time. Requests cost the server: one per block (47 a
    // second at 48 kHz) took PulseAudio from about 1 % of a core to 1.5-2 %, one a second costs
    // nothing measurable (nor does the library's own schedule, which backs off to one per 1.5 s
    // but only after a burst following each start, and gives no times for the first 0.5 s).
    void AskForTiming(pa_stream* pStream) {
        static constexpr std::chrono::seconds kTimingEvery{1};
        if (_pTimingRequest) {
            if (pa_operation_get_state(_pTimingRequest) == PA_OPERATION_RUNNING)
                return;
            pa_operation_unref(_pTimingRequest);
            _pTimingRequest = nullptr;
        }
        const auto now = std::chrono::steady_clock::now();
        if (_bTimingFresh && now - _stTimingAsked < kTimingEvery)
            return;
        _pTimingRequest = pa_stream_update_timing_info(pStream, nullptr, nullptr);
        _stTimingAsked = now;
    }

    // Loop thread: how long ago the newest sample read from the stream was captured, and when
    // that was asked.
    struct Timing {
        int64_t readNs = 0;               // steady clock, ns
        std::optional<int64_t> latencyNs; // none without fresh timing from the server
    };
    Timing ChunkTiming(pa_stream* pStream) {
        Timing timing;
        pa_usec_t usec = 0;
        int negative = 0;
        if (_bTimingFresh && pa_stream_get_latency(pStream, &usec, &negative) == 0) {
            const auto ns = static_cast<int64_t>(usec) * 1000;
            timing.latencyNs = negative ? -ns : ns;
        }
        // The library interpolates on the monotonic clock, which is the steady clock's.
        timing.readNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        return timing;
    }

    // Loop thread: converts nBytes of stream frames (pData null: silence) into the opened format
    // in _vOut. A frame split between two chunks waits in _carry.
    void Receive(const uint8_t* pData, size_t nBytes) {
        const size_t frameBytes = _nStreamChannels * (_bFloat ? sizeof(float) : sizeof(int16_t));
        _vOut.clear();
        while (nBytes > 0) {
            if (_nCarry > 0 || nBytes < frameBytes) {
                const size_t take = std::min(frameBytes - _nCarry, nBytes);
                if (pData)
                    std::memcpy(_carry + _nCarry, pData, take);
                else
                    std::memset(_carry + _nCarry, 0, take);
                _nCarry += take;
                nBytes -= take;
                pData = pData ? pData + take : nullptr;
                if (_nCarry == frameBytes) {
                    Convert(_carry, 1);
                    _nCarry = 0;
                }
                continue;
            }
            const size_t frames = nBytes / frameBytes;
            Convert(pData, frames);
            nBytes -= frames * frameBytes;
            pData = pData ? pData + frames * frameBytes : nullptr;
        }
    }

    // Loop thread: appends nFrames stream frames (pFrames null: silence) to _vOut.
    void Convert(const uint8_t* pFrames, size_t nFrames) {
        const size_t at = _vOut.size();
        const size_t samples = nFrames * _nOutChannels;
        _vOut.resize(at + samples);
        int16_t* pOut = _vOut.data() + at;
        if (!pFrames) {
            std::fill(pOut, pOut + samples, int16_t{0});
            return;
        }
        if (_bFloat && _nStreamChannels == _nOutChannels) {
            FloatToInt16(pFrames, samples, pOut);
            return;
        }
        if (_bFloat) {
            // To 16 bits first, then the mix: the same numbers as from a 16-bit stream.
            _vMixIn.resize(nFrames * _nStreamChannels);
            FloatToInt16(pFrames, _vMixIn.size(), _vMixIn.data());
            pFrames = reinterpret_cast<const uint8_t*>(_vMixIn.data());
        }
        if (_bMix) {
            MixToMono(pFrames, nFrames, _nStreamChannels, pOut);
        } else if (_nStreamChannels != _nOutChannels) {
            for (size_t f = 0; f < nFrames; ++f)
                std::memcpy(pOut + f * _nOutChannels, pFrames + f * _nStreamChannels * 2,
                            _nOutChannels * sizeof(int16_t));
        } else {
            std::memcpy(pOut, pFrames, samples * sizeof(int16_t));
        }
    }

    // Loop thread: copies the bytes of one chunk into the queued buffers, front first, and
    // reports each one that became full. Reporting lets the callback add the next buffer before
    // the rest is placed, so nothing is lost while a buffer is queued behind the full one. Each
    // buffer written to gets the capture time of its last sample so far, from timing (the
    // chunk's).
    void Place(const uint8_t* p, size_t left, const Timing& timing) {
        while (left > 0) {
            std::vector<WaveHdr*> done;
            {
                std::lock_guard lock(_csBuffers);
                if (!_bStarted)
                    return; // not started (or stopped): what arrives is not recorded
                while (left > 0 && !_queue.empty()) {
                    WaveHdr* pHdr = _queue.front();
                    const size_t n =
                        std::min<size_t>(pHdr->dwBufferLength - pHdr->dwBytesRecorded, left);
                    std::memcpy(pHdr->lpData + pHdr->dwBytesRecorded, p, n);
                    pHdr->dwBytesRecorded += static_cast<uint32_t>(n);
                    p += n;
                    left -= n;
                    pHdr->llCaptureNs = LastSampleCaptureNs(timing.readNs, timing.latencyNs, left,
                                                            _nBytesPerSecond);
                    if (pHdr->dwBytesRecorded == pHdr->dwBufferLength)
                        done.push_back(Complete());
                }
            }
            if (done.empty())
                return; // no buffer to record into: the rest is lost, as on an overrun
            Report(done);
        }
    }

    PulseServer& _server;
    const WaveInProc _callback;
    const uintptr_t _instance;

    pa_stream* _pStream = nullptr; // owned; guarded by the loop's lock (callbacks run there)
    // The fragment: blocks at a time, frames of a block, bytes of a stream frame (set by Connect;
    // guarded by the loop's lock).
    uint32_t _nDeliveryBlocks = 1;
    size_t _nBlockFrames = 1;
    size_t _nFrameBytes = 1;
    // Conversion state: set by Connect before the stream runs, then the loop thread's alone.
    bool _bMix = false;   // mean of the stream's channels into one
    bool _bFloat = false; // the stream carries 32-bit floats (else 16-bit samples)
    unsigned _nStreamChannels = 1;
    unsigned _nOutChannels = 1;    // the opened format's: the mix, the first ones or all
    uint32_t _nBytesPerSecond = 0; // of the opened format
    // Timing state: the loop thread's (callbacks, or with the loop's lock held).
    pa_operation* _pTimingRequest = nullptr;                // our last request, owned
    std::chrono::steady_clock::time_point _stTimingAsked{}; // when it was made
    bool _bDataSinceStart = false; // a chunk came since the start (or the move)
    bool _bTimingFresh = false;    // the server answered since that chunk came
    uint8_t _carry[PA_CHANNELS_MAX * sizeof(float)] = {};
    size_t _nCarry = 0;
    std::vector<int16_t> _vOut;   // one chunk converted to the opened format
    std::vector<int16_t> _vMixIn; // a float chunk at 16 bits, before the mix

    std::mutex _csBuffers;       // guards _queue, _bStarted, _bStartPending, the fields of
                                 // queued headers, _gone, _bOpened, _source and _nMoves
    std::deque<WaveHdr*> _queue; // buffers held by the device, oldest (being filled) first
    bool _bStarted = false;      // buffers are being filled
    bool _bStartPending = false; // Start asked the server to start; Stop and Reset cancel it
    bool _bOpened = false;       // Connect succeeded: a later failure is reported
    uintptr_t _gone = 0;         // kServerGone or kSourceGone once the stream has ended
    std::string _source;         // the source recorded now
    int _nMoves = 0;
};

WaveInPulse::WaveInPulse(std::string server)
    : _pServer(std::make_unique<PulseServer>(std::move(server))) {}

WaveInPulse::~WaveInPulse() {
    std::set<Device*> devices;
    {
        std::lock_guard lock(_csDevices);
        devices.swap(_devices);
    }
    for (Device* pDevice : devices) {
        pDevice->Reset();
        pDevice->Close();
        delete pDevice;
    }
}

WaveInPulse::Device* WaveInPulse::Find(HWaveIn hWaveIn) {
    std::lock_guard lock(_csDevices);
    auto it = _devices.find(reinterpret_cast<Device*>(hWaveIn));
    return it == _devices.end() ? nullptr : *it;
}

std::optional<QStringList> WaveInPulse::FriendlyNames() {
    const std::optional<PulseServer::Listing> listing = _pServer->ListSources();
    if (!listing)
        return std::nullopt;
    QStringList names;
    for (const PulseServer::Source& source : listing->sources)
        names.append(source.friendlyName);
    return names;
}

std::optional<uint32_t> WaveInPulse::DefaultMonitorDevice() {
    const std::optional<PulseServer::Listing> listing = _pServer->ListSources();
    if (!listing || listing->defaultSink.empty())
        return std::nullopt;
    for (size_t i = 0; i < listing->sources.size(); ++i)
        if (listing->sources[i].sinkName == listing->defaultSink)
            return static_cast<uint32_t>(i);
    return std::nullopt;
}

uint32_t WaveInPulse::GetStatus(HWaveIn hWaveIn, Status* pStatus) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    if (!pStatus)
        return MMSYSERR_INVALPARAM;
    *pStatus = Status();
    pDevice->GetStatus(pStatus);
    if (const std::optional<PulseServer::Listing> listing = _pServer->ListSources()) {
        for (const PulseServer::Source& source : listing->sources)
            if (source.sourceName == pStatus->source)
                pStatus->friendlyName = source.friendlyName;
    }
    return MMSYSERR_NOERROR;
}

uint32_t WaveInPulse::GetNumDevs() {
    const std::optional<PulseServer::Listing> listing = _pServer->ListSources();
    return listing ? static_cast<uint32_t>(listing->sources.size()) : 0;
}

uint32_t WaveInPulse::GetDevCaps(uint32_t uDeviceID, QString* pProductName) {
    const std::optional<PulseServer::Listing> listing = _pServer->ListSources();
    if (!listing)
        return MMSYSERR_NODRIVER;
    if (uDeviceID >= listing->sources.size())
        return MMSYSERR_BADDEVICEID;
    if (pProductName)
        *pProductName = listing->sources[uDeviceID].friendlyName.left(kMaxProductName);
    return MMSYSERR_NOERROR;
}

uint32_t WaveInPulse::GetDevChannels(uint32_t uDeviceID, QStringList* pPositions) {
    pPositions->clear();
    const std::optional<PulseServer::Listing> listing = _pServer->ListSources();
    if (!listing)
        return MMSYSERR_NODRIVER;
    if (uDeviceID >= listing->sources.size())
        return MMSYSERR_BADDEVICEID;
    const pa_channel_map& map = listing->sources[uDeviceID].channelMap;
    for (unsigned c = 0; c < map.channels; ++c)
        pPositions->push_back(PositionName(map.map[c]));
    return MMSYSERR_NOERROR;
}

uint32_t WaveInPulse::Open(HWaveIn* phWaveIn, uint32_t uDeviceID, const WaveFormat* pFormat,
                           WaveInProc dwCallback, uintptr_t dwInstance, uint32_t fdwOpen) {
    if (!phWaveIn || !pFormat)
        return MMSYSERR_INVALPARAM;
    *phWaveIn = 0;
    const uint32_t callbackType = fdwOpen & CALLBACK_TYPEMASK;
    if (fdwOpen & ~(CALLBACK_TYPEMASK | WAVE_FORMAT_QUERY | WAVE_FORMAT_DIRECT) ||
        (callbackType != CALLBACK_NULL && callbackType != CALLBACK_FUNCTION))
        return MMSYSERR_INVALFLAG;
    if (callbackType == CALLBACK_FUNCTION && !dwCallback)
        return MMSYSERR_INVALPARAM;
    if (!IsRecordableFormat(*pFormat))
        return WAVERR_BADFORMAT;
    const std::optional<PulseServer::Listing> listing = _pServer->ListSources();
    if (!listing)
        return MMSYSERR_NODRIVER;
    if (uDeviceID >= listing->sources.size())
        return MMSYSERR_BADDEVICEID;
    if (fdwOpen & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;

    auto pDevice = std::make_unique<Device>(
        *_pServer, callbackType == CALLBACK_FUNCTION ? dwCallback : nullptr, dwInstance);
    const uint32_t result = pDevice->Connect(listing->sources[uDeviceID], *pFormat);
    if (result != MMSYSERR_NOERROR)
        return result;
    pDevice->NotifyOpen();
    *phWaveIn = pDevice->Handle();
    std::lock_guard lock(_csDevices);
    _devices.insert(pDevice.release());
    return MMSYSERR_NOERROR;
}

uint32_t WaveInPulse::PrepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    if (!pHdr || !pHdr->lpData)
        return MMSYSERR_INVALPARAM;
    return pDevice->Prepare(pHdr);
}

uint32_t WaveInPulse::UnprepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    if (!pHdr)
        return MMSYSERR_INVALPARAM;
    return pDevice->Unprepare(pHdr);
}

uint32_t WaveInPulse::AddBuffer(HWaveIn hWaveIn, WaveHdr* pHdr) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    if (!pHdr)
        return MMSYSERR_INVALPARAM;
    return pDevice->Add(pHdr);
}

uint32_t WaveInPulse::Start(HWaveIn hWaveIn) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    return pDevice->Start();
}

uint32_t WaveInPulse::Stop(HWaveIn hWaveIn) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    pDevice->Stop();
    return MMSYSERR_NOERROR;
}

uint32_t WaveInPulse::Reset(HWaveIn hWaveIn) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    pDevice->Reset();
    return MMSYSERR_NOERROR;
}

uint32_t WaveInPulse::Close(HWaveIn hWaveIn) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    if (pDevice->HoldsBuffers())
        return WAVERR_STILLPLAYING;
    pDevice->Close();
    {
        std::lock_guard lock(_csDevices);
        _devices.erase(pDevice);
    }
    delete pDevice;
    return MMSYSERR_NOERROR;
}

uint32_t WaveInPulse::SetDeliveryBuffers(HWaveIn hWaveIn, uint32_t nBuffers) {
    Device* pDevice = Find(hWaveIn);
    if (!pDevice)
        return MMSYSERR_INVALHANDLE;
    pDevice->SetDelivery(nBuffers);
    return MMSYSERR_NOERROR;
}

QString WaveInPulse::SourceName(HWaveIn hWaveIn) {
    Status status;
    return GetStatus(hWaveIn, &status) == MMSYSERR_NOERROR ? status.friendlyName : QString();
}
