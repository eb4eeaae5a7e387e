#pragma once
// The constant record of one line draw for the UI line shader: 160 bytes for a plain draw,
// 2,176 for a clipped one (the clipped variant's record is larger; only its first 160 bytes
// are written). Byte offsets; 32-bit little-endian floats unless noted.
#include <cstdint>

namespace KilnUI::LineRecord
{
constexpr uint32_t kColor = 0;      // four channels x 1/255, least significant byte first
constexpr uint32_t kPosition = 16;  // X, Y
constexpr uint32_t kAlpha = 28;     // the handed-down alpha
constexpr uint32_t kConstants = 32; // four shader constants
constexpr uint32_t kClip = 48;      // clipped only: the clip box x pixel scale, order 0, 2, 1, 3
constexpr uint32_t kMatrix = 64;    // 4 x 4 identity
constexpr uint32_t kStart = 128;    // x, y, width x pixel scale, 0xFFFFFFFF
constexpr uint32_t kEnd = 144;      // the same for the end
constexpr uint32_t kPlainBytes = 160;
constexpr uint32_t kClippedBytes = 2176;
constexpr uint16_t kShaderKind = 74;
constexpr uint16_t kPlainVariant = 2;
constexpr uint16_t kClippedVariant = 3;

static_assert(kEnd + 16 == kPlainBytes, "the end point closes the plain record");
static_assert(kMatrix + 64 == kStart, "the points follow the matrix");
static_assert(kClippedBytes == 2176 && kClippedBytes % 16 == 0, "the clipped record is 2,176 bytes");
} // namespace KilnUI::LineRecord
