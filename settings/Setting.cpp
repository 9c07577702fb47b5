/*
 * Limits an integer to its setting's range: SampleRate turns 0 into 11025 and 400000 into 384000.
 */
#include "settings/Setting.h"

int IntSetting::Clamp(int value) const {
    if (value < minValue)
        return belowMinGivesDefault ? defaultValue : minValue;
    if (value > maxValue)
        return maxValue;
    return value;
}
