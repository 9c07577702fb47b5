#pragma once

#include <cstddef>
#include <cstdint>

// The mono mix of the recording layer: each output sample is the mean of the frame's channels,
// rounded to the nearest integer (halves away from zero). A signal that is the same on every
// channel keeps its level exactly, whatever the channel count, so the same sound reads the same
// on every sound server (a server's own downmix may add gain, as PipeWire's +3 dB does).
//
// pFrames holds nFrames frames of nChannels native-endian signed 16-bit samples, with no
// alignment required; pOut receives nFrames samples. nChannels is at least 1. Any thread.
void MixToMono(const uint8_t* pFrames, size_t nFrames, unsigned nChannels, int16_t* pOut);
