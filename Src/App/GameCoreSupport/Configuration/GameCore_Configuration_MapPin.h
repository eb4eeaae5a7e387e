#pragma once
// Typed access to one map pin of a player: the nested map under the pin's index in the
// player's MAP_PINS map. Holds no values; an unbound pin reads defaults and ignores setters.
#include <cstdint>

namespace Data
{
class TypedVariantManager;
class TypedVariantMap;
} // namespace Data

class PlayerConfiguration;

class MapPinConfiguration
{
public:
    // PIN_VISIBILITY values besides a slot number.
    static constexpr int32_t kVisibleToAll = -2;
    static constexpr int32_t kVisibleToTeam = -3;

    static void RegisterKeyNames(Data::TypedVariantManager& registry);

    MapPinConfiguration() = default;
    MapPinConfiguration(const MapPinConfiguration&) = default;
    // The pin map's content becomes a copy of the other pin's.
    void AssignFrom(const MapPinConfiguration& other);

    void Bind(int32_t id, PlayerConfiguration* owner);

    int32_t GetID() const { return m_iId; }
    int32_t GetPlayerID() const;
    Data::TypedVariantMap* GetMap() const { return m_pMap; }

    uint32_t GetHexX() const;
    void SetHexX(uint32_t x);
    uint32_t GetHexY() const;
    void SetHexY(uint32_t y);
    const char* GetIconName() const;
    void SetIconName(const char* name);
    const char* GetName() const;
    void SetName(const char* name);
    int32_t GetVisibility() const;
    void SetVisibility(int32_t visibility);
    bool IsVisible(int32_t slot) const;
    bool IsPrivate() const;

private:
    int32_t m_iId = -1;
    PlayerConfiguration* m_pOwner = nullptr;
    Data::TypedVariantMap* m_pOwnerMap = nullptr;
    Data::TypedVariantMap* m_pMap = nullptr;
};
