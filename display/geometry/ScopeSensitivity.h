#pragma once

// The sensitivity rules the waveform and the waterfall share.
namespace ScopeSensitivity {

// A stored sensitivity is kept as read, but wherever it divides a value below 1 counts as 1, so
// that a hand-edited or damaged profile can never divide by zero or flip the picture.
constexpr int Divisor(int stored) {
    return stored < 1 ? 1 : stored;
}

// The value the Sensitivity command takes from the slider: the position unchanged, at least 1.
constexpr int FromSlider(int position) {
    return position <= 0 ? 1 : position;
}

} // namespace ScopeSensitivity
