/*
 * Walks the packages of a library and makes, fills or releases the resources their records
 * describe. Library-wide loading takes the records marked in each package's bit sets, while the
 * entry and request functions take just the records they are given. Where a renderer object is
 * made, the handle in the record is the shared state, and 0 means there is none yet. Records
 * flagged kResourceShared go to the library's shared-data store instead, which calls back through
 * the callbacks built here.
 */
#include "Graphics/ArtDefs/PackageResources.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "BLP/BigData/SharedDataManager.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageLibrary.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/ArtDefs/PackageResourceItems.h"
#include "Graphics/Renderer.h"
#include "Platform/Allocator.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/TempHeap.h"

using PackageResourceItems::ItemBlock;

namespace
{
constexpr const char16_t* kArtDefLog = u"ArtDef.log";
// The kinds that become renderer objects, in creation order.
constexpr uint32_t kRendererKinds[] = {0, 1, 2, 5, 6};
constexpr uint32_t kTextureKind = 2;
constexpr uint32_t kAnimationKind = 3;
constexpr uint32_t kBlobKind = 4;
// Has to agree with the limit in ReleaseTextureResource, which releases the shared textures.
constexpr Graphics::TextureHandle kLastBuiltInTexture = 9;

// The cast holds only for kinds whose records derive from GPUResourceEntry, so callers pass
// renderer kinds.
BLP::GPUResourceEntry* GpuRecord(const BLP::Package& package, uint32_t kind, uint32_t index)
{
    return static_cast<BLP::GPUResourceEntry*>(package.GetBigDataEntry(BLP::BigDataType(kind), index));
}

// Slots with no record or no header object are skipped, so a visitor can use both references
// without testing them.
template <class Visit> void ForEachPackage(const BLP::PackageLibrary& library, Visit visit)
{
    const auto& packages = library.GetPackages();
    for (uint32_t i = 0; i < packages.Size(); ++i)
    {
        BLP::PackageRecord* record = packages[i];
        if (record != nullptr && record->m_pHeaderObject != nullptr)
            visit(*record, *record->m_pHeaderObject);
    }
}

// The kind's records as one strided array.
struct RecordArray
{
    uint8_t* first = nullptr;
    // The size of the kind's own record type. The walk sees each record as a BigDataEntry, so
    // stepping by that base's size would land inside a record.
    size_t stride = 0;
    uint32_t count = 0;
};

template <class T> RecordArray ArrayOf(const BLP::BLPVector<T>& records)
{
    return RecordArray{reinterpret_cast<uint8_t*>(records.Data()), sizeof(T), records.Size()};
}

RecordArray RecordsOf(const BLP::Package& package, uint32_t kind)
{
    switch (kind)
    {
    case 0:
        return ArrayOf(package.m_VBs);
    case 1:
        return ArrayOf(package.m_IBs);
    case 2:
        return ArrayOf(package.m_Textures);
    case 3:
        return ArrayOf(package.m_Animations);
    case 4:
        return ArrayOf(package.m_Blobs);
    case 5:
        return ArrayOf(package.m_TBuffers);
    case 6:
        return ArrayOf(package.m_StructuredBuffers);
    default:
        return {};
    }
}

// Every marked record of the kind, in index order: the set's words are walked bit by bit.
template <class Visit>
void ForEachMarked(BLP::PackageRecord& record, const BLP::Package& package, uint32_t kind, Visit visit)
{
    const RecordArray records = RecordsOf(package, kind);
    const BLP::PackageRecord::BitSet& bits = record.GetBigDataBits(BLP::BigDataType(kind));
    // Bits past either count are ignored: with 70 records and 128 bits the limit is 70, so word 1
    // is walked for its bits 0 to 5.
    const uint32_t limit = std::min(records.count, bits.bitCount);
    for (uint32_t word = 0; word < bits.wordCount && bits.words != nullptr && uint64_t(word) * 64 < limit; ++word)
    {
        // Clearing the lowest set bit each round visits set bits alone, in rising order. If word 1
        // holds 0x28, the indices are 67 and then 69.
        for (uint64_t set = bits.words[word]; set != 0; set &= set - 1)
        {
            const uint32_t index = word * 64 + uint32_t(std::countr_zero(set));
            if (index >= limit)
                break;
            visit(*reinterpret_cast<BLP::BigDataEntry*>(records.first + records.stride * index));
        }
    }
}

// Gives an upper bound for an ItemBlock's capacity: marked records count even when the caller's
// filter then leaves them out.
uint32_t CountLibraryMarked(const BLP::PackageLibrary& library, std::initializer_list<uint32_t> kinds)
{
    uint32_t total = 0;
    ForEachPackage(library, [&](BLP::PackageRecord& record, const BLP::Package&) {
        for (uint32_t kind : kinds)
            total += CountMarked(record, kind);
    });
    return total;
}

// Gathers shared textures and animations, the two kinds that the shared-data callbacks cover.
// Loading asks for marked records alone; releasing passes false and takes every shared record of
// the package.
void CollectShared(BLP::PackageRecord& record, const BLP::Package& package, bool markedOnly,
                   std::vector<BLP::BigDataEntry*>& out)
{
    for (uint32_t kind : {kTextureKind, kAnimationKind})
    {
        const uint32_t count = package.GetBigDataCount(BLP::BigDataType(kind));
        for (uint32_t index = 0; index < count; ++index)
        {
            BLP::BigDataEntry* entry = package.GetBigDataEntry(BLP::BigDataType(kind), index);
            if (entry != nullptr && (entry->m_mFlags & kResourceShared) != 0 &&
                (!markedOnly || PackageResourceItems::TestMarked(record, kind, index)))
                out.push_back(entry);
        }
    }
}

// Fills the callback slot of blob items, whose bytes stay in the record's own block and need no
// further step after the read.
void DoNothing(void*, BLP::BigDataEntry*, uint32_t)
{
}
} // namespace

