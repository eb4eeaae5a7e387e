/*
 * Turns resource records into load items and runs their create functions once the bytes are there.
 * A loader sizes an ItemBlock for the most items it may need, fills it with Append, drops repeats
 * if there can be some, then calls Run. Run splits the items: records without bytes go through the
 * staged reader and RunStaged, the others straight to RunInPlace. Both ways end in the same create
 * call, with function and package taken from the item's context.
 */
#include "Graphics/ArtDefs/PackageResourceItems.h"

#include <algorithm>
#include <utility>

#include "BLP/BigData/BigData.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/ResourceEntries.h"
#include "Platform/Allocator.h"

namespace PackageResourceItems
{
ItemBlock::ItemBlock(Platform::Allocator& allocator, uint32_t capacity) : m_Allocator(allocator)
{
    if (capacity == 0)
        return;
    const size_t itemBytes = sizeof(ResourceLoadItem) * size_t(capacity);
    // One allocation holds both arrays: with a capacity of 3, the contexts start 3 *
    // sizeof(ResourceLoadItem) bytes in. If it fails, the capacity stays 0 and Append returns
    // false from the first call.
    m_pBlock = allocator.Allocate(itemBytes + sizeof(ItemContext) * size_t(capacity), 16);
    if (m_pBlock == nullptr)
        return;
    m_pItems = static_cast<ResourceLoadItem*>(m_pBlock);
    m_pContexts = reinterpret_cast<ItemContext*>(static_cast<uint8_t*>(m_pBlock) + itemBytes);
    m_nCapacity = capacity;
}

ItemBlock::~ItemBlock()
{
    if (m_pBlock != nullptr)
        m_Allocator.Free(m_pBlock);
}

bool ItemBlock::Append(ResourceCreateFunction create, BLP::BigDataEntry& record, BLP::PackageRecord* package)
{
    if (m_nCount == m_nCapacity)
        return false;
    ItemContext& context = m_pContexts[m_nCount];
    context = ItemContext{create, package};
    m_pItems[m_nCount++] = ResourceLoadItem{&context, &RunStaged, &record, package};
    return true;
}

void ItemBlock::DropRepeatedRecords()
{
    // Stable, so the first item of each record is the one kept.
    std::stable_sort(m_pItems, m_pItems + m_nCount,
                     [](const ResourceLoadItem& a, const ResourceLoadItem& b) { return a.entry < b.entry; });
    ResourceLoadItem* end =
        std::unique(m_pItems, m_pItems + m_nCount,
                    [](const ResourceLoadItem& a, const ResourceLoadItem& b) { return a.entry == b.entry; });
    m_nCount = uint32_t(end - m_pItems);
}

void ItemBlock::Run(Platform::Allocator& staging)
{
    if (m_nCount == 0)
        return;
    const uint32_t toRead = PartitionInMemory(m_pItems, m_nCount);
    if (toRead != 0)
    {
        BLP::BigDataReader reader;
        BLP::LoadBigData(reader, staging, m_pItems, toRead);
    }
    for (uint32_t i = toRead; i < m_nCount; ++i)
        RunInPlace(m_pItems[i].context, m_pItems[i].entry, 0);
}

void RunStaged(void* context, BLP::BigDataEntry* record, uint32_t result)
{
    if (record == nullptr)
        return;
    RunInPlace(context, record, result);
    // The staging buffer is the reader's: the record must not keep pointing into it.
    if (record->GetStorageAllocator() == nullptr)
        BLP::BigDataStorage::Set(*record, nullptr, nullptr);
}

void RunInPlace(void* context, BLP::BigDataEntry* record, uint32_t result)
{
    const auto* item = static_cast<const ItemContext*>(context);
    if (record == nullptr || item == nullptr || item->create == nullptr)
        return;
    // A failed read leaves the handle 0; the reader has reported it.
    if (result == 0 && record->GetStorage() != nullptr)
        item->create(*record, item->package);
}

uint32_t PartitionInMemory(ResourceLoadItem* items, uint32_t count)
{
    uint32_t end = count;
    for (uint32_t i = 0; i < end;)
    {
        // The item swapped in from the end has not been looked at yet, so i stays where it is.
        // With M for a record in memory and D for one still to read, M D M becomes D M M and the
        // result is 1.
        if (items[i].entry != nullptr && items[i].entry->GetStorage() != nullptr)
            std::swap(items[i], items[--end]);
        else
            ++i;
    }
    return end;
}

bool TestMarked(const BLP::PackageRecord& record, uint32_t kind, uint32_t index)
{
    return record.TestBigDataBit(BLP::BigDataType(kind), index);
}

std::string PackageLabel(const BLP::PackageRecord* record)
{
    if (record == nullptr || record->m_pPath == nullptr)
        return "(no package)";
    const char16_t* path = record->m_pPath;
    const char16_t* name = path;
    // Each separator moves the start behind itself: "a/b/c.blp" gives "c.blp", and a path ending
    // in a separator gives an empty label.
    for (const char16_t* c = path; *c != 0; ++c)
    {
        if (*c == u'/' || *c == u'\\')
            name = c + 1;
    }
    std::string label;
    // Code units below 0x20 or from 0x80 up become '?', one for each unit, so the label cannot
    // break a log line.
    for (; *name != 0; ++name)
        label += *name < 0x80 && *name >= 0x20 ? char(*name) : '?';
    return label;
}
} // namespace PackageResourceItems
