#include "capture/QorSoundCardMono.h"

#include <algorithm>

QorSoundCardMono::QorSoundCardMono(WaveInApi& waveIn) : QorSoundCard(waveIn) {
    _wfx.nChannels = 1;
    _wfx.nBlockAlign = 2;
    _wfx.nAvgBytesPerSec = 2 * kDefaultSampleRate;
}

QorSoundCardMono::~QorSoundCardMono() {
    // Done here, while ProcessData is still this class's: the device calls it until it is closed.
    if (_bRecording.load())
        StopRecording();
}

void QorSoundCardMono::ProcessData(int i) {
    if (!TakeBack(i))
        return;
    PushBlock(_queue[0], _buffer[i], std::min(_hdr[i].dwBytesRecorded, kBufferBytes), i);
    HandBackNext();
}
