#pragma once
// Stand-in for the atlas data of the asset packages: pages, the texture records pages load
// their textures from, and the registered atlas textures (a name and a rectangle on a page).
// Whoever fills it (tests, for now) owns the data. A page texture loads at once from its
// record's image and the completion runs before LoadTexture returns.
#include <cstdint>
#include <string>
#include <vector>

namespace BLP
{
struct AtlasPageRecord
{
    uint32_t dataTexture = 0;  // index into the texture records
    uint32_t indexTexture = 0; // compressed pages only
    uint32_t format = 0;       // the page's format word
    uint32_t width = 0;
    uint32_t height = 0;
    bool compressed = false;
};

// What a package keeps of one texture: here a plain image.
struct AtlasTextureRecord
{
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 28;
    std::vector<uint8_t> pixels;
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

    // Makes the renderer texture of a record and calls the completion with it (0 when the
    // record does not exist or cannot be made).
    void LoadTexture(uint32_t record, Completion completion, void* user);
    // Bytes of a record's image; 0 for an unknown record.
    uint64_t GetTextureBytes(uint32_t record) const;

    std::vector<AtlasPageRecord> pages;
    std::vector<AtlasTextureRecord> textures;
    std::vector<RegisteredAtlasTexture> atlasTextures;
    uint32_t loads = 0;
};
} // namespace BLP
