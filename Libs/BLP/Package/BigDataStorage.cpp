/*
 * Keeps a resource entry's block and allocator in step. Each change frees the owned block first,
 * then writes both fields together.
 */
#include "BLP/Package/BigDataStorage.h"

#include "BLP/Package/ResourceEntries.h"
#include "Platform/Allocator.h"

namespace BLP
{
namespace
{
void FreeOwned(BigDataEntry& entry)
{
    Platform::Allocator* allocator = entry.GetStorageAllocator();
    // A borrowed block has no allocator and is left to its owner.
    if (allocator != nullptr && entry.GetStorage() != nullptr)
        allocator->Free(entry.GetStorage());
}

void Store(BigDataEntry& entry, void* block, Platform::Allocator* allocator)
{
    entry.m_pStorage.m_p = static_cast<Types::Ptr64Support::VoidType*>(block);
    entry.m_pAllocator.m_p = reinterpret_cast<Types::Ptr64Support::VoidType*>(allocator);
}
} // namespace

void BigDataStorage::Set(BigDataEntry& entry, void* block, Platform::Allocator* allocator)
{
    // The old block is freed first, so the new one must not be the block the entry already owns.
    FreeOwned(entry);
    Store(entry, block, allocator);
}

void BigDataStorage::Release(BigDataEntry& entry)
{
    FreeOwned(entry);
    Store(entry, nullptr, nullptr);
}

void* BigDataStorage::Allocate(BigDataEntry& entry, Platform::Allocator* allocator, size_t alignment)
{
    if (allocator == nullptr)
        return nullptr;
    FreeOwned(entry);
    void* block = allocator->Allocate(entry.m_nSize, alignment);
    // After a failed allocation this stores null beside the allocator; FreeOwned then finds no
    // block to free.
    Store(entry, block, allocator);
    return block;
}
} // namespace BLP
