/*
 * Uses out first as scratch for the target's levels, then overwrites each with live minus it, so
 * no buffer is needed.
 */
#include "dsp/TraceDifference.h"

#include <algorithm>

namespace TraceDifference {

void Fill(std::span<const double> hz, std::span<const double> live, const TargetCurve& target,
          std::span<double> out) {
    const size_t count = std::min({hz.size(), live.size(), out.size()});
    target.LevelsAt(hz.first(count), out.first(count));
    for (size_t k = 0; k < count; ++k)
        out[k] = live[k] - out[k];
}

} // namespace TraceDifference
