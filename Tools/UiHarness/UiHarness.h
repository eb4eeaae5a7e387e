#pragma once
// Loads a layout file under a container of screen size and prints one line per control:
//   <indent>Tag "ID" type=N at=(x,y) size=(w,h) state=0x.. layout=0x..
#include <cstdint>
#include <string>

namespace UiHarness
{
struct Options
{
    int32_t width = 1280;
    int32_t height = 720;
    float scale = 1.0f;
    // A screen size applied after the layout is initialised (0: none).
    int32_t resizeWidth = 0;
    int32_t resizeHeight = 0;
    float resizeScale = 1.0f;
};

// The printed tree, or a line starting with "error:" when the layout cannot be read.
std::string Run(const char16_t* layoutPath, const Options& options);
} // namespace UiHarness
