/*
 * Drives one capture device through the callback interface and logs what comes back. Open hands
 * the buffers to the layer, Start sets them going, and Callback then records each returned buffer
 * or message under _cs and wakes the waiters. The WaitFor functions all end in WaitUntil, which
 * tests a condition on that log, while the getters copy it out. The log is not cleared between
 * uses of the same recorder, so counts and messages add up.
 */
#include "tests/support/Recorder.h"

#include <cstring>

using namespace WaveInResult;

Recorder::Recorder(WaveInPulse& waveIn, int nBuffers, uint32_t nBytes)
    : _waveIn(waveIn), _memory(static_cast<size_t>(nBuffers), std::vector<uint8_t>(nBytes)),
      _hdr(static_cast<size_t>(nBuffers)) {}

Recorder::~Recorder() {
    if (_h != 0)
        Close();
}

uint32_t Recorder::Open(uint32_t device, uint32_t rate, uint16_t channels) {
    WaveFormat f;
    f.wFormatTag = WaveIn::WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    // A frame is 2 bytes per channel: stereo at 11025 Hz gives a block of 4 bytes and 44100 bytes
    // per second.
    f.nBlockAlign = static_cast<uint16_t>(2 * channels);
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    f.wBitsPerSample = 16;
    const uint32_t result =
        _waveIn.Open(&_h, device, &f, &Recorder::Callback, reinterpret_cast<uintptr_t>(this),
                     WaveIn::CALLBACK_FUNCTION | WaveIn::WAVE_FORMAT_DIRECT);
    if (result != MMSYSERR_NOERROR)
        return result;
    // The layer gets the addresses of these headers and of their memory, so neither vector may be
    // resized while the device is open.
    for (size_t b = 0; b < _hdr.size(); ++b) {
        _hdr[b] = WaveHdr{};
        _hdr[b].lpData = _memory[b].data();
        _hdr[b].dwBufferLength = static_cast<uint32_t>(_memory[b].size());
        // The index comes back as Returned::user and tells which buffer it was.
        _hdr[b].dwUser = b;
        _waveIn.PrepareHeader(_h, &_hdr[b]);
        _waveIn.AddBuffer(_h, &_hdr[b]);
    }
    return result;
}

uint32_t Recorder::Start(bool bRefill) {
    {
        // Set before the device starts, so that the first full buffer already finds the right
        // value.
        std::lock_guard lock(_cs);
        _bRefill = bRefill;
    }
    return _waveIn.Start(_h);
}

uint32_t Recorder::Close() {
    {
        // Refilling ends before the reset; otherwise the callback could add a full buffer again
        // while the device is being emptied. The lock is released before the calls into the layer
        // because the callback needs it too.
        std::lock_guard lock(_cs);
        _bRefill = false;
    }
    _waveIn.Reset(_h);
    for (WaveHdr& hdr : _hdr)
        _waveIn.UnprepareHeader(_h, &hdr);
    const uint32_t result = _waveIn.Close(_h);
    // After a failed close the handle is kept, so the destructor tries once more.
    if (result == MMSYSERR_NOERROR)
        _h = 0;
    return result;
}

void Recorder::Callback(HWaveIn h, uint32_t msg, uintptr_t instance, uintptr_t param1, uintptr_t) {
    auto* pSelf = reinterpret_cast<Recorder*>(instance);
    bool bRefill = false;
    WaveHdr* pHdr = nullptr;
    {
        std::lock_guard lock(pSelf->_cs);
        if (msg == WaveIn::WIM_DATA) {
            pHdr = reinterpret_cast<WaveHdr*>(param1);
            pSelf->_returned.push_back({pHdr->dwUser, pHdr->dwBytesRecorded,
                                        std::this_thread::get_id(), pHdr->llCaptureNs,
                                        std::chrono::steady_clock::now()});
            // A partly filled buffer, such as one a reset returns early, is logged above but adds
            // no samples and is not refilled. A full one of 2048 bytes adds 1024 samples.
            if (pHdr->dwBytesRecorded == pHdr->dwBufferLength) {
                const auto* p = reinterpret_cast<const int16_t*>(pHdr->lpData);
                pSelf->_samples.insert(pSelf->_samples.end(), p, p + pHdr->dwBytesRecorded / 2);
                ++pSelf->_nFull;
                bRefill = pSelf->_bRefill;
            }
        } else {
            pSelf->_messages.push_back({msg, param1});
        }
        pSelf->_cv.notify_all();
    }
    // Called after _cs is released, so the layer is never entered from here with the log locked.
    if (bRefill)
        pSelf->_waveIn.AddBuffer(h, pHdr);
}

bool Recorder::WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    std::unique_lock lock(_cs);
    // The condition is tested before the first wait, so something logged earlier succeeds at once.
    // On timeout the result is the condition's last value.
    return _cv.wait_for(lock, limit, pred);
}

bool Recorder::WaitForFull(size_t n, std::chrono::milliseconds limit) {
    return WaitUntil([&] { return _nFull >= n; }, limit);
}

bool Recorder::WaitForMessage(uint32_t msg, std::chrono::milliseconds limit) {
    return WaitUntilMessage([msg](const Message& m) { return m.msg == msg; }, limit);
}

bool Recorder::WaitUntilMessage(const std::function<bool(const Message&)>& pred,
                                std::chrono::milliseconds limit) {
    return WaitUntil(
        [&] {
            for (const Message& m : _messages)
                if (pred(m))
                    return true;
            return false;
        },
        limit);
}

bool Recorder::WaitForSamples(const std::function<bool(const std::vector<int16_t>&)>& pred,
                              std::chrono::milliseconds limit) {
    return WaitUntil([&] { return pred(_samples); }, limit);
}

std::vector<Recorder::Returned> Recorder::ReturnedBuffers() {
    std::lock_guard lock(_cs);
    return _returned;
}

std::vector<Recorder::Message> Recorder::Messages() {
    std::lock_guard lock(_cs);
    return _messages;
}

std::vector<int16_t> Recorder::Samples() {
    std::lock_guard lock(_cs);
    return _samples;
}

size_t Recorder::FullCount() {
    std::lock_guard lock(_cs);
    return _nFull;
}