// Frees first because ReadAnimationResource overwrites the file pointer without freeing it. When
// the new bytes are no kit file, the old animation is gone and the pointer is null.
uint32_t ReloadAnimationResource(BLP::BigDataEntry& record, const BLP::PackageRecord* package)
{
    // The store hands the new file to the record's other users afterwards.
    FreeAnimationResource(nullptr, &record);
    return ReadAnimationResource(record, package);
}

// Builds the store's load, reload and release callbacks. The argument changes the texture load
// callback and nothing else, so a release can use a set built with either value. The contexts
// carry no package, so log lines from these callbacks say "(no package)".
BLP::SharedDataCallbacks MakeSharedResourceCallbacks(bool reducedTextures)
{
    // Stable contexts: the store calls back while it loads.
    static const PackageResourceItems::ItemContext s_texture{&CreateTextureResource, nullptr};
    static const PackageResourceItems::ItemContext s_reduced{&CreateTextureResourceReduced, nullptr};
    static const PackageResourceItems::ItemContext s_animation{&ReadAnimationResource, nullptr};
    static const PackageResourceItems::ItemContext s_reload{&ReloadAnimationResource, nullptr};
    auto context = [](const PackageResourceItems::ItemContext& item) {
        return const_cast<PackageResourceItems::ItemContext*>(&item);
    };
    BLP::SharedDataCallbacks callbacks;
    callbacks.load[kTextureKind] = {context(reducedTextures ? s_reduced : s_texture),
                                    &PackageResourceItems::RunInPlace};
    callbacks.load[kAnimationKind] = {context(s_animation), &PackageResourceItems::RunInPlace};
    callbacks.hotReload[kTextureKind] = {nullptr, &RefreshTextureResource};
    callbacks.hotReload[kAnimationKind] = {context(s_reload), &PackageResourceItems::RunInPlace};
    callbacks.release[kTextureKind] = {nullptr, &ReleaseTextureResource};
    callbacks.release[kAnimationKind] = {nullptr, &FreeAnimationResource};
    return callbacks;
}

const ResourceCallbackTable& GetDefaultResourceCallbacks()
{
    static const ResourceCallbackTable s_table = MakeModelResourceCallbacks(false);
    return s_table;
}

// Fills in the renderer kinds alone. Animations (3) and blobs (4) get no function here: shared
// animations load through the store's callbacks, and blobs through LoadBlobs.
ResourceCallbackTable MakeModelResourceCallbacks(bool reducedTextures)
{
    ResourceCallbackTable table;
    table.create[0] = &CreateVertexBufferResource;
    table.create[1] = &CreateIndexBufferResource;
    table.create[2] = reducedTextures ? &CreateTextureResourceReduced : &CreateTextureResource;
    table.create[5] = &CreateTextureBufferResource;
    table.create[6] = &CreateStructuredBufferResource;
    return table;
}

