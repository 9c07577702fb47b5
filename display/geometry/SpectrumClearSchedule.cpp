/*
 * Decides each frame's wipe from the time since the last timed one; an interval of 0 or less
 * returns before that time is touched.
 */
#include "display/geometry/SpectrumClearSchedule.h"

bool SpectrumClearSchedule::NextFrame(bool clearRequested, int32_t refreshInterval,
                                      int64_t nowSeconds) {
    bool cleared = clearRequested;
    if (refreshInterval <= 0)
        return true;
    if (nowSeconds - _iLastClear >= refreshInterval) {
        _iLastClear = nowSeconds;
        cleared = true;
    }
    return cleared;
}
