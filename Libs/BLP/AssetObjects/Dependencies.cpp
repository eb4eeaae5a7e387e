/*
 * Computes the hash of a name on demand and caches any nonzero result.
 */
#include "BLP/AssetObjects/Dependencies.h"

namespace AssetObjects
{
uint64_t GameArtID::GetHash(uint32_t (*hash)(const char* text))
{
    if (m_nHash == 0 && hash != nullptr)
        m_nHash = hash(name.c_str());
    return m_nHash;
}
} // namespace AssetObjects