uint32_t CountMarked(const BLP::PackageRecord& record, uint32_t kind)
{
    if (kind >= BLP::kBigDataTypeCount)
        return 0;
    const BLP::PackageRecord::BitSet& set = record.GetBigDataBits(BLP::BigDataType(kind));
    uint32_t count = 0;
    for (uint32_t word = 0; word < set.wordCount && set.words != nullptr; ++word)
        count += uint32_t(std::popcount(set.words[word]));
    // The last word may have bits set past bitCount, so the sum is capped. It is still never less
    // than the number of records ForEachMarked visits.
    return std::min(count, set.bitCount);
}

// Creates renderer objects for marked records, kind by kind within each package. A record that
// already has a handle is left out, so calling again after more packages load makes just what is
// new; skipMask leaves out records that carry one of its flags.
void CreatePackageResources(Platform::Allocator& allocator, BLP::PackageLibrary& library, uint32_t skipMask,
                            const ResourceCallbackTable* table)
{
    const ResourceCallbackTable& callbacks = table != nullptr ? *table : GetDefaultResourceCallbacks();
    ItemBlock items(allocator, CountLibraryMarked(library, {6, 5, 2, 1, 0}));
    ForEachPackage(library, [&](BLP::PackageRecord& record, const BLP::Package& package) {
        for (uint32_t kind : kRendererKinds)
        {
            ForEachMarked(record, package, kind, [&](BLP::BigDataEntry& entry) {
                auto& gpu = static_cast<BLP::GPUResourceEntry&>(entry);
                // Shared records are the store's: one made here
                // would never be released.
                if (gpu.m_hGraphicsHandle == 0 && (gpu.m_mFlags & (skipMask | kResourceShared)) == 0 &&
                    callbacks.create[kind] != nullptr)
                    items.Append(callbacks.create[kind], gpu, &record);
            });
        }
    });
    // The items and contexts live in the block, which is freed when this function returns, so the
    // reads and callbacks have to be finished inside Run.
    items.Run(allocator);
}

void LoadPackageResources(BLP::PackageLibrary& library)
{
    Platform::TempHeapAllocator allocator;
    CreatePackageResources(allocator, library, 0, nullptr);
}

void LoadSharedResources(BLP::PackageLibrary& library, bool reducedTextures)
{
    std::vector<BLP::BigDataEntry*> shared;
    shared.reserve(1024);
    ForEachPackage(library, [&](BLP::PackageRecord& record, const BLP::Package& package) {
        CollectShared(record, package, true, shared);
    });
    BLP::SharedDataManager* store = library.GetSharedDataManager();
    if (shared.empty())
        return;
    if (store == nullptr)
    {
        Platform::LogPrintf(kArtDefLog, " %u shared resources have no shared-data store; not loaded.\r\n",
                            uint32_t(shared.size()));
        return;
    }
    const BLP::SharedDataCallbacks callbacks = MakeSharedResourceCallbacks(reducedTextures);
    store->Load(shared.data(), uint32_t(shared.size()), callbacks.load);
}

// Fills and creates the vertex buffers flagged kResourceDeferredVertex. The first pass counts them
// to size the block; the second also leaves out records that have a handle already. The items come
// from allocator, but the vertex bytes come from libraryAllocator because they outlive this call.
void CreateDeferredVertexBuffers(Platform::Allocator& allocator, Platform::Allocator& libraryAllocator,
                                 BLP::PackageLibrary& library, ResourceCreateFunction create)
{
    uint32_t count = 0;
    ForEachPackage(library, [&](BLP::PackageRecord& record, const BLP::Package& package) {
        ForEachMarked(record, package, 0, [&](BLP::BigDataEntry& entry) {
            count += (entry.m_mFlags & kResourceDeferredVertex) != 0 ? 1 : 0;
        });
    });
    ItemBlock items(allocator, count);
    ForEachPackage(library, [&](BLP::PackageRecord& record, const BLP::Package& package) {
        ForEachMarked(record, package, 0, [&](BLP::BigDataEntry& entry) {
            auto& buffer = static_cast<BLP::GPUResourceEntry&>(entry);
            if ((buffer.m_mFlags & kResourceDeferredVertex) == 0 || buffer.m_hGraphicsHandle != 0)
                return;
            // The read below has no staging buffer, so the record needs a block of its own first.
            // If none can be had, the record is left out and its handle stays 0.
            if (buffer.GetStorage() == nullptr &&
                BLP::BigDataStorage::Allocate(buffer, &libraryAllocator, 16) == nullptr)
                return;
            items.Append(create, buffer, &record);
        });
    });
    // The blocks stay with the records: their owner keeps the bytes.
    for (uint32_t i = 0; i < items.Count(); ++i)
        items.Items()[i].callback = &PackageResourceItems::RunInPlace;
    BLP::BigDataReader reader;
    BLP::LoadBigDataDirect(reader, items.Items(), items.Count());
}

