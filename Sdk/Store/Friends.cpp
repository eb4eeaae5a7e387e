#include "Store/Friends.h"
#include "Store/ServiceLink.h"
#include "Store/Ugc.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace
{
struct Persona
{
    std::optional<std::string> name;
    EPersonaState state = k_EPersonaStateOffline;
};

struct FriendsState
{
    std::mutex lock;
    std::vector<uint64_t> friends; // added order
    std::map<uint64_t, Persona> personas;
    std::map<std::pair<uint64_t, std::string>, std::string> presence;
    std::string lastRequest;
    std::string answer; // keeps returned texts alive until the next call
};

FriendsState& Friends()
{
    static FriendsState state;
    return state;
}

ISteamFriends g_friends;

uint64_t LocalUser()
{
    return SteamUser() ? SteamUser()->GetSteamID().ConvertToUint64() : 0;
}

void Remember(const char* what, const char* argument, uint64_t id)
{
    FriendsState& state = Friends();
    std::lock_guard<std::mutex> guard(state.lock);
    state.lastRequest = std::string(what) + "|" + (argument ? argument : "") + "|" + std::to_string(id);
}
} // namespace

void ISteamFriends::ActivateGameOverlay(const char* dialog)
{
    Remember("dialog", dialog, 0);
}

void ISteamFriends::ActivateGameOverlayToUser(const char* dialog, CSteamID id)
{
    Remember("user", dialog, id.ConvertToUint64());
}

void ISteamFriends::ActivateGameOverlayToWebPage(const char* url)
{
    Remember("web", url, 0);
}

void ISteamFriends::ActivateGameOverlayToStore(AppId_t app, EOverlayToStoreFlag flag)
{
    Remember("store", std::to_string(int32_t(flag)).c_str(), app);
}

void ISteamFriends::ActivateGameOverlayInviteDialog(CSteamID lobby)
{
    Remember("invite-dialog", nullptr, lobby.ConvertToUint64());
}

int32_t ISteamFriends::GetFriendCount(int32_t flags)
{
    if ((flags & 0x04) == 0) // regular friends
        return 0;
    FriendsState& state = Friends();
    std::lock_guard<std::mutex> guard(state.lock);
    return int32_t(state.friends.size());
}

CSteamID ISteamFriends::GetFriendByIndex(int32_t index, int32_t flags)
{
    if ((flags & 0x04) == 0)
        return CSteamID();
    FriendsState& state = Friends();
    std::lock_guard<std::mutex> guard(state.lock);
    if (index < 0 || size_t(index) >= state.friends.size())
        return CSteamID();
    return CSteamID(state.friends[size_t(index)]);
}

const char* ISteamFriends::GetPersonaName()
{
    ISteamUser* user = SteamUser();
    const char* name = user ? GetFriendPersonaName(user->GetSteamID()) : nullptr;
    return name ? name : "";
}

const char* ISteamFriends::GetFriendPersonaName(CSteamID id)
{
    {
        FriendsState& state = Friends();
        std::lock_guard<std::mutex> guard(state.lock);
        const auto found = state.personas.find(id.ConvertToUint64());
        if (found != state.personas.end())
            return found->second.name ? found->second.name->c_str() : nullptr;
    }
    // The other users of this machine are known to the lobby service.
    return Store::Detail::ServicePersonaName(id.ConvertToUint64());
}

EPersonaState ISteamFriends::GetFriendPersonaState(CSteamID id)
{
    FriendsState& state = Friends();
    std::lock_guard<std::mutex> guard(state.lock);
    const auto found = state.personas.find(id.ConvertToUint64());
    return found == state.personas.end() ? k_EPersonaStateOffline : found->second.state;
}

const char* ISteamFriends::GetFriendRichPresence(CSteamID id, const char* key)
{
    FriendsState& state = Friends();
    std::lock_guard<std::mutex> guard(state.lock);
    const auto found = state.presence.find({id.ConvertToUint64(), key ? key : ""});
    state.answer = found == state.presence.end() ? std::string() : found->second;
    return state.answer.c_str();
}

bool ISteamFriends::SetRichPresence(const char* key, const char* value)
{
    if (!key || !*key)
        return false;
    Store::Test::SetFriendRichPresence(CSteamID(LocalUser()), key, value);
    return true;
}

void ISteamFriends::ClearRichPresence()
{
    const uint64_t self = LocalUser();
    FriendsState& state = Friends();
    std::lock_guard<std::mutex> guard(state.lock);
    for (auto it = state.presence.begin(); it != state.presence.end();)
        it = it->first.first == self ? state.presence.erase(it) : std::next(it);
}

bool ISteamFriends::InviteUserToGame(CSteamID friendId, const char* connect)
{
    Remember("invite", connect, friendId.ConvertToUint64());
    return true;
}

ISteamFriends* SteamFriends()
{
    return Store::Detail::IsStoreInitialized() ? &g_friends : nullptr;
}

namespace Store::Test
{
void AddFriend(CSteamID id, const char* name, EPersonaState personaState)
{
    SetPersona(id, name, personaState);
    FriendsState& state = Friends();
    std::lock_guard<std::mutex> guard(state.lock);
    state.friends.push_back(id.ConvertToUint64());
}

void SetPersona(CSteamID id, const char* name, EPersonaState personaState)
{
    FriendsState& state = Friends();
    std::lock_guard<std::mutex> guard(state.lock);
    Persona& persona = state.personas[id.ConvertToUint64()];
    persona.name = name ? std::optional<std::string>(name) : std::nullopt;
    persona.state = personaState;
}

void SetFriendRichPresence(CSteamID id, const char* key, const char* value)
{
    FriendsState& state = Friends();
    std::lock_guard<std::mutex> guard(state.lock);
    const std::pair<uint64_t, std::string> slot{id.ConvertToUint64(), key ? key : ""};
    if (!value || !*value)
        state.presence.erase(slot);
    else
        state.presence[slot] = value;
}

std::string GetLastFriendsRequest()
{
    FriendsState& state = Friends();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.lastRequest;
}
} // namespace Store::Test

void Store::Detail::ResetFriends()
{
    FriendsState& state = Friends();
    std::lock_guard<std::mutex> guard(state.lock);
    state.friends.clear();
    state.personas.clear();
    state.presence.clear();
    state.lastRequest.clear();
}
