#pragma once

#include <cstdint>

// The sensitivity rules the displays share.
namespace ScopeSensitivity {

// The Sensitivity slider runs from 0 to kSliderTop and "+" moves it up. Each display keeps a
// divisor; the slider stands at kSliderTop - divisor, so that moving it up divides by less and
// the picture grows on every display.
inline constexpr int kSliderTop = 512;

// A stored sensitivity is kept as read, but wherever it divides a value below 1 counts as 1, so
// that a hand-edited or damaged profile can never divide by zero or flip the picture.
constexpr int Divisor(int stored) {
    return stored < 1 ? 1 : stored;
}

// Where the slider stands for a divisor (the ribbon clamps it into the slider's range).
constexpr int SliderPosition(int divisor) {
    const int64_t position = int64_t(kSliderTop) - divisor;
    return position < INT32_MIN ? INT32_MIN : position > INT32_MAX ? INT32_MAX : int(position);
}

// The divisor the Sensitivity command takes from the slider: its distance below the top, at
// least 1.
constexpr int FromSlider(int position) {
    const int64_t distance = int64_t(kSliderTop) - position;
    const int64_t divisor = distance < 0 ? -distance : distance;
    return divisor < 1 ? 1 : divisor > INT32_MAX ? INT32_MAX : int(divisor);
}

} // namespace ScopeSensitivity
