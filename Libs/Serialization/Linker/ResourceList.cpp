/*
 * Gathers a package's resources and writes them out as a stripe and a run of blobs. Descriptors
 * and blobs sit in two parallel arrays that share one index and grow together. Offsets come from a
 * running total as blobs are added, and WriteBlobs later copies each blob to its recorded offset.
 * Output buffers must hold GetStripeBytes and GetBlobBytes bytes.
 */
#include "Serialization/Linker/ResourceList.h"

#include <cstring>

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"

namespace Serialization
{
ResourceList::~ResourceList()
{
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        // References have neither data nor allocator and are skipped.
        if (m_pBlobs[i].allocator && m_pBlobs[i].data)
            m_pBlobs[i].allocator->Free(m_pBlobs[i].data);
    }
    Platform::Free(m_pDescs);
    Platform::Free(m_pBlobs);
}

bool ResourceList::Grow()
{
    if (m_uiCount < m_uiCapacity)
        return true;
    const uint32_t capacity = m_uiCapacity ? m_uiCapacity * 2 : 1;
    auto* descs =
        static_cast<ResourceAllocationDesc*>(Platform::Reallocate(m_pDescs, sizeof(ResourceAllocationDesc) * capacity));
    if (descs == nullptr)
        return false;
    // Stored at once, because the old block may be gone. The capacity changes only after both
    // arrays have grown, so a failure on the second leaves the list usable and a later call tries
    // again.
    m_pDescs = descs;
    auto* blobs = static_cast<Blob*>(Platform::Reallocate(m_pBlobs, sizeof(Blob) * capacity));
    if (blobs == nullptr)
        return false;
    m_pBlobs = blobs;
    m_uiCapacity = capacity;
    return true;
}

uint32_t ResourceList::TypeIndex(String::Global typeName)
{
    for (uint32_t i = 0; i < m_uiTypeCount; ++i)
    {
        if (m_types[i] == typeName)
            return i;
    }
    if (m_uiTypeCount == kMaxResourceTypes)
    {
        // The table is full: 0 is only a filler index, and the flag records that descriptors no
        // longer name their types reliably.
        m_bTooManyTypes = true;
        return 0;
    }
    m_types[m_uiTypeCount] = typeName;
    return m_uiTypeCount++;
}

uint32_t ResourceList::AddReference(String::Global typeName, uint32_t shareId)
{
    if (!Grow())
        return 0;
    m_pDescs[m_uiCount] = {0, 0, TypeIndex(typeName), shareId};
    m_pBlobs[m_uiCount] = {nullptr, 0, nullptr};
    // The count after the increment is the 1-based number, which leaves 0 free to signal failure.
    return ++m_uiCount;
}

uint32_t ResourceList::AddResource(Platform::MemoryBuffer& buffer, String::Global typeName, uint32_t shareId)
{
    if (!Grow())
        return 0;
    const uint32_t size = uint32_t(buffer.Size());
    m_pDescs[m_uiCount] = {m_uiRunningOffset, size, TypeIndex(typeName), shareId};
    Blob blob{buffer.Data(), size, buffer.GetAllocator()};
    if (blob.allocator == nullptr && size != 0)
    {
        // A view: keep a copy of our own.
        blob.allocator = Platform::GetDefaultAllocator();
        blob.data = static_cast<uint8_t*>(blob.allocator->Allocate(size, 16));
        if (blob.data == nullptr)
            return 0;
        std::memcpy(blob.data, buffer.Data(), size);
    }
    // The bytes are ours now; leave the caller's buffer empty without freeing them.
    buffer.m_data = nullptr;
    // Without this reset the buffer would still refer to bytes that the list frees in its
    // destructor.
    buffer.m_size = buffer.m_capacity = 0;
    buffer.m_allocator = nullptr;
    m_pBlobs[m_uiCount] = blob;
    m_uiRunningOffset += size;
    // Sizes 100, 300, 300 end with 300 as both largest and second largest, since a tie falls
    // through to the second test.
    if (size > m_uiLargest)
    {
        m_uiSecondLargest = m_uiLargest;
        m_uiLargest = size;
    }
    else if (size > m_uiSecondLargest)
    {
        m_uiSecondLargest = size;
    }
    return ++m_uiCount;
}

uint32_t ResourceList::Find(String::Global typeName, uint32_t key) const
{
    MapEntry probe{typeName.m_sz, key, 0};
    const MapEntry* entry = m_map.Find(probe);
    return entry ? entry->number : 0;
}

void ResourceList::Set(String::Global typeName, uint32_t key, uint32_t number)
{
    MapEntry probe{typeName.m_sz, key, 0};
    // If the map cannot grow, nothing is recorded and Find keeps returning 0 for this pair.
    if (MapEntry* entry = m_map.FindOrInsert(probe))
        entry->number = number;
}

uint32_t ResourceList::GetNameBytes() const
{
    uint32_t bytes = 0;
    // Each name counts its terminator: "ab" and "c" take 3 + 2 = 5 bytes.
    for (uint32_t i = 0; i < m_uiTypeCount; ++i)
        bytes += uint32_t(std::strlen(m_types[i].m_sz)) + 1;
    return bytes;
}

void ResourceList::WriteStripe(uint8_t* out) const
{
    for (uint32_t i = 0; i < m_uiTypeCount; ++i)
    {
        const size_t n = std::strlen(m_types[i].m_sz) + 1;
        std::memcpy(out, m_types[i].m_sz, n);
        out += n;
    }
    // The descriptors follow the last name without padding. An empty list has a null array, so the
    // copy is skipped.
    if (m_uiCount)
        std::memcpy(out, m_pDescs, sizeof(ResourceAllocationDesc) * m_uiCount);
}

void ResourceList::WriteBlobs(uint8_t* out) const
{
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        if (m_pBlobs[i].size)
            std::memcpy(out + m_pDescs[i].dwOffset, m_pBlobs[i].data, m_pBlobs[i].size);
    }
}
} // namespace Serialization
