// block_memory.h - where a handling set takes the memory of its large
// arrays (the record blocks, the identifier index).
//
// The handling library knows no system: by default the blocks come from
// operator new. A program that loads large files gives its sets a memory of
// its own (storage/large_block_memory.h: whole huge pages on Linux, so a
// large load takes few page faults).
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

class BlockMemory {
public:
    // Uninitialised memory for `bytes` bytes, aligned for any standard type;
    // throws std::bad_alloc. Given back with release and the same size.
    virtual void* allocate(std::size_t bytes) = 0;
    virtual void release(void* block, std::size_t bytes) noexcept = 0;
    // The bytes a block asked for with `bytes` really has room for (at least
    // `bytes`): a caller that can use the rounding asks for this much.
    virtual std::size_t room(std::size_t bytes) const { return bytes; }

protected:
    ~BlockMemory() = default;
};

// operator new and delete; lives as long as the program.
BlockMemory& plainBlockMemory();

// A standard allocator over a BlockMemory, for containers of large arrays.
template <class T>
class BlockAllocator {
public:
    using value_type = T;
    explicit BlockAllocator(BlockMemory& memory = plainBlockMemory()) noexcept : memory_(&memory) {}
    template <class U>
    BlockAllocator(const BlockAllocator<U>& other) noexcept : memory_(&other.memory()) {}
    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(memory_->allocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { memory_->release(block, count * sizeof(T)); }
    BlockMemory& memory() const noexcept { return *memory_; }
    template <class U>
    bool operator==(const BlockAllocator<U>& other) const noexcept {
        return memory_ == &other.memory();
    }
    // A container moved or swapped takes its memory along.
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

private:
    BlockMemory* memory_;
};
