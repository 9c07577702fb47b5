#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The waveform-audio input layer the capture object records through: numbered input devices with
// short product names, opened in a PCM format, fed with caller-owned buffers that come back one by
// one, filled, through a callback. Implementations: WaveInPulse (the sound server's own protocol:
// PulseAudio or PipeWire) and WaveInFake (scripted, tests/support).

// Result codes of every operation.
namespace WaveInResult {
inline constexpr uint32_t MMSYSERR_NOERROR = 0;
inline constexpr uint32_t MMSYSERR_ERROR = 1;
inline constexpr uint32_t MMSYSERR_BADDEVICEID = 2;
inline constexpr uint32_t MMSYSERR_ALLOCATED = 4;
inline constexpr uint32_t MMSYSERR_INVALHANDLE = 5;
inline constexpr uint32_t MMSYSERR_NODRIVER = 6;
inline constexpr uint32_t MMSYSERR_NOMEM = 7;
inline constexpr uint32_t MMSYSERR_INVALFLAG = 10;
inline constexpr uint32_t MMSYSERR_INVALPARAM = 11;
inline constexpr uint32_t WAVERR_BADFORMAT = 32;
inline constexpr uint32_t WAVERR_STILLPLAYING = 33;
inline constexpr uint32_t WAVERR_UNPREPARED = 34;
} // namespace WaveInResult

namespace WaveIn {
// Callback messages: the device was opened, was closed, returns a buffer (param1: its WaveHdr*).
inline constexpr uint32_t WIM_OPEN = 0x3BE;
inline constexpr uint32_t WIM_CLOSE = 0x3BF;
inline constexpr uint32_t WIM_DATA = 0x3C0;
// Sent by a layer that can tell (WaveInPulse), once per open device, on the notification thread:
// the device records no more (param1: kServerGone, the sound server went away, or kSourceGone,
// the source went away), after every buffer it held has come back; or the server moved the
// recording to another source, which it now records (SourceName names it).
inline constexpr uint32_t WIM_GONE = 0x3D0;
inline constexpr uint32_t WIM_MOVED = 0x3D1;
inline constexpr uintptr_t kServerGone = 1;
inline constexpr uintptr_t kSourceGone = 2;

// Open flags.
inline constexpr uint32_t CALLBACK_TYPEMASK = 0x70000; // the callback-kind bits of the flags
inline constexpr uint32_t CALLBACK_NULL = 0x00000;
inline constexpr uint32_t CALLBACK_FUNCTION = 0x30000;
inline constexpr uint32_t WAVE_FORMAT_QUERY = 0x0001;  // only check that the format would open
inline constexpr uint32_t WAVE_FORMAT_DIRECT = 0x0008; // no format conversion wanted

// WaveHdr::dwFlags bits, kept by the layer.
inline constexpr uint32_t WHDR_DONE = 0x01;
inline constexpr uint32_t WHDR_PREPARED = 0x02;
inline constexpr uint32_t WHDR_INQUEUE = 0x10;

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

// Product names are cut to this many characters.
inline constexpr int kMaxProductName = 31;
} // namespace WaveIn

// Capture format.
struct WaveFormat {
    uint16_t wFormatTag = 0;      // WAVE_FORMAT_PCM
    uint16_t nChannels = 0;       // samples per frame
    uint32_t nSamplesPerSec = 0;  // frames per second
    uint32_t nAvgBytesPerSec = 0; // nBlockAlign * nSamplesPerSec
    uint16_t nBlockAlign = 0;     // bytes per frame: nChannels * wBitsPerSample / 8
    uint16_t wBitsPerSample = 0;  // 16 is the only depth the layer records
    uint16_t cbSize = 0;          // no extra format bytes
};

// One capture buffer. The caller owns the header and the memory it points to; both must stay put
// from PrepareHeader until UnprepareHeader.
struct WaveHdr {
    uint8_t* lpData = nullptr;    // the buffer
    uint32_t dwBufferLength = 0;  // its size in bytes; a buffer comes back when this many arrived
    uint32_t dwBytesRecorded = 0; // bytes recorded into it, valid when it comes back
    uintptr_t dwUser = 0;         // the caller's value, untouched by the layer
    uint32_t dwFlags = 0;         // WHDR_* bits
    uint32_t dwLoops = 0;         // unused for input
    // When the last sample recorded into the buffer was captured, as the sound server reports
    // it: std::chrono::steady_clock nanoseconds since that clock's epoch, never later than the
    // moment the layer received that sample; 0 = unknown (the server has given no timing yet,
    // or the layer cannot tell). Valid when the buffer comes back; AddBuffer clears it.
    int64_t llCaptureNs = 0;
};

