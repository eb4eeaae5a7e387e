#pragma once
// Each Aurevant type's unit culture, read from the "Aurevants" and "Cultures" art: the key is
// GameCore::MakeHash of the Aurevant element's name (the gameplay library's type hash), the
// value the name hash of its "UnitCulture" element, 0 for a type no culture lists. Configure
// runs on an art-load worker and rebuilds the map from empty; the gameplay bridge reads it
// only between loads, so there is no lock.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"

#include <cstdint>
#include <map>

class ArtDefManager;

namespace AppSimulation
{
class UnitCultureMap final : public IArtDefConsumer
{
public:
    static UnitCultureMap& Get();

    // Enters every Aurevant type with culture 0.
    void Configure(AssetObjects::ArtDefSet& set) override;

    // False when the type has no entry (culture untouched).
    bool Find(uint32_t typeHash, uint32_t* culture) const;
    // For callers that fill the map without art (the bridge's tests).
    void Set(uint32_t typeHash, uint32_t culture) { m_Cultures[typeHash] = culture; }
    void Clear() { m_Cultures.clear(); }
    const std::map<uint32_t, uint32_t>& Cultures() const { return m_Cultures; }

private:
    std::map<uint32_t, uint32_t> m_Cultures;
};

// Registered as "Cultures": rebuilds the map, then applies every culture's Aurevant list.
class UnitCultureConsumer final : public IArtDefConsumer
{
public:
    static UnitCultureConsumer& Get();
    void Configure(AssetObjects::ArtDefSet& set) override;
};

// Registers "Cultures", "UnitSimulation" and the combat art's "Units" (load group 1 each).
void RegisterUnitArtConsumers(ArtDefManager& manager);
} // namespace AppSimulation
