#include "Netlace/Transport/NetHello.h"

#include <cstring>

namespace NetHello
{
namespace
{
void PutWord(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

uint32_t GetWord(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

constexpr size_t kFixedBytes = 4 + 4 + 68 + 4;
} // namespace

std::string Write(const FNetIdentity* identity, const std::vector<uint8_t>& joinData, uint64_t steamID)
{
    const FNetIdentity record = identity ? *identity : FNetIdentity();
    std::string out = "NLJ1";
    PutWord(out, steamID ? kStoreVersion : kVersion);
    PutWord(out, static_cast<uint32_t>(record.m_iID));
    out.append(record.m_szName, sizeof record.m_szName);
    const size_t length = joinData.size() < kMaxJoinData ? joinData.size() : kMaxJoinData;
    PutWord(out, static_cast<uint32_t>(length));
    out.append(reinterpret_cast<const char*>(joinData.data()), length);
    if (steamID)
    {
        PutWord(out, static_cast<uint32_t>(steamID));
        PutWord(out, static_cast<uint32_t>(steamID >> 32));
    }
    return out;
}

bool Read(const uint8_t* data, size_t size, Record& record)
{
    if (!data || size < kFixedBytes || std::memcmp(data, "NLJ1", 4) != 0)
        return false;
    const uint32_t version = GetWord(data + 4);
    if (version != kVersion && version != kStoreVersion)
        return false;
    const size_t tail = version == kStoreVersion ? 8 : 0;
    const uint32_t length = GetWord(data + 4 + 4 + 68);
    if (length > kMaxJoinData || size != kFixedBytes + length + tail)
        return false;
    record.m_steamID = 0;
    if (tail)
        record.m_steamID = static_cast<uint64_t>(GetWord(data + kFixedBytes + length)) |
                           static_cast<uint64_t>(GetWord(data + kFixedBytes + length + 4)) << 32;
    record.m_identity.m_iID = static_cast<int32_t>(GetWord(data + 8));
    std::memcpy(record.m_identity.m_szName, data + 12, sizeof record.m_identity.m_szName);
    record.m_identity.m_szName[sizeof record.m_identity.m_szName - 1] = '\0';
    record.m_joinData.assign(data + kFixedBytes, data + kFixedBytes + length);
    return true;
}
} // namespace NetHello
