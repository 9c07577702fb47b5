#pragma once

#include "capture/QorSoundCard.h"

// The sound server's device as the program records it: every channel the device has (1 to
// SourceFormat::kMaxChannels; a device with more is recorded with its first ones, and the format's
// note says so), 16 bits, 11025 Hz until CheckDevice applies another rate. Each full buffer
// becomes one block of 1024 frames (92.9 ms at 11025 Hz) on the queue. Before a device check it
// records one channel.
class QorSoundCardMono : public QorSoundCard {
public:
    explicit QorSoundCardMono(WaveInApi& waveIn);
};
