/*
 * Serves blocks straight from operator new and delete through one stateless object, created on the
 * first call and shared afterwards.
 */
#include "block_memory.h"

namespace {

class PlainBlockMemory final : public BlockMemory {
public:
    void* allocate(std::size_t bytes) override { return ::operator new(bytes); }
    void release(void* block, std::size_t) noexcept override { ::operator delete(block); }
};

}  // namespace

BlockMemory& plainBlockMemory() {
    static PlainBlockMemory memory;
    return memory;
}
