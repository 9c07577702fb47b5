#pragma once

#include "platform/audio/WaveInApi.h"

#include <QAudioDevice>
#include <QList>

#include <mutex>
#include <set>

// The waveform-audio input layer over Qt Multimedia: the devices are QMediaDevices::audioInputs()
// in that order (the same order as the recording endpoint list), named by their descriptions cut
// to 31 characters. An open device is a QAudioSource on a thread of its own (with its own event
// loop); it fills the added buffers in order with 16-bit PCM in the opened format and reports each
// full one through the callback on that thread.
//
// Needs a QCoreApplication (or QGuiApplication/QApplication) for as long as devices are listed or
// open; without one, Open reports MMSYSERR_NODRIVER and the device count is 0.
// Threads: as in WaveInApi. Ownership: the object must outlive every device opened through it; the
// destructor resets and closes the ones still open.
class WaveInQt final : public WaveInApi {
public:
    WaveInQt() = default;
    ~WaveInQt() override;
    WaveInQt(const WaveInQt&) = delete;
    WaveInQt& operator=(const WaveInQt&) = delete;

    uint32_t GetNumDevs() override;
    uint32_t GetDevCaps(uint32_t uDeviceID, QString* pProductName) override;
    uint32_t Open(HWaveIn* phWaveIn, uint32_t uDeviceID, const WaveFormat* pFormat,
                  WaveInProc dwCallback, uintptr_t dwInstance, uint32_t fdwOpen) override;
    uint32_t PrepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) override;
    uint32_t UnprepareHeader(HWaveIn hWaveIn, WaveHdr* pHdr) override;
    uint32_t AddBuffer(HWaveIn hWaveIn, WaveHdr* pHdr) override;
    uint32_t Start(HWaveIn hWaveIn) override;
    uint32_t Stop(HWaveIn hWaveIn) override;
    uint32_t Reset(HWaveIn hWaveIn) override;
    uint32_t Close(HWaveIn hWaveIn) override;

    // The devices Qt lists, or none when the sound server cannot be reached: Qt keeps listing
    // the devices of a server that went away. UI thread.
    static QList<QAudioDevice> Inputs();

    class Device;

private:
    Device* Find(HWaveIn hWaveIn);

    std::mutex _csDevices;      // guards _devices
    std::set<Device*> _devices; // the open devices, owned; a handle is a Device*
};
