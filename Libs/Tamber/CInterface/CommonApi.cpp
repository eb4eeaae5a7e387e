// The COMMON family of the C interface: thin adapters over the SDK's singletons that start,
// pump and stop it, set its identity, paths and file names, and answer status queries.
#include <curl/curl.h>

#include <cstdio>
#include <cstring>

#include "Tamber/CInterface/CommonState.h"
#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/CInterface/ListenerBridge.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/SSO/SSO_API.h"

namespace tamber::CInterface {
namespace {

// Written before any SDK thread starts, read by the functions that need a running SDK.
uint8_t g_initialised = 0;
const void* g_ssoCallbacks = nullptr;
void* g_ssoUserData = nullptr;

bool isEmpty(const char* text)
{
    return text == nullptr || *text == '\0';
}

// A file name may be set once, before start-up.
bool setFileNameOnce(string& name, const char* value)
{
    if (g_initialised != 0 || isEmpty(value) || !name.empty())
        return false;
    return name.assign(value, std::strlen(value));
}

void shutdownSdk()
{
    if (ThreadManager::isOfType(TT_SearchAll))
        Asserter::fail("!tamber::ThreadManager::isOfType( tamber::TT_SearchAll )", __LINE__, __FILE__, "%s", "");
    if (g_initialised == 0)
        return;
    g_ssoCallbacks = nullptr;
    g_ssoUserData = nullptr;
    clearCallbacks();
    Global::GetInstance().shutdown();
    g_initialised = 0;
}

// The dispatcher slot in the top byte names a registered handler.
bool decodeSlot(int32_t value, int32_t& slot)
{
    slot = static_cast<uint32_t>(value) > 0x10FFFFFFu ? 0 : value >> 24;
    return slot != 0 && value >= 0 && DispatchCommand::GetInstance().hasHandler(slot);
}

} // namespace

bool commonInitialised()
{
    return g_initialised != 0;
}

const void* ssoCallbacks()
{
    return g_ssoCallbacks;
}

void* ssoCallbackUserData()
{
    return g_ssoUserData;
}

} // namespace tamber::CInterface

using namespace tamber;
using namespace tamber::CInterface;

