/*
 * Reads unit formations from the art and turns one of them, with a member count, into places and
 * facings on the ground. Configure fills a table keyed by name hash, and LayoutMembers picks the
 * arc or block rule and centres the result. Positions and facings land in buffers of the table
 * that the next layout overwrites, so callers must read them first. AssignFormationSlots builds on
 * this: it lays the unit out again and hands the places to the living members, nearest first. The
 * random offsets come from the table's generator, so a layout repeats only when the same seed is
 * set again.
 */
#include "Graphics/WorldView/Units/UnitFormationTypes.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Platform/TextHash.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr float kMinArc = 0.17453292f; // 10 degrees
constexpr float kMaxArc = 6.2831855f;  // two pi
constexpr float kPi = 3.14159265f;
// A block size of 0 means one block without gaps.
constexpr int64_t kNoBlockLimit = 0x1FFFFFFF;

// A missing or unknown name falls back to the block layout.
UnitFormationKind KindOf(const char* name)
{
    if (name != nullptr && std::strcmp(name, "RowArc") == 0)
        return UnitFormationKind::RowArc;
    if (name != nullptr && std::strcmp(name, "FillArc") == 0)
        return UnitFormationKind::FillArc;
    return UnitFormationKind::Block;
}

// Each table pairs an art name with the field it fills, so a new plain field needs only one more
// line. Values absent from the art become zero or false; a missing SpacingMultiplier thus makes
// both spacings 0.
UnitFormationType ReadFormation(const AssetObjects::ValueSet& values)
{
    UnitFormationType type;
    type.type = KindOf(FindReferencedName(values, "Type"));
    const struct
    {
        const char* name;
        float UnitFormationType::*field;
    } floats[] = {{"SpacingX", &UnitFormationType::spacingX},
                  {"SpacingY", &UnitFormationType::spacingY},
                  {"SpacingMultiplier", &UnitFormationType::spacingMultiplier},
                  {"YOffsetIncrement", &UnitFormationType::yOffsetIncrement},
                  {"MemberRandomness", &UnitFormationType::memberRandomness},
                  {"BlockRandomness", &UnitFormationType::blockRandomness},
                  {"FacingBlend", &UnitFormationType::facingBlend},
                  {"MinimumRadius", &UnitFormationType::minimumRadius}};
    const struct
    {
        const char* name;
        int32_t UnitFormationType::*field;
    } ints[] = {{"PerRowIncrement", &UnitFormationType::perRowIncrement},
                {"StaggerIncrement", &UnitFormationType::staggerIncrement},
                {"FirstRowWidth", &UnitFormationType::firstRowWidth},
                {"XBlockSize", &UnitFormationType::xBlockSize},
                {"XBlockSpacingCount", &UnitFormationType::xBlockSpacingCount},
                {"YBlockSize", &UnitFormationType::yBlockSize},
                {"YBlockSpacingCount", &UnitFormationType::yBlockSpacingCount},
                {"CenterBlockWidth", &UnitFormationType::centerBlockWidth}};
    const struct
    {
        const char* name;
        bool UnitFormationType::*field;
    } bools[] = {{"YOffsetIsCurved", &UnitFormationType::yOffsetIsCurved},
                 {"MinimizeRows", &UnitFormationType::minimizeRows},
                 {"CanMirrorFrontToBack", &UnitFormationType::canMirrorFrontToBack},
                 {"CanFlipLeftToRight", &UnitFormationType::canFlipLeftToRight}};
    for (const auto& value : floats)
        type.*value.field = values.GetFloat(value.name, 0.0f);
    for (const auto& value : ints)
        type.*value.field = values.GetInt(value.name, 0);
    for (const auto& value : bools)
        type.*value.field = values.GetBool(value.name, false);
    type.arcSize = static_cast<float>(values.GetFloat("ArcSize", 0.0f) * kDegreesToRadians);
    return type;
}

// The box starts as the single point (0, 0), so the origin always belongs to it. Points from x = 2
// to x = 6 give a box of 0 to 6 and a middle of 3, not 4.
struct Bounds
{
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    void Add(const ZhqVector2& p)
    {
        minX = std::fmin(minX, p.x);
        minY = std::fmin(minY, p.y);
        maxX = std::fmax(maxX, p.x);
        maxY = std::fmax(maxY, p.y);
    }
};

// A row that the art makes empty or negative still takes one member, so that every member
// gets a row.
int32_t UsableRowLength(const UnitFormationType& type, int32_t firstRow, int32_t row)
{
    return std::max(UnitFormation::RowLength(type, firstRow, row), 1);
}
} // namespace

