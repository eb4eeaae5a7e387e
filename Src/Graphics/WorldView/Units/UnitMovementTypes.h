#pragma once
// The movement styles of unit members ("UnitMovementTypes" of the "Units" art), keyed by the
// element's name hash. Configured only from the unit art's configure.
#include <cstdint>
#include <map>

namespace AssetObjects
{
class ArtDefSet;
}

struct UnitMovementType
{
    float easeIn = 0.0f;
    float easeOut = 0.0f;
    float totalTime = 0.0f;
    float memberDelay = 0.0f;
    float rowDelay = 0.0f;
    float roll = 0.0f;
    float flyingHeight = 0.0f;
    float runStopTime = 0.0f;
    float runStartTime = 0.0f;
    int32_t subdivisions = 0;
    bool canHover = false;
};

class UnitMovementTypeTable
{
public:
    // Empties the table and refills it; a later element of the same name replaces the earlier.
    void Configure(const AssetObjects::ArtDefSet& art);
    // Null when no type has the hash.
    const UnitMovementType* Find(uint32_t nameHash) const;
    uint32_t Count() const { return static_cast<uint32_t>(m_Types.size()); }

private:
    std::map<uint32_t, UnitMovementType> m_Types;
};
