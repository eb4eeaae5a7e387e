#include "Store/Steam.h"
#include "Store/Controller.h"
#include "Store/UserStats.h"
#include "Store/Friends.h"
#include "Store/Ugc.h"
#include "Store/GameServer.h"
#include "Store/ServiceLink.h"

#include "Platform/StandInTrace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
struct Pending
{
    int32_t id;
    std::vector<uint8_t> payload;
    SteamAPICall_t call; // k_uAPICallInvalid for a plain callback
    bool ioFailure;
    void (*action)(uint64_t) = nullptr; // run instead of a delivery
    uint64_t argument = 0;
};

const uint8_t kTestTicket[] = {'A', 'u', 'r', 'e', 'v', 'a', 'n',  't',  'T',  'e',  's',  't',
                               'T', 'i', 'c', 'k', 'e', 't', 0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};

struct StoreState
{
    std::recursive_mutex lock;
    bool initialized = false;
    bool initFails = false;
    AppId_t appId = Store::kDefaultAppId;
    ENotificationPosition overlayPosition = k_EPositionBottomRight;
    std::string language = "english";
    std::vector<CCallbackBase*> callbacks; // registration order
    std::map<SteamAPICall_t, CCallbackBase*> callResults;
    std::deque<Pending> queue;
    SteamAPICall_t nextCall = 1;
    EResult ticketResult = k_EResultOK;
    bool ticketIoFailure = false;
    bool ticketReady = false;
    std::vector<uint8_t> lastTicketRequest;
};

StoreState& State()
{
    static StoreState state;
    return state;
}

ISteamUtils g_utils;
ISteamApps g_apps;
ISteamUser g_user;

// A language name is a short run of lower-case letters and underscores; anything else in
// the environment is ignored.
std::string LanguageFromEnvironment()
{
    const char* value = std::getenv("AUREVANT_STORE_LANGUAGE");
    if (!value || !*value)
        return "english";
    std::string language(value);
    if (language.size() > 32)
        return "english";
    for (char c : language)
    {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'))
            return "english";
    }
    return language;
}

// A short (injected) payload is padded with zeros so no callback reads past it, and texts
// the store hands over are always terminated, as the store client guarantees.
void FitPayload(Pending& item, CCallbackBase* target)
{
    size_t needed = size_t(std::max(target->GetCallbackSizeBytes(), 1));
    if (item.payload.size() < needed)
        item.payload.resize(needed, 0);
    if (item.id == GameRichPresenceJoinRequested_t::k_iCallback &&
        item.payload.size() >= sizeof(GameRichPresenceJoinRequested_t))
        item.payload[offsetof(GameRichPresenceJoinRequested_t, m_rgchConnect) +
                     sizeof(GameRichPresenceJoinRequested_t::m_rgchConnect) - 1] = 0;
}

bool IsRegistered(StoreState& state, CCallbackBase* callback)
{
    return std::find(state.callbacks.begin(), state.callbacks.end(), callback) != state.callbacks.end();
}
} // namespace

bool SteamAPI_Init()
{
    StoreState& state = State();
    bool opening = false;
    {
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        if (state.initFails || Platform::IsTestFailureRequested("store-init"))
            return false;
        if (!state.initialized)
        {
            state.initialized = true;
            state.language = LanguageFromEnvironment();
            opening = true;
        }
    }
    // Offline is no failure: without the lobby service there is only no matchmaking.
    if (opening)
        Store::Detail::OpenServiceLink();
    return true;
}

void SteamAPI_Shutdown()
{
    SteamGameServer_Shutdown();
    Store::Detail::CloseServiceLink();
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.initialized = false;
    state.queue.clear();
    state.ticketReady = false;
}

void SteamAPI_RunCallbacks()
{
    StoreState& state = State();
    if (Store::Detail::IsStoreInitialized())
    {
        Store::Detail::StepWorkshopDownloads(); // what a download finishes is delivered by this pump
        Store::Detail::PollService();
    }
    std::deque<Pending> batch;
    {
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        if (!state.initialized)
            return;
        batch.swap(state.queue);
    }
    // Anything queued while delivering waits for the next pump.
    for (Pending& item : batch)
    {
        if (item.action)
        {
            item.action(item.argument);
            continue;
        }
        if (item.call != k_uAPICallInvalid)
        {
            CCallbackBase* target = nullptr;
            {
                std::lock_guard<std::recursive_mutex> guard(state.lock);
                auto found = state.callResults.find(item.call);
                if (found != state.callResults.end())
                {
                    target = found->second;
                    state.callResults.erase(found);
                }
                if (item.id == EncryptedAppTicketResponse_t::k_iCallback && !item.ioFailure &&
                    reinterpret_cast<const EncryptedAppTicketResponse_t*>(item.payload.data())->m_eResult ==
                        k_EResultOK)
                    state.ticketReady = true;
            }
            if (target)
            {
                FitPayload(item, target);
                target->Run(item.payload.data(), item.ioFailure, item.call);
            }
            continue;
        }
        std::vector<CCallbackBase*> targets;
        {
            std::lock_guard<std::recursive_mutex> guard(state.lock);
            for (CCallbackBase* callback : state.callbacks)
            {
                if (callback->GetICallback() == item.id)
                    targets.push_back(callback);
            }
        }
        for (CCallbackBase* callback : targets)
        {
            {
                // A callback may unregister (or destroy) another one of the same batch.
                std::lock_guard<std::recursive_mutex> guard(state.lock);
                if (!IsRegistered(state, callback))
                    continue;
            }
            FitPayload(item, callback);
            callback->Run(item.payload.data());
        }
    }
}

