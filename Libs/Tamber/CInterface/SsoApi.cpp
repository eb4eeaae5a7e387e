// The single sign-on family of the C interface: network start and stop, log-off, the menu and
// the UI test queued on the sign-on API, and the state of the current logon copied into
// caller buffers.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/CInterface/CommonState.h"
#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/SSO/SSO_API.h"

namespace {

// At most size - 1 characters, the rest of the buffer zero.
char* CopyOut(const char* text, char* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return buffer;
    const size_t copied = std::min<size_t>(std::strlen(text), size - 1);
    std::memcpy(buffer, text, copied);
    std::memset(buffer + copied, 0, size - copied);
    return buffer;
}

int32_t TakeRequestId(int32_t* out)
{
    const int32_t id = tamber::Context::GetInstance().nextRequestId();
    if (out != nullptr)
        *out = id;
    return id;
}

tamber::SSO_API* SignOn()
{
    return tamber::HeapSingleton<tamber::SSO_API>::getInstance();
}

// The SDK's completion and the C callback share one signature.
tamber::SSO_API::Completion AsCompletion(TamberRequestCallback callback)
{
    return callback;
}

constexpr int32_t kNotInitialised = -13;

} // namespace

extern "C" {

int32_t SSO_StartNetwork(uint32_t flags, int32_t* requestId, TamberRequestCallback callback)
{
    if (!tamber::CInterface::commonInitialised())
        return kNotInitialised;
    const int32_t id = TakeRequestId(requestId);
    tamber::SSO_API* sso = SignOn();
    if (sso == nullptr)
        return tamber::ConvertCPPCommonResultToCAPI(-109);
    // The application owns the result container it receives (Container_Free).
    tamber::Container* result = callback != nullptr ? tamber::Container::create() : nullptr;
    const uint32_t converted = tamber::ConvertCAPICommonFlagsToCPP(flags) | tamber::COMMON_ASYNC;
    const int32_t answer = sso->startNetwork(id, converted, result, AsCompletion(callback));
    if (answer != 101)
        tamber::Container::destroy(result);
    return tamber::ConvertCPPCommonResultToCAPI(answer);
}

int32_t SSO_StopNetwork(void)
{
    tamber::SSO_API* sso = SignOn();
    return tamber::ConvertCPPCommonResultToCAPI(sso != nullptr ? sso->stopNetwork() : -1);
}

int32_t SSO_Logon(uint32_t flags, void* params, int32_t* requestId, TamberRequestCallback callback)
{
    const int32_t id = TakeRequestId(requestId);
    tamber::SSO_API* sso = SignOn();
    if (sso == nullptr)
        return tamber::ConvertCPPSSOResultToCAPI(-109);
    auto* results = params != nullptr ? static_cast<tamber::Container*>(params) : &tamber::Container::GetEmpty();
    return tamber::ConvertCPPSSOResultToCAPI(
        sso->Logon(id, tamber::ConvertCAPILogonFlagsToCPP(flags), results, AsCompletion(callback)));
}

int32_t SSO_CheckOfflineTOS(uint32_t flags, void* params, int32_t* requestId, TamberRequestCallback callback)
{
    const int32_t id = TakeRequestId(requestId);
    tamber::SSO_API* sso = SignOn();
    if (sso == nullptr)
        return tamber::ConvertCPPSSOResultToCAPI(-109);
    // The application owns the result container it receives (Container_Free).
    tamber::Container* result = callback != nullptr ? tamber::Container::create() : nullptr;
    const int32_t answer = sso->CheckOfflineTOS(id, tamber::ConvertCAPILogonFlagsToCPP(flags), result,
                                                static_cast<tamber::Container*>(params), AsCompletion(callback), false);
    if (answer != 101)
        tamber::Container::destroy(result);
    return tamber::ConvertCPPSSOResultToCAPI(answer);
}

int32_t SSO_Logoff(uint32_t flags, int32_t* requestId, TamberRequestCallback callback)
{
    const int32_t id = TakeRequestId(requestId);
    // What was gathered goes out before the player's tokens do.
    if (tamber::Telemetry* telemetry = tamber::HeapSingleton<tamber::Telemetry>::getInstance())
        telemetry->FlushQueue(0x8800000u, tamber::Context::GetInstance().nextRequestId(), nullptr, -5, nullptr);
    tamber::SSO_API* sso = SignOn();
    if (sso == nullptr)
        return tamber::ConvertCPPSSOResultToCAPI(-109);
    return tamber::ConvertCPPSSOResultToCAPI(
        sso->Logoff(id, tamber::ConvertCAPILogoffFlagsToCPP(flags), AsCompletion(callback)));
}

int32_t SSO_Menu(uint32_t flags, void* params, int32_t* requestId, TamberRequestCallback callback)
{
    const int32_t id = TakeRequestId(requestId);
    tamber::SSO_API* sso = SignOn();
    auto* results = static_cast<tamber::Container*>(params);
    if (sso == nullptr)
        return tamber::ConvertCPPSSOResultToCAPI(-109);
    const int32_t answer = sso->Menu(id, tamber::ConvertCAPIMenuFlagsToCPP(flags), results, AsCompletion(callback));
    tamber::string status;
    if (results != nullptr && results != &tamber::Container::GetEmpty() &&
        results->findString(tamber::staticstring::literal("status"), status) != tamber::Container::end() &&
        !status.empty()) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", tamber::ConvertCPPMenuStatusToCAPI(std::atoi(status.c_str())));
        results->insertString(tamber::staticstring::literal("status"), text);
    }
    return tamber::ConvertCPPSSOResultToCAPI(answer);
}