// An open device; 0 is none.
using HWaveIn = uintptr_t;

// Called with WIM_OPEN, WIM_DATA (param1 = the WaveHdr*) and WIM_CLOSE. WIM_DATA comes on the
// device's notification thread, one buffer at a time, in the order the buffers were added. The
// callback may call AddBuffer, PrepareHeader and UnprepareHeader of its own device; nothing else
// of the layer.
using WaveInProc = void (*)(HWaveIn hWaveIn, uint32_t uMsg, uintptr_t dwInstance,
                            uintptr_t dwParam1, uintptr_t dwParam2);

class WaveInApi {
public:
    virtual ~WaveInApi() = default;

    // Number of input devices; they are numbered 0 to count - 1. UI thread.
    virtual uint32_t GetNumDevs() = 0;
    // The product name of device uDeviceID, at most kMaxProductName characters. UI thread.
    virtual uint32_t GetDevCaps(uint32_t uDeviceID, QString* pProductName) = 0;

    // The channels device uDeviceID has, in its order, each named by its position as the sound
    // system names it ("Left", "Right", "Center"; empty where it has no name). An empty list
    // when the layer cannot tell: the device is then recorded as one channel. Opening the device
    // with fewer channels than it has records its first ones (one channel: their mean). UI
    // thread.
    virtual uint32_t GetDevChannels(uint32_t uDeviceID, QStringList* pPositions) {
        (void)uDeviceID;
        pPositions->clear();
        return WaveInResult::MMSYSERR_NOERROR;
    }

    // Opens device uDeviceID for recording in *pFormat. fdwOpen is CALLBACK_NULL (no
    // notification: a test open) or CALLBACK_FUNCTION with dwCallback and dwInstance, optionally
    // with WAVE_FORMAT_DIRECT or WAVE_FORMAT_QUERY. Nothing is recorded into buffers before
    // Start. On failure *phWaveIn is 0. Results: 0, BADDEVICEID (no such device, or it vanished),
    // NODRIVER (no sound system), ALLOCATED (the device refuses to be opened), NOMEM,
    // BADFORMAT (format the device cannot record), INVALFLAG/INVALPARAM. UI thread.
    virtual uint32_t Open(HWaveIn* phWaveIn, uint32_t uDeviceID, const WaveFormat* pFormat,
                          WaveInProc dwCallback, uintptr_t dwInstance, uint32_t fdwOpen) = 0;

    // Marks a header prepared (its buffer and length must be set). Any thread.
    virtual uint32_t PrepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) = 0;
    // Clears the prepared mark; STILLPLAYING while the device still holds the buffer. Any thread.
    virtual uint32_t UnprepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) = 0;
    // Hands a prepared buffer to the device, behind the ones it holds. Any thread, including the
    // callback.
    virtual uint32_t AddBuffer(HWaveIn hWaveIn, WaveHdr* pHdr) = 0;

    // Begins recording into the buffers. UI thread.
    virtual uint32_t Start(HWaveIn hWaveIn) = 0;
    // Stops recording; a partly filled current buffer comes back, empty ones stay queued. Returns
    // when that buffer has been reported. UI thread.
    virtual uint32_t Stop(HWaveIn hWaveIn) = 0;
    // Stops recording and reports every buffer the device holds (with what it recorded, possibly
    // nothing) before it returns. UI thread.
    virtual uint32_t Reset(HWaveIn hWaveIn) = 0;
    // Closes the device; STILLPLAYING while it still holds buffers. UI thread.
    virtual uint32_t Close(HWaveIn hWaveIn) = 0;

    // How many full buffers open device hWaveIn may gather before it reports them (together):
    // 1, the default, reports each as soon as it is full; more lets the sound system wake itself
    // and the program less often, each buffer then reported up to nBuffers - 1 buffers' time
    // later. A hint: a layer that cannot gather keeps reporting each buffer. 0 is taken as 1.
    // UI thread.
    virtual uint32_t SetDeliveryBuffers(HWaveIn hWaveIn, uint32_t nBuffers) {
        (void)hWaveIn;
        (void)nBuffers;
        return WaveInResult::MMSYSERR_NOERROR;
    }

    // The friendly name of what open device hWaveIn records now (it may have been moved to
    // another source); empty when the layer cannot tell. UI thread.
    virtual QString SourceName(HWaveIn) { return QString(); }
};
