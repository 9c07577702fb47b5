/*
 * Wraps a libebur128 state: Add feeds it frames, and the four readers query it for loudness and
 * range. The library reports status codes, which the readers turn into a value or -HUGE_VAL. Reset
 * replaces the state outright, which is why the channel count and rate are remembered.
 */
#include "dsp/LoudnessMeter.h"

#include <ebur128.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace {
// libebur128 answers a query only if its mode was requested at creation, so a new reader may need
// another flag here.
constexpr int kMode =
    EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_HISTOGRAM;

} // namespace

struct LoudnessMeter::State {
    State(unsigned channels, unsigned long rate) : p(ebur128_init(channels, rate, kMode)) {
        if (p == nullptr) {
            throw std::runtime_error("libebur128 cannot measure " + std::to_string(channels) +
                                     " channels at " + std::to_string(rate) + " Hz");
        }
    }
    ~State() { ebur128_destroy(&p); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    ebur128_state* p;
};

LoudnessMeter::LoudnessMeter(unsigned channels, unsigned long sampleRate)
    : _nChannels(channels), _nRate(sampleRate),
      _pState(std::make_unique<State>(channels, sampleRate)) {}

// Defined here because unique_ptr needs the complete State type to delete it.
LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::Add(const float* pInterleaved, size_t frames) {
    ebur128_add_frames_float(_pState->p, pInterleaved, frames);
}

void LoudnessMeter::Reset() {
    // The new State is built before the assignment releases the old one, so an exception leaves
    // the old one in place.
    _pState = std::make_unique<State>(_nChannels, _nRate);
}

double LoudnessMeter::Momentary() const {
    double value = -HUGE_VAL;
    return ebur128_loudness_momentary(_pState->p, &value) == EBUR128_SUCCESS ? value : -HUGE_VAL;
}

double LoudnessMeter::ShortTerm() const {
    double value = -HUGE_VAL;
    return ebur128_loudness_shortterm(_pState->p, &value) == EBUR128_SUCCESS ? value : -HUGE_VAL;
}

double LoudnessMeter::Integrated() const {
    double value = -HUGE_VAL;
    return ebur128_loudness_global(_pState->p, &value) == EBUR128_SUCCESS ? value : -HUGE_VAL;
}

double LoudnessMeter::Range() const {
    double value = -HUGE_VAL;
    return ebur128_loudness_range(_pState->p, &value) == EBUR128_SUCCESS ? value : -HUGE_VAL;
}
