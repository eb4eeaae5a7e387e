#pragma once
// The constants the text renderer writes: one record per draw in the command stream, and the
// per-layer buffer whose start holds the layer's projection.
#include <cstddef>
#include <cstdint>

namespace Font
{
struct TextDrawRecord
{
    float x;
    float y;
    uint8_t zero0[8];
    uint8_t unwritten[12];
    float alpha;
    float rotation[4]; // 2 x 2
    float extraSecond; // the render call's second extra value
    float extraFirst;  // and its first
    uint8_t unwritten2[8];
    float clip[4]; // pixels: left, top, right, bottom
    uint64_t one;
    uint32_t zero1;
    uint8_t unwritten3[4];
    uint8_t zero2[16];
};

static_assert(sizeof(TextDrawRecord) == 112, "per-draw text constants are 112 bytes");
static_assert(offsetof(TextDrawRecord, x) == 0 && offsetof(TextDrawRecord, y) == 4, "position");
static_assert(offsetof(TextDrawRecord, zero0) == 8 && offsetof(TextDrawRecord, alpha) == 28, "alpha");
static_assert(offsetof(TextDrawRecord, rotation) == 32, "rotation");
static_assert(offsetof(TextDrawRecord, extraSecond) == 48 && offsetof(TextDrawRecord, extraFirst) == 52, "extras");
static_assert(offsetof(TextDrawRecord, clip) == 64, "clip box");
static_assert(offsetof(TextDrawRecord, one) == 80 && offsetof(TextDrawRecord, zero1) == 88, "switches");
static_assert(offsetof(TextDrawRecord, zero2) == 96, "tail");

struct TextLayerConstants
{
    float projection[16];
    uint8_t rest[176];
};

static_assert(sizeof(TextLayerConstants) == 240, "text layer buffers are 240 bytes");
static_assert(offsetof(TextLayerConstants, rest) == 64, "projection first");
} // namespace Font
