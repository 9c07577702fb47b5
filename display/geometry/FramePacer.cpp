/*
 * Works out how long a frame period lasts and when the next frame may be drawn, on a grid of
 * periods counted from the clock's epoch.
 */
#include "display/geometry/FramePacer.h"

#include <algorithm>

FramePacer::Clock::duration FramePacer::IntervalFor(double screenHz, int chosenPerSecond,
                                                    int mostPerSecond) {
    // An unknown rate, or one at or above the limit, gives the limit: 144 Hz with a limit of 60
    // and a choice of 30 gives 60, then 30.
    double perSecond = screenHz > 0 && screenHz < mostPerSecond ? screenHz : mostPerSecond;
    if (chosenPerSecond > 0)
        perSecond = std::min(perSecond, double(chosenPerSecond));
    const auto second = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1));
    return Clock::duration(Clock::rep(double(second.count()) / perSecond));
}

std::optional<FramePacer::Clock::time_point> FramePacer::Due(Clock::time_point now) const {
    if (now == Clock::time_point::max())
        return std::nullopt;
    // The start of the period after the one that holds the last frame.
    const Clock::duration interval = Interval();
    const auto since = _stLastFrame.time_since_epoch();
    // With periods of 10, a frame drawn at 109 makes the next due at 110, not 119. The interval
    // must not be zero, and it is read once because another thread may change it meanwhile.
    const Clock::time_point due = _stLastFrame - since % interval + interval;
    if (now < due)
        return due;
    return std::nullopt;
}
