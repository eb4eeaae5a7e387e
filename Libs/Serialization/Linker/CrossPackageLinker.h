#pragma once
// Shares named allocations between packages: an allocation linked by name resolves to the
// object another package published under that name.
#include <cstdint>

#include "Platform/SpinLock.h"
#include "Serialization/Linker/KeyedArray.h"
#include "Serialization/Reflect.h"

class CrossPackageLinker
{
public:
    CrossPackageLinker() = default;
    CrossPackageLinker(const CrossPackageLinker&) = delete;
    CrossPackageLinker& operator=(const CrossPackageLinker&) = delete;

    // True when the name is published; the object goes to `out` when given.
    bool Find(String::Global name, void** out) const;
    // Inserts or overwrites.
    void Add(String::Global name, String::Global viewName, void* object);
    uint32_t Count() const;

private:
    struct Entry
    {
        const char* name;
        uint32_t key; // always 0
        uint32_t padding;
        const char* view;
        void* object;
    };

    mutable Platform::ReaderWriterSpinLock m_lock;
    mutable Serialization::KeyedArray<Entry, 64, Serialization::NameKeyLess> m_entries;
};

AUREVANT_REFLECT(CrossPackageLinker, void)
