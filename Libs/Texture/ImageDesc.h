#pragma once
// The description of one image in main memory: format, type, and for every level its size and
// one texel pointer per face. It never owns memory and is copied by value as a whole.
#include "Texture/PixelFormat.h"

#include <cstdint>

namespace Platform
{
class MemoryBuffer;
}

namespace Texture
{
constexpr uint32_t kMaxMips = 16;
constexpr uint32_t kMaxFaces = 6;

// Image types; the renderer adds 3 (2-D array) and 4 (cube array) for its own textures.
constexpr uint32_t kImage2D = 0;
constexpr uint32_t kImage3D = 1;
constexpr uint32_t kImageCube = 2;

// Writes the colour (red, green, blue, alpha) of the texel whose centre is coord (three values
// in [0, 1]) in an image of size (width, height, depth as floats).
using ColorFunction = void (*)(float* color, const float* coord, const float* size, void* user);
// The colour (u, v, w, 1): the identity colour cube.
void IdentityColor(float* color, const float* coord, const float* size, void* user);

struct MipRecord
{
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    // Tightly packed texels of the level, one pointer per face; only the first outside cubes.
    uint8_t* data[kMaxFaces];
};

struct ImageDesc
{
    Primitives::ZhqFMT format;
    uint32_t type;
    uint32_t mipCount; // 1 to 16; 0 only in a cleared description
    MipRecord mips[kMaxMips];
    char name[36];
    char label[12];

    // Clears the description and describes an image over data (null: no pixels): faces one
    // after another, each holding its levels from the largest, with no gaps. mips 0 is the
    // full chain; more than 16 levels are clamped to 16. Sizes are not checked: callers that
    // describe outside input check it first.
    void Init(void* data, uint32_t type, uint32_t format, uint32_t width, uint32_t height, uint32_t depth,
              uint32_t mips);
    // Type, mip count and level-0 size equal (the format is not compared).
    bool HasSameShape(const ImageDesc& other) const;
    // Leaves out the n largest levels (at least one level stays); memory is not touched.
    void DropTopMips(uint32_t n);

    uint32_t GetFaceCount() const { return type == kImageCube ? kMaxFaces : 1; }
    // Null for a face or level the description does not have.
    uint8_t* GetData(uint32_t face, uint32_t mip) const;
    // Bytes of all faces and levels.
    uint64_t GetTotalSize() const;

    // Formats 28, 1001 and 1002 only: exchanges bytes 0 and 2 of every texel, then 28 becomes
    // 1001 and 1001 or 1002 become 28.
    bool SwapRedBlue();
    // Into another format inside the same memory, laid out as Init lays it out: false for block
    // formats and for a format with more bits per pixel (nothing changed). Between 28 and
    // 1001/1002 it is SwapRedBlue. On a failed conversion the description stays, though
    // texels already rewritten stay rewritten.
    bool ConvertInPlace(uint32_t destinationFormat);

    // Levels 1 and up of every face box-averaged from level 0 (Misc/GenerateMips.cpp). False,
    // writing nothing, unless level 0 is a power of two on every axis, the type is 0 to 2, the
    // level sizes halve as Init lays them out and the format is one of 2, 6, 10, 11, 16, 28,
    // 35, 41, 56, 61, 65, 1001, 1007, 1009, 1010 (no sRGB).
    bool GenerateMips();

    // Built-in images (Misc/BuiltInTextures.cpp).
    // An 8 x 8 2-D image of format 28 or 1001 appended to the buffer (used size + 256): red
    // where row and column have the same parity, white elsewhere.
    bool CreateCheckerboard(Platform::MemoryBuffer& buffer, uint32_t format);
    // A 5 x 5 format-24 image of stratified upper-hemisphere directions, the same in every run.
    // Its 100 bytes lie in reserved space just past the buffer's used size, which stays as it
    // was: the caller makes its texture at once, before anything else appends.
    bool CreateRandomNormals(Platform::MemoryBuffer& buffer, uint32_t format);
    // Level 0 of a volume (type 1, false otherwise) from the colour function, x fastest.
    // Formats 2, 28 and 1001 are stored (bytes rounded, not clamped); for any other format the
    // function still runs for every texel but nothing is written.
    bool FillVolume(ColorFunction function, void* user);

    // Fractal sums of improved noise into level 0, face 0 (Misc/FillNoise.cpp): 41 gets floats,
    // 54 halves, 61 bytes, in [0, 1]. Other formats are only zeroed, within the level.
    void FillNoise(uint32_t octaves, float scale);
};

// What callers check before describing sizes they did not choose: a type 0-2, a format with a
// size, sizes of at least 1, depth 1 outside volumes, and a level count (0: the full chain) of
// at most the chain and at most 16.
bool CanDescribe(uint32_t type, uint32_t format, uint32_t width, uint32_t height, uint32_t depth, uint32_t mips);
} // namespace Texture
