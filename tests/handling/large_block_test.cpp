#include "large_block.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Every size from tiny to several huge pages, on both sides of where blocks
// start being mapped: the room is at least what was asked, all of it can be
// written and read back, and the block is aligned for any standard type.
TEST(LargeBlock, theWholeRoomOfEverySizeIsUsable) {
    const std::size_t sizes[] = {1,           4096,     (256u << 10) + 3, (1u << 20) - 1, 1u << 20,
                                 (2u << 20) - 1, 2u << 20, (2u << 20) + 1,   (5u << 20) + 17};
    for (std::size_t size : sizes) {
        const std::size_t room = largeBlockRoom(size);
        ASSERT_GE(room, size) << size;
        auto* block = static_cast<unsigned char*>(allocateLargeBlock(room));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
        std::memset(block, 0xA5, room);
        EXPECT_EQ(block[0], 0xA5) << size;
        EXPECT_EQ(block[room - 1], 0xA5) << size;
        freeLargeBlock(block, room);
    }
}

TEST(LargeBlock, aVectorGrowsThroughTheAllocatorAndKeepsItsValues) {
    std::vector<std::uint64_t, LargeBlockAllocator<std::uint64_t>> values;
    for (std::uint64_t i = 0; i < 600000; ++i) values.push_back(i * 7);  // past 4 MB, through every size
    for (std::uint64_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], i * 7) << i;
}
