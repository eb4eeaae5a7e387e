#pragma once
// A UI texture as the loaders make it and the texture table counts it: the renderer textures
// that quads bind, the image's place inside them and its bookkeeping.
#include <cstdint>

namespace KilnUI
{
class UITextureInfo
{
public:
    static constexpr uint32_t kPathCapacity = 260;

    virtual ~UITextureInfo() = default;

    char16_t path[kPathCapacity] = {};
    uint16_t drawHandle = 0; // the texture quads sample
    uint16_t ownHandle = 0;  // the texture this record created (the data texture of atlas entries)
    float uvSize[2] = {1.0f, 1.0f};
    uint32_t width = 0;
    uint32_t height = 0;
    float uvOffset[2] = {0.0f, 0.0f};
    // Non-zero: drawn through two textures (draw handle the index, own handle the data).
    uint32_t extra = 0;
    uint64_t fileTime = 0;
    int32_t references = 0;
    uint64_t memory = 0;
    bool compressed = false;
    bool free = false;
};
} // namespace KilnUI
