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
} // namespace BLP
