#pragma once
// Messages 1258-1260 of the periodic game-sync check: a client's summary of its archives,
// the report that a player finished the check, and the host's repair package. Tables are
// keyed by archive id; on the wire each is a uint32 entry count and the entries in id
// order. Every count is checked against the bytes left before anything is allocated.
#include "AutoVariable/FAutoVariable.h"
#include "Netlace/NetConnectionMessages.h"

#include <cstdint>
#include <map>
#include <vector>

struct FGameSyncCheckEntry
{
    uint32_t m_uiDataHash = 0;
    std::vector<uint32_t> m_changedIndices;
};

// 1258: per archive id, the data hash and the indices changed since the last check.
class NetGameSyncCheck final : public FNetMessage
{
public:
    NetGameSyncCheck();
    NETLACE_MESSAGE_OVERRIDES;
    std::map<uint64_t, FGameSyncCheckEntry> m_archives;
};

// 1259: the player who finished the check.
class NetGameSyncProcessed final : public FNetMessage
{
public:
    explicit NetGameSyncProcessed(int32_t playerID = -1);
    NETLACE_MESSAGE_OVERRIDES;
    int32_t m_playerID;
};

// 1260: the host's answer to one check (or the self-test's, with unitTest set).
class NetSyncSnapshot final : public FNetMessage
{
public:
    using ByteTable = std::map<uint64_t, std::vector<uint8_t>>;

    NetSyncSnapshot();
    NETLACE_MESSAGE_OVERRIDES;

    ByteTable m_deltaData;
    ByteTable m_deleteData;
    ByteTable m_createData;
    std::map<uint64_t, FAutoCallStackList> m_callStacks;
    std::map<uint64_t, uint8_t> m_priorities;
    bool m_bUnitTest = false;
};
