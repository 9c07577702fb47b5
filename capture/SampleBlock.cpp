/*
 * Makes and releases sample blocks. Allocate rounds the request up to a size class, then builds
 * the block and its buffer as two heap objects that Free takes apart again. Samples and Floats
 * reinterpret that same buffer without converting anything, so the caller picks the one matching
 * _format.
 */
#include "capture/SampleBlock.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>

#include "capture/WinException.h"

namespace {

constexpr const char* kAllocationText = "stframe Memory Allocation";
constexpr int32_t kBufferExtra = 10;  // buffer = class + 10 bytes
constexpr int32_t kCapacityExtra = 5; // _iCapacity = class + 5

} // namespace

// Limits are exclusive, so a request equal to a class moves up to the next: 64 gives 128. Zero and
// negative requests land in the 64 class.
int32_t SampleBlock::SizeClass(int32_t requested) {
    if (requested < 64) {
        return 64;
    }
    if (requested < 128) {
        return 128;
    }
    if (requested < 256) {
        return 256;
    }
    if (requested < 512) {
        return 512;
    }
    if (requested < 1024) {
        return 1024;
    }
    if (requested < 4096) {
        return 4096;
    }
    if (requested < 8192) {
        return 8192;
    }
    return requested;
}

SampleBlock* SampleBlock::Allocate(int32_t requested) {
    // For example, 2058 falls in the 4096 class: the buffer gets 4106 bytes and _iCapacity becomes
    // 4101.
    const int32_t sizeClass = SizeClass(requested);
    // A class this close to the 32-bit limit would wrap the buffer size and capacity.
    if (sizeClass > std::numeric_limits<int32_t>::max() - kBufferExtra) {
        throw WinException(ENOMEM, kAllocationText);
    }
    SampleBlock* pBlock = new (std::nothrow) SampleBlock;
    if (pBlock == nullptr) {
        throw WinException(ENOMEM, kAllocationText);
    }
    pBlock->_pData = new (std::nothrow) uint8_t[static_cast<size_t>(sizeClass) + kBufferExtra];
    if (pBlock->_pData == nullptr) {
        // The block already exists at this point and nobody else holds it, so it must go before
        // the throw.
        delete pBlock;
        throw WinException(ENOMEM, kAllocationText);
    }
    pBlock->_iCapacity = sizeClass + kCapacityExtra;
    return pBlock;
}

void SampleBlock::Free(SampleBlock* pBlock) {
    if (pBlock == nullptr) {
        return;
    }
    delete[] pBlock->_pData;
    delete pBlock;
}

const int16_t* SampleBlock::Samples() const {
    return reinterpret_cast<const int16_t*>(_pData);
}

const float* SampleBlock::Floats() const {
    return reinterpret_cast<const float*>(_pData);
}
