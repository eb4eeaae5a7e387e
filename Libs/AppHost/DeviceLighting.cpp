// Keyboard and case lighting (LED SDK, LightFX) and the Arx applet.
#include "AppHost/ArxRecords.h"
#include "AppHost/Devices.h"
#include "AppHost/HostState.h"
#include "AppHost/MainWindow.h"

#include "Lighting/Lighting.h"

#include <cstring>
#include <new>

namespace AppHost
{
namespace
{
constexpr int32_t kLedTargetRgbAndPerKey = 6;
constexpr const char16_t* kArxAppletId = u"com.aurevant.vlqtech.aurevant6";

// Components stay plain integers so that they can be compared exactly and halved before being
// narrowed to bytes.
struct Rgb
{
    int32_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};

// LightFX shows red at half strength, except for a few colours kept as they are.
Rgb AdjustForLightFX(Rgb colour)
{
    // Halving alone would give 114, 165, 81; this colour also loses its blue.
    if (colour == Rgb{229, 165, 81})
        return Rgb{114, 165, 0};
    if (colour == Rgb{255, 255, 255} || colour == Rgb{114, 51, 43} || colour == Rgb{184, 177, 179})
        return colour;
    return Rgb{colour.red >> 1, colour.green, colour.blue};
}

// Expects components already within 0..255, as the casts would wrap others. The last member is
// full brightness.
Lighting::LFX_COLOR ToFx(Rgb colour)
{
    return Lighting::LFX_COLOR{static_cast<uint8_t>(colour.red), static_cast<uint8_t>(colour.green),
                               static_cast<uint8_t>(colour.blue), 255};
}

// Has static storage, so the address handed to LogiArxInit remains valid after StartArx returns.
Lighting::ArxCallbackContext g_arxContext{};
} // namespace

// Tries both lighting layers independently; either one is enough to mark lighting as present.
// Works without an application too, in which case only the lighting state records the result.
void ProbeDeviceLighting()
{
    HostState& state = GetHostState();
    LightingState& lighting = state.lighting;
    MachineInfo* machine = state.application ? &state.application->m_machine : nullptr;
    auto setPresent = [&] {
        if (machine)
            machine->lightingPresent = true;
    };
    if (Lighting::LogiLedInit())
    {
        setPresent();
        lighting.ledPresent = true;
        Lighting::LogiLedSetTargetDevice(kLedTargetRgbAndPerKey);
        // Saved before any colour is set, so that ReleaseDeviceLighting has the user's own
        // lighting to restore.
        Lighting::LogiLedSaveCurrentLighting();
    }
    lighting.lightFxActive = false;
    lighting.lightFx = Lighting::LoadLightFX();
    const Lighting::LightFXApi* fx = lighting.lightFx;
    // When initialization fails the loaded library stays in the state for ReleaseDeviceLighting to
    // unload, while the inactive flag keeps SetDeviceLighting from using it.
    if (!fx || fx->LFX_Initialize() != Lighting::LFX_SUCCESS)
        return;
    setPresent();
    fx->LFX_Reset();
    fx->LFX_Update();
    lighting.lightFxActive = true;
    // -1 means no special device, which lets SetDeviceLighting colour everything with one call.
    lighting.specialDevice = -1;
    lighting.deviceCount = 0;
    fx->LFX_GetNumDevices(&lighting.deviceCount);
    for (uint32_t device = 0; device < lighting.deviceCount; ++device)
    {
        char description[256] = {};
        uint8_t type = 0;
        // A device that cannot be described is passed over, and the search goes on with the next.
        if (fx->LFX_GetDeviceDescription(device, description, 255, &type) != Lighting::LFX_SUCCESS)
            continue;
        description[255] = '\0';
        if (std::strstr(description, "AuroraR5"))
        {
            // The first match wins; its index is what SetDeviceLighting compares against.
            lighting.specialDevice = static_cast<int32_t>(device);
            break;
        }
    }
}

// Clamps the colour, then sends it to each active layer in that layer's own form: percentages for
// the LED SDK, an adjusted colour for LightFX.
void SetDeviceLighting(int32_t red, int32_t green, int32_t blue)
{
    // Components outside 0..255 would wrap into other colours (and LED percentages past 99).
    auto component = [](int32_t value) { return value < 0 ? 0 : value > 255 ? 255 : value; };
    red = component(red);
    green = component(green);
    blue = component(blue);
    HostState& state = GetHostState();
    const LightingState& lighting = state.lighting;
    // With an application its machine record decides; without one, the flags left by
    // ProbeDeviceLighting do.
    const bool present = state.application ? state.application->m_machine.lightingPresent
                                           : (lighting.ledPresent || lighting.lightFxActive);
    if (!present)
        return;
    // Scales 0..255 to whole percentages: 128 gives 50 and 255 gives 99.
    if (lighting.ledPresent)
        Lighting::LogiLedSetLighting(red * 100 / 256, green * 100 / 256, blue * 100 / 256);
    const Lighting::LightFXApi* fx = lighting.lightFx;
    if (!lighting.lightFxActive || !fx)
        return;
    fx->LFX_Reset();
    // The later alert test sees the adjusted colour, so a request with red 178 or 179 and no green
    // or blue matches it, since both halve to 89.
    const Rgb adjusted = AdjustForLightFX(Rgb{red, green, blue});
    if (lighting.specialDevice < 0)
    {
        // Packs brightness, red, green and blue from the top byte down: 114, 51, 43 becomes
        // 0xFF72332B.
        const uint32_t colour = 0xFF000000u | (static_cast<uint32_t>(adjusted.red & 0xFF) << 16) |
                                (static_cast<uint32_t>(adjusted.green & 0xFF) << 8) |
                                static_cast<uint32_t>(adjusted.blue & 0xFF);
        fx->LFX_Light(Lighting::LFX_ALL, colour);
        fx->LFX_Update();
        fx->LFX_Update();
        return;
    }
    // The special device shows only the alert colour or the default one.
    const Lighting::LFX_COLOR special =
        adjusted == Rgb{89, 0, 0} ? Lighting::LFX_COLOR{89, 0, 0, 255} : Lighting::LFX_COLOR{13, 92, 148, 255};
    const Lighting::LFX_COLOR others = ToFx(adjusted);
    for (uint32_t device = 0; device < lighting.deviceCount; ++device)
    {
        // Starts at zero so that a device whose light count cannot be read is simply skipped.
        uint32_t lights = 0;
        fx->LFX_GetNumLights(device, &lights);
        const Lighting::LFX_COLOR& colour = static_cast<int32_t>(device) == lighting.specialDevice ? special : others;
        for (uint32_t light = 0; light < lights; ++light)
            fx->LFX_SetLightColor(device, light, &colour);
    }
    // LFX_SetLightColor only stages colours; one update shows them on all devices together.
    fx->LFX_Update();
}

// May be called again without effect, because the flags and the library pointer are cleared. These
// also stop SetDeviceLighting from reaching either layer afterwards, even though the machine
// record still says lighting is present.
void ReleaseDeviceLighting()
{
    HostState& state = GetHostState();
    LightingState& lighting = state.lighting;
    if (lighting.ledPresent)
        Lighting::LogiLedRestoreLighting();
    if (lighting.lightFx)
    {
        lighting.lightFx->LFX_Release();
        Lighting::UnloadLightFX(lighting.lightFx);
        // The function table must not be used once its library is unloaded.
        lighting.lightFx = nullptr;
        lighting.lightFxActive = false;
    }
    lighting.ledPresent = false;
}

// Needs the main window to exist already: its handle travels as the callback context, and
// OnArxEvent turns it back into the window to post to.
void StartArx()
{
    HostState& state = GetHostState();
    if (!state.application)
        return;
    MachineInfo& machine = state.application->m_machine;
    g_arxContext =
        Lighting::ArxCallbackContext{&OnArxEvent, reinterpret_cast<void*>(static_cast<uintptr_t>(machine.mainWindow))};
    if (Lighting::LogiArxInit(kArxAppletId, state.application->m_settings.caption, &g_arxContext))
        machine.arxPresent = true;
    else
        (void)Lighting::LogiArxGetLastError();
}

// Shuts the SDK down before freeing the records, since its callback is what creates them. The
// records are freed even if the applet never started.
void StopArx()
{
    HostState& state = GetHostState();
    if (state.application && state.application->m_machine.arxPresent)
    {
        Lighting::LogiArxShutdown();
        state.application->m_machine.arxPresent = false;
    }
    FreeLiveArxRecords();
}

// Copies the event into a record of its own, as the text belongs to the SDK and the message is
// handled later on another thread. Without a record the event is dropped.
void OnArxEvent(int32_t eventType, int32_t eventValue, const char16_t* eventText, void* context)
{
    ArxMessage* record = NewArxRecord();
    if (!record)
        return;
    record->eventType = eventType;
    record->eventValue = eventValue;
    size_t n = 0;
    // Stops one unit short of the array to leave room for the terminator, cutting longer text.
    // Null text gives an empty string.
    while (eventText && eventText[n] && n + 1 < sizeof(record->text) / sizeof(record->text[0]))
    {
        record->text[n] = eventText[n];
        ++n;
    }
    record->text[n] = u'\0';
    const auto window = static_cast<Window::Handle>(reinterpret_cast<uintptr_t>(context));
    // A successful post hands the record over to the message's receiver; after a failed one nobody
    // else would release it.
    if (!Window::PostMessage(window, Window::WM_APP_ARX, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record)), 0))
        DiscardArxRecord(record);
}
} // namespace AppHost
