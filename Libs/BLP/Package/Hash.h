#pragma once
// Names of entries, shared-data items and graphics resources are keyed by the published
// 32-bit FNV-1a of their bytes, case-sensitively; a null name hashes to 0.
#include <cstdint>
#include <cstring>

#include "Platform/TextHash.h"

namespace BLP
{
inline uint32_t HashName(const char* name)
{
    return name ? Platform::HashBytesFNV1a(name, std::strlen(name)) : 0;
}

// Package files are known by the hash of their path: the 16-bit units as passed (no case
// folding, no separator change), each low byte first, without the terminator.
inline uint32_t HashPath(const char16_t* path)
{
    size_t length = 0;
    while (path && path[length] != 0)
        ++length;
    return Platform::HashWideN(path, length);
}
} // namespace BLP
