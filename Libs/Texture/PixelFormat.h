#pragma once
// Stand-in (see CMakeLists.txt). The engine's pixel formats: values 1 to 99 are the DXGI
// format numbers and go to the device unchanged.
#include <cstdint>

namespace Primitives
{
enum ZhqFMT : uint32_t
{
    ZhqFMT_INVALID = 0,
    ZhqFMT_R32G32B32A32_FLOAT = 2,
    ZhqFMT_R8G8B8A8_UNORM = 28,
    ZhqFMT_R8G8B8A8_UNORM_SRGB = 29,
    ZhqFMT_R8_UNORM = 61,
    ZhqFMT_A8_UNORM = 65,
    ZhqFMT_BC1_UNORM = 71,
    ZhqFMT_BC3_UNORM = 77,
    ZhqFMT_UNKNOWN = 1000,
    ZhqFMT_A8R8G8B8_DX9 = 1001, // bytes B, G, R, A
    ZhqFMT_X8R8G8B8_DX9 = 1002, // bytes B, G, R, unused
};
} // namespace Primitives
