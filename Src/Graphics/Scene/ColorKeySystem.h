#pragma once
// Colour keys: the colour-grading textures of the "ColorKey" package entries, found by the
// FNV-1a hash of their names. Texture 7 (a built-in one) stands for no colour key. One console
// command, "colorkey listnames".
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
// entry's texture.
class ColorKeyTable
{
public:
    struct Record
    {
        uint16_t texture;
        uint32_t nameHash;
    };
    void Update(const std::vector<LoadedKey>& entries);
    uint16_t GetTexture(uint32_t nameHash) const;
    const std::vector<Record>& GetRecords() const { return m_Records; }

private:
    std::vector<Record> m_Records;
};

// The console command of one input line against the loaded entries' names. True when the line
// was a command of this system.
bool RunConsoleCommand(const char* const* words, uint32_t count, const std::vector<std::string>& names);
} // namespace ColorKeys
