// Constant-buffer slots by usage kind (dynamic 0, global 1-6, mutable 7-10, property 11-14;
// instanced and streaming sets take none), the per-package check that no two sets claim one
// slot, and the DirectX 9 register classes.
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Registers/Registers.h"
#include "ShaderCompiler/Registers/SortByNeighbours.h"

namespace VYK
{
namespace
{

struct SlotRange
{
    uint32_t kind;
    uint32_t first;
    uint32_t last;
};

constexpr SlotRange kSlotRanges[] = {
    {kConstantSetGlobal, 1, 6},
    {kConstantSetProperty, 11, 14},
    {kConstantSetMutable, 7, 10},
};

constexpr uint32_t kDx9ClassEnds[2] = {255, 127};

// True after reporting; the slot is stored when found.
bool PlaceInSlot(ConstantSet& set)
{
    if (set.kindBits == kConstantSetDynamic)
    {
        set.slots.bufferSlot = 0;
        set.slots.placed = 1;
        return false;
    }
    bool taken[kConstantBufferSlots] = {};
    for (const ConstantSet* neighbour : set.neighbours)
        if (neighbour->slots.placed && neighbour->slots.bufferSlot < kConstantBufferSlots)
            taken[neighbour->slots.bufferSlot] = true;
    for (const SlotRange& range : kSlotRanges)
    {
        if (set.kindBits != range.kind)
            continue;
        for (uint32_t slot = range.first; slot <= range.last; ++slot)
            if (!taken[slot])
            {
                set.slots.bufferSlot = slot;
                set.slots.placed = 1;
                return false;
            }
    }
    PrintLineMessage(0, "Unable to allocate cb slot for %s\n", set.name);
    return true;
}

template <typename Package> bool CheckSlots(resizable_array<Package*>& packages, const char* collision)
{
    for (uint32_t p = packages.Count(); p > 0; --p)
    {
        Package& package = *packages[p - 1];
        const resizable_array<ConstantSet*>& sets = package.linkedSets.constantSets;
        for (uint32_t s = sets.Count(); s > 0; --s)
        {
            ConstantSet* set = sets[s - 1];
            if (!set->slots.placed || set->slots.bufferSlot >= kConstantBufferSlots)
                continue;
            ConstantSet*& holder = package.slotTable[set->slots.bufferSlot];
            if (holder && holder != set)
            {
                PrintLineMessage(0, collision, set->name, holder->name);
                return true;
            }
            holder = set;
        }
    }
    return false;
}

} // namespace

bool AllocateConstantBufferSlots(resizable_array<ConstantSet*>& sets)
{
    // The slots are placed most neighbours first, but the list keeps its source order: the sets'
    // numbers follow from it, so a package that reads more sets does not renumber the others
    // (the targets without slots number them in that order too).
    resizable_array<ConstantSet*> order(sets.Count());
    for (ConstantSet* set : sets)
        order.Append(set);
    SortByNeighbours(order);
    for (ConstantSet* set : order)
    {
        if ((set->kindBits & kConstantSetInstancedBits) || set->slots.placed)
            continue;
        if (PlaceInSlot(*set))
            return true;
    }
    return false;
}

bool CheckShaderPackageSlots(resizable_array<ShaderPackage*>& packages)
{
    return CheckSlots(packages, "ShaderPackage constant set collision (%s and %s)! Each shader package only supports "
                                "1 dynamic set, 6 globals, and 4 mutables\n");
}

bool CheckComputePackageSlots(resizable_array<ComputePackage*>& packages)
{
    return CheckSlots(packages, "ShaderPackage constant set collision (%s with %s)! Each shader package only "
                                "supports 1 dynamic set, 6 globals, and 4 mutables\n");
}

bool AllocateDx9Registers(resizable_array<ConstantSet*>& sets)
{
    SortByNeighbours(sets);
    for (ConstantSet* set : sets)
        for (uint32_t c = 0; c < 2; ++c)
        {
            RegisterRange& range = set->slots.dx9Classes[c];
            if (range.placed)
                continue;
            RegisterMap taken;
            for (const ConstantSet* neighbour : set->neighbours)
            {
                const RegisterRange& other = neighbour->slots.dx9Classes[c];
                for (uint64_t r = other.start; other.placed && r < other.start + other.size && r < taken.size(); ++r)
                    taken.set(static_cast<size_t>(r));
            }
            if (FindFreeRegisterRange(range, taken, 0, kDx9ClassEnds[c]))
            {
                PrintLineMessage(0, "Unable to allocate registers for %s\n", set->name);
                return true;
            }
        }
    return false;
}

} // namespace VYK