int32_t SSO_LoadStrings(uint32_t flags, const char* locale, int32_t* requestId, TamberRequestCallback callback)
{
    const int32_t id = TakeRequestId(requestId);
    tamber::SSO_API* sso = SignOn();
    if (sso == nullptr)
        return tamber::ConvertCPPSSOResultToCAPI(-109);
    return tamber::ConvertCPPSSOResultToCAPI(sso->LoadStrings(id, tamber::ConvertCAPILoadStringsFlagsToCPP(flags),
                                                              locale != nullptr ? locale : "en-US",
                                                              AsCompletion(callback)));
}

int32_t SSO_AreStringsPresent(const char* locale)
{
    tamber::SSO_API* sso = SignOn();
    if (sso == nullptr)
        return tamber::ConvertCPPSSOResultToCAPI(-1);
    return tamber::ConvertCPPSSOResultToCAPI(sso->areStringsPresent(locale != nullptr ? locale : "en-US", nullptr));
}

char* SSO_GetString(const char* name, char* buffer, uint32_t size)
{
    if (name == nullptr || buffer == nullptr || size == 0)
        return nullptr;
    tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::peekInstance();
    tamber::string text;
    if (sso != nullptr && *name != '\0')
        sso->strings().findString(tamber::staticstring(name), text);
    // A text that does not fit whole is not cut: the caller gets an empty one.
    if (text.size() + 1 >= size)
        text = "";
    return CopyOut(text.c_str(), buffer, size);
}

int32_t SSO_UITest(uint32_t flags)
{
    tamber::SSO_API* sso = SignOn();
    if (sso == nullptr)
        return tamber::ConvertCPPSSOResultToCAPI(-109);
    return tamber::ConvertCPPSSOResultToCAPI(
        sso->UITest(tamber::Context::GetInstance().nextRequestId(), tamber::ConvertCAPICommonFlagsToCPP(flags)));
}

bool SSO_IsLoggedIn(void)
{
    const tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::peekInstance();
    return sso != nullptr && tamber::ConvertCPPLoggedInResultToCAPI(sso->getLoginState()) > 0;
}

int32_t SSO_GetAccountType(void)
{
    const tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::peekInstance();
    return sso != nullptr ? sso->getAccountType() : 0;
}

// The logon record's texts are copied under its lock: the command thread may be switching it.
char* SSO_GetSessionId(char* buffer, uint32_t size)
{
    const tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::peekInstance();
    if (sso == nullptr)
        return CopyOut("", buffer, size);
    tamber::SSO_API::RecordLock hold(sso->m_recordLock);
    return CopyOut(sso->getSessionId().c_str(), buffer, size);
}

char* SSO_GetFullAccountId(char* buffer, uint32_t size)
{
    const tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::peekInstance();
    if (sso == nullptr)
        return CopyOut("", buffer, size);
    tamber::SSO_API::RecordLock hold(sso->m_recordLock);
    return CopyOut(sso->getFullAccountId().c_str(), buffer, size);
}

bool SSO_CanUpgradeAccount(void)
{
    const tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::peekInstance();
    return sso != nullptr && sso->canUpgradeAccount();
}

bool SSO_HasRefreshToken(void)
{
    const tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::peekInstance();
    return sso != nullptr && sso->hasRefreshToken();
}

bool SSO_IsFullAccount(void)
{
    const tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::peekInstance();
    return sso != nullptr && sso->isFullAccount();
}

int32_t SSO_GetSSOResult(int32_t dispatchValue)
{
    const int32_t slot = static_cast<uint32_t>(dispatchValue) > 0x10FFFFFFu ? 0 : dispatchValue >> 24;
    tamber::DispatchCommand& queue = tamber::DispatchCommand::GetInstance();
    if (slot == 0 || dispatchValue < 0 || !queue.hasHandler(slot))
        return -1;
    const int32_t type = queue.getApiType(slot);
    if (type != 2 && type != 10 && type != 11)
        return -1;
    const int32_t low = dispatchValue & 0xFFFFFF;
    const int32_t code = (low & 0x800000) != 0 ? static_cast<int32_t>(static_cast<uint32_t>(low) | 0xFF000000u) : low;
    return tamber::ConvertCPPSSOResultToCAPI(code);
}

char* SSO_GetPlayerId(char* buffer, uint32_t size)
{
    tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::peekInstance();
    if (sso == nullptr)
        return CopyOut(tamber::keys::k_undef.c_str(), buffer, size);
    // An SDK that never logged on has no player: the service's "undef" stands for it.
    tamber::SSO_API::RecordLock hold(sso->m_recordLock);
    const char* id = !sso->getPlayerId().empty() ? sso->getPlayerId().c_str() : tamber::keys::k_undef.c_str();
    return CopyOut(id, buffer, size);
}

char* SSO_LookupJsonText(const char* json, int32_t index, char* buffer, uint32_t size)
{
    if (json == nullptr || buffer == nullptr || size == 0)
        return nullptr;
    tamber::Container parsed;
    tamber::string text;
    char key[16];
    std::snprintf(key, sizeof key, "%d", index);
    if (!parsed.parseJson(json) || parsed.findString(tamber::staticstring(key), text) == tamber::Container::end())
        return CopyOut("", buffer, size);
    return CopyOut(text.c_str(), buffer, size);
}

char* SSO_LookupJsonText2(const char* json, int32_t index, char* buffer, uint32_t size)
{
    return SSO_LookupJsonText(json, index, buffer, size);
}

} // extern "C"
