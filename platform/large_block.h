// large_block.h - memory for the large arrays of a loaded file (record
// blocks, the identifier index), which live as long as the file is open.
//
// This header names no system type (storage/large_block_memory.h gives it
// to the handling sets as their BlockMemory). On Linux a block of 1 MB or more is mapped on its own,
// rounded up to whole 2 MB huge pages and marked for them where the system
// offers them, so filling it takes a page fault per 2 MB instead of one per
// 4 KB (on a virtual machine the faults of a large load otherwise cost more
// than its parsing: the README's benchmarks). Smaller blocks, and every block on
// Windows, come from operator new.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

// Uninitialised memory for `bytes` bytes, aligned for any standard type;
// throws std::bad_alloc. Give it back with freeLargeBlock and the same size.
void* allocateLargeBlock(std::size_t bytes);
void freeLargeBlock(void* block, std::size_t bytes) noexcept;

// The bytes a block asked for with `bytes` really has room for (at least
// `bytes`): a caller that can use the rounding asks for this much instead.
std::size_t largeBlockRoom(std::size_t bytes);

// A standard allocator over the two, for containers of large arrays.
template <class T>
struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocateLargeBlock(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { freeLargeBlock(block, count * sizeof(T)); }
    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};
