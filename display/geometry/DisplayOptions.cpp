#include "display/geometry/DisplayOptions.h"

#include <algorithm>
#include <cmath>
#include <iterator>

bool DisplayOptions::ChangesPicture() const {
    DisplayOptions picture = *this;
    picture._bCursorReadout = false;
    picture._nFrameRate = 0;
    picture._dA4 = DisplayOptions{}._dA4; // names notes only in a readout that is on
    picture._iBandFraction = DisplayOptions{}._iBandFraction; // the Bands display's alone
    return !picture.IsClassic();
}

DisplayOptions DisplayOptions::Clamped() const {
    DisplayOptions o = *this;
    const DisplayOptions defaults;
    if (o._amplitude != AmplitudeScale::Linear && o._amplitude != AmplitudeScale::Dbfs)
        o._amplitude = defaults._amplitude;
    if (o._frequency != FrequencyScale::Linear && o._frequency != FrequencyScale::Logarithmic)
        o._frequency = defaults._frequency;
    o._nFrameRate = std::clamp(o._nFrameRate, 0, kMostFramesPerSecond);
    o._dA4 = std::isnan(o._dA4) ? defaults._dA4 : std::clamp(o._dA4, 415.0, 466.0);
    if (std::find(std::begin(kBandFractions), std::end(kBandFractions), o._iBandFraction) ==
        std::end(kBandFractions))
        o._iBandFraction = defaults._iBandFraction;
    o._dTopDb =
        std::isnan(o._dTopDb) ? defaults._dTopDb : std::clamp(o._dTopDb, kMinTopDb, kMaxTopDb);
    if (std::isnan(o._dRangeDb)) {
        o._dRangeDb = defaults._dRangeDb;
    } else {
        double nearest = AmplitudeAxis::kRangesDb[0];
        for (const double range : AmplitudeAxis::kRangesDb) {
            if (std::abs(range - o._dRangeDb) < std::abs(nearest - o._dRangeDb))
                nearest = range;
        }
        o._dRangeDb = nearest;
    }
    return o;
}
