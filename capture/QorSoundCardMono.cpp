#include "capture/QorSoundCardMono.h"

QorSoundCardMono::QorSoundCardMono(WaveInApi& waveIn, SampleBlockQueue& queue)
    : QorSoundCard(waveIn, queue) {
    _wfx.nChannels = 1;
    _wfx.nBlockAlign = 2;
    _wfx.nAvgBytesPerSec = 2 * kDefaultSampleRate;
}
