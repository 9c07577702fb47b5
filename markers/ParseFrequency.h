#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// A frequency the user typed for a marker, checked.
struct FrequencyInput {
    std::optional<int32_t> _iValue; // hertz; set when the text was accepted
    QString _sReason;               // why it was refused, a sentence for the user; else empty
};

// Reads text as a marker frequency: whole hertz written with the digits 0-9 alone (white space
// around them is ignored), from 1 to maxHz. Nothing is converted silently: empty text, signs,
// decimal points, exponents, units and any other character are refused, as are 0 and values
// above maxHz (however many digits), each with the reason.
FrequencyInput ParseFrequency(const QString& text, int32_t maxHz);

// The highest marker frequency at sampleRateHz: half of it, rounded down, the top of the spectrum.
int32_t MaxMarkerHz(uint32_t sampleRateHz);
