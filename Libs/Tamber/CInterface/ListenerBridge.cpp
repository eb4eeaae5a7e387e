// Each question with an info container gets its flags converted for the client before the
// callback and its "status" normalised after it; without a callback the question counts as
// answered, so that the dispatch pass never waits on an answer nobody will give.
#include "Tamber/CInterface/ListenerBridge.h"

#include <cstdio>
#include <cstdlib>

#include "Tamber/CInterface/Converters.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/SSO/SSO_API.h"

namespace tamber::CInterface {
namespace {

int32_t IgnoreQuestion(const char*, const char*, const char*, void*, void*)
{
    return 0;
}
int32_t IgnoreLegal(const char*, const char*, const char*, void*, void*, void*)
{
    return 0;
}
int32_t IgnoreNotice(const char*, const char*, const char*, void*)
{
    return 0;
}
int32_t IgnoreBusy(const char*, uint8_t, float, void*)
{
    return 0;
}
int32_t IgnorePlatform(void*, void*)
{
    return 0;
}

constexpr SSO_Callbacks kDefaultCallbacks{&IgnoreQuestion, &IgnoreQuestion, &IgnoreQuestion, &IgnoreQuestion,
                                          &IgnoreQuestion, &IgnoreLegal,    &IgnoreNotice,   &IgnoreNotice,
                                          &IgnoreBusy,     &IgnorePlatform};

// Read on the dispatching thread only: installed before the network starts.
constinit SSO_Callbacks g_callbacks{};
constinit void* g_userData = nullptr;
constinit uint8_t g_installed = 0;

int64_t IntegerText(Container& info, const staticstring& key)
{
    string text;
    if (info.findString(key, text) == Container::end() || text.empty())
        return 0;
    return std::strtoll(text.c_str(), nullptr, 10);
}

void StoreText(Container& info, const char* key, long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    info.Get(staticstring(key)).setCString(text);
}

// Nobody will answer: the question must not hold the dispatch pass.
void Unanswered(const char* operation, const char* tail = "")
{
    Logger::log(4, "%s() is being called without a callback initialized.%s", operation, tail);
    DispatchCommand::GetInstance().setEventPending(false);
}

class SingleSignOnListener final : public SSO_Listener {
public:
    int32_t GetMenuChoice(const char* a, const char* b, const char* c, Container* info) override
    {
        return ask("GetMenuChoice", g_callbacks.GetMenuChoice, a, b, c, info, true);
    }
    int32_t GetLogonInfo(const char* a, const char* b, const char* c, Container* info) override
    {
        return ask("GetLogonInfo", g_callbacks.GetLogonInfo, a, b, c, info, false);
    }
    int32_t GetPlatformInfo(Container* info) override
    {
        if (info != nullptr)
            convertFlags(*info, false);
        int32_t result = 0;
        if (g_callbacks.GetPlatformInfo != nullptr)
            result = g_callbacks.GetPlatformInfo(info, g_userData);
        else
            Unanswered("GetPlatformInfo");
        if (info != nullptr) {
            normaliseStatus(*info);
            int64_t ageGroup = 0;
            if (info->findI64(staticstring::literal("ageGroup"), ageGroup) != Container::end() &&
                (ageGroup < 0 || ageGroup > 3))
                info->Get(staticstring::literal("ageGroup")).setI64(0);
        }
        return result;
    }
    int32_t GetNewAccountInfo(const char* a, const char* b, const char* c, Container* info) override
    {
        return ask("GetNewAccountInfo", g_callbacks.GetNewAccountInfo, a, b, c, info, false);
    }
    int32_t GetDOBInfo(const char* a, const char* b, const char* c, Container* info) override
    {
        return ask("GetDOBInfo", g_callbacks.GetDOBInfo, a, b, c, info, false);
    }
    int32_t GetTOSAccept(const char* a, const char* b, const char* c, Container* info) override
    {
        if (g_callbacks.GetTOSAccept == nullptr) {
            Unanswered("GetTOSAccept");
            return 0;
        }
        return g_callbacks.GetTOSAccept(a, b, c, info, g_userData);
    }
    int32_t GetLegalAccept(const char* a, const char* b, const char* c, Container* documents, Container* info) override
    {
        if (g_callbacks.GetLegalAccept == nullptr) {
            Unanswered("GetLegalAccept");
            return 0;
        }
        return g_callbacks.GetLegalAccept(a, b, c, documents, info, g_userData);
    }
    int32_t ConnectionStatus(const char* a, const char* b, const char* c) override
    {
        if (g_callbacks.ConnectionStatus == nullptr) {
            Unanswered("ConnectionStatus");
            return 0;
        }
        return g_callbacks.ConnectionStatus(a, b, c, g_userData);
    }
    int32_t LoggedOff(const char* a, const char* b, const char* c) override
    {
        if (g_callbacks.LoggedOff == nullptr) {
            Unanswered("LoggedOff");
            return 0;
        }
        return g_callbacks.LoggedOff(a, b, c, g_userData);
    }
    int32_t SetBusyStatus(const char* a, uint8_t busy, float progress) override
    {
        if (g_callbacks.SetBusyStatus == nullptr) {
            Unanswered("SetBusyStatus", "  Please set the .._DONT_SHOW_BUSY flag");
            return 0;
        }
        return g_callbacks.SetBusyStatus(a, busy, progress, g_userData);
    }

private:
    static void convertFlags(Container& info, bool menu)
    {
        if (info.empty())
            return;
        const auto flags = static_cast<uint32_t>(IntegerText(info, staticstring::literal("flags")));
        const uint32_t converted = menu ? ConvertCPPMenuFlagsToCAPI(flags) : ConvertCPPLogonFlagsToCAPI(flags);
        StoreText(info, menu ? "menu_flags" : "logon_flags", static_cast<long long>(converted));
    }

