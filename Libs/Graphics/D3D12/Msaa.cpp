// MSAA sample counts and quality levels, checked against what slot 0's device reports for a
// format. -1 asks for the highest; counts are 1, 2, 4 or 8.
#include "Graphics/D3D12/Adapters.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"

#include "D3D12/D3D12.h"

namespace Graphics
{
namespace
{
// Formats with these two values are turned away by the Validate functions before the device is
// queried.
constexpr uint32_t kFormatInvalid = 0;
constexpr uint32_t kFormatUnknown = 1000;
constexpr uint32_t kHighestCountQueried = 32;

ID3D12Device* Device()
{
    return GetDeviceSlot(0).device;
}

// The highest count with quality levels, querying from 32 down; stops after count 1 (so a
// format without any multisampling still reports 1). 0 without a device.
uint32_t HighestQueriedCount(uint32_t format)
{
    // If 32 down to 9 report nothing and 8 reports two levels, the result is 8. Count 1 is not
    // queried, as the loop ends there.
    uint32_t count = kHighestCountQueried;
    for (; count > 1; --count)
    {
        if (Renderer::GetMSAAQualityLevels(format, count) != 0)
            break;
    }
    return count;
}

bool IsTableCount(int32_t count)
{
    return count == 1 || count == 2 || count == 4 || count == 8;
}
} // namespace

// A result of 0 can mean no device, a failed query or a combination without quality levels;
// callers treat the three alike.
uint32_t Renderer::GetMSAAQualityLevels(uint32_t format, uint32_t sampleCount)
{
    ID3D12Device* device = Device();
    if (!device)
        return 0;
    D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS levels{};
    levels.Format = DXGI_FORMAT(format);
    levels.SampleCount = sampleCount;
    levels.Flags = 0;
    if (FAILED(device->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &levels, sizeof(levels))))
        return 0;
    return levels.NumQualityLevels;
}

uint32_t Renderer::GetMaxMSAASampleCount(uint32_t format)
{
    if (!Device())
        return 0;
    // Unlike HighestQueriedCount, this also queries count 1, so a format that reports nothing at
    // all yields 0.
    for (uint32_t count = kHighestCountQueried; count >= 1; --count)
    {
        if (GetMSAAQualityLevels(format, count) != 0)
            return count;
    }
    return 0;
}

bool Renderer::IsValidMSAASampleCount(uint32_t format, int32_t sampleCount)
{
    if (!Device())
    {
        static RendererLog::Site noDevice;
        RendererLog::Counted(noDevice, "Renderer::IsValidMSAASampleCount(): No Direct3D device set!");
        return false;
    }
    if (!IsTableCount(sampleCount))
        return false;
    // Compared with the highest reported count: 4 passes when 8 is the highest, and 8 fails when 4
    // is. The cast is harmless because negative counts were refused above.
    return uint32_t(sampleCount) <= HighestQueriedCount(format);
}

bool Renderer::IsValidMSAAQualityLevel(uint32_t format, int32_t sampleCount, int32_t qualityLevel)
{
    if (!Device())
    {
        static RendererLog::Site noDevice;
        RendererLog::Counted(noDevice, "Renderer::IsValidMSAAQualityLevel(): No Direct3D device set!");
        return false;
    }
    // A negative level becomes a huge unsigned number and fails, for example -1 turns into
    // 4294967295. When the device reports 0 levels, no level passes.
    return uint32_t(qualityLevel) < GetMSAAQualityLevels(format, uint32_t(sampleCount));
}

bool Renderer::ValidateMSAASampleCount(uint32_t format, int32_t& sampleCount)
{
    if (format == kFormatInvalid || format == kFormatUnknown)
    {
        static RendererLog::Site cannot;
        RendererLog::Counted(cannot, "Renderer::ValidateMSAASampleCount(): Cannot validate MSAA Sample Count for "
                                     "ZhqFMT_INVALID or ZhqFMT_UNKNOWN!");
        return false;
    }
    if (sampleCount == -1)
    {
        sampleCount = int32_t(GetMaxMSAASampleCount(format));
        return true;
    }
    // Zero is taken as single-sampled, and the caller sees the 1 through the reference.
    if (sampleCount == 0)
        sampleCount = 1;
    return IsValidMSAASampleCount(format, sampleCount);
}

bool Renderer::ValidateMSAAQualityLevel(uint32_t format, int32_t sampleCount, int32_t& qualityLevel)
{
    if (format == kFormatInvalid || format == kFormatUnknown)
    {
        static RendererLog::Site cannot;
        RendererLog::Counted(cannot, "Renderer::ValidateMSAAQualityLevel(): Cannot validate MSAA Sample Count for "
                                     "ZhqFMT_INVALID or ZhqFMT_UNKNOWN!");
        return false;
    }
    // Resolves -1 and 0 as ValidateMSAASampleCount does, but on a local copy: the caller's sample
    // count is not changed here.
    const int32_t count =
        sampleCount == -1 ? int32_t(GetMaxMSAASampleCount(format)) : (sampleCount == 0 ? 1 : sampleCount);
    // Single-sampled targets get level 0 whatever was passed in, without asking the device.
    if (count == 1)
    {
        qualityLevel = 0;
        return true;
    }
    if (qualityLevel == -1)
    {
        const uint32_t levels = GetMSAAQualityLevels(format, uint32_t(count));
        // Levels are numbered from 0, so 4 levels give 3. The test for 0 keeps the subtraction
        // from wrapping around.
        qualityLevel = levels == 0 ? 0 : int32_t(levels - 1);
        return true;
    }
    return IsValidMSAAQualityLevel(format, count, qualityLevel);
}
} // namespace Graphics
