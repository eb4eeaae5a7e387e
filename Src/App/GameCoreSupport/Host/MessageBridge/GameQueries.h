#pragma once
// What the message builders ask the game: lookups through the game context and its
// sub-interfaces on the thread that delivers the message, with the GC lock held. Every
// reference taken is held by a GameRef, which gives it back by the rule of how it was taken.
#include <cstdint>

#include "App/GameCoreSupport/Host/MessageBridge/GameMessage.h"

namespace Data
{
class TypedVariantMap;
}

namespace GameCore
{
class IObject;
class IPlot;
struct PlotOwnershipRecord;
struct PlotTerrainRecord;

// Holds one reference: an interface is released through its position 1, a game object taken
// from a player's collection through its position 2 with 1.
class GameRef
{
public:
    GameRef() = default;
    static GameRef Interface(IObject* object) { return GameRef(object, false); }
    static GameRef Collected(IObject* object) { return GameRef(object, true); }
    GameRef(GameRef&& other) noexcept : m_pObject(other.m_pObject), m_bCollected(other.m_bCollected)
    {
        other.m_pObject = nullptr;
    }
    GameRef& operator=(GameRef&& other) noexcept;
    GameRef(const GameRef&) = delete;
    GameRef& operator=(const GameRef&) = delete;
    ~GameRef() { Reset(); }

    void Reset();
    IObject* Get() const { return m_pObject; }
    template <typename T> T* As() const { return static_cast<T*>(m_pObject); }
    explicit operator bool() const { return m_pObject != nullptr; }

private:
    GameRef(IObject* object, bool collected) : m_pObject(object), m_bCollected(collected) {}

    IObject* m_pObject = nullptr;
    bool m_bCollected = false;
};

// A player's unit, city or district named by a reference (the player-object walk the
// interface cache uses); empty when the player or the object is missing.
GameRef FindPlayerUnit(const ComponentID& reference);
GameRef FindPlayerCity(const ComponentID& reference);
GameRef FindPlayerDistrict(const ComponentID& reference);
// The plot at x, y through context position 19; empty without one.
GameRef FindPlotAt(int32_t x, int32_t y);
// -1 without a plot.
int32_t GetPlotOwner(int32_t x, int32_t y);
int32_t GetPlotFeatureType(int32_t x, int32_t y);
int32_t GetPlotResourceType(int32_t x, int32_t y);
// False without a plot (the record is then untouched).
bool ReadPlotOwnership(IPlot& plot, PlotOwnershipRecord& record);
bool ReadPlotTerrain(IPlot& plot, PlotTerrainRecord& record);

// The player's type hash through the type interface; -1 for player -1 or without a player.
int32_t GetPlayerTypeHash(int32_t playerId);
// The player's configured type hash; -1 for player -1.
int32_t GetAurevantTypeHash(int32_t playerId);
// The culture of the player's configured type, or the hash of "DEFAULT" for player -1 and
// types without an entry.
uint32_t GetPlayerCulture(int32_t playerId);

// The local observer's sight of the plot (the local player's without an observer): 2 it sees
// it now, 1 it has seen it, 0 neither, and 0 without a game, a map or a visibility interface.
int32_t GetLocalPlotVisibility(int32_t x, int32_t y);

// The visibility arguments: x and y stay -9999 and value 0 unless the game interfaces are
// cached and the map names a plot index (0xA1FBC372) of a map with a width; value is then the
// int of 0x38F292C8. The revealing object is the reference under 0x5B55A347.
struct Visibility
{
    int32_t m_iX = -9999;
    int32_t m_iY = -9999;
    int32_t m_iValue = 0;
    ComponentID m_Revealer{-1, 0, -1};
};
Visibility ReadVisibility(const Data::TypedVariantMap* map);
// The component reference held out of line under key; false (reference untouched) otherwise.
bool ReadComponentParameter(const Data::TypedVariantMap* map, uint32_t key, ComponentID* reference);

// When the game presents the local player's turn: the presentation block and the CanEndTurn
// flag (presentation), or the CanEndTurn flag only (diplomacy).
void NoteLocalPresentation();
void NoteLocalDiplomacy();
} // namespace GameCore
