/*
 * Reads the movement styles out of the unit art into a map keyed by the hash of each element's
 * name, which Find then searches by that hash. Configure empties the map first, so a pointer that
 * Find handed out earlier dangles afterwards and has to be looked up again.
 */
#include "Graphics/WorldView/Units/UnitMovementTypes.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <cmath>

void UnitMovementTypeTable::Configure(const AssetObjects::ArtDefSet& art)
{
    m_Types.clear();
    const AssetObjects::ArtDefCollection* types = art.FindCollection("Units", "UnitMovementTypes");
    if (types == nullptr)
        return;
    types->ForEachElement([this](const AssetObjects::ArtDefElement& element) {
        const AssetObjects::ValueSet& values = element.m_Fields;
        UnitMovementType type;
        // Pairs each art field with a member pointer so that one loop reads them all. A new float
        // field of the type needs its row here, or it stays at its default of 0.
        const struct
        {
            const char* name;
            float UnitMovementType::*field;
        } floats[] = {{"EaseIn", &UnitMovementType::easeIn},
                      {"EaseOut", &UnitMovementType::easeOut},
                      {"TotalTime", &UnitMovementType::totalTime},
                      {"MemberDelay", &UnitMovementType::memberDelay},
                      {"RowDelay", &UnitMovementType::rowDelay},
                      {"Roll", &UnitMovementType::roll},
                      {"FlyingHeight", &UnitMovementType::flyingHeight},
                      {"RunStopTime", &UnitMovementType::runStopTime},
                      {"RunStartTime", &UnitMovementType::runStartTime}};
        for (const auto& value : floats)
            type.*value.field = values.GetFloat(value.name, 0.0f);
        // The roll scales the circling bank and its limit: a value that is no number would
        // reach every member's orientation.
        if (!std::isfinite(type.roll))
        {
            Platform::LogPrintf(u"ArtDef.log", " Unit movement type %s: Roll is no finite number, read as 0\r\n",
                                element.m_Name.c_str());
            type.roll = 0.0f;
        }
        type.subdivisions = values.GetInt("Subdivisions", 0);
        type.canHover = values.GetBool("CanHover", false);
        m_Types[Platform::HashString(element.m_Name.c_str())] = type;
    });
}

const UnitMovementType* UnitMovementTypeTable::Find(uint32_t nameHash) const
{
    const auto found = m_Types.find(nameHash);
    // The address points into the map's node, so it outlives later insertions but not the clear in
    // Configure.
    return found != m_Types.end() ? &found->second : nullptr;
}