void SteamAPI_RegisterCallback(CCallbackBase* callback, int32_t id)
{
    if (!callback)
        return;
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    callback->m_iCallback = id;
    if (!IsRegistered(state, callback))
        state.callbacks.push_back(callback);
    callback->m_registered = true;
}

void SteamAPI_UnregisterCallback(CCallbackBase* callback)
{
    if (!callback)
        return;
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.callbacks.erase(std::remove(state.callbacks.begin(), state.callbacks.end(), callback), state.callbacks.end());
    callback->m_registered = false;
}

void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    if (!callback || call == k_uAPICallInvalid)
        return;
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.callResults[call] = callback;
}

void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    auto found = state.callResults.find(call);
    if (found != state.callResults.end() && found->second == callback)
        state.callResults.erase(found);
}

AppId_t ISteamUtils::GetAppID()
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.appId;
}

void ISteamUtils::SetOverlayNotificationPosition(ENotificationPosition position)
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.overlayPosition = position;
}

bool ISteamUtils::IsOverlayEnabled()
{
    return false; // no overlay is ever drawn
}

const char* ISteamApps::GetCurrentGameLanguage()
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.language.c_str();
}

CSteamID ISteamUser::GetSteamID()
{
    return CSteamID(Store::Detail::LocalUserId());
}

SteamAPICall_t ISteamUser::RequestEncryptedAppTicket(const void* data, int32_t size)
{
    if (size < 0 || size > 1024 || (size > 0 && !data))
        return k_uAPICallInvalid;
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (!state.initialized)
        return k_uAPICallInvalid;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    state.lastTicketRequest.assign(bytes, bytes + size);
    EncryptedAppTicketResponse_t response{state.ticketResult};
    Pending item;
    item.id = EncryptedAppTicketResponse_t::k_iCallback;
    item.payload.assign(reinterpret_cast<const uint8_t*>(&response),
                        reinterpret_cast<const uint8_t*>(&response) + sizeof(response));
    item.call = state.nextCall++;
    item.ioFailure = state.ticketIoFailure;
    state.queue.push_back(std::move(item));
    return state.queue.back().call;
}

bool ISteamUser::GetEncryptedAppTicket(void* ticket, int32_t maxTicket, uint32_t* ticketSize)
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (!state.ticketReady)
    {
        if (ticketSize)
            *ticketSize = 0;
        return false;
    }
    if (ticketSize)
        *ticketSize = sizeof(kTestTicket);
    if (!ticket || maxTicket < int32_t(sizeof(kTestTicket)))
        return false;
    std::memcpy(ticket, kTestTicket, sizeof(kTestTicket));
    return true;
}

ISteamUtils* SteamUtils()
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.initialized ? &g_utils : nullptr;
}

ISteamApps* SteamApps()
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.initialized ? &g_apps : nullptr;
}

ISteamUser* SteamUser()
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.initialized ? &g_user : nullptr;
}

namespace Store::Test
{
void SetInitFails(bool fails)
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.initFails = fails;
}

void QueueCallback(int32_t id, const void* payload, size_t size)
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Pending item;
    item.id = id;
    if (payload && size)
        item.payload.assign(static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + size);
    item.call = k_uAPICallInvalid;
    item.ioFailure = false;
    state.queue.push_back(std::move(item));
}

void SetTicketResult(EResult result, bool ioFailure)
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.ticketResult = result;
    state.ticketIoFailure = ioFailure;
}

const uint8_t* GetTestTicket(uint32_t* size)
{
    if (size)
        *size = sizeof(kTestTicket);
    return kTestTicket;
}

size_t GetLastTicketRequest(uint8_t* out, size_t capacity)
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    size_t count = std::min(capacity, state.lastTicketRequest.size());
    if (out && count)
        std::memcpy(out, state.lastTicketRequest.data(), count);
    return state.lastTicketRequest.size();
}

void SetAppId(AppId_t id)
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.appId = id;
}

ENotificationPosition GetOverlayNotificationPosition()
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.overlayPosition;
}

int32_t GetRegisteredCallbackCount()
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return int32_t(state.callbacks.size());
}

void Reset()
{
    {
        StoreState& state = State();
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        state.initialized = false;
        state.initFails = false;
        state.appId = Store::kDefaultAppId;
        state.overlayPosition = k_EPositionBottomRight;
        state.queue.clear();
        state.callResults.clear();
        state.ticketResult = k_EResultOK;
        state.ticketIoFailure = false;
        state.ticketReady = false;
        state.lastTicketRequest.clear();
    }
    // Outside the store's lock: the workshop takes its own lock first, then the store's.
    SteamGameServer_Shutdown();
    Store::Detail::ResetMatchmaking();
    Store::Detail::ResetWorkshop();
    Store::Detail::ResetFriends();
    Store::Detail::ResetController();
    Store::Detail::ResetUserStats();
}
} // namespace Store::Test

bool Store::Detail::IsStoreInitialized()
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.initialized;
}

uint64_t Store::Detail::QueueCallResult(int32_t id, const void* payload, size_t size, bool ioFailure)
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (!state.initialized)
        return k_uAPICallInvalid;
    Pending item;
    item.id = id;
    item.payload.assign(static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + size);
    item.call = state.nextCall++;
    item.ioFailure = ioFailure;
    state.queue.push_back(std::move(item));
    return state.queue.back().call;
}

void Store::Detail::QueueAction(void (*action)(uint64_t), uint64_t argument)
{
    StoreState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Pending item;
    item.id = -1;
    item.call = k_uAPICallInvalid;
    item.ioFailure = false;
    item.action = action;
    item.argument = argument;
    state.queue.push_back(std::move(item));
}
