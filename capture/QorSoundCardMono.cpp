/*
 * Passes the device's channel constant to the base recorder; adds no behaviour.
 */
#include "capture/QorSoundCardMono.h"

QorSoundCardMono::QorSoundCardMono(WaveInApi& waveIn) : QorSoundCard(waveIn, kDeviceChannels) {}