// Each row grows by twice the increment, and odd rows add the stagger. With a first row of 4 and
// both increments 1, the rows hold 4, 7 and 8. The sum is made in 64 bits and clamped; it can be
// zero or negative, which UsableRowLength raises to 1.
int32_t UnitFormation::RowLength(const UnitFormationType& type, int32_t firstRow, int32_t row)
{
    const int64_t length = int64_t{firstRow} + 2 * int64_t{type.perRowIncrement} * row +
                           ((row & 1) != 0 ? int64_t{type.staggerIncrement} : 0);
    return static_cast<int32_t>(std::clamp<int64_t>(length, INT32_MIN, INT32_MAX));
}

int32_t UnitFormation::FirstRowWidth(const UnitFormationType& type, int32_t widthCount)
{
    if (type.firstRowWidth >= 1 && type.firstRowWidth <= 11)
        return type.firstRowWidth;
    // For 10 members this gives ceil(3.16) + 1 = 5. The max keeps a negative count out of the
    // square root.
    return static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(std::max(widthCount, 0))))) + 1;
}

uint32_t UnitFormation::ComputeRowEnds(int32_t memberCount, const UnitFormationType& type, int32_t widthCount,
                                       std::span<int32_t> out)
{
    const int32_t firstRow = FirstRowWidth(type, widthCount);
    uint32_t rows = 0;
    int32_t inRow = 0;
    for (int32_t i = 0; i < memberCount && rows < out.size(); ++i)
    {
        // Overwritten for each member until the row is full, so the row's last index remains.
        // Seven members in rows of 3 leave 2, 5 and 6, and the final partial row is counted by the
        // return below.
        out[rows] = i;
        if (++inRow >= UsableRowLength(type, firstRow, static_cast<int32_t>(rows)))
        {
            ++rows;
            inRow = 0;
        }
    }
    return inRow > 0 ? rows + 1 : rows;
}

void UnitFormationTypeTable::Configure(const AssetObjects::ArtDefSet& art)
{
    // Clearing invalidates every pointer that Find has handed out, so holders must look their
    // formation up again. If the art has no such collection the table stays empty.
    m_Types.clear();
    const AssetObjects::ArtDefCollection* types = art.FindCollection("Units", "UnitFormationTypes");
    if (types == nullptr)
        return;
    types->ForEachElement([this](const AssetObjects::ArtDefElement& element) {
        m_Types[Platform::HashString(element.m_Name.c_str())] = ReadFormation(element.m_Fields);
    });
}

const UnitFormationType* UnitFormationTypeTable::Find(uint32_t nameHash) const
{
    const auto found = m_Types.find(nameHash);
    return found != m_Types.end() ? &found->second : nullptr;
}

int32_t UnitFormationTypeTable::LayoutMembers(int32_t memberCount, const UnitFormationType& type, int32_t widthCount)
{
    const int32_t count = std::clamp(memberCount, 0, kUnitFormationMaxMembers);
    const int32_t firstRow = UnitFormation::FirstRowWidth(type, widthCount);
    const float sx = type.spacingMultiplier * type.spacingX * m_LayoutScale;
    const float sy = type.spacingMultiplier * type.spacingY * m_LayoutScale;
    // Seeding before each layout makes the random offsets repeatable. With -1 the generator
    // carries on, so two layouts in a row may differ.
    if (m_LayoutSeed != -1)
        m_Random.Seed(static_cast<uint32_t>(m_LayoutSeed));
    if (type.type == UnitFormationKind::RowArc)
        LayoutArc(count, type, firstRow, sx, sy);
    else
        LayoutBlock(count, type, firstRow, sx, sy);

    Bounds bounds;
    for (int32_t i = 0; i < count; ++i)
        bounds.Add(m_Positions[i]);
    // Moves the middle of the box to (0, 0), so that callers can turn the formation about the
    // unit's own position.
    const float midX = 0.5f * (bounds.minX + bounds.maxX);
    const float midY = 0.5f * (bounds.minY + bounds.maxY);
    for (int32_t i = 0; i < count; ++i)
    {
        m_Positions[i].x -= midX;
        m_Positions[i].y -= midY;
    }
    return count;
}

