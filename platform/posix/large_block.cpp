// The POSIX half of large_block.h: big blocks mapped on their own, aligned
// to and rounded up to whole huge pages, and advised to use them.
#include "large_block.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks from here up are mapped, each taking whole huge pages, so at least
// half of each is asked for. (Mapping smaller blocks saves a few faults more
// but leaves more of the last huge page of each list unused: a fifth more
// memory for a large file.)
constexpr std::size_t kMappedBlock = kHugePage / 2;

std::size_t roundedUp(std::size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

}  // namespace

void* allocateLargeBlock(std::size_t bytes) {
    if (bytes < kMappedBlock) return ::operator new(bytes);
    const std::size_t size = roundedUp(bytes);
    if (size < bytes) throw std::bad_alloc();
    // Mapped one huge page larger, then trimmed to a huge-page boundary:
    // only an aligned range can be backed by huge pages.
    void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    munmap(reinterpret_cast<void*>(aligned + size), start + kHugePage - aligned);
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the block works the same, page by page.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

std::size_t largeBlockRoom(std::size_t bytes) {
    if (bytes < kMappedBlock) return bytes;
    const std::size_t size = roundedUp(bytes);
    return size < bytes ? bytes : size;
}

void freeLargeBlock(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes < kMappedBlock) {
        ::operator delete(block);
        return;
    }
    munmap(block, roundedUp(bytes));
}
