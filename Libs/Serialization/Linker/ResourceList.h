#pragma once
// The resource list of one package being written: resource type names (index = position),
// the 16-byte resource descriptors, the blobs in order, and the dedupe map from
// (type name, key) to a descriptor. Blobs are kept until the package is done, so a hash hit
// can be confirmed byte for byte.
#include <cstdint>

#include "Serialization/Linker/KeyedArray.h"
#include "Serialization/Package/PackageFormat.h"

namespace Platform
{
class MemoryBuffer;
class Allocator;
} // namespace Platform

namespace Serialization
{
class ResourceList
{
public:
    ResourceList() = default;
    ~ResourceList();
    ResourceList(const ResourceList&) = delete;
    ResourceList& operator=(const ResourceList&) = delete;

    // Each returns the new 1-based descriptor number, 0 when out of memory.
    uint32_t AddReference(String::Global typeName, uint32_t shareId);
    // Takes the buffer's bytes (the buffer ends empty) and places them after the earlier blobs.
    uint32_t AddResource(Platform::MemoryBuffer& buffer, String::Global typeName, uint32_t shareId);

    // Dedupe map: the descriptor number recorded under (type name, key), or 0.
    uint32_t Find(String::Global typeName, uint32_t key) const;
    void Set(String::Global typeName, uint32_t key, uint32_t number);

    uint32_t GetCount() const { return m_uiCount; }
    uint32_t GetTypeCount() const { return m_uiTypeCount; }
    String::Global GetTypeName(uint32_t index) const { return m_types[index]; }
    const ResourceAllocationDesc& GetDesc(uint32_t number) const { return m_pDescs[number - 1]; }
    const uint8_t* GetBlob(uint32_t number) const { return m_pBlobs[number - 1].data; }
    uint32_t GetLargest() const { return m_uiLargest; }
    uint32_t GetSecondLargest() const { return m_uiSecondLargest; }
    uint32_t GetBlobBytes() const { return m_uiRunningOffset; }
    // More distinct type names than a package may hold were used.
    bool HasTooManyTypes() const { return m_bTooManyTypes; }

    // Bytes of the resource linker data stripe: names, then descriptors.
    uint32_t GetNameBytes() const;
    uint32_t GetStripeBytes() const { return GetNameBytes() + m_uiCount * uint32_t(sizeof(ResourceAllocationDesc)); }
    void WriteStripe(uint8_t* out) const;
    void WriteBlobs(uint8_t* out) const;

private:
    struct Blob
    {
        uint8_t* data;
        uint32_t size;
        Platform::Allocator* allocator;
    };
    struct MapEntry
    {
        const char* name;
        uint32_t key;
        uint32_t number;
    };

    uint32_t TypeIndex(String::Global typeName);
    bool Grow();

    String::Global m_types[kMaxResourceTypes];
    uint32_t m_uiTypeCount = 0;
    bool m_bTooManyTypes = false;
    ResourceAllocationDesc* m_pDescs = nullptr;
    Blob* m_pBlobs = nullptr;
    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;
    uint32_t m_uiRunningOffset = 0;
    uint32_t m_uiLargest = 0;
    uint32_t m_uiSecondLargest = 0;
    mutable KeyedArray<MapEntry, 64, NameKeyLess> m_map;
};
} // namespace Serialization
