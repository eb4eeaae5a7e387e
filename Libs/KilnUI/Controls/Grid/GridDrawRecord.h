#pragma once
// The 528-byte constant block of one grid draw. Byte offsets; little-endian 32-bit floats
// unless noted. Written with memcpy at these offsets, never through a struct: the block follows
// the shader's packing, which puts an 8-byte token at 500 (not 8-aligned).
#include <cstdint>

namespace KilnUI::GridRecord
{
constexpr uint32_t kRectangles = 0;      // per piece: width, height, X + x, Y + y
constexpr uint32_t kTexCoords = 144;     // per piece: texture-unit size x, y, origin x, y
constexpr uint32_t kAtlas = 288;         // per piece: atlas scale x, y, offset x, y
constexpr uint32_t kColor = 432;         // four channels x 1/255, least significant byte first
constexpr uint32_t kAlpha = 460;         // control alpha x handed-down alpha
constexpr uint32_t kValueB = 464;        // the second render parameter
constexpr uint32_t kValueA = 468;        // the first render parameter
constexpr uint32_t kClip = 480;          // clipped only: clip box x pixel scale, order 0, 2, 1, 3
constexpr uint32_t kTwoHandles = 496;    // uint32: the texture's two-handle flag
constexpr uint32_t kDescriptor1 = 500;   // uint64: descriptor token of the first handle
constexpr uint32_t kDescriptor2 = 512;   // uint64: descriptor token of the second handle
constexpr uint32_t kPointSampling = 520; // uint32
constexpr uint32_t kBytes = 528;
constexpr uint32_t kPieceStride = 16;

constexpr uint16_t kShaderKind = 72;
constexpr uint32_t kPrimitiveCount = 18;
constexpr uint16_t kPlainVariant = 0; // +1 for a texture of one handle or none
constexpr uint16_t kClippedVariant = 2;
constexpr uint16_t kPerspectiveVariant = 4;

static_assert(kTexCoords == kRectangles + 9 * kPieceStride, "texture coordinates follow the rectangles");
static_assert(kAtlas == kTexCoords + 9 * kPieceStride, "atlas values follow the texture coordinates");
static_assert(kColor == kAtlas + 9 * kPieceStride, "the colour follows the atlas values");
static_assert(kAlpha == kColor + 28 && kValueB == kAlpha + 4 && kValueA == kValueB + 4, "scalars");
static_assert(kClip == 480 && kTwoHandles == kClip + 16, "the clip box precedes the handle flag");
static_assert(kDescriptor1 == kTwoHandles + 4 && kDescriptor2 == kDescriptor1 + 12, "descriptor tokens");
static_assert(kPointSampling == kDescriptor2 + 8 && kBytes == kPointSampling + 8, "the block is 528 bytes");
} // namespace KilnUI::GridRecord
