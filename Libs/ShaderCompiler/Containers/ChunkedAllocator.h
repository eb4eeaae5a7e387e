#pragma once
// The parse-node arena of one compile: parse nodes, ShaderFile records and text copies are
// taken from chained 2,048-byte blocks and released only as a whole, when the compile ends.
// Byte requests are packed without padding; typed requests (New) are placed at their
// type's alignment so that records never sit at misaligned addresses. Not locked.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace VYK
{

class chunked_allocator
{
public:
    static constexpr size_t kBlockSize = 2048;

    struct Block
    {
        uint8_t data[kBlockSize];
        uint64_t used;
        Block* next;
    };

    chunked_allocator() = default;
    ~chunked_allocator() { Release(); }
    chunked_allocator(const chunked_allocator&) = delete;
    chunked_allocator& operator=(const chunked_allocator&) = delete;

    // Takes the first block; an arena initialised twice keeps its blocks.
    void Init();
    // size bytes at the given alignment (a power of two, at most 16), opening a new block
    // when the current one cannot hold them. Null for a request larger than a block or
    // before Init.
    void* Allocate(size_t size, size_t alignment = 1);
    // Frees every block; the arena may be initialised again.
    void Release();

    // A value-initialised T from the arena. Its destructor never runs: T must be trivially
    // destructible or be released by its owner before the arena goes.
    template <typename T> T* New()
    {
        static_assert(alignof(T) <= 16, "blocks are 16-byte aligned");
        void* memory = Allocate(sizeof(T), alignof(T));
        return memory ? new (memory) T() : nullptr;
    }

    const Block* FirstBlock() const { return m_first; }
    const Block* CurrentBlock() const { return m_current; }
    size_t BlockCount() const;

private:
    Block* m_first = nullptr;
    Block* m_current = nullptr;
};

} // namespace VYK
