#pragma once

#include "platform/audio/WaveInApi.h"

#include <QStringList>

#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// A scripted waveform-audio input layer for tests and benchmarks. It records nothing by itself:
// the test delivers data with Deliver/Fill, and the buffers come back through the callback on the
// delivering thread, in the order they were added. Every call made on it is recorded; open,
// start, stop and close results can be scripted. Buffer rules are the real ones (a buffer must be
// prepared to be added, cannot be unprepared or closed over while queued, Reset returns all).
//
// Threads: any thread; the scripts and records are guarded by one mutex, and the callback is
// called without holding it (it may call AddBuffer and friends).
class WaveInFake final : public WaveInApi {
public:
    struct OpenCall {
        uint32_t deviceId;
        WaveFormat format;
        bool hasCallback;
        uintptr_t instance;
        uint32_t flags;
    };

    // --- script (set before use) ---
    void SetProductNames(const QStringList& names);
    // The channel positions every device has (GetDevChannels); none, the default, is one
    // channel.
    void SetChannelPositions(const QStringList& positions);
    // Results of the next opens, in order; once used up, opens succeed.
    void ScriptOpenResults(std::vector<uint32_t> results);
    // The next n calls of Stop (or Close) fail with code, doing nothing; later ones work.
    void ScriptStopFailures(int n, uint32_t code = WaveInResult::MMSYSERR_ERROR);
    void ScriptCloseFailures(int n, uint32_t code = WaveInResult::MMSYSERR_ERROR);
    void ScriptStartResult(uint32_t code);
    // The capture time (WaveHdr::llCaptureNs) that the buffers filled from now on carry; 0, the
    // default, is unknown.
    void ScriptCaptureTime(int64_t ns);

    // --- drive ---
    // Fills the front buffer with nBytes (copied from pData, or left as they are when null) and
    // returns it through the callback with that recorded count, as Stop would for a partly filled
    // buffer. Returns false when no buffer is queued or nBytes exceeds its room.
    bool Deliver(uint32_t nBytes, const void* pData = nullptr);
    // Fills the front buffer completely from pData (its whole length) and returns it.
    bool DeliverFull(const void* pData = nullptr);
    // Sends message (WIM_GONE, WIM_MOVED) with param1 through the open device's callback, as a
    // layer that watches the server does. False when no device with a callback is open.
    bool Notify(uint32_t message, uintptr_t param1 = 0);
    // What SourceName answers for the open device.
    void SetSourceName(const QString& name);
    // Appends nBytes to the front buffer without returning it (it is then partly filled).
    bool Fill(uint32_t nBytes, const void* pData = nullptr);

    // --- records ---
    std::vector<OpenCall> Opens() const;
    std::vector<uintptr_t> Prepared() const;     // dwUser of each PrepareHeader, in order
    std::vector<uintptr_t> Unprepared() const;   // dwUser of each successful UnprepareHeader
    std::vector<uintptr_t> Added() const;        // dwUser of each successful AddBuffer
    std::vector<uint32_t> DeliveryHints() const; // nBuffers of each SetDeliveryBuffers, in order
    std::vector<std::string> Calls() const;      // "Open", "Start", "Stop", ... in call order
    int Count(const std::string& call) const;    // how often a call was made
    size_t Queued() const;                       // buffers the device holds
    size_t PreparedHeaders() const;              // headers prepared and not unprepared since
    bool IsOpen() const;

    // WaveInApi
    uint32_t GetNumDevs() override;
    uint32_t GetDevCaps(uint32_t uDeviceID, QString* pProductName) override;
    uint32_t GetDevChannels(uint32_t uDeviceID, QStringList* pPositions) override;
    uint32_t Open(HWaveIn* phWaveIn, uint32_t uDeviceID, const WaveFormat* pFormat,
                  WaveInProc dwCallback, uintptr_t dwInstance, uint32_t fdwOpen) override;
    uint32_t PrepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) override;
    uint32_t UnprepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) override;
    uint32_t AddBuffer(HWaveIn hWaveIn, WaveHdr* pHdr) override;
    uint32_t Start(HWaveIn hWaveIn) override;
    uint32_t Stop(HWaveIn hWaveIn) override;
    uint32_t Reset(HWaveIn hWaveIn) override;
    uint32_t Close(HWaveIn hWaveIn) override;
    QString SourceName(HWaveIn hWaveIn) override;
    uint32_t SetDeliveryBuffers(HWaveIn hWaveIn, uint32_t nBuffers) override;

    static constexpr HWaveIn kHandle = 0x5EED;

private:
    bool Valid(HWaveIn h) const { return _bOpen && h == kHandle; } // caller holds _cs
    void Report(WaveHdr* pHdr);

    mutable std::mutex _cs; // guards every member below
    QStringList _productNames;
    QStringList _channelPositions;
    std::set<const WaveHdr*> _preparedHeaders;
    QString _sourceName;
    std::deque<uint32_t> _openResults;
    int _nStopFailures = 0;
    uint32_t _stopFailCode = 0;
    int _nCloseFailures = 0;
    uint32_t _closeFailCode = 0;
    uint32_t _startResult = 0;
    int64_t _captureNs = 0;

    bool _bOpen = false;
    WaveInProc _callback = nullptr;
    uintptr_t _instance = 0;
    std::deque<WaveHdr*> _queue;

    std::vector<OpenCall> _opens;
    std::vector<uintptr_t> _prepared;
    std::vector<uintptr_t> _unprepared;
    std::vector<uintptr_t> _added;
    std::vector<uint32_t> _deliveryHints;
    std::vector<std::string> _calls;
};
