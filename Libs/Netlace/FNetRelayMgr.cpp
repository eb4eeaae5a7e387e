/*
 * Keeps relay pairs in both directions, so AddRelayPair(1, 2) stores (1, 2) and (2, 1). DropPlayer
 * removes every pair that names the player.
 */
#include "Netlace/FNetRelayMgr.h"

bool FNetRelayMgr::IsRelayed(int32_t playerID) const
{
    for (const auto& pair : m_pairs)
        if (pair.first == playerID || pair.second == playerID)
            return true;
    return false;
}

void FNetRelayMgr::AddRelayPair(int32_t a, int32_t b)
{
    m_pairs.insert({a, b});
    m_pairs.insert({b, a});
}

void FNetRelayMgr::DropPlayer(int32_t playerID)
{
    // erase returns the next element, which keeps the iterator valid.
    for (auto it = m_pairs.begin(); it != m_pairs.end();)
        it = it->first == playerID || it->second == playerID ? m_pairs.erase(it) : std::next(it);
}
