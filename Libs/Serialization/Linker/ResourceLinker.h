#pragma once
// Shares resources between packages: a resource loaded under (type name, share id) is handed
// to every later package that lists the same pair. Entries are never removed; the resources
// belong to the packages that loaded them.
#include <cstdint>

#include "Platform/SpinLock.h"
#include "Serialization/Linker/KeyedArray.h"
#include "Serialization/Reflect.h"

class ResourceLinker
{
public:
    ResourceLinker() = default;
    ResourceLinker(const ResourceLinker&) = delete;
    ResourceLinker& operator=(const ResourceLinker&) = delete;

    // True and the resource in `out` when the pair is known. A non-zero `blobSize` that
    // differs from the non-zero size recorded with the entry is a different resource: a miss.
    bool Find(String::Global typeName, uint32_t shareId, uint64_t* out, uint32_t blobSize = 0) const;
    // Inserts or overwrites.
    void Add(String::Global typeName, uint32_t shareId, String::Global viewName, uint64_t resource,
             uint32_t blobSize = 0);
    uint32_t Count() const;

private:
    struct Entry
    {
        const char* name;
        uint32_t key;
        uint32_t blobSize;
        const char* view;
        uint64_t resource;
    };

    mutable Platform::ReaderWriterSpinLock m_lock;
    mutable Serialization::KeyedArray<Entry, 64, Serialization::NameKeyLess> m_entries;
};

AUREVANT_REFLECT(ResourceLinker, void)
