#pragma once
// Packs the texts of a message into one block, each distinct text once, and hands out each
// text's offset. Texts are told apart by their 32-bit hash alone.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace OmbrelLive
{
class StringTable
{
public:
    static constexpr uint32_t kHeaderSize = 4;

    // The text's offset (at least 4); 0 for a null text, or for one the block cannot hold.
    uint32_t Add(const char* text);
    uint32_t Add(const std::string& text);
    // Releases the block; the next Add starts a new one.
    void Clear();

    const uint8_t* Block() const { return block.get(); }
    uint32_t Used() const { return used; }
    uint32_t Capacity() const { return capacity; }

private:
    void Grow(uint32_t request);

    std::map<uint32_t, uint32_t> offsets;
    uint32_t capacity = 0;
    uint32_t used = 0;
    std::unique_ptr<uint8_t[]> block;
};
} // namespace OmbrelLive
