#pragma once
// Colour keys: the colour-grading textures of the "ColorKey" package entries, found by the
// FNV-1a hash of their names. Texture 7 (a built-in one) stands for no colour key. One console
// command, "colorkey listnames".
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class ArtDefManager;

// Registers the "ColorKeys" consumer (load group 1). Called at the game view's camera set-up.
void ColorKeySystem_RegisterConsumer(ArtDefManager& manager);
// Registers the "ColorKey" entry registry and listens to the debug console.
void ColorKeySystem_Setup();
// The texture of the first record of that hash; 7 when there is none.
uint16_t ColorKeySystem_GetTexture(uint32_t nameHash);
// Stops listening to the console; the table stays, so a later load keeps its names' records.
void ColorKeySystem_Shutdown();

namespace ColorKeys
{
constexpr uint16_t kNoColorKeyTexture = 7;

// One loaded entry as the consumer sees it.
struct LoadedKey
{
    uint32_t nameHash;
    const char* name;
    uint16_t texture;
};

// The table of records: never shrinks; a name seen again keeps its record and takes the new
// entry's texture. One thread updates while any number look up without a lock: records live
// in blocks that never move, and a record is published by the count after it is written.
class ColorKeyTable
{
public:
    static constexpr uint32_t kBlockRecords = 256;
    static constexpr uint32_t kMaxBlocks = 64;

    ColorKeyTable() = default;
    ~ColorKeyTable();
    ColorKeyTable(const ColorKeyTable&) = delete;
    ColorKeyTable& operator=(const ColorKeyTable&) = delete;

    // Names past the table's capacity are left out.
    void Update(const std::vector<LoadedKey>& entries);
    // Inline: the lighting looks its keys up every frame.
    uint16_t GetTexture(uint32_t nameHash) const
    {
        const Record* record = Find(nameHash, GetCount());
        return record ? record->texture.load(std::memory_order_relaxed) : kNoColorKeyTexture;
    }
    uint32_t GetCount() const { return m_Count.load(std::memory_order_acquire); }
    uint32_t GetNameHash(uint32_t index) const;

private:
    struct Record
    {
        std::atomic<uint16_t> texture{0};
        uint32_t nameHash = 0;
    };
    // A block at a time.
    Record* Find(uint32_t nameHash, uint32_t count) const
    {
        for (uint32_t first = 0; first < count; first += kBlockRecords)
        {
            Record* block = m_Blocks[first / kBlockRecords].load(std::memory_order_acquire);
            const uint32_t end = count - first < kBlockRecords ? count - first : kBlockRecords;
            for (uint32_t i = 0; i < end; ++i)
                if (block[i].nameHash == nameHash)
                    return &block[i];
        }
        return nullptr;
    }

    std::atomic<uint32_t> m_Count{0};
    std::atomic<Record*> m_Blocks[kMaxBlocks] = {};
};

// The console command of one input line against the loaded entries' names. True when the line
// was a command of this system.
bool RunConsoleCommand(const char* const* words, uint32_t count, const std::vector<std::string>& names);
} // namespace ColorKeys

namespace ColorKeySystemTest
{
// Puts keys in the system's table as a load of their entries would.
void AddKeys(const std::vector<ColorKeys::LoadedKey>& keys);
} // namespace ColorKeySystemTest
