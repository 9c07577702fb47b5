#pragma once

// A point of a display's outline in client pixels (origin top left, y downwards).
struct ScopePoint {
    float x = 0.0f;
    float y = 0.0f;
};
