// The one free-run search behind every register allocator, and the allocators of sampler,
// texture and UAV sets over their register spaces.
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Registers/Registers.h"
#include "ShaderCompiler/Registers/SortByNeighbours.h"

namespace VYK
{
namespace
{

struct RegisterSpace
{
    uint32_t first;
    uint32_t end; // inclusive
};

constexpr RegisterSpace kSamplerRegisters = {12, 13};
constexpr RegisterSpace kTextureRegisters = {0, 30};
constexpr RegisterSpace kUavRegisters = {0, 5};

// A range that is not placed has no valid start yet and blocks nothing.
void MarkTaken(RegisterMap& taken, const RegisterRange& range)
{
    if (!range.placed)
        return;
    for (uint64_t r = range.start; r < range.start + range.size && r < taken.size(); ++r)
        taken.set(static_cast<size_t>(r));
}

// One register per texture, sampler or UAV, arrays included.
template <typename Set> uint64_t RegisterNeed(const Set& set)
{
    uint64_t need = 0;
    for (const SetVariable& variable : set.variables)
        need += variable.isArray ? variable.arrayCount : 1;
    return need;
}

// Each set placed here becomes an obstacle for its neighbours later in the loop, while sets that
// are not neighbours may share registers. The sort reorders the caller's list. The first set that
// does not fit ends the loop, and true means failure.
template <typename Set> bool AllocateRanges(resizable_array<Set*>& sets, RegisterSpace space)
{
    SortByNeighbours(sets);
    for (Set* set : sets)
    {
        // A set that already has registers keeps them, and its neighbours work around it.
        if (set->registers.placed)
            continue;
        RegisterMap taken;
        for (const Set* neighbour : set->neighbours)
            MarkTaken(taken, neighbour->registers);
        set->registers.size = RegisterNeed(*set);
        if (FindFreeRegisterRange(set->registers, taken, space.first, space.end))
        {
            PrintLineMessage(0, "Unable to allocate registers for %s\n", set->name);
            return true;
        }
    }
    return false;
}

} // namespace

// Picks the shortest free run that fits, which saves long runs for larger sets. In 0 to 30 with 4
// and 7 taken, the runs are 0-3, 5-6 and 8-30, so a size of 2 starts at 5. Returns true when
// nothing fits.
bool FindFreeRegisterRange(RegisterRange& range, const RegisterMap& taken, uint32_t first, uint32_t end)
{
    // An empty range succeeds but stays unplaced, so it takes no register from its neighbours.
    if (range.size == 0)
        return false;
    bool found = false;
    uint64_t bestStart = 0;
    uint64_t bestLength = 0;
    uint32_t r = first;
    while (r <= end && r < taken.size())
    {
        if (taken.test(r))
        {
            ++r;
            continue;
        }
        const uint32_t start = r;
        while (r <= end && r < taken.size() && !taken.test(r))
            ++r;
        const uint64_t length = r - start;
        // The strict comparison keeps the lowest run among those of equal length.
        if (length >= range.size && (!found || length < bestLength))
        {
            found = true;
            bestStart = start;
            bestLength = length;
        }
    }
    if (!found)
        return true;
    range.start = bestStart;
    range.placed = 1;
    return false;
}

bool AllocateSamplerSetRegisters(resizable_array<SamplerSet*>& sets)
{
    return AllocateRanges(sets, kSamplerRegisters);
}

bool AllocateTextureSetRegisters(resizable_array<TextureSet*>& sets)
{
    return AllocateRanges(sets, kTextureRegisters);
}

bool AllocateUAVSetRegisters(resizable_array<UAVSet*>& sets)
{
    return AllocateRanges(sets, kUavRegisters);
}

} // namespace VYK
