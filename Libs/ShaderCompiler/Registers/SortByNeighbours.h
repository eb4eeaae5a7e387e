#pragma once
// Most neighbours first; a stable sort keeps source order among equal counts, so every run
// of a compile gives the same registers and the same package bytes.
#include "ShaderCompiler/Containers/ResizableArray.h"

#include <algorithm>

namespace VYK
{

template <typename Set> void SortByNeighbours(resizable_array<Set*>& sets)
{
    std::stable_sort(sets.begin(), sets.end(),
                     [](const Set* a, const Set* b) { return a->neighbours.Count() > b->neighbours.Count(); });
}

} // namespace VYK
