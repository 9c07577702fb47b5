#pragma once

#include "capture/QorSoundCard.h"

// The one-channel capture the program uses: 11025 Hz mono, 16 bits (22050 bytes per second,
// block align 2) until CheckDevice applies another rate. Each full buffer becomes one block of
// 2048 bytes (1024 samples, 92.9 ms at 11025 Hz) on the queue.
class QorSoundCardMono : public QorSoundCard {
public:
    QorSoundCardMono(WaveInApi& waveIn, SampleBlockQueue& queue);
};
