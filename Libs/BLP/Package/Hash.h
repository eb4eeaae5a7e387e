#pragma once
// Names of entries, shared-data items and graphics resources are keyed by their 32-bit
// FNV-1a hash, case-sensitively.
#include <cstdint>

#include "Platform/TextHash.h"

namespace BLP
{
inline uint32_t HashName(const char* name)
{
    return Platform::HashString(name);
}

// Package files are known by the hash of their path: the 16-bit units as passed (no case
// folding, no separator change), each low byte first, without the terminator.
inline uint32_t HashPath(const char16_t* path)
{
    uint32_t hash = 0x811c9dc5u;
    if (path == nullptr)
        return hash;
    for (; *path != 0; ++path)
    {
        hash = (hash ^ (uint32_t(*path) & 0xFF)) * 16777619u;
        hash = (hash ^ (uint32_t(*path) >> 8)) * 16777619u;
    }
    return hash;
}
} // namespace BLP
