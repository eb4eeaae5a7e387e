#pragma once
// The 208-byte constant record of one quad draw: 52 little-endian 32-bit words. The names are
// the first word of each field; a field's words follow it.
#include <cstdint>

namespace KilnUI::QuadWord
{
constexpr uint32_t kSize = 0;     // width, height
constexpr uint32_t kPosition = 2; // screen x, y of the top-left corner
constexpr uint32_t kUVSize = 4;
constexpr uint32_t kUVOffset = 6;
constexpr uint32_t kRotation = 8; // 2 x 2
constexpr uint32_t kMaskUVSize = 12;
constexpr uint32_t kMaskUVOffset = 14; // negated
constexpr uint32_t kAtlasScale = 16;
constexpr uint32_t kAtlasOffset = 18;
constexpr uint32_t kMaskAtlasScale = 20;
constexpr uint32_t kMaskAtlasOffset = 22;
constexpr uint32_t kColor = 24;       // four channels x 1/255
constexpr uint32_t kPerspective = 28; // x, y, z
constexpr uint32_t kOpacity = 31;
constexpr uint32_t kClip = 32; // min x, max x, min y, max y, x the pixel scale
constexpr uint32_t kValueB = 36;
constexpr uint32_t kValueA = 37;
constexpr uint32_t kShading2 = 38;
constexpr uint32_t kShading3 = 39;
constexpr uint32_t kShading1 = 40;
constexpr uint32_t kTwoHandles = 41;
constexpr uint32_t kTextureSize1 = 42; // unsigned width, height of texture handle 1
constexpr uint32_t kTextureSize2 = 44;
constexpr uint32_t kMaskTwoHandles = 46;
constexpr uint32_t kMaskSize1 = 48;
constexpr uint32_t kMaskSize2 = 50;
constexpr uint32_t kWordCount = 52;
constexpr uint32_t kBytes = kWordCount * 4;

// The UI manager's unit quad (6 indices) drawn as what it is: an indexed triangle list of two
// triangles. Quads, colour boxes and line segments all draw it.
constexpr uint16_t kUnitQuadPrimitiveType = 0;
constexpr uint32_t kUnitQuadPrimitives = 2;

static_assert(kBytes == 208, "a quad draw record is 208 bytes");
static_assert(kMaskSize2 + 2 == kWordCount, "the mask sizes end the record");
static_assert(kColor * 4 == 96 && kOpacity * 4 == 124 && kTextureSize1 * 4 == 168, "record offsets");
} // namespace KilnUI::QuadWord
