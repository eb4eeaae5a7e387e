#pragma once
// Stand-in: the single sign-on API, made by its heap singleton: the state the connection
// mode reads, never initialised here. Its operations come with the full API.
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

class Container;
class SSO_Listener;

class SSO_API {
public:
    uint8_t initialised = 0;
    // 0 offline, 1 logged in, 2 logged in offline.
    int32_t loginState = 0;
    // 0 invalid, 1 anonymous, 2 platform, 3 full.
    int32_t accountType = 0;
    uint8_t lastLogonCached = 0;
    uint8_t offlineTermsAccepted = 0;
    // A logon refused because the account belongs to another online-service platform.
    uint8_t refusedOtherPlatform = 0;
    // The sign-on flow's session status; a log-off resets it.
    int32_t m_sessionStatus = 0;
    // The signed-on player: empty until the sign-on flow sets it.
    string playerId;

    // Who answers the SDK's interactive questions (the C interface's bridge once installed).
    SSO_Listener* listener = nullptr;
    // Its slot in the dispatch queue; 0 while it has registered none.
    int32_t dispatcherSlot = 0;

    const string& getPlayerId() const { return playerId; }

    // Stand-in of the network stop and start: only discovery's network state moves, and
    // each call is counted.
    void stopNetwork();
    int32_t startNetwork(int32_t command, uint32_t flags, Container* results, void* callback);
    uint64_t networkStops = 0;
    uint64_t networkStarts = 0;
    int32_t lastStartCommand = 0;
};

} // namespace tamber
