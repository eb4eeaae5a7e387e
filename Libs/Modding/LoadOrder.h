#pragma once
// Load order of mods and of their settings and components. Mods come after every mod they depend
// on or reference; settings and components are ordered by their "LoadOrder" property, then by
// their mod's place in that mod order.
#include "Modding/Interfaces.h"

#include <string_view>

namespace Modding
{
// targets[i] holds the row ids mods[i] depends on or references. Every distinct input mod is
// placed once, at its first position; targets outside the input are ignored. When the rest of
// the input waits on a cycle, the earliest waiting mod is placed alone and the walk goes on.
void SortByDependencies(RowIdList& ordered, const RowIdList& mods, const std::vector<RowIdList>& targets);

// A "LoadOrder" value: leading blanks and a sign allowed, text after the number ignored; no
// digits, or a value outside 32 bits, reads as 0.
int32_t ParseLoadOrder(std::string_view text);

enum class LoadOrderKind
{
    kSettings,
    kComponents,
};

// Sorts rows (settings or components) by load order, then by their mod's position in the
// dependency order of mods. Rows equal in both keys keep their list order.
void SortByLoadOrder(IFramework& framework, const RowIdList& mods, RowIdList& rows, LoadOrderKind kind);
} // namespace Modding
