#pragma once
// Stand-in for the multiplayer network manager, replaced by multiplayer networking: it
// starts the store client through the store layer and otherwise only records its calls in
// the stand-in trace (boot invitations are ignored).
#include <cstdint>

class NetworkManager
{
public:
    static NetworkManager* Get();    // null until created
    static NetworkManager* Create(); // the global, created once
    static void Destroy();

    // SteamAPI_Init once; the result is kept.
    bool InitSteamAPI();
    void Initialize();
    void RegisterCallbacks();
    void CheckBootInvite(int32_t argumentCount, char** arguments);
    void Update(float seconds);
    void RefreshUserSettings();

private:
    int32_t m_iSteamState = -1; // -1 not tried, 0 failed, 1 running
};
