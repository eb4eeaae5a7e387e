#pragma once
// The atlas data of the UI texture packages that a loader loaded: pages, the texture entries
// the pages load their textures from, and the registered atlas textures (a name and a
// rectangle on a page). The entries lie in their packages' memory, so the data is valid while
// those packages stay loaded; whoever registers them (the UI texture library) sees to that.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Allocator.h"

namespace BLP
{
class PackageRecord;
class TextureEntry;

struct AtlasPageRecord
{
    uint32_t dataTexture = 0;  // index into the texture records
    uint32_t indexTexture = 0; // compressed pages only
    uint32_t format = 0;       // the page's format word
    uint32_t width = 0;
    uint32_t height = 0;
    bool compressed = false;
};

// One texture of a loaded package: its entry and the package that holds its block.
struct AtlasTextureRecord
{
    std::string name;
    TextureEntry* entry = nullptr;
    PackageRecord* record = nullptr;
};

struct RegisteredAtlasTexture
{
    std::string name;
    uint32_t hash = 0; // the UI's file-name hash of the name
    uint32_t page = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

class UITextureAtlasPackage
{
public:
    using Completion = void (*)(void* user, uint16_t handle);

    // Reads the record's block from its package and makes the renderer texture (named after
    // the entry), then calls the completion with it on this thread; 0 when the record does not
    // exist or its block cannot be read or described.
    void LoadTexture(uint32_t record, Completion completion, void* user);
    // The size of a record's block; 0 for an unknown record.
    uint64_t GetTextureBytes(uint32_t record) const;

    std::vector<AtlasPageRecord> pages;
    std::vector<AtlasTextureRecord> textures;
    std::vector<RegisteredAtlasTexture> atlasTextures;
    uint32_t loads = 0;

private:
    Platform::HeapAllocator<0, 0> m_Allocator;
};
} // namespace BLP
