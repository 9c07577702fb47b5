#pragma once

#include <cstdint>

namespace QOR_CLASS {

// The record that QorFile::ReadRecord and WriteRecord move. In memory (and in its full form on
// disk) it is 92 bytes: five int32 values, eight bytes, then the name as 32 UTF-16 units,
// zero-terminated when shorter. On disk every int32 and every UTF-16 unit is little-endian.
//
// The packed form on disk is 60 bytes: the same five int32 values and eight bytes, then the name
// as at most 32 bytes in the locale's multibyte encoding, zero-filled, without a terminator when
// all 32 bytes are used.
struct FixedRecord {
    static constexpr int kNameUnits = 32;
    static constexpr int kFullSize = 92;
    static constexpr int kPackedSize = 60;

    int32_t A = 0;
    int32_t B = 0;
    int32_t C = 0;
    int32_t D = 0;
    int32_t E = 0;
    uint8_t b[8] = {};
    char16_t name[kNameUnits] = {};
};

static_assert(sizeof(FixedRecord) == FixedRecord::kFullSize, "the full form is the memory image");

} // namespace QOR_CLASS
