#pragma once

#include "capture/QorSoundCard.h"

// The one-channel capture the program uses: 11025 Hz mono, 16 bits (22050 bytes per second,
// block align 2) until CheckDevice applies the saved rate. Each full buffer becomes one block of
// 2048 bytes (1024 samples, 92.9 ms at 11025 Hz) on _queue[0].
class QorSoundCardMono : public QorSoundCard {
public:
    explicit QorSoundCardMono(WaveInApi& waveIn);
    // Stops a capture still running before this part of the object goes away.
    ~QorSoundCardMono() override;

    void ProcessData(int i) override;
};
