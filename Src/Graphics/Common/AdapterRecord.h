#pragma once
// One usable graphics adapter as the scene-support layer lists it.
#include <cstdint>

struct AdapterRecord
{
    char16_t description[128]; // the adapter's name
    uint32_t vendorId;
    uint32_t deviceId;
    uint32_t deviceClass;
    // 0x80 limited display, 0x100 frame-capped, 0x200 one renderer feature off by default,
    // 0x400 queried by the UI layer.
    uint32_t flags;
    uint64_t enumerationIndex; // 0: the primary adapter
};
