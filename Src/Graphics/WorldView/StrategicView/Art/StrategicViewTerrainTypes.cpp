/*
 * Rebuilds the list of terrain types from the art set, each with a category and the entries whose
 * two regions could be read. Configure replaces the whole list, and Find then looks a type up by
 * name hash.
 */
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTerrainTypes.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Platform/TextHash.h"

#include <cstring>

namespace StrategicView
{
uint32_t StrategicViewParseTerrainCategory(const char* word)
{
    static constexpr const char* kWords[] = {"Hills", "Mountains", "Coast", "Ocean"};
    if (word == nullptr)
        return kTerrainFlat;
    for (uint32_t i = 0; i < 4; ++i)
        if (std::strcmp(word, kWords[i]) == 0)
            return i + 1;
    return kTerrainFlat;
}

void StrategicViewTerrainTypeConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    // Pointers that Find returned earlier are invalid from here on.
    m_Types.clear();
    m_Types.shrink_to_fit();
    const AssetObjects::ArtDefCollection* types = set.FindCollection("StrategicView", "TerrainTypes");
    if (types == nullptr)
        return;
    m_Types.reserve(types->Count());
    types->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        const AssetObjects::ArtDefCollection* entries = element.FindChildCollection("Entries");
        // A type without the collection is skipped; one whose collection is empty is stored with
        // no entries.
        if (entries == nullptr)
            return;
        StrategicViewTerrainType type;
        type.nameHash = Platform::HashString(element.m_Name.c_str());
        type.category = StrategicViewParseTerrainCategory(element.m_Fields.GetString("Category", nullptr));
        entries->ForEachElement([&](const AssetObjects::ArtDefElement& entryElement) {
            StrategicViewTerrainTypeEntry entry;
            // An entry needs both regions. If either can't be read, only this entry is dropped and
            // the type stays.
            if (!StrategicViewReadXLPEntry(entryElement.m_Fields, "Visible", "Entries", entry.visible) ||
                !StrategicViewReadXLPEntry(entryElement.m_Fields, "Revealed", "Entries", entry.revealed))
                return;
            entry.nameHash = Platform::HashString(entryElement.m_Name.c_str());
            const char* sprite = FindReferencedName(entryElement.m_Fields, "Sprite");
            entry.spriteHash = sprite != nullptr ? Platform::HashString(sprite) : 0;
            type.entries.push_back(entry);
        });
        m_Types.push_back(std::move(type));
    });
}

const StrategicViewTerrainType* StrategicViewTerrainTypeConsumer::Find(uint32_t nameHash) const
{
    // Searches in collection order, so of two types with the same hash the earlier is returned.
    for (const StrategicViewTerrainType& type : m_Types)
        if (type.nameHash == nameHash)
            return &type;
    return nullptr;
}
} // namespace StrategicView
