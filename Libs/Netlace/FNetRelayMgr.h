#pragma once
// Which players the host relays for each other. Without a transport nobody is relayed;
// the pairs are kept so that the mesh can build on them.
#include <cstdint>
#include <set>
#include <utility>

class FNetRelayMgr
{
public:
    bool IsRelayed(int32_t playerID) const;
    void AddRelayPair(int32_t a, int32_t b);
    void DropPlayer(int32_t playerID);

private:
    std::set<std::pair<int32_t, int32_t>> m_pairs;
};
