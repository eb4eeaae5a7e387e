#pragma once
// The sky art of our own: a package of one "SkyBoxTexture" entry, "SKY_PLAIN", over a 4 x 4
// texture of one pale blue, which the run tree's "SkyBox" art names (Data/Base) and the sky
// tests load.
#include <cstdint>
#include <vector>

namespace SkyArt
{
inline constexpr const char* kEntryName = "SKY_PLAIN";
inline constexpr uint8_t kColour[3] = {110, 160, 220};

// The package file's bytes.
std::vector<uint8_t> PackageFile();
} // namespace SkyArt
