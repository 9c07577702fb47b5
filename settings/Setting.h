#pragma once

// What one stored setting is: where it lives in the profile, its default when absent or
// unreadable, and the range a stored value is brought into. Plain values; the profile
// (platform/core/Profile.h) reads and writes them.

// The section the window layout, the look and the status bar's visibility are kept in.
inline constexpr const char* kWorkspaceSection = "Workspace";

struct IntSetting {
    const char* section;
    const char* key;
    int defaultValue;
    int minValue;
    int maxValue;
    // A stored value below minValue gives the default instead of minValue when this is set.
    bool belowMinGivesDefault = false;

    // value brought into the range: below it gives minValue (or the default), above it maxValue.
    int Clamp(int value) const;
};

struct StringSetting {
    const char* section;
    const char* key;
};