void LoadBlobs(Platform::Allocator& allocator, Platform::Allocator& dataAllocator, BLP::PackageLibrary& library)
{
    ItemBlock items(allocator, CountLibraryMarked(library, {kBlobKind}));
    ForEachPackage(library, [&](BLP::PackageRecord& record, const BLP::Package& package) {
        ForEachMarked(record, package, kBlobKind, [&](BLP::BigDataEntry& blob) {
            // A blob that already has bytes is skipped, so a repeated call does not read it again.
            // The order of the tests appends an item only once its block exists. The create
            // function can be null because the callback is replaced below.
            if (blob.GetStorage() == nullptr && BLP::BigDataStorage::Allocate(blob, &dataAllocator, 16) != nullptr)
                items.Append(nullptr, blob, &record);
        });
    });
    for (uint32_t i = 0; i < items.Count(); ++i)
        items.Items()[i].callback = &DoNothing;
    BLP::BigDataReader reader;
    BLP::LoadBigDataDirect(reader, items.Items(), items.Count());
}

// Goes over every record of the renderer kinds, not just the marked ones, because
// CreateResourcesForEntries makes objects by dependency without looking at the marks.
void ReleasePackageResources(BLP::Package& package, uint32_t skipMask)
{
    for (uint32_t kind : kRendererKinds)
    {
        const uint32_t count = package.GetBigDataCount(BLP::BigDataType(kind));
        for (uint32_t index = 0; index < count; ++index)
        {
            BLP::GPUResourceEntry* record = GpuRecord(package, kind, index);
            if (record == nullptr || record->m_hGraphicsHandle == 0 ||
                (record->m_mFlags & (kResourceShared | skipMask)) != 0)
                continue;
            const uint32_t handle = record->m_hGraphicsHandle;
            // Kinds 2, 5 and 6 all go through ReleaseTexture. A handle of 9 is just forgotten,
            // while 10 is released and then forgotten.
            if (kind == 0)
                Graphics::Renderer::ReleaseVertexBuffer(handle);
            else if (kind == 1)
                Graphics::Renderer::ReleaseIndexBuffer(handle);
            else if (handle > kLastBuiltInTexture) // the built-in defaults are never released
                Graphics::Renderer::ReleaseTexture(Graphics::TextureHandle(handle));
            record->m_hGraphicsHandle = 0;
        }
    }
    // The renderer completes the releases at its frame end.
}

void ReleaseSharedResources(BLP::PackageLibrary& library, BLP::PackageRecord& record)
{
    if (record.m_pHeaderObject == nullptr || library.GetSharedDataManager() == nullptr)
        return;
    std::vector<BLP::BigDataEntry*> shared;
    CollectShared(record, *record.m_pHeaderObject, false, shared);
    if (shared.empty())
        return;
    const BLP::SharedDataCallbacks callbacks = MakeSharedResourceCallbacks(false);
    library.GetSharedDataManager()->Release(shared.data(), uint32_t(shared.size()), callbacks);
}

void ReleaseBlobData(BLP::Package& package)
{
    const uint32_t count = package.GetBigDataCount(BLP::BigDataType::BLOB);
    for (uint32_t index = 0; index < count; ++index)
    {
        BLP::BigDataEntry* blob = package.GetBigDataEntry(BLP::BigDataType::BLOB, index);
        if (blob != nullptr && blob->GetStorage() != nullptr)
            BLP::BigDataStorage::Release(*blob);
    }
}

