/*
 * Brings a set of drawing choices into range, tells whether they alter the picture, and builds the
 * two axes from them. Clamped works on a copy and leaves the original as it was. The axis builders
 * pass the members on unchecked, so a caller with values from outside runs them through Clamped
 * first.
 */
#include "display/geometry/DisplayOptions.h"

#include "display/geometry/ZoomView.h"

#include <algorithm>
#include <cmath>
#include <iterator>

bool DisplayOptions::ChangesPicture() const {
    // Works by exclusion: choices that do not count are reset in a copy and the rest compared with
    // the defaults, so a new member counts as changing the picture unless it is reset here.
    DisplayOptions picture = *this;
    picture._bCursorReadout = false;
    picture._nFrameRate = 0;
    picture._colourMap = ColourMap::Classic;
    picture._nWaterfallRows = 0;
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
    // NaN is tested first because std::clamp would hand it back unchanged.
    o._dA4 = std::isnan(o._dA4) ? defaults._dA4 : std::clamp(o._dA4, 415.0, 466.0);
    if (std::find(std::begin(kBandFractions), std::end(kBandFractions), o._iBandFraction) ==
        std::end(kBandFractions))
        o._iBandFraction = defaults._iBandFraction;
    if (std::find(std::begin(kSmoothings), std::end(kSmoothings), o._iSmoothing) ==
        std::end(kSmoothings))
        o._iSmoothing = defaults._iSmoothing;
    o._dTopDb =
        std::isnan(o._dTopDb) ? defaults._dTopDb : std::clamp(o._dTopDb, kMinTopDb, kMaxTopDb);
    if (std::isnan(o._dRangeDb)) {
        o._dRangeDb = defaults._dRangeDb;
    } else {
        double nearest = AmplitudeAxis::kRangesDb[0];
        for (const double range : AmplitudeAxis::kRangesDb) {
            // Strictly nearer, so a value midway between two ranges takes the one listed first.
            if (std::abs(range - o._dRangeDb) < std::abs(nearest - o._dRangeDb))
                nearest = range;
        }
        o._dRangeDb = nearest;
    }
    // One bad end drops the whole view. Swapped ends or ends beyond the axis pass, since the
    // limits depend on the sample rate; FrequencyAxis settles those.
    if (!std::isfinite(o._view.lowHz) || !std::isfinite(o._view.highHz) || o._view.lowHz < 0.0 ||
        o._view.highHz < 0.0)
        o._view = {};
    if (o._colourMap < ColourMap::Classic || o._colourMap > ColourMap::Greyscale)
        o._colourMap = defaults._colourMap;
    // Zero and below leave here, so a positive pace never becomes 0 (1 gives 10, 37 gives 25) and
    // the subtractions below cannot overflow.
    if (o._nWaterfallRows <= 0) {
        o._nWaterfallRows = 0;
    } else {
        int nearest = kWaterfallSpeeds[0];
        for (const int speed : kWaterfallSpeeds)
            if (std::abs(speed - o._nWaterfallRows) < std::abs(nearest - o._nWaterfallRows))
                nearest = speed;
        o._nWaterfallRows = nearest;
    }
    if (!o._level.IsWhole())
        o._level = ZoomView::LevelWithin(o._level.topDb, o._level.rangeDb);
    return o;
}

FrequencyAxis DisplayOptions::FrequencyAxisFor(float width, uint32_t sampleRate,
                                               uint32_t nPoints) const {
    return FrequencyAxis(_frequency, width, sampleRate, nPoints, _view);
}

AmplitudeAxis DisplayOptions::AmplitudeAxisFor(float height, int32_t sensitivity) const {
    if (_amplitude != AmplitudeScale::Dbfs)
        return AmplitudeAxis::Linear(height, sensitivity);
    // A zoomed level view replaces top and range together; the linear scale above ignores it.
    if (!_level.IsWhole())
        return AmplitudeAxis::Dbfs(height, _level.topDb, _level.rangeDb);
    return AmplitudeAxis::Dbfs(height, _dTopDb, _dRangeDb);
}