extern "C" {

void Common_Init(const SSO_Callbacks* ssoCallbacksTable, void* callbackUserData, TamberLogCallback logCallback,
                 void* logUserData, TamberDeviceInfoCallback* deviceInfoCallback, int32_t flags)
{
    if (g_initialised != 0)
        return;
    Global::Startup record;
    record.flags = flags;
    record.logCallback = logCallback;
    record.logUserData = logUserData;
    record.deviceInfoCallback = reinterpret_cast<void* const*>(deviceInfoCallback);
    if (deviceInfoCallback != nullptr)
        if (PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance())
            discovery->deviceInfoCallback = *deviceInfoCallback;
    if (!Global::GetInstance().init(record))
        return;
    tamber::CInterface::applyNamedService();
    tamber::CInterface::g_ssoCallbacks = ssoCallbacksTable;
    tamber::CInterface::g_ssoUserData = callbackUserData;
    tamber::CInterface::installCallbacks(ssoCallbacksTable, callbackUserData);
    tamber::CInterface::g_initialised = 1;
}

void Common_Shutdown(void)
{
    shutdownSdk();
}

void Common_Terminate(void)
{
    if (tamber::CInterface::g_initialised != 0)
        Asserter::fail("always", __LINE__, __FILE__, "%s", "");
    shutdownSdk();
    curl_global_cleanup();
}

bool Common_IsInitialized(void)
{
    return tamber::CInterface::g_initialised != 0;
}

int32_t Common_Dispatch(int32_t flags, int32_t* requestId, int32_t* count)
{
    const uint32_t sdkFlags = ConvertCAPIDispatchFlagsToCPP(static_cast<uint32_t>(flags));
    int32_t dispatched = -1;
    int32_t dispatchedCount = 0;
    const int32_t code = Global::GetInstance().pump(sdkFlags, dispatched, dispatchedCount);
    if (requestId != nullptr)
        *requestId = dispatched;
    if (count != nullptr)
        *count = dispatchedCount;
    return ConvertCPPDispatchResultToCAPI(code);
}

int32_t Common_SetDispatchEventCompleted(void* container)
{
    // A null answer is the shared empty container: the wait ends with nothing copied.
    Container& answer = container != nullptr ? *static_cast<Container*>(container) : Container::GetEmpty();
    if (!DispatchCommand::GetInstance().isInitialized()) {
        Logger::log(3, "SetDispatchEventComplete: Failed no event waiting.");
        return ConvertCPPDispatchResultToCAPI(-1);
    }
    return ConvertCPPDispatchResultToCAPI(DispatchCommand::GetInstance().SetDispatchEventComplete(answer) ? 0 : -1);
}

int32_t Common_GetRequestApiType(int32_t dispatchValue)
{
    int32_t slot = 0;
    return decodeSlot(dispatchValue, slot) ? DispatchCommand::GetInstance().getApiType(slot) : 0;
}

int32_t Common_GetCommonResult(int32_t dispatchValue)
{
    int32_t slot = 0;
    if (!decodeSlot(dispatchValue, slot) || DispatchCommand::GetInstance().getApiType(slot) != 1)
        return -1;
    const int32_t low = dispatchValue & 0xFFFFFF;
    const int32_t code = (low & 0x800000) != 0 ? static_cast<int32_t>(static_cast<uint32_t>(low) | 0xFF000000u) : low;
    return ConvertCPPCommonResultToCAPI(code);
}

void Common_SetAppIds(const char* appPublicId, const char* appSecret)
{
    if (COMMON* common = HeapSingleton<COMMON>::getInstance()) {
        common->appPublicId = string(appPublicId);
        common->appSecret = string(appSecret);
    }
}

int32_t Common_SetLocale(const char* locale)
{
    if (tamber::CInterface::g_initialised == 0)
        return COMMON_FAILED_API_NOT_INITIALIZED;
    if (tamber::CInterface::isEmpty(locale))
        return COMMON_FAILED_INVALID_PARAMETERS;
    COMMON* common = HeapSingleton<COMMON>::getInstance();
    if (common == nullptr)
        return ConvertCPPCommonResultToCAPI(-109);
    common->locale = string(locale);
    return COMMON_SUCCESS;
}

const char* Common_GetLocale(void)
{
    COMMON* common = HeapSingleton<COMMON>::getInstance();
    return common != nullptr ? common->locale.c_str() : "";
}

void Common_SetFirstPartyPlayerId(const char* playerId)
{
    if (COMMON* common = HeapSingleton<COMMON>::getInstance())
        common->firstPartyPlayerId = string(playerId != nullptr ? playerId : "");
}

const char* Common_GetFirstPartyPlayerId(void)
{
    COMMON* common = HeapSingleton<COMMON>::getInstance();
    return common != nullptr ? common->firstPartyPlayerId.c_str() : "";
}

bool Common_SetPath(int32_t type, const char* folder)
{
    if (type < TYPE_TEMP || type > TYPE_ALL)
        return false;
    return FilepathManager::GetInstance().SetPath(static_cast<FilepathManager::Type>(type),
                                                  string(folder != nullptr ? folder : ""));
}

bool Common_GetFilePath(int32_t type, char* buffer, int32_t size, const char* fileName)
{
    if (buffer == nullptr || size <= 0 || type < TYPE_TEMP || type >= TYPE_ALL)
        return false;
    const string& folder = FilepathManager::GetInstance().GetPath(static_cast<FilepathManager::Type>(type));
    const int written =
        std::snprintf(buffer, static_cast<size_t>(size), "%s%s", folder.c_str(), fileName != nullptr ? fileName : "");
    return written > 0 && written < size;
}

bool Common_SetPrecacheFileName(const char* fileName)
{
    return setFileNameOnce(CacheManager::GetInstance().m_precacheFileName, fileName);
}

const char* Common_GetPrecacheFileName(void)
{
    const string& name = CacheManager::GetInstance().m_precacheFileName;
    return name.empty() ? "precache.mzq" : name.c_str();
}

bool Common_SetCacheFileName(const char* fileName)
{
    return setFileNameOnce(CacheManager::GetInstance().m_cacheFileName, fileName);
}

const char* Common_GetCacheFileName(void)
{
    const string& name = CacheManager::GetInstance().m_cacheFileName;
    return name.empty() ? "cache.mzq" : name.c_str();
}

const char* Common_GetVersion(void)
{
    static char version[250];
    const SdkVersion& sdk = SdkVersion::GetInstance();
    const string text = sdk.build != 0 ? string::format("%u.%u.%u.%u", sdk.major, sdk.minor, sdk.patch, sdk.build)
                                       : string::format("%u.%u.%u", sdk.major, sdk.minor, sdk.patch);
    if (text.size() >= sizeof(version))
        Asserter::fail("sizeof( version ) > s.length( )", __LINE__, __FILE__, "%s", "");
    std::strncpy(version, text.c_str(), sizeof(version));
    version[sizeof(version) - 1] = '\0';
    return version;
}

const char* Common_GetApiName(void)
{
    return "Tamber API";
}

int32_t Common_GetConnectionMode(bool* accepted, bool* anonymous)
{
    // Read from the application's thread: it peeks, and never makes the SDK's objects.
    COMMON* common = HeapSingleton<COMMON>::peekInstance();
    if (common != nullptr)
        return common->getConnectionMode(accepted, anonymous);
    if (accepted != nullptr)
        *accepted = false;
    if (anonymous != nullptr)
        *anonymous = true;
    return -5;
}

bool Common_IsNetworkRunning(void)
{
    PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance();
    return discovery != nullptr && discovery->networkState == 1;
}

bool Common_HasServiceDefinitions(void)
{
    PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance();
    return discovery != nullptr && discovery->listenerState == 2;
}

TamberDeviceInfoCallback* Common_GetServiceStatusCallbackSlot(void)
{
    PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance();
    return discovery != nullptr ? &discovery->deviceInfoCallback : nullptr;
}

void Common_GetPortvaneSecret(char* buffer)
{
    if (buffer == nullptr)
        return;
    std::memset(buffer, 0, 33);
    PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance();
    if (discovery != nullptr && discovery->listenerState == 2)
        std::strncpy(buffer, discovery->secret.c_str(), 32);
}

} // extern "C"