// Creates the resources that the given entries depend on, one package at a time. It returns true
// on every path, so a resource that could not be made shows only in its record's handle.
bool CreateResourcesForEntries(Platform::Allocator& allocator, BLP::PackageEntryRef* const* entries, uint32_t count)
{
    if (entries == nullptr || count == 0)
        return true;
    std::vector<BLP::PackageEntryRef*> sorted(entries, entries + count);
    std::stable_sort(sorted.begin(), sorted.end(), [](const BLP::PackageEntryRef* a, const BLP::PackageEntryRef* b) {
        // A null entry sorts like an entry with a null record. Both land in one group, which has
        // no package and is skipped below.
        return (a ? a->m_pRecord : nullptr) < (b ? b->m_pRecord : nullptr);
    });
    const ResourceCallbackTable& callbacks = GetDefaultResourceCallbacks();
    for (size_t i = 0; i < sorted.size();)
    {
        BLP::PackageRecord* record = sorted[i] != nullptr ? sorted[i]->m_pRecord : nullptr;
        size_t end = i;
        uint32_t dependencies = 0;
        // Finds the end of the group and the most items it can need. If two entries of one package
        // have 3 and 2 dependencies, its block gets room for 5.
        while (end < sorted.size() && (sorted[end] ? sorted[end]->m_pRecord : nullptr) == record)
        {
            if (const BLP::PackageAssetEntry* entry = sorted[end] ? sorted[end]->Resolve() : nullptr)
                dependencies += entry->m_BigData.Size();
            ++end;
        }
        const BLP::Package* package = record != nullptr ? record->m_pHeaderObject : nullptr;
        if (package != nullptr)
        {
            ItemBlock items(allocator, dependencies);
            for (size_t k = i; k < end; ++k)
            {
                const BLP::PackageAssetEntry* entry = sorted[k] ? sorted[k]->Resolve() : nullptr;
                if (entry == nullptr)
                    continue;
                for (const BLP::BigDataDependency& dependency : entry->m_BigData)
                {
                    const uint32_t kind = uint32_t(dependency.eType);
                    // Tested before GpuRecord is called: the range check guards the table index,
                    // and the null check keeps kinds without a create function away from that
                    // cast.
                    if (kind >= BLP::kBigDataTypeCount || callbacks.create[kind] == nullptr)
                        continue;
                    BLP::GPUResourceEntry* resource = GpuRecord(*package, kind, dependency.nIndex);
                    if (resource != nullptr && resource->m_hGraphicsHandle == 0 &&
                        (resource->m_mFlags & kResourceShared) == 0)
                        items.Append(callbacks.create[kind], *resource, record);
                }
            }
            // Nothing is created before Run, so two entries naming one record both see handle 0
            // and both append it. Without this step the record would be created twice and the
            // first handle overwritten.
            items.DropRepeatedRecords();
            items.Run(allocator);
        }
        i = end;
    }
    return true;
}

TextureRequestList::~TextureRequestList()
{
    Platform::Free(m_pItems);
}

// Queues a texture that has no handle yet. The list keeps bare pointers, so the record and its
// package must live until Flush. A texture may be queued more than once, as Flush drops the
// repeats.
void TextureRequestList::Add(BLP::BigDataEntry* texture, BLP::PackageRecord* package)
{
    if (texture == nullptr || package == nullptr ||
        static_cast<BLP::GPUResourceEntry*>(texture)->m_hGraphicsHandle != 0)
        return;
    if (m_nCount == m_nCapacity)
    {
        // Doubling gets nowhere from 0, so the second term supplies the first slot: the capacities
        // run 1, 2, 4, 8.
        const uint32_t capacity = std::max(m_nCapacity * 2, m_nCapacity + 1);
        auto* grown = static_cast<ResourceLoadItem*>(
            Platform::AllocateAligned(sizeof(ResourceLoadItem) * size_t(capacity), 16, __FILE__, __LINE__));
        if (grown == nullptr)
        {
            Platform::LogPrintf(kArtDefLog, " Texture request '%s' dropped: no memory for the list.\r\n",
                                texture->m_Name.c_str());
            return;
        }
        std::copy(m_pItems, m_pItems + m_nCount, grown);
        Platform::Free(m_pItems);
        m_pItems = grown;
        m_nCapacity = capacity;
    }
    // Context and callback stay null because Flush builds new items, with contexts of their own,
    // in an ItemBlock.
    m_pItems[m_nCount++] = ResourceLoadItem{nullptr, nullptr, texture, package};
}

void TextureRequestList::Flush(Platform::Allocator& allocator)
{
    if (m_nCount == 0)
        return;
    ItemBlock items(allocator, m_nCount);
    for (uint32_t i = 0; i < m_nCount; ++i)
        items.Append(&CreateTextureResource, *m_pItems[i].entry, m_pItems[i].record);
    items.DropRepeatedRecords();
    items.Run(allocator);
    // The array is kept for later requests. The count is reset even if some texture was not
    // created, so that one has to be added again.
    m_nCount = 0;
}
