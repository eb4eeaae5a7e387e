#pragma once
// Typed access to one of the 64 player slots of a game configuration. Holds no values; a null
// map (never bound) gives every getter its default and makes setters do nothing.
#include <cstdint>
#include <utility>
#include <vector>

#include "App/GameCoreSupport/Configuration/GameCore_Configuration_MapPin.h"

namespace Data
{
class TypedVariantManager;
class TypedVariantMap;
} // namespace Data

class GameCoreConfiguration;
class ConfigurationKeyFilter;

// SLOT_STATUS values.
enum SlotStatus : int32_t
{
    SS_OPEN = 0,
    SS_COMPUTER = 1,
    SS_CLOSED = 2,
    SS_TAKEN = 3,
    SS_OBSERVER = 4,
    SS_MAX_SLOT_STATUS = 5,
};

class PlayerConfiguration
{
public:
    static void RegisterKeyNames(Data::TypedVariantManager& registry);

    PlayerConfiguration() = default;
    PlayerConfiguration(const PlayerConfiguration&) = delete;
    // The map's whole content becomes a copy of the other record's; PLAYER_ID stays this slot's.
    PlayerConfiguration& operator=(const PlayerConfiguration& other);

    // Binds to the slot's map in the configuration's root, creating it (or replacing a value
    // that is not a map).
    void Bind(int slot, GameCoreConfiguration* configuration);
    int GetID() const { return m_iId; }
    Data::TypedVariantMap* GetMap() const { return m_pMap; }
    GameCoreConfiguration* GetOwner() const { return m_pOwner; }

    // Whole-map copies for network messages (entries named in the filter, all without one).
    void CopyToMap(Data::TypedVariantMap& target, ConfigurationKeyFilter* filter) const;
    void ApplyFromMap(const Data::TypedVariantMap& source, ConfigurationKeyFilter* filter);
    // Empties the slot: closed, no difficulty, no pins.
    void Reset();
    // Fills what a playable slot needs and does not have yet (level, team, leader,
    // difficulty, alive).
    void SetDefaults();

    uint32_t GetAurevantTypeID() const;
    uint32_t GetAurevantLevelTypeID() const;
    const char* GetAurevantTypeName() const;
    const char* GetAurevantDescription() const;
    const char* GetAurevantShortDescription() const;
    uint32_t GetLeaderTypeID() const;
    const char* GetLeaderTypeName() const;
    // Null, "" or "random": a random leader; "undefined" removes the leader (ASCII case-blind).
    void SetLeaderTypeName(const char* name);
    const char* GetLeaderName() const;
    void SetLeaderName(const char* name);
    int32_t GetTeam() const;
    void SetTeam(int32_t team);
    const char* GetNickName() const;
    // Every opening brace is stored escaped once ("\{"); null or "" removes the name.
    void SetNickName(const char* name);
    // Only in a hot-seat game and for a taken slot.
    void SetHotseatName(const char* name);
    const char* GetHotseatPassword() const;
    void SetHotseatPassword(const char* password);
    const char* GetNetworkName() const;
    // Stores the name and makes what precedes its last "@" the nickname.
    void SetNetworkName(const char* name);
    // What follows the last "@"; null without one.
    const char* GetNetworkIdentifier() const;
    uint32_t GetHandicapTypeID() const;
    // 0xFFFFFFFF removes the key; other values are stored as the library converts them.
    void SetHandicapTypeID(uint32_t handicap);
    uint32_t GetColor() const;
    // -1 removes the key.
    void SetColor(int32_t color);
    int32_t GetSlotStatus() const;
    void SetSlotStatus(int32_t status);
    bool GetReady() const;
    void SetReady(bool ready);
    bool GetModReady() const;
    void SetModReady(bool ready);
    bool GetWantsPause() const;
    void SetWantsPause(bool wants);
    bool IsLocked() const;
    void SetLocked(bool locked);
    bool IsHidden() const;
    void SetHidden(bool hidden);
    bool IsAlive() const;
    std::pair<int32_t, int32_t> GetStartingPosition() const;

    // Tests on SLOT_STATUS.
    bool IsAvailable() const;
    bool IsAI() const;
    bool IsHuman() const;
    bool IsObserver() const;
    bool IsParticipant() const;
    bool IsPossibleParticipant() const;
    bool IsInUse() const;

    const char* GetSlotName() const;
    const char* GetPlayerName() const;

    // The pins in ascending key order; rebuilt (and pointers into it lost) by every bind,
    // assignment, deletion and pin update.
    std::vector<MapPinConfiguration>& GetMapPins() { return m_Pins; }
    // The next free index (0, 1, ... up to the first missing); null without a MAP_PINS map.
    MapPinConfiguration* AddMapPin();
    MapPinConfiguration* AddMapPinAt(uint32_t x, uint32_t y, const char* icon, const char* name, int32_t visibility);
    void DeleteMapPin(int32_t id);

private:
    void RebuildPins();
    bool TestSlot(int test) const;

    int32_t m_iId = -1;
    GameCoreConfiguration* m_pOwner = nullptr;
    Data::TypedVariantMap* m_pRoot = nullptr;
    Data::TypedVariantMap* m_pMap = nullptr;
    std::vector<MapPinConfiguration> m_Pins;
};
