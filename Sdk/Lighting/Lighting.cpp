/*
 * Stands in for the LED, LightFX and Arx libraries with an in-process fake that writes commands
 * down as lines of text. One FakeState behind one mutex is shared by the free functions, the
 * LightFX table and the Fake namespace. Fake::Install switches features on through its options;
 * until then LogiLedInit and LogiArxInit return false and LoadLightFX returns null. Accepted
 * commands go through Record, and a test reads the lines back with GetCalls. Arx has one more
 * step: LogiArxInit stores the callback that FireArxEvent later runs on a separate thread.
 */
#include "Lighting/Lighting.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace Lighting
{
namespace
{
// The lock guards the other members. std::mutex is not recursive, so code holding it must not call
// Record, LedOn, DeviceCount or ArxStarted, which take it themselves.
struct FakeState
{
    std::mutex lock;
    bool installed = false;
    Fake::Options options;
    std::vector<std::string> calls;
    bool arxStarted = false;
    ArxCallbackContext arx{};
    bool lightFxLoaded = false;
    std::vector<Fake::ArxContent> arxContent;
};

FakeState& GetFake()
{
    static FakeState fake;
    return fake;
}

void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer before taking the lock. vsnprintf keeps at most 255 characters and
// the terminator, so a long tag text is recorded shortened.
void Record(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    fake.calls.emplace_back(text);
}

// The gate for the LogiLed calls: an installed fake and its led option are both needed. The lock
// is released on return, so the Record that follows can take it.
bool LedOn()
{
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    return fake.installed && fake.options.led;
}

uint32_t DeviceCount()
{
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    return static_cast<uint32_t>(fake.options.deviceDescriptions.size());
}

LFX_RESULT FxInitialize()
{
    Record("LFX_Initialize()");
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    return fake.options.lightFxInitFails ? LFX_FAILURE : LFX_SUCCESS;
}
LFX_RESULT FxRelease()
{
    Record("LFX_Release()");
    return LFX_SUCCESS;
}
LFX_RESULT FxReset()
{
    Record("LFX_Reset()");
    return LFX_SUCCESS;
}
LFX_RESULT FxUpdate()
{
    Record("LFX_Update()");
    return LFX_SUCCESS;
}
// The query entry points leave no line in the call list; commands such as LFX_Light do.
LFX_RESULT FxGetNumDevices(uint32_t* count)
{
    if (count)
        *count = DeviceCount();
    return LFX_SUCCESS;
}
LFX_RESULT FxGetDeviceDescription(uint32_t device, char* description, uint32_t size, uint8_t* type)
{
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    // Devices count from 0: with two descriptions, 0 and 1 are valid and 2 fails. A zero size is
    // refused because not even the terminator would fit.
    if (device >= fake.options.deviceDescriptions.size() || !description || size == 0)
        return LFX_FAILURE;
    // snprintf writes at most size bytes with the terminator included, so a cut description still
    // succeeds and stays a valid C string.
    std::snprintf(description, size, "%s", fake.options.deviceDescriptions[device].c_str());
    if (type)
        *type = 1;
    return LFX_SUCCESS;
}
LFX_RESULT FxGetNumLights(uint32_t device, uint32_t* count)
{
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    if (device >= fake.options.deviceDescriptions.size())
        return LFX_FAILURE;
    if (count)
        *count = fake.options.lightsPerDevice;
    return LFX_SUCCESS;
}
LFX_RESULT FxLight(uint32_t locationMask, uint32_t colour)
{
    Record("LFX_Light(0x%08X,0x%08X)", locationMask, colour);
    return LFX_SUCCESS;
}
LFX_RESULT FxGetLightColor(uint32_t, uint32_t, LFX_COLOR* colour)
{
    if (colour)
        *colour = LFX_COLOR{0, 0, 0, 0};
    return LFX_SUCCESS;
}
LFX_RESULT FxSetLightColor(uint32_t device, uint32_t light, const LFX_COLOR* colour)
{
    if (!colour)
        return LFX_FAILURE;
    Record("LFX_SetLightColor(%u,%u,%u,%u,%u,%u)", device, light, colour->red, colour->green, colour->blue,
           colour->brightness);
    return LFX_SUCCESS;
}
LFX_RESULT FxGetLightDescription(uint32_t, uint32_t, char* description, uint32_t size)
{
    if (description && size)
        description[0] = '\0';
    return LFX_SUCCESS;
}

// Filled by position, so the order must match the fields of LightFXApi. The first four share one
// signature, and swapping two of them would still compile.
constexpr LightFXApi kFakeLightFX = {FxInitialize,           FxRelease,      FxReset, FxUpdate,        FxGetNumDevices,
                                     FxGetDeviceDescription, FxGetNumLights, FxLight, FxGetLightColor, FxSetLightColor,
                                     FxGetLightDescription};
} // namespace

bool LogiLedInit()
{
    if (!LedOn())
        return false;
    Record("LogiLedInit()");
    return true;
}

bool LogiLedSetTargetDevice(int32_t targetDevice)
{
    if (!LedOn())
        return false;
    Record("LogiLedSetTargetDevice(%d)", targetDevice);
    return true;
}

bool LogiLedSaveCurrentLighting()
{
    if (!LedOn())
        return false;
    Record("LogiLedSaveCurrentLighting()");
    return true;
}

bool LogiLedSetLighting(int32_t red, int32_t green, int32_t blue)
{
    if (!LedOn())
        return false;
    Record("LogiLedSetLighting(%d,%d,%d)", red, green, blue);
    return true;
}

bool LogiLedRestoreLighting()
{
    if (!LedOn())
        return false;
    Record("LogiLedRestoreLighting()");
    return true;
}

void LogiLedShutdown()
{
    if (LedOn())
        Record("LogiLedShutdown()");
}

const LightFXApi* LoadLightFX()
{
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    if (!fake.installed || !fake.options.lightFx)
        return nullptr;
    fake.lightFxLoaded = true;
    return &kFakeLightFX;
}

// A null api is ignored and leaves no line, so a caller may pass on whatever LoadLightFX returned.
// The inner block frees the lock before Record takes it again.
void UnloadLightFX(const LightFXApi* api)
{
    if (!api)
        return;
    FakeState& fake = GetFake();
    {
        std::lock_guard<std::mutex> guard(fake.lock);
        fake.lightFxLoaded = false;
    }
    Record("UnloadLightFX()");
}

bool LogiArxInit(const char16_t* identifier, const char16_t* friendlyName, const ArxCallbackContext* callback)
{
    (void)identifier;
    (void)friendlyName;
    FakeState& fake = GetFake();
    {
        std::lock_guard<std::mutex> guard(fake.lock);
        if (!fake.installed || !fake.options.arx || !callback)
            return false;
        // The struct is copied, so the caller's own may go away after this call; what its context
        // points to must live as long as events can be fired.
        fake.arx = *callback;
        fake.arxStarted = true;
    }
    Record("LogiArxInit()");
    return true;
}

int32_t LogiArxGetLastError()
{
    return 1; // "not initialised": the only failure there is here
}

void LogiArxShutdown()
{
    FakeState& fake = GetFake();
    bool started = false;
    {
        std::lock_guard<std::mutex> guard(fake.lock);
        // Reading and clearing the flag under one lock means that of two shutdowns in a row just
        // the first is recorded.
        started = fake.arxStarted;
        fake.arxStarted = false;
        fake.arx = ArxCallbackContext{};
    }
    if (started)
        Record("LogiArxShutdown()");
}

namespace
{
std::string Narrow(const char16_t* text)
{
    // The fake's names are ASCII; anything else shows as '?'.
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

bool ArxStarted()
{
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    return fake.arxStarted;
}
} // namespace

bool LogiArxAddContentAs(const void* content, int32_t size, const char16_t* fileName, const char16_t* mimeType)
{
    // A negative size is refused since it would put the end pointer before the start; a null
    // mimeType is accepted and recorded as empty.
    if (!ArxStarted() || content == nullptr || size < 0 || fileName == nullptr)
        return false;
    Fake::ArxContent added;
    added.name = Narrow(fileName);
    added.mimeType = Narrow(mimeType);
    const auto* bytes = static_cast<const uint8_t*>(content);
    added.bytes.assign(bytes, bytes + size);
    // Has to come before the move below, which takes the names away, and before the lock, which
    // Record takes itself.
    Record("LogiArxAddContentAs(%d,%s,%s)", size, added.name.c_str(), added.mimeType.c_str());
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    fake.arxContent.push_back(std::move(added));
    return true;
}

bool LogiArxSetIndex(const char16_t* fileName)
{
    if (!ArxStarted())
        return false;
    Record("LogiArxSetIndex(%s)", Narrow(fileName).c_str());
    return true;
}

bool LogiArxSetTagPropertyById(const char16_t* tagId, const char16_t* prop, const char16_t* newValue)
{
    if (!ArxStarted())
        return false;
    Record("LogiArxSetTagPropertyById(%s,%s,%s)", Narrow(tagId).c_str(), Narrow(prop).c_str(),
           Narrow(newValue).c_str());
    return true;
}

bool LogiArxSetTagsPropertyByClass(const char16_t* tagsClass, const char16_t* prop, const char16_t* newValue)
{
    if (!ArxStarted())
        return false;
    Record("LogiArxSetTagsPropertyByClass(%s,%s,%s)", Narrow(tagsClass).c_str(), Narrow(prop).c_str(),
           Narrow(newValue).c_str());
    return true;
}

bool LogiArxSetTagContentById(const char16_t* tagId, const char16_t* newContent)
{
    if (!ArxStarted())
        return false;
    Record("LogiArxSetTagContentById(%s,%s)", Narrow(tagId).c_str(), Narrow(newContent).c_str());
    return true;
}

bool LogiArxSetTagsContentByClass(const char16_t* tagsClass, const char16_t* newContent)
{
    if (!ArxStarted())
        return false;
    Record("LogiArxSetTagsContentByClass(%s,%s)", Narrow(tagsClass).c_str(), Narrow(newContent).c_str());
    return true;
}

namespace Fake
{
void Install(const Options& options)
{
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    fake.installed = true;
    // The options are copied: changing the caller's struct later has no effect until the next
    // Install. An applet started earlier is stopped here without a recorded shutdown.
    fake.options = options;
    fake.calls.clear();
    fake.arxStarted = false;
    fake.arx = ArxCallbackContext{};
    fake.arxContent.clear();
}

void Remove()
{
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    fake.installed = false;
    fake.options = Options{};
    fake.calls.clear();
    fake.arxStarted = false;
    fake.arx = ArxCallbackContext{};
    fake.arxContent.clear();
}

std::vector<std::string> GetCalls()
{
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    return fake.calls;
}

// Empties the two logs but keeps the options and a started applet, so a test can go on from the
// same state.
void ClearCalls()
{
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    fake.calls.clear();
    fake.arxContent.clear();
}

std::vector<ArxContent> GetArxContent()
{
    FakeState& fake = GetFake();
    std::lock_guard<std::mutex> guard(fake.lock);
    return fake.arxContent;
}

void FireArxEvent(int32_t eventType, int32_t eventValue, const char16_t* eventText)
{
    ArxCallbackContext arx{};
    {
        FakeState& fake = GetFake();
        std::lock_guard<std::mutex> guard(fake.lock);
        if (!fake.arxStarted)
            return;
        // Copied out so that the callback runs without the lock: it may call Lighting functions
        // that take it, and with the join below a held lock would hang both threads.
        arx = fake.arx;
    }
    std::u16string text = eventText ? eventText : u"";
    std::thread sdkThread([arx, eventType, eventValue, text]() {
        if (arx.callback)
            arx.callback(eventType, eventValue, text.c_str(), arx.context);
    });
    sdkThread.join();
}
} // namespace Fake
} // namespace Lighting