// Row 0 is the outermost row and holds the first slots. Rows are sized from row 0 inward but
// placed from the innermost outward, because each radius depends on the one inside it.
void UnitFormationTypeTable::LayoutArc(int32_t count, const UnitFormationType& type, int32_t firstRow, float sx,
                                       float sy)
{
    int32_t rows[kUnitFormationMaxArcRows] = {};
    int32_t rowCount = 0;
    for (int32_t left = count; left > 0 && rowCount < kUnitFormationMaxArcRows; ++rowCount)
    {
        rows[rowCount] = std::min(UsableRowLength(type, firstRow, rowCount), left);
        left -= rows[rowCount];
    }
    // No members means no rows, and the code below would index row -1.
    if (rowCount == 0)
        return;
    // Members the 16 rows could not hold stand in the last row, which grows outward.
    int32_t placed = 0;
    for (int32_t r = 0; r < rowCount; ++r)
        placed += rows[r];
    rows[rowCount - 1] += count - placed;

    // The lower limit keeps the sines below away from zero, since arc / k is a divisor's angle.
    const float arc = std::clamp(type.arcSize, kMinArc, kMaxArc);
    const float hx = sx * 0.5f;
    float depth = 0.0f;
    // Up to a half circle, the circle's centre is pushed back by the distance from it to the chord
    // between two neighbours of the innermost row, so that row lies near y = 0.
    if (arc <= kPi)
    {
        const float a = arc / static_cast<float>(rows[rowCount - 1]) * 0.5f;
        depth = hx * std::cos(a) / std::sin(a);
    }
    float radius = 0.0f;
    int32_t out = count;
    float sign = 1.0f;
    for (int32_t r = rowCount - 1; r >= 0; --r)
    {
        const int32_t k = rows[r];
        // Slots are handed out from the end of the buffer, which gives row 0 index 0 although it
        // is placed last.
        out -= k;
        // The radius is the largest of three needs: room for k members spaced sx apart on the arc,
        // the inner row plus sy, and the art's minimum. With sx = 2, a half circle and 4 members,
        // the first need is 1 / sin(22.5 degrees), about 2.61.
        radius = std::max({hx / std::sin(arc / static_cast<float>(k) * 0.5f), radius + sy, type.minimumRadius});
        // A zero spacing gives radius 0; the members then share one point.
        const float step = radius > 0.0f ? 2.0f * std::asin(std::clamp(hx / radius, -1.0f, 1.0f)) : 0.0f;
        const int32_t odd = k % 2;
        for (int32_t j = 0; j < k; ++j)
        {
            // Members fill the row from the middle outward on alternating sides. Three members
            // stand at 0, -1 and +1 steps and four at +0.5, -0.5, +1.5 and -1.5 when sign starts
            // at 1. The sign carries over between rows, so after an odd row the next one starts on
            // the other side.
            const float angle =
                sign * (static_cast<float>((j + 2 - odd) / 2) * step - static_cast<float>(1 - odd) * step * 0.5f);
            m_Positions[out + j] = {radius * std::sin(angle), depth - radius * std::cos(angle)};
            // A blend of 0 keeps the members parallel; 1 turns each by its full angle on the arc.
            m_Facings[out + j] = angle * type.facingBlend;
            sign = -sign;
        }
    }
}

void UnitFormationTypeTable::LayoutBlock(int32_t count, const UnitFormationType& type, int32_t firstRow, float sx,
                                         float sy)
{
    const float gx = static_cast<float>(type.xBlockSpacingCount) * sx;
    // Without a centre block the gap falls on the middle line, half of it on each side.
    const float halfGap = type.centerBlockWidth == 0 ? gx * 0.5f : 0.0f;
    const float jitter = type.memberRandomness * 0.4f;
    // Doubled because members alternate sides: a block of 2 on each side is used up after 4
    // members.
    const int64_t bx = type.xBlockSize == 0 ? kNoBlockLimit : 2 * int64_t{type.xBlockSize};
    const int64_t by = type.yBlockSize == 0 ? kNoBlockLimit : int64_t{type.yBlockSize};
    const float gy = static_cast<float>(type.yBlockSpacingCount) * sy;
    const int64_t center = type.centerBlockWidth;

    int32_t row = 0;
    int32_t k = UsableRowLength(type, firstRow, 0);
    int32_t i = 0;
    float sign = 1.0f;
    for (int32_t member = 0; member < count; ++member)
    {
        // Counts the gaps between this member and the middle. With bx = 4 and no centre block,
        // members 0 to 3 pass none and 4 to 7 pass one; a centre block adds one more gap for those
        // beyond it.
        const int64_t blocks = std::max<int64_t>(i - center, 0) / bx + (center != 0 && i >= center ? 1 : 0);
        // In 64 bits: the art may ask for rows as long as an int holds.
        const int64_t length = k;
        const int64_t odd = length % 2;
        const float base = static_cast<float>((length + 1) % 2) * sx * 0.5f - halfGap - static_cast<float>(blocks) * gx;
        // Without gaps and with sx = 1, a row of 4 stands at 0.5, -0.5, 1.5, -1.5 and a row of 3
        // at 0, -1, 1, when sign starts at 1.
        float x = sign * (static_cast<float>((i - odd + 2) / 2) * sx - base);
        float offset;
        // The curved offset grows from 0 in the middle to its full amount at the row's outer end,
        // whose x is e; the check avoids dividing by an e near zero. The straight offset grows by
        // one increment for each pair outward.
        if (type.yOffsetIsCurved)
        {
            const float e = static_cast<float>((length - odd + 1) / 2) * sx - base;
            const float t = std::fabs(e) > 0.005f ? x / e : 0.0f;
            offset = std::fabs(static_cast<float>((length + odd) / 2) * (1.0f - std::cos(t * 1.570795f)) *
                               type.yOffsetIncrement);
        }
        else
            offset = static_cast<float>((i + odd) / 2) * type.yOffsetIncrement;
        // Two draws are made per member even when the jitter is 0. Changing their number or order
        // would move the members of every seeded formation with jitter.
        const float u = m_Random.NextFloat();
        const float v = m_Random.NextFloat();
        x += (u - 0.5f) * 2.0f * sx * jitter;
        // Row depth, the offset above, and one extra gap after each full block of rows.
        const float y =
            (v - 0.5f) * 2.0f * sy * jitter + static_cast<float>(row) * sy + offset + static_cast<float>(row / by) * gy;
        m_Positions[member] = {x, y};
        m_Facings[member] = 0.0f;
        sign = -sign;
        if (++i >= k)
        {
            ++row;
            k = UsableRowLength(type, firstRow, row);
            i = 0;
        }
    }
}

