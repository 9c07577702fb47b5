#pragma once

#include "platform/audio/WaveInApi.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

class PulseServer;

// The waveform-audio input layer straight on the sound server's own protocol (libpulse), for
// PulseAudio and for PipeWire's pulse service alike.
//
// Devices: the server's capture sources first (monitors left out), then one entry per output
// (sink), "Monitor of <sink description>", which records what that output plays; each group in
// the server's order. The list is asked afresh by every GetNumDevs, GetDevCaps and Open, so a
// device number means the same in calls made close together. Product names are the friendly
// names cut to kMaxProductName characters; FriendlyNames gives them whole.
//
// Recording: the stream records the source's own channels at the opened rate (the server
// converts the rate only), as 16-bit samples, or as floats from a float source (PipeWire's),
// converted here to the same 16-bit samples (FloatToInt16); a mono open gets the mean of those
// channels (MixToMono), so a signal reads the same on every server; an open with more than one
// channel but fewer than the source has keeps the source's first channels; more channels than
// the source has are the server's to map. The server is asked for one fragment per 1024 frames
// (one capture block; SetDeliveryBuffers asks for several), so a buffer of that size arrives
// about one block after Start. The stream is named "Spectrum analysis", with media role
// "production"; the connection names the application "Orvane" with the icon "orvane".
//
// Capture times: every buffer comes back with the capture time of its last sample
// (WaveHdr::llCaptureNs), from the server's latency, which the client library interpolates
// between timing updates; the layer asks for one when data begins to flow after Start (or after
// a move) and then once a second, never per block. Until the first answer, a round trip after
// the first chunk, the times are unknown (0). They are as good as the server's timing: a
// virtual source that delivers whole fragments is off by up to a fragment, and a time the
// server places after the data was read (a monitor's is when its output plays the sample) is
// taken as the moment it was read.
//
// Beyond the buffers, an open device reports through its callback (on the notification thread):
//   WIM_GONE  (param1 = kServerGone or kSourceGone): the server went away, or ended our stream
//             (its source vanished and it did not move us). Every buffer the device held has come
//             back first, with what it had recorded; AddBuffer and Start then fail with
//             MMSYSERR_NODRIVER, while Stop, Reset, UnprepareHeader and Close work as usual.
//             Sent once per device.
//   WIM_MOVED (param1 = 0): the server moved our stream to another source (the recorded one
//             vanished, or the user moved it in the desktop's sound settings). Recording goes
//             on from the new source; GetStatus names it.
// A server that went away is connected again by the next call that lists or opens devices; the
// devices opened before stay gone and are closed as usual.
//
// Threads: as in WaveInApi; GetStatus, FriendlyNames and DefaultMonitorDevice on the UI thread
// too. One thread (the connection's libpulse loop) receives, converts and reports every buffer
// and message of every device of the object. Ownership: the object must outlive every device
// opened through it; the destructor resets and closes the ones still open.
class WaveInPulse final : public WaveInApi {
public:
    static constexpr uint32_t WIM_GONE = WaveIn::WIM_GONE;
    static constexpr uint32_t WIM_MOVED = WaveIn::WIM_MOVED;
    static constexpr uintptr_t kServerGone = WaveIn::kServerGone;
    static constexpr uintptr_t kSourceGone = WaveIn::kSourceGone;

    // What an open device records now.
    struct Status {
        enum class State { Recording, ServerGone, SourceGone };
        State state = State::Recording;
        std::string source;   // the server's name of the source the stream reads
        QString friendlyName; // that source as the device list names it; empty when it is
                              // not listed (any more) or the server cannot be asked
        int nMoves = 0;       // moves by the server since Open
        // Frames the server sends at a time, as it last confirmed them (0: it cannot tell).
        uint32_t nFragmentFrames = 0;
    };

    // server: a libpulse server string ("unix:/run/user/1000/pulse/native"), or empty for the
    // server this process would use by default (PULSE_SERVER, the runtime folder).
    explicit WaveInPulse(std::string server = {});
    ~WaveInPulse() override;
    WaveInPulse(const WaveInPulse&) = delete;
    WaveInPulse& operator=(const WaveInPulse&) = delete;

    uint32_t GetNumDevs() override;
    uint32_t GetDevCaps(uint32_t uDeviceID, QString* pProductName) override;
    // The source's channel map: "Left", "Right", "Center", else the server's pretty names.
    uint32_t GetDevChannels(uint32_t uDeviceID, QStringList* pPositions) override;
    uint32_t Open(HWaveIn* phWaveIn, uint32_t uDeviceID, const WaveFormat* pFormat,
                  WaveInProc dwCallback, uintptr_t dwInstance, uint32_t fdwOpen) override;
    uint32_t PrepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) override;
    uint32_t UnprepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) override;
    uint32_t AddBuffer(HWaveIn hWaveIn, WaveHdr* pHdr) override;
    // Asks the server for fragments of nBuffers blocks (1024 frames each), at
    // once while recording.
    uint32_t SetDeliveryBuffers(HWaveIn hWaveIn, uint32_t nBuffers) override;
    uint32_t Start(HWaveIn hWaveIn) override;
    uint32_t Stop(HWaveIn hWaveIn) override;
    uint32_t Reset(HWaveIn hWaveIn) override;
    uint32_t Close(HWaveIn hWaveIn) override;

    // The devices' whole friendly names, numbered as the devices; nullopt when the server
    // cannot be reached. UI thread.
    std::optional<QStringList> FriendlyNames();
    // The number of the default output's monitor (the server's default sink, its monitor
    // source); nullopt when there is none or the server cannot be reached. UI thread.
    std::optional<uint32_t> DefaultMonitorDevice();
    // Fills *pStatus for an open device; MMSYSERR_INVALHANDLE for an unknown one. UI thread
    // (it asks the server for the device list to find the friendly name).
    uint32_t GetStatus(HWaveIn hWaveIn, Status* pStatus);
    // GetStatus's friendly name.
    QString SourceName(HWaveIn hWaveIn) override;

    class Device;

private:
    Device* Find(HWaveIn hWaveIn);

    // Made before the connection, whose loop thread reads them from the callbacks.
    std::mutex _csDevices;                 // guards _devices
    std::set<Device*> _devices;            // the open devices, owned; a handle is a Device*
    std::unique_ptr<PulseServer> _pServer; // the connection; outlives every device
};
