/*
 * Moves the graphics options between a RenderSettings record and the AppHost::Config store. The
 * kOptions table ties "Video" keys to record members, and RegisterOptions and ReadOptions both
 * walk it, while bloom is handled apart under its own section. ValidateGraphicsOptions corrects
 * the values in the store, not in a record, and ReadOptions copies integers unchecked, so
 * validation has to come before reading if the record is to hold corrected values.
 */
#include "Graphics/Common/RenderSettings.h"

#include "AppHost/Config.h"
#include "Graphics/Renderer.h"
#include "Platform/StandInTrace.h"

namespace
{
// One row per graphics option.
struct OptionRow
{
    const char* name;
    // A row sets exactly one of the two member pointers; a null intMember means boolMember is
    // used.
    int32_t RenderSettings::*intMember;
    bool RenderSettings::*boolMember;
    const char* description;
};

const OptionRow kOptions[] = {
    {"MSAA", &RenderSettings::msaaSamples, nullptr, "Multisample anti-aliasing sample count (1, 2, 4 or 8)."},
    {"MSAAQuality", &RenderSettings::msaaQuality, nullptr, "Multisample anti-aliasing quality level."},
    {"VSync", nullptr, &RenderSettings::vsync, "Set to 1 to wait for vertical sync."},
    {"RefreshRateInHz", &RenderSettings::refreshRateInHz, nullptr, "Display refresh rate in full screen."},
};

// A hand-edited count becomes the largest count of 1, 2, 4 and 8 not above it that the device
// takes (the renderer refuses the others outright); without a device (options are read before
// the renderer starts) the table alone decides.
int32_t SupportedSampleCount(int32_t samples, bool haveDevice)
{
    // Tries the largest count first: 6 skips 8 and asks for 4, then for 2 if 4 is refused. Values
    // of 1, 0 or below fall through to 1.
    for (int32_t count : {8, 4, 2})
    {
        if (samples < count)
            continue;
        int32_t checked = count;
        if (!haveDevice || Graphics::Renderer::ValidateMSAASampleCount(RenderSettings::kColorFormat, checked))
            return count;
    }
    return 1;
}

uint32_t VideoSection()
{
    static const uint32_t id = AppHost::Config::SectionId("Video");
    return id;
}

int32_t Get(const AppHost::Config& store, const char* name)
{
    return store.GetInt(VideoSection(), AppHost::Config::KeyId(name));
}

void Set(AppHost::Config& store, const char* name, int32_t value)
{
    // Writes only on a change, so an entry that is already valid causes no SetInt.
    if (Get(store, name) != value)
        store.SetInt(VideoSection(), AppHost::Config::KeyId(name), value);
}
} // namespace

// Resets every field, the unstored detail levels included, to its member initialiser.
void RenderSettings::SetDefaultsForDevice(const Graphics::DeviceCapabilities&)
{
    Platform::StandInTrace::Record("RenderSettings", "SetDefaultsForDevice");
    *this = RenderSettings();
}

void RenderSettings::RegisterOptions(AppHost::Config& store) const
{
    Platform::StandInTrace::Record("RenderSettings", "RegisterOptions");
    store.version = kOptionsVersion;
    for (const OptionRow& row : kOptions)
    {
        int32_t value = row.intMember ? this->*row.intMember : (this->*row.boolMember ? 1 : 0);
        store.AddInt("Video", row.name, value, row.description);
    }
    store.AddInt("Bloom", "EnableBloom", enableBloom ? 1 : 0, "Set to 1 to draw the bloom effect.");
    // This entry and the next take literal defaults, and ReadOptions does not copy them into the
    // record.
    store.AddInt("General", "AvailableViews", 2, "Views offered in game: 0 strategic only, 1 3D only, 2 both.");
    store.AddInt("Debug", "UIOnlyRendering", 0, "Set to 1 to draw only the user interface in game.");
}

void RenderSettings::ReadOptions(const AppHost::Config& store, const Graphics::DeviceCapabilities&)
{
    Platform::StandInTrace::Record("RenderSettings", "ReadOptions");
    for (const OptionRow& row : kOptions)
    {
        int32_t value = Get(store, row.name);
        // Integers are taken as they are; a switch is on only for exactly 1, so 2 or -1 reads as
        // false.
        if (row.intMember)
            this->*row.intMember = value;
        else
            this->*row.boolMember = value == 1;
    }
    enableBloom =
        store.GetInt(AppHost::Config::SectionId("Bloom"), AppHost::Config::KeyId("EnableBloom")) == 1;
}

void ValidateGraphicsOptions(AppHost::Config& store, const Graphics::DeviceCapabilities& capabilities)
{
    Platform::StandInTrace::Record("RenderSettings", "ValidateGraphicsOptions");
    // A gpuNodeCount of 0 counts as having no device, and then a stored 6 becomes 4 without asking
    // the renderer.
    const int32_t samples = SupportedSampleCount(Get(store, "MSAA"), capabilities.gpuNodeCount != 0);
    Set(store, "MSAA", samples);
    int32_t quality = Get(store, "MSAAQuality");
    // The quality is judged against the corrected count, not the stored one; a single sample takes
    // quality 0 without a query.
    if (samples == 1 ||
        !Graphics::Renderer::ValidateMSAAQualityLevel(RenderSettings::kColorFormat, samples, quality))
        quality = 0;
    Set(store, "MSAAQuality", quality);
    Set(store, "VSync", Get(store, "VSync") == 1 ? 1 : 0);
    int32_t refresh = Get(store, "RefreshRateInHz");
    // A rate out of range goes to 60, not to the nearest bound: 24 and 500 stay, 23 and 501 become
    // 60.
    Set(store, "RefreshRateInHz", refresh >= 24 && refresh <= 500 ? refresh : 60);
}
