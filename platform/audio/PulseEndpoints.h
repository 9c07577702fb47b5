#pragma once

#include "platform/audio/AudioEndpoints.h"

class WaveInPulse;

// The recording endpoints of the sound server as WaveInPulse numbers its devices: the capture
// sources, then "Monitor of <output>" for each output, by their whole friendly names. When the
// server cannot be reached, List gives NoCollection (the device list empties) rather than a stale
// list of a server that went away.
//
// Threads: UI thread only. Ownership: the layer is borrowed and must outlive this object.
class PulseEndpoints final : public AudioEndpoints {
public:
    explicit PulseEndpoints(WaveInPulse& waveIn) : _waveIn(waveIn) {}

    Result List(QList<QVariant>* pNames) override;

private:
    WaveInPulse& _waveIn;
};