    static void normaliseStatus(Container& info)
    {
        const int64_t status = info.empty() ? 0 : IntegerText(info, staticstring::literal("status"));
        StoreText(info, "status", static_cast<int32_t>(status));
    }

    static int32_t ask(const char* operation, SSO_QuestionCallback callback, const char* a, const char* b,
                       const char* c, Container* info, bool menu)
    {
        if (info != nullptr)
            convertFlags(*info, menu);
        int32_t result = 0;
        if (callback != nullptr)
            result = callback(a, b, c, info, g_userData);
        else
            Unanswered(operation);
        if (info != nullptr)
            normaliseStatus(*info);
        return result;
    }
};

// Made on first use: a global with a virtual destructor would need start-up code.
SingleSignOnListener& Listener()
{
    static SingleSignOnListener instance;
    return instance;
}

} // namespace

void installCallbacks(const SSO_Callbacks* callbacks, void* userData)
{
    if (g_installed != 0)
        return;
    g_callbacks = callbacks != nullptr ? *callbacks : kDefaultCallbacks;
    g_userData = callbacks != nullptr ? userData : nullptr;
    g_installed = 1;
    if (SSO_API* sso = HeapSingleton<SSO_API>::getInstance())
        sso->listener = &Listener();
}

void clearCallbacks()
{
    if (g_installed == 0)
        return;
    g_callbacks = SSO_Callbacks{};
    g_userData = nullptr;
    g_installed = 0;
}

void setCallbacks(const SSO_Callbacks* callbacks, void* userData)
{
    if (callbacks != nullptr)
        g_callbacks = *callbacks;
    g_userData = userData;
}

bool callbacksInstalled()
{
    return g_installed != 0;
}

SSO_Listener& singleSignOnListener()
{
    return Listener();
}

} // namespace tamber::CInterface

extern "C" const SSO_Callbacks* SSO_GetDefaultCallbacks(void)
{
    return &tamber::CInterface::kDefaultCallbacks;
}

extern "C" void SSO_SetCallbacks(const SSO_Callbacks* callbacks, void* userData)
{
    tamber::CInterface::setCallbacks(callbacks, userData);
}

static_assert(sizeof(SSO_Callbacks) == 80);
