#pragma once
// One stacking pass of a "Stack": children placed one after another along a growth direction
// with spacing, wrapping into further rows (or columns) past a wrap limit. The row state lives
// in the pass, so stacks inside stacks and children with negative offsets lay out as alone.
#include "Types/Math/ZhqVector.h"

#include <cstddef>
#include <cstdint>

namespace KilnUI
{
// Growth directions, stored as 32-bit integers.
enum class StackType : int32_t
{
    None = 0,
    Down = 1,
    Up = 2,
    Left = 3,
    Right = 4,
};

// Unit vector of a direction, y growing downwards; (0, 0) for none and unknown codes.
ZhqVector2 StackDirection(int32_t type);

// What the pass needs of one child, in the order the pass reads it: position and size, then
// the far corners (size and visibility) next to each other.
struct StackChild
{
    ZhqVector2 anchored; // the child's anchored position
    ZhqVector2 size;
    ZhqVector2 totalSize; // size plus the non-percentage offsets
    ZhqVector2 visMax;    // the child's visibility box
    ZhqVector2 visMin;
    bool hidden = false;
    bool outside = false; // anchored outside its parent on either axis
};

struct StackSettings
{
    int32_t growth = static_cast<int32_t>(StackType::Down);
    int32_t wrapGrowth = static_cast<int32_t>(StackType::None);
    float wrapLimit = 0.0f; // wrap width plus its adjustment; wrapping only while > 0
    ZhqVector2 padding;     // spacing between children
    ZhqVector2 sizePadding; // added once to the extent
};

struct StackPassResult
{
    ZhqVector2 boundsMin;
    ZhqVector2 boundsMax;
    ZhqVector2 extent; // |max - min| plus the size padding
    ZhqVector2 visMax; // the rebased visibility box (its min is (0, 0))
};

// True when the child takes room: shown, not anchored outside, non-zero on both axes.
bool TakesStackRoom(const StackChild& child);

// Places children one at a time; one object per pass.
class StackPlacer
{
public:
    explicit StackPlacer(const StackSettings& settings);
    // The child's position relative to the stack origin; (0, 0), cursor unmoved, for a child
    // that takes no room.
    ZhqVector2 Place(const StackChild& child);
    const ZhqVector2& Cursor() const { return m_Cursor; }

private:
    StackSettings m_Settings;
    ZhqVector2 m_Growth;
    ZhqVector2 m_Wrap;
    ZhqVector2 m_Cursor;
    ZhqVector2 m_RowOrigin;
    ZhqVector2 m_RowFarEdge;
    bool m_bPlacedAny = false;
};

// The whole pass: writes one position per child (children that take no room and are hidden
// or zero-sized keep their old entry; children anchored outside get (0, 0)). `stackAnchored`
// seeds the visibility box.
StackPassResult RunStackPass(const StackSettings& settings, const StackChild* children, size_t count,
                             ZhqVector2* positions, const ZhqVector2& stackAnchored);
// The same pass without its path for stacks that do not wrap: the reference that path is held
// to, bit for bit.
StackPassResult RunStackPassWithoutStraightPath(const StackSettings& settings, const StackChild* children, size_t count,
                                                ZhqVector2* positions, const ZhqVector2& stackAnchored);
// The same pass child by child through StackPlacer: the reference the fast pass is held to.
StackPassResult RunStackPassWithPlacer(const StackSettings& settings, const StackChild* children, size_t count,
                                       ZhqVector2* positions, const ZhqVector2& stackAnchored);
} // namespace KilnUI
