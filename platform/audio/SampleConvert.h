#pragma once

#include <cstddef>
#include <cstdint>

// The recording layer's conversion of 32-bit float samples (full scale -1.0 to 1.0, the native
// format of PipeWire's nodes) to the 16-bit samples it delivers: each sample times 32768, rounded
// to the nearest integer and held to -32768..32767; NaN reads as 0. A 16-bit signal the server
// carried as float (its samples k / 32768) comes back exactly, as the server's own conversion to
// 16 bits gives it.
//
// pSamples holds nSamples native-endian floats with no alignment required; pOut receives nSamples
// samples. Any thread.
void FloatToInt16(const uint8_t* pSamples, size_t nSamples, int16_t* pOut);
