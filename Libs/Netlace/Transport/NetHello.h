#pragma once
// The join record: the first packet of every link, on channel 1. "NLJ1", uint32 version 1,
// the 68-byte identity record, uint32 join-data length (at most 4,096) and the bytes.
// Over the store transport it is version 2, which adds the sender's uint64 store id.
#include "Netlace/FNetPlayer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NetHello
{
inline constexpr uint32_t kVersion = 1;
inline constexpr uint32_t kStoreVersion = 2;
inline constexpr uint32_t kMaxJoinData = 4096;

struct Record
{
    FNetIdentity m_identity;
    std::vector<uint8_t> m_joinData;
    uint64_t m_steamID = 0; // version 2 only
};

// Version 2 when a store id is given.
std::string Write(const FNetIdentity* identity, const std::vector<uint8_t>& joinData, uint64_t steamID = 0);
// False for anything but one whole, well-formed record.
bool Read(const uint8_t* data, size_t size, Record& record);
} // namespace NetHello
