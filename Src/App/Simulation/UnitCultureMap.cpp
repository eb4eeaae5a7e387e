/*
 * Builds the table from a type's gameplay hash to its unit culture and hooks the unit art readers
 * into the art manager. The consumer's Configure drives the work: it first has the map enter each
 * listed type with culture 0, then overwrites that 0 for types a culture refers to. Both steps
 * write the one shared map, so their order matters: refilling it last would wipe the cultures.
 */
#include "App/Simulation/UnitCultureMap.h"

#include "App/Simulation/UnitCombatArt.h"
#include "App/Simulation/UnitSimulationArt.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Platform/TextHash.h"

namespace AppSimulation
{
UnitCultureMap& UnitCultureMap::Get()
{
    static UnitCultureMap map;
    return map;
}

void UnitCultureMap::Configure(AssetObjects::ArtDefSet& set)
{
    m_Cultures.clear();
    if (const AssetObjects::ArtDefCollection* aurevants = set.FindCollection("Aurevants", "Aurevant"))
        aurevants->ForEachElement([this](const AssetObjects::ArtDefElement& element) {
            m_Cultures[GameCore::MakeHash(element.m_Name.c_str())] = 0;
        });
}

bool UnitCultureMap::Find(uint32_t typeHash, uint32_t* culture) const
{
    auto found = m_Cultures.find(typeHash);
    if (found == m_Cultures.end())
        return false;
    *culture = found->second;
    return true;
}

UnitCultureConsumer& UnitCultureConsumer::Get()
{
    static UnitCultureConsumer consumer;
    return consumer;
}

void UnitCultureConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    UnitCultureMap& map = UnitCultureMap::Get();
    map.Configure(set);
    const AssetObjects::ArtDefCollection* cultures = set.FindCollection("Cultures", "UnitCulture");
    if (cultures == nullptr)
        return;
    cultures->ForEachElement([&map](const AssetObjects::ArtDefElement& culture) {
        const AssetObjects::CollectionValue* aurevants = culture.m_Fields.GetCollection("Aurevants");
        if (aurevants == nullptr)
            return;
        // The value is a Platform::HashString while the key below is a GameCore::MakeHash, so the
        // two hashes must not be mixed when looking something up.
        const uint32_t cultureHash = Platform::HashString(culture.m_Name.c_str());
        aurevants->m_Values.ForEach([&](const AssetObjects::Value* value) {
            if (value == nullptr || value->m_eType != AssetObjects::ValueType::ARTDEF_REF)
                return;
            const auto& reference = static_cast<const AssetObjects::ArtDefReferenceValue&>(*value);
            // A resolved reference gives the name of the element it points to; an unresolved one
            // falls back to the name stored in the reference itself.
            const AssetObjects::String& name =
                reference.m_pElement != nullptr ? reference.m_pElement->m_Name : reference.m_ElementName;
            uint32_t present = 0;
            const uint32_t type = GameCore::MakeHash(name.c_str());
            // Only types the Aurevant art lists; a later culture wins.
            if (map.Find(type, &present))
                map.Set(type, cultureHash);
        });
    });
}

void RegisterUnitArtConsumers(ArtDefManager& manager)
{
    // Each root repeats the second argument that the consumer's Configure passes to
    // FindCollection; keep the two in step.
    static constexpr const char* kCultureRoots[] = {"Aurevant", "UnitCulture"};
    static constexpr const char* kSimulationRoots[] = {"UnitOperation", "Improvement"};
    manager.RegisterConsumer("Cultures", &UnitCultureConsumer::Get(), 1, kCultureRoots);
    manager.RegisterConsumer(UnitSimulationArt::kConsumerName, &UnitSimulationArt::Get(), 1, kSimulationRoots);
    UnitCombatArt::Register(manager);
}
} // namespace AppSimulation
