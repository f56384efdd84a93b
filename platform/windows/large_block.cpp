// The Windows half of large_block.h: operator new for every size (large
// pages need a privilege that users' accounts don't have).
#include "large_block.h"

void* allocateLargeBlock(std::size_t bytes) {
    return ::operator new(bytes);
}

void freeLargeBlock(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

std::size_t largeBlockRoom(std::size_t bytes) {
    return bytes;
}
