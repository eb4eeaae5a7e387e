/*
 * Finds records and set variables by name with linear scans over the model's lists. The public
 * functions pick one of three scans: by a record's own name, or by a variable's name from the
 * first or the last set, where the direction decides which duplicate wins. A hit points the
 * outputs at the model's own records; a miss leaves them untouched, so callers must test the
 * result first.
 */
#include "ShaderCompiler/Model/Lookups.h"

#include <cstring>

namespace VYK
{
namespace
{

// A null on either side matches nothing, so two unnamed records are not equal and strcmp never
// gets a null.
bool SameName(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// A record that accept rejects does not end the search: a later one with the same name can still
// be found.
template <typename Record, typename Accept>
bool FindFirstNamed(const resizable_array<Record*>& records, const char* name, Record** found, Accept accept)
{
    for (Record* record : records)
        if (accept(*record) && SameName(record->name, name))
        {
            *found = record;
            return true;
        }
    return false;
}

bool AnyRecord(const auto&)
{
    return true;
}

// The counters run from Count() down to 1 and index with minus one, since an unsigned counter
// cannot go below zero; an empty list is skipped. With sets A {t, u} and B {t}, "t" gives B's
// variable.
template <typename Set>
bool FindVariableFromLast(const resizable_array<Set*>& sets, const char* name, Set** set, SetVariable** variable)
{
    for (uint32_t s = sets.Count(); s > 0; --s)
    {
        Set* candidate = sets[s - 1];
        for (uint32_t v = candidate->variables.Count(); v > 0; --v)
            if (SameName(candidate->variables[v - 1].name, name))
            {
                *set = candidate;
                *variable = &candidate->variables[v - 1];
                return true;
            }
    }
    return false;
}

// Here the earliest match wins: with A {t} and B {t}, "t" gives A's variable, unless accept
// rejects A as a whole.
template <typename Set, typename Accept>
bool FindVariableFromFirst(const resizable_array<Set*>& sets, const char* name, Set** set, SetVariable** variable,
                           Accept accept)
{
    for (Set* candidate : sets)
    {
        if (!accept(*candidate))
            continue;
        for (SetVariable& entry : candidate->variables)
            if (SameName(entry.name, name))
            {
                *set = candidate;
                *variable = &entry;
                return true;
            }
    }
    return false;
}

// Either bit of 0x900 is enough: kindBits 0x820 leaves 0x800 and counts as instanced, while 0xA0
// leaves 0 and does not.
bool IsInstanced(const ConstantSet& set)
{
    return (set.kindBits & kConstantSetInstancedBits) != 0;
}

} // namespace

bool FindConstantSet(const resizable_array<ConstantSet*>& sets, const char* name, ConstantSet** found)
{
    return FindFirstNamed(sets, name, found, AnyRecord<ConstantSet>);
}

bool FindInstancedConstantSet(const resizable_array<ConstantSet*>& sets, const char* name, ConstantSet** found)
{
    return FindFirstNamed(sets, name, found, IsInstanced);
}

bool FindConstantSetWithVariable(const resizable_array<ConstantSet*>& sets, const char* variableName, ConstantSet** set,
                                 SetVariable** variable)
{
    return FindVariableFromFirst(sets, variableName, set, variable,
                                 [](const ConstantSet& candidate) { return !IsInstanced(candidate); });
}

bool FindSetByName(const resizable_array<SamplerSet*>& sets, const char* name, SamplerSet** found)
{
    return FindFirstNamed(sets, name, found, AnyRecord<SamplerSet>);
}

bool FindSetByName(const resizable_array<TextureSet*>& sets, const char* name, TextureSet** found)
{
    return FindFirstNamed(sets, name, found, AnyRecord<TextureSet>);
}

bool FindSamplerState(const resizable_array<SamplerState*>& states, const char* name, SamplerState** found)
{
    return FindFirstNamed(states, name, found, AnyRecord<SamplerState>);
}

bool FindTexture(const resizable_array<TextureSet*>& sets, const char* name, TextureSet** set, SetVariable** variable)
{
    return FindVariableFromLast(sets, name, set, variable);
}

bool FindUAV(const resizable_array<UAVSet*>& sets, const char* name, UAVSet** set, SetVariable** variable)
{
    return FindVariableFromLast(sets, name, set, variable);
}

bool FindSamplerInSets(const resizable_array<SamplerSet*>& sets, const char* name, SamplerSet** set,
                       SetVariable** variable)
{
    return FindVariableFromFirst(sets, name, set, variable, AnyRecord<SamplerSet>);
}

} // namespace VYK
