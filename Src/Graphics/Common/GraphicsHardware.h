#pragma once
// The graphics adapters the application may start on, rated by the renderer's device table
// and ordered best first, and the record of the adapter it selected. Detection runs on the
// main thread before the window opens; the list lives for the run.
#include "Graphics/DeviceDatabase.h"

#include <cstdint>

struct GraphicsAdapterInfo
{
    static constexpr uint32_t kFlagSoftware = 0x40;
    static constexpr uint32_t kFlagReducedWindow = 0x80; // a smaller default window
    static constexpr uint32_t kFlagSlowTick = 0x100;     // a 49 ms tick, VSync off by default
    static constexpr uint32_t kFlagNoAsyncCompute = 0x200;
    static constexpr int32_t kUnratedLevel = 8; // known to the table but not rated

    char name[256];
    uint64_t dedicatedVideoMemory;
    uint64_t dedicatedSystemMemory;
    uint64_t sharedSystemMemory;
    uint64_t rendererWord0;
    uint32_t vendorId;
    uint32_t deviceId;
    uint32_t revisionId;
    uint32_t subsystemId;
    uint64_t rendererWord1;
    int32_t performanceLevel; // 0 to 9
    uint32_t flags;
    uint64_t adapterIndex; // the renderer's index of the adapter, which selects it
};

// The adapter the application chose, completed during the graphics set-up.
struct SelectedGraphicsAdapter
{
    GraphicsAdapterInfo info;
    Graphics::DriverVersionInfo driver;
    uint8_t unratedDevice;
    int32_t maxMSAASampleCount; // 0 without a device
};

constexpr uint32_t kMaxGraphicsAdapters = 64;
constexpr uint32_t kVendorAMD = 0x1002;
constexpr uint32_t kVendorNVIDIA = 0x10DE;

// Fills the list: software adapters are dropped unless allowed (and then kept only when
// nothing else exists); AMD and NVIDIA first, unrated devices after the rated, highest level
// first. Unrated devices and several GPUs are reported to telemetry ("Hardware").
void DetectGraphicsAdapters(bool allowSoftware);
// The list, detected (software not allowed) on first use.
void GetGraphicsAdapters(const GraphicsAdapterInfo*& adapters, uint32_t& count);
// Selects the adapter in the renderer (making its device), then adds its maximum MSAA sample
// count for the back-buffer format, its driver version and the unrated mark. Null: nothing.
void CompleteAdapterInfo(SelectedGraphicsAdapter* selected, SelectedGraphicsAdapter* adapterInfo,
                         uint32_t backBufferFormat);

namespace GraphicsHardwareTest
{
// Forgets the list and the renderer's device-info cache, so the next use detects again.
void Forget();
} // namespace GraphicsHardwareTest
