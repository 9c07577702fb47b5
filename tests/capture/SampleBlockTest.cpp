/*
 * Checks how a sample block's memory is sized and how its length is read as samples. A requested
 * byte count is mapped to a size class, which sets both the stated capacity and the room in the
 * buffer. Requests too large for that arithmetic must throw.
 */
#include "capture/SampleBlock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "capture/WinException.h"

namespace {

struct SizeCase {
    int32_t requested;
    int32_t sizeClass;
};

class AllocateSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AllocateSizes, PicksClassAndSizesBuffer) {
    const SizeCase c = GetParam();
    EXPECT_EQ(SampleBlock::SizeClass(c.requested), c.sizeClass);
    SampleBlock* pBlock = SampleBlock::Allocate(c.requested);
    ASSERT_NE(pBlock, nullptr);
    // The stated capacity is smaller than the real room: a request for 64 gives class 128,
    // capacity 133 and 138 writable bytes.
    EXPECT_EQ(pBlock->_iCapacity, c.sizeClass + 5);
    EXPECT_EQ(pBlock->_iLength, 0);
    EXPECT_EQ(pBlock->_pNext, nullptr);
    ASSERT_NE(pBlock->_pData, nullptr);
    // The whole class + 10 bytes must be writable (the address sanitizer run checks the bound).
    std::memset(pBlock->_pData, 0x5a, static_cast<size_t>(c.sizeClass) + 10);
    EXPECT_EQ(pBlock->_pData[c.sizeClass + 9], 0x5a);
    SampleBlock::Free(pBlock);
}

// The cases sit on both sides of each boundary: 63 stays in class 64, but 64 moves up to 128. From
// 1024 the next class is 4096, and from 8192 the request is its own class.
INSTANTIATE_TEST_SUITE_P(
    Classes, AllocateSizes,
    ::testing::Values(SizeCase{-5, 64}, SizeCase{0, 64}, SizeCase{63, 64}, SizeCase{64, 128},
                      SizeCase{127, 128}, SizeCase{128, 256}, SizeCase{255, 256},
                      SizeCase{256, 512}, SizeCase{511, 512}, SizeCase{512, 1024},
                      SizeCase{1023, 1024}, SizeCase{1024, 4096}, SizeCase{1034, 4096},
                      SizeCase{2058, 4096}, SizeCase{4095, 4096}, SizeCase{4096, 8192},
                      SizeCase{8191, 8192}, SizeCase{8192, 8192}, SizeCase{9000, 9000}));

TEST(SampleBlock, SizesThatWouldWrapThrowInsteadOfAllocating) {
    // The second value is the smallest that wraps: 2147483638 plus the 10 extra bytes is one past
    // the int32_t maximum.
    for (int32_t requested :
         {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max() - 9}) {
        try {
            SampleBlock::Allocate(requested);
            ADD_FAILURE() << "no exception for " << requested;
        } catch (const WinException& e) {
            EXPECT_EQ(e._iCode, ENOMEM);
            EXPECT_EQ(std::string(e._pText), "stframe Memory Allocation");
        }
    }
}

TEST(SampleBlock, SampleViewFollowsLength) {
    SampleBlock* pBlock = SampleBlock::Allocate(2058);
    const int16_t samples[3] = {-32768, 1, 32767};
    std::memcpy(pBlock->_pData, samples, sizeof samples);
    pBlock->_iLength = 5; // a stray odd byte is no sample
    EXPECT_EQ(pBlock->SampleCount(), 2);
    EXPECT_EQ(pBlock->Samples()[0], -32768);
    // The length limits the count, not the pointer, so the third sample can still be read.
    EXPECT_EQ(pBlock->Samples()[2], 32767);
    SampleBlock::Free(pBlock);
    SampleBlock::Free(nullptr);
}

} // namespace
