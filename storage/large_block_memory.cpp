/*
 * Passes each BlockMemory call straight to its large-block function through one object that holds
 * no data, built on the first call to largeBlockMemory.
 */
#include "large_block_memory.h"

#include "large_block.h"

namespace {

class LargeBlockMemory final : public BlockMemory {
public:
    void* allocate(std::size_t bytes) override { return allocateLargeBlock(bytes); }
    void release(void* block, std::size_t bytes) noexcept override { freeLargeBlock(block, bytes); }
    std::size_t room(std::size_t bytes) const override { return largeBlockRoom(bytes); }
};

}  // namespace

BlockMemory& largeBlockMemory() {
    static LargeBlockMemory memory;
    return memory;
}
