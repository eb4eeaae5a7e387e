#pragma once
// The device-lighting calls the app host makes: the LED SDK, the eleven LightFX entry
// points and the Arx applet. On Linux no such library is ever loaded (never by bare name
// from the working folder): everything reports absent unless tests switch on the fake,
// which records every call as text, e.g. "LogiLedSetLighting(99,50,0)".
#include <cstdint>
#include <string>
#include <vector>

namespace Lighting
{
// ---- LED SDK.
bool LogiLedInit();
bool LogiLedSetTargetDevice(int32_t targetDevice);
bool LogiLedSaveCurrentLighting();
bool LogiLedSetLighting(int32_t redPercentage, int32_t greenPercentage, int32_t bluePercentage);
bool LogiLedRestoreLighting();
void LogiLedShutdown();

// ---- LightFX, reached through a table of entry points as a loaded library would give.
using LFX_RESULT = uint32_t;
constexpr LFX_RESULT LFX_SUCCESS = 0;
constexpr LFX_RESULT LFX_FAILURE = 1;
constexpr uint32_t LFX_ALL = 0x07FFFFFF;
struct LFX_COLOR
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t brightness;
};

struct LightFXApi
{
    LFX_RESULT (*LFX_Initialize)();
    LFX_RESULT (*LFX_Release)();
    LFX_RESULT (*LFX_Reset)();
    LFX_RESULT (*LFX_Update)();
    LFX_RESULT (*LFX_GetNumDevices)(uint32_t* count);
    LFX_RESULT (*LFX_GetDeviceDescription)(uint32_t device, char* description, uint32_t size, uint8_t* type);
    LFX_RESULT (*LFX_GetNumLights)(uint32_t device, uint32_t* count);
    LFX_RESULT (*LFX_Light)(uint32_t locationMask, uint32_t colour);
    LFX_RESULT (*LFX_GetLightColor)(uint32_t device, uint32_t light, LFX_COLOR* colour);
    LFX_RESULT (*LFX_SetLightColor)(uint32_t device, uint32_t light, const LFX_COLOR* colour);
    LFX_RESULT (*LFX_GetLightDescription)(uint32_t device, uint32_t light, char* description, uint32_t size);
};

// The "LightFX" library's entry points, or null when it is absent (always, outside the fake).
const LightFXApi* LoadLightFX();
void UnloadLightFX(const LightFXApi* api);

// ---- Arx applet.
using ArxCallback = void (*)(int32_t eventType, int32_t eventValue, const char16_t* eventText, void* context);
struct ArxCallbackContext
{
    ArxCallback callback;
    void* context;
};
bool LogiArxInit(const char16_t* identifier, const char16_t* friendlyName, const ArxCallbackContext* callback);
int32_t LogiArxGetLastError();
void LogiArxShutdown();
// The applet's content: files by name with their MIME type, the index page, and changes to
// the page's tags by id or by class. False while the applet is not started.
bool LogiArxAddContentAs(const void* content, int32_t size, const char16_t* fileName, const char16_t* mimeType);
bool LogiArxSetIndex(const char16_t* fileName);
bool LogiArxSetTagPropertyById(const char16_t* tagId, const char16_t* prop, const char16_t* newValue);
bool LogiArxSetTagsPropertyByClass(const char16_t* tagsClass, const char16_t* prop, const char16_t* newValue);
bool LogiArxSetTagContentById(const char16_t* tagId, const char16_t* newContent);
bool LogiArxSetTagsContentByClass(const char16_t* tagsClass, const char16_t* newContent);

// ---- Recording fake.
namespace Fake
{
struct Options
{
    bool led = false;
    bool lightFx = false;
    bool lightFxInitFails = false;
    std::vector<std::string> deviceDescriptions; // one per LightFX device
    uint32_t lightsPerDevice = 2;
    bool arx = false;
};
void Install(const Options& options);
void Remove();
std::vector<std::string> GetCalls();
void ClearCalls();
// What LogiArxAddContentAs received, in order (names and types as UTF-8).
struct ArxContent
{
    std::string name;
    std::string mimeType;
    std::vector<uint8_t> bytes;
};
std::vector<ArxContent> GetArxContent();
// Calls the Arx callback from a new thread, as the SDK does, and waits for that thread.
void FireArxEvent(int32_t eventType, int32_t eventValue, const char16_t* eventText);
} // namespace Fake
} // namespace Lighting
