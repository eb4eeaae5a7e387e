#pragma once
// What the resource loaders of this folder share: the load items with their stable contexts
// (the readers reorder the items, so a context never points into the item array), the two
// ways a callback runs, and the package walks.
#include <cstdint>
#include <string>

#include "Graphics/ArtDefs/PackageResources.h"

namespace BLP
{
class Package;
class PackageRecord;
} // namespace BLP

namespace PackageResourceItems
{
// The create function of an item and the package it came from (for log lines).
struct ItemContext
{
    ResourceCreateFunction create = nullptr;
    const BLP::PackageRecord* package = nullptr;
};

// One block of count items followed by count contexts; each item's context is its own.
class ItemBlock
{
public:
    ItemBlock(Platform::Allocator& allocator, uint32_t capacity);
    ~ItemBlock();
    ItemBlock(const ItemBlock&) = delete;
    ItemBlock& operator=(const ItemBlock&) = delete;

    // False when the block is full (or could not be had).
    bool Append(ResourceCreateFunction create, BLP::BigDataEntry& record, BLP::PackageRecord* package);
    ResourceLoadItem* Items() { return m_pItems; }
    uint32_t Count() const { return m_nCount; }
    // Sorts by record and keeps the first item of each record.
    void DropRepeatedRecords();
    // The items whose record holds no bytes go to the staged reader, then the others' callbacks
    // run here in order.
    void Run(Platform::Allocator& staging);

private:
    Platform::Allocator& m_Allocator;
    void* m_pBlock = nullptr;
    ResourceLoadItem* m_pItems = nullptr;
    ItemContext* m_pContexts = nullptr;
    uint32_t m_nCapacity = 0;
    uint32_t m_nCount = 0;
};

// The reader's callback of an item read into a staging buffer: runs the create function, then
// forgets the borrowed bytes.
void RunStaged(void* context, BLP::BigDataEntry* record, uint32_t result);
// The callback of an item whose record keeps its bytes.
void RunInPlace(void* context, BLP::BigDataEntry* record, uint32_t result);

// Items whose record holds its bytes are swapped to the end; returns how many are left before.
uint32_t PartitionInMemory(ResourceLoadItem* items, uint32_t count);

bool TestMarked(const BLP::PackageRecord& record, uint32_t kind, uint32_t index);

// The file name of the package, for log lines.
std::string PackageLabel(const BLP::PackageRecord* record);
} // namespace PackageResourceItems
