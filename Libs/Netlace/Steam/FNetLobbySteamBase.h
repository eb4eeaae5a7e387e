#pragma once
// Base of the store's lobbies (the lobby of internet games and the game-server lobby).
#include "Netlace/FNetLobbyIFace.h"

#include <cstdint>

class FNetLobbySteamBase : public FNetLobbyIFace
{
public:
    using FNetLobbyIFace::FNetLobbyIFace;

    // Whether a peer with that store id may open a connection: any individual user or
    // game server; anything else (no id, a lobby, a clan) is refused.
    virtual bool ConnectionAttempt(uint64_t steamID) const;
};
