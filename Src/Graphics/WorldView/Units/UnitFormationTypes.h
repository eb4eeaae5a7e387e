#pragma once
// The formations of unit members ("UnitFormationTypes" of the "Units" art) and the layout that
// turns a formation and a member count into member positions and facings. The layout writes
// the table's own output and generator: one thread at a time.
#include "Types/Math/TinyMT.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace AssetObjects
{
class ArtDefSet;
}

enum class UnitFormationKind : uint32_t
{
    Block = 0,
    RowArc = 1,
    FillArc = 2, // laid out as a block
};

struct UnitFormationType
{
    UnitFormationKind type = UnitFormationKind::Block;
    float spacingX = 0.0f;
    float spacingY = 0.0f;
    float spacingMultiplier = 0.0f;
    int32_t perRowIncrement = 0;
    float yOffsetIncrement = 0.0f;
    int32_t staggerIncrement = 0;
    float memberRandomness = 0.0f;
    float blockRandomness = 0.0f; // stored; the layout does not use it
    int32_t firstRowWidth = 0;
    int32_t xBlockSize = 0;
    int32_t xBlockSpacingCount = 0;
    int32_t yBlockSize = 0;
    int32_t yBlockSpacingCount = 0;
    int32_t centerBlockWidth = 0;
    float facingBlend = 0.0f;
    float minimumRadius = 0.0f;
    float arcSize = 0.0f; // radians ("ArcSize" is in degrees)
    bool yOffsetIsCurved = false;
    bool minimizeRows = false; // stored; the layout does not use it
    bool canMirrorFrontToBack = false;
    bool canFlipLeftToRight = false;
};

// The layout's output tables hold this many members; larger counts are laid out for these.
constexpr int32_t kUnitFormationMaxMembers = 64;
// An arc formation has at most this many rows; further members extend the last row outward.
constexpr int32_t kUnitFormationMaxArcRows = 16;

class UnitFormationTypeTable
{
public:
    // Empties the table and refills it; a later element of the same name replaces the earlier.
    void Configure(const AssetObjects::ArtDefSet& art);
    const UnitFormationType* Find(uint32_t nameHash) const;
    uint32_t Count() const { return static_cast<uint32_t>(m_Types.size()); }

    // -1 leaves the generator as it is; any other value seeds it at the next layout.
    void SetLayoutSeed(int32_t seed) { m_LayoutSeed = seed; }
    int32_t GetLayoutSeed() const { return m_LayoutSeed; }
    // Multiplies both spacings.
    void SetLayoutScale(float scale) { m_LayoutScale = scale; }

    // Fills positions and facings 0 .. n - 1; n is clamped to 0 .. 64 first, and the clamped
    // count is returned. widthCount only feeds the default first row width.
    int32_t LayoutMembers(int32_t memberCount, const UnitFormationType& type, int32_t widthCount);
    const ZhqVector2* Positions() const { return m_Positions; }
    const float* Facings() const { return m_Facings; }

private:
    void LayoutArc(int32_t count, const UnitFormationType& type, int32_t firstRow, float sx, float sy);
    void LayoutBlock(int32_t count, const UnitFormationType& type, int32_t firstRow, float sx, float sy);

    std::map<uint32_t, UnitFormationType> m_Types;
    int32_t m_LayoutSeed = -1;
    float m_LayoutScale = 1.0f;
    Math::TinyMT m_Random;
    ZhqVector2 m_Positions[kUnitFormationMaxMembers] = {};
    float m_Facings[kUnitFormationMaxMembers] = {};
};

namespace UnitFormation
{
// Members in row r (from 0) of a formation whose first row holds firstRow members.
int32_t RowLength(const UnitFormationType& type, int32_t firstRow, int32_t row);
// The first row's width: the type's when it lies in 1..11, else ceil(sqrt(widthCount)) + 1.
int32_t FirstRowWidth(const UnitFormationType& type, int32_t widthCount);
// Writes, per row of the block rule, the index of the row's last member (n - 1 for a final
// row that is not full); returns the rows written, at most out.size().
uint32_t ComputeRowEnds(int32_t memberCount, const UnitFormationType& type, int32_t widthCount, std::span<int32_t> out);
} // namespace UnitFormation

// A unit's member as the slot assignment sees it.
struct UnitFormationMember
{
    static constexpr int32_t kNoSlotState = 100; // a member in this state takes no slot
    int32_t state = 0;
    int32_t slot = -1;
};

struct UnitFormationSlotRequest
{
    const UnitFormationType* formation = nullptr;
    int32_t layoutSeed = -1;
    bool mirrorFrontToBack = false;
    bool flipLeftToRight = false;
    std::vector<ZhqVector3>* positions = nullptr; // when given: every new position as (x, y, 0)
};

namespace UnitFormation
{
// The unit context's slot assignment. Lays the unit's members out anew and gives each live member the nearest
// new slot. With no live member (or no formation) nothing changes. A slot no member reaches stays unassigned.
void AssignFormationSlots(UnitFormationTypeTable& table, const UnitFormationSlotRequest& request,
                          std::span<UnitFormationMember> members);
} // namespace UnitFormation
