#pragma once
// The store's friends interface, offline: the overlay (every request is remembered, none is
// drawn), the local user's and friends' personas, rich presence and game invites. Reached
// through SteamFriends(), null while the store is not running.
#include "Store/Steam.h"

#include <string>

enum EPersonaState : int32_t
{
    k_EPersonaStateOffline = 0,
    k_EPersonaStateOnline = 1,
    k_EPersonaStateBusy = 2,
    k_EPersonaStateAway = 3,
    k_EPersonaStateSnooze = 4,
    k_EPersonaStateLookingToTrade = 5,
    k_EPersonaStateLookingToPlay = 6,
};

constexpr int32_t k_EFriendFlagAll = 0xFFFF;

enum EOverlayToStoreFlag : int32_t
{
    k_EOverlayToStoreFlag_None = 0,
    k_EOverlayToStoreFlag_AddToCart = 1,
};

class ISteamFriends
{
public:
    void ActivateGameOverlay(const char* dialog);
    void ActivateGameOverlayToUser(const char* dialog, CSteamID id);
    void ActivateGameOverlayToWebPage(const char* url);
    void ActivateGameOverlayToStore(AppId_t app, EOverlayToStoreFlag flag);
    void ActivateGameOverlayInviteDialog(CSteamID lobby);

    // The local user's friends only count for the flags that include regular friends.
    int32_t GetFriendCount(int32_t flags);
    // An invalid id (0) outside the list.
    CSteamID GetFriendByIndex(int32_t index, int32_t flags);
    // The local user's own persona name; "" when it has none.
    const char* GetPersonaName();
    // Null when the client knows no name for the id.
    const char* GetFriendPersonaName(CSteamID id);
    EPersonaState GetFriendPersonaState(CSteamID id);

    // "" when the key is not set.
    const char* GetFriendRichPresence(CSteamID id, const char* key);
    // The local user's own; an empty or null value removes the key.
    bool SetRichPresence(const char* key, const char* value);
    void ClearRichPresence();
    bool InviteUserToGame(CSteamID friendId, const char* connect);
};

ISteamFriends* SteamFriends();

namespace Store::Test
{
// A person the client knows (the local user included: ISteamUser::GetSteamID); a null name
// gives a person without one. Friends are listed in the order they are added.
void AddFriend(CSteamID id, const char* name, EPersonaState state);
void SetPersona(CSteamID id, const char* name, EPersonaState state);
void SetFriendRichPresence(CSteamID id, const char* key, const char* value);
// The last overlay request or invite as "<what>|<argument>|<id>", "" when none; cleared by
// Reset.
std::string GetLastFriendsRequest();
} // namespace Store::Test

namespace Store::Detail
{
void ResetFriends();
} // namespace Store::Detail
