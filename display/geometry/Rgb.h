#pragma once

#include <cstdint>

// An opaque sRGB colour, 8 bits a channel: the displays' colours as plain values.
struct Rgb {
    uint8_t r, g, b;

    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};