void UnitFormation::AssignFormationSlots(UnitFormationTypeTable& table, const UnitFormationSlotRequest& request,
                                         std::span<UnitFormationMember> members)
{
    uint32_t live = 0;
    for (const UnitFormationMember& member : members)
        live += member.state != UnitFormationMember::kNoSlotState ? 1u : 0u;
    if (live == 0 || request.formation == nullptr)
        return;
    table.SetLayoutSeed(request.layoutSeed);
    // Laid out for every member, dead ones included, because LayoutFormation uses the same count;
    // a count of the living could change the row widths and so the places.
    const int32_t n = table.LayoutMembers(static_cast<int32_t>(members.size()), *request.formation,
                                          static_cast<int32_t>(members.size()));
    ZhqVector2 slots[kUnitFormationMaxMembers];
    ZhqMatrixRow quarter;
    ZhqMatrixRow::RotationZ(quarter, 1.5707964f);
    // After this quarter turn x runs front to back and y left to right, which is why mirroring
    // negates x and flipping negates y below.
    for (int32_t i = 0; i < n; ++i)
        slots[i] = ZhqMatrixRow::TransformCoord2(table.Positions()[i], quarter);
    if (request.positions != nullptr)
    {
        request.positions->clear();
        for (int32_t i = 0; i < n; ++i)
            request.positions->push_back({slots[i].x, slots[i].y, 0.0f});
    }
    const float mx = request.mirrorFrontToBack && request.formation->canMirrorFrontToBack ? -1.0f : 1.0f;
    const float my = request.flipLeftToRight && request.formation->canFlipLeftToRight ? -1.0f : 1.0f;

    // Members are matched by the slot they stood in before this layout.
    std::vector<int32_t> previous(members.size());
    // Copied because slots are rewritten during the matching, and distances must start from the
    // old places.
    for (size_t k = 0; k < members.size(); ++k)
        previous[k] = members[k].slot;
    // One bit per member marks those already matched, which ties the limit of 64 members to the
    // width of this integer.
    uint64_t taken = 0;
    // Only the first slots, as many as there are living members, are filled, so the survivors
    // close up. If member 1 of 4 dies, slots 0 to 2 are filled and slot 3 stays empty.
    const uint32_t slotCount = std::min(live, static_cast<uint32_t>(n));
    for (uint32_t j = 0; j < slotCount; ++j)
    {
        int32_t best = -1;
        float bestDistance = 0.0f;
        for (size_t k = 0; k < members.size() && k < static_cast<size_t>(kUnitFormationMaxMembers); ++k)
        {
            const int32_t from = previous[k];
            if (members[k].state == UnitFormationMember::kNoSlotState || (taken >> k & 1u) != 0 || from < 0 ||
                from >= n)
                continue;
            const float dx = slots[from].x * mx - slots[j].x;
            const float dy = slots[from].y * my - slots[j].y;
            const float distance = dx * dx + dy * dy;
            // Each slot in turn takes the nearest free member, so earlier slots choose first. On
            // equal distance the lower index wins, which keeps the result repeatable.
            if (best < 0 || distance < bestDistance)
            {
                best = static_cast<int32_t>(k);
                bestDistance = distance;
            }
        }
        if (best < 0)
            continue;
        members[static_cast<size_t>(best)].slot = static_cast<int32_t>(j);
        taken |= uint64_t{1} << best;
    }
}
