/*
 * Packs records of varying size end to end into one 16-byte aligned block. Append copies a record
 * in, Execute steps from one to the next by the size in its header, and Release, which the
 * destructor also calls, gives the block back.
 */
#include "Graphics/WorldView/Units/UnitInstructionCache.h"

#include "Platform/Memory.h"

#include <cstring>

UnitInstructionCache::~UnitInstructionCache()
{
    Release();
}

bool UnitInstructionCache::Append(const UnitInstructionHeader& record)
{
    const size_t size = static_cast<size_t>(record.size);
    if (size < sizeof(UnitInstructionHeader))
        return false;
    // Rounds up to whole blocks: with 4,000 bytes used, a record of 200 needs 4,200, so wanted
    // becomes 8,192.
    const size_t wanted = (m_Used + size + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
    if (wanted > m_Capacity)
    {
        auto* grown = static_cast<uint8_t*>(Platform::AllocateAligned(wanted, 16));
        if (grown == nullptr)
            return false;
        if (m_Used != 0)
            std::memcpy(grown, m_pData, m_Used);
        Platform::Free(m_pData);
        m_pData = grown;
        m_Capacity = wanted;
    }
    std::memcpy(m_pData + m_Used, &record, size);
    m_Used += size;
    return true;
}

void UnitInstructionCache::Execute()
{
    for (size_t at = 0; at < m_Used;)
    {
        UnitInstructionHeader header;
        std::memcpy(&header, m_pData + at, sizeof header);
        if (header.replay != nullptr)
            header.replay(header.receiver, *reinterpret_cast<const UnitInstructionHeader*>(m_pData + at));
        at += static_cast<size_t>(header.size);
    }
    m_Used = 0;
}

void UnitInstructionCache::Release()
{
    Platform::Free(m_pData);
    m_pData = nullptr;
    m_Used = m_Capacity = 0;
}
