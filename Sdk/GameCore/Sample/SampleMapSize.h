#pragma once
// The size of the map the sample library plays, taken from the set-up: the map configuration's
// "MAP_SIZE" (the hash of a "MAPSIZE_*" name, kSampleMapSizes) gives its width and height. One
// size for the whole library, set when the host hands over a configuration (a new game's or a
// loaded one's); the map, its plots and the turn loop read it.
#include <cstdint>

namespace Data
{
class TypedVariantMap;
}

namespace GameCoreSample
{
struct SampleMapSize
{
    int32_t width;
    int32_t height;

    int32_t PlotCount() const { return width * height; }
    // Player 0 owns the west half, player 1 the east half, of the rows below this one; the
    // rows from it on (the last tenth) are no one's.
    int32_t OwnedRows() const { return height - height / 10; }
    int32_t OwnerAt(int32_t x, int32_t y) const { return y >= OwnedRows() ? -1 : (x < width / 2 ? 0 : 1); }
    bool operator==(const SampleMapSize& other) const { return width == other.width && height == other.height; }
};

// The size the configuration root names; the default map's when it names none or one not listed.
SampleMapSize MapSizeOfConfiguration(const Data::TypedVariantMap* root);

SampleMapSize GetSampleMapSize();
void SetSampleMapSize(SampleMapSize size);
} // namespace GameCoreSample
