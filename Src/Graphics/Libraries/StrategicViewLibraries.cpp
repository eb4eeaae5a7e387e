/*
 * Fills the strategic view's entry pools by two routes. Route and directed-asset libraries load
 * their package's resources and copy the resulting texture handles into entries. Sprite,
 * blend-corner and blend libraries instead pack the marked textures of all their packages into
 * texture arrays, and their entries hold a packed value naming an array and a slice. Packing
 * replaces each texture's graphics handle with its row in a mapping table, and CreateEntry turns
 * that row into the packed value through Lookup. LoadResources therefore has to run before
 * CreateEntry, or the packing libraries' entries get the default texture.
 */
#include "Graphics/Libraries/StrategicViewLibraries.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "BLP/BigData/BigData.h"
#include "BLP/BigData/SharedDataManager.h"
#include "BLP/Entries/MapEntryReflection.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageLibrary.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Graphics/Renderer.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/TempHeap.h"
#include "Texture/ImageDesc.h"

namespace StrategicViewLibraryDetail
{
constexpr const char16_t* kArtDefLog = u"ArtDef.log";
// ReleasePacks leaves handles up to this one alone: handle 9 is kept, handle 10 is released.
constexpr uint32_t kLastBuiltInTexture = 9;

// Accepts the exact type or one derived from it; a null record or one without type information is
// refused.
template <class Entry> bool IsKind(const BLP::PackageAssetEntry* entry)
{
    const Reflection::TypeInfo* type = entry != nullptr ? entry->GetTypeInfo() : nullptr;
    const Reflection::TypeInfo* kind = Serialization::GetTypeInfo<Entry>();
    return type != nullptr && (type == kind || type->IsDerivedFrom(kind));
}

const BLP::Package* PackageOf(const BLP::PackageEntryRef* reference)
{
    return reference != nullptr && reference->m_pRecord != nullptr ? reference->m_pRecord->m_pHeaderObject : nullptr;
}

// An entry whose texture pointers leave the package is created empty, with one line.
template <class Entry> const Entry* Checked(const BLP::PackageEntryRef* reference, const BLP::PackageAssetEntry* source)
{
    const BLP::Package* package = PackageOf(reference);
    if (package == nullptr || !IsKind<Entry>(source))
        return nullptr;
    const auto* entry = static_cast<const Entry*>(source);
    // The check comes before a caller follows any texture pointer of the entry, so the CreateEntry
    // methods can use Get() without testing the range again.
    if (!entry->CheckIndices(*package))
    {
        Platform::LogPrintf(kArtDefLog,
                            " Strategic-view entry '%s': a texture lies outside its package; not created.\r\n",
                            entry->m_Name.c_str());
        return nullptr;
    }
    return entry;
}

// The caller judges the record and passes the verdict in accepted. A refused record takes no slot
// from the pool.
template <class Entry> BLP::PackageEntryRef* Place(AssetLibrary& library, BLP::PackageAssetEntry* source, bool accepted)
{
    if (!accepted)
        return nullptr;
    void* slot = library.GetEntryPool().Allocate();
    // The qualified name bypasses virtual dispatch. A plain call would reach the override that
    // called Place, which would find the pool full again and recurse without end.
    if (slot == nullptr)
        return library.AssetLibrary::AllocateEntry(source); // reports the pool's failure once
    // Placement new gives the entry its default values, which stay in effect if CreateEntry later
    // turns the record down.
    return &(::new (slot) Entry())->m_Header;
}

// Terrain types share the sprite library: both records come down to a single texture.
bool IsSprite(const BLP::PackageAssetEntry* entry)
{
    return IsKind<StrategicView_SpritePackageEntry>(entry) || IsKind<StrategicView_TerrainTypePackageEntry>(entry);
}

// One texture taken for packing: its place in the package and whether its bytes were read here.
struct PackWork
{
    BLP::TextureEntry* texture = nullptr;
    BLP::PackageRecord* record = nullptr;
    // Marks bytes that PackTextures has to release at the end. Bytes that were already in memory
    // belong to someone else and keep this false.
    bool readHere = false;
    // Can be true together with readHere: a block was allocated but its read failed, so it is not
    // packed and still has to be released.
    bool readFailed = false;
};

// The context is the address of an element of the work list, so that list must not grow or be
// sorted until the reads are done. Any result other than 0 is a failure.
void NoteRead(void* context, BLP::BigDataEntry*, uint32_t result)
{
    static_cast<PackWork*>(context)->readFailed = result != 0;
}

// One array holds images of one shape: a cube or volume of the same key starts a new array.
bool SameKey(const BLP::TextureEntry& a, const BLP::TextureEntry& b)
{
    // Type and depth count here but not in KeyLess, so they split a run without being sorted
    // together. A 2D texture, a cube and another 2D texture of equal size, mips and format,
    // gathered in that order, give three arrays.
    return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight && a.m_nMips == b.m_nMips &&
           a.m_eFormat == b.m_eFormat && a.m_eType == b.m_eType && a.m_nDepth == b.m_nDepth;
}

// Orders by width, then height, mips and format, which brings textures that can share an array
// next to each other. PackTextures compares neighbours only, so without this order equal textures
// would end up in separate arrays.
bool KeyLess(const PackWork& x, const PackWork& y)
{
    const BLP::TextureEntry& a = *x.texture;
    const BLP::TextureEntry& b = *y.texture;
    if (a.m_nWidth != b.m_nWidth)
        return a.m_nWidth < b.m_nWidth;
    if (a.m_nHeight != b.m_nHeight)
        return a.m_nHeight < b.m_nHeight;
    if (a.m_nMips != b.m_nMips)
        return a.m_nMips < b.m_nMips;
    return a.m_eFormat < b.m_eFormat;
}

// Gathers the marked textures of every package, in package then index order.
void Gather(BLP::PackageLibrary& library, std::vector<PackWork>& work)
{
    const auto& packages = library.GetPackages();
    for (uint32_t i = 0; i < packages.Size(); ++i)
    {
        BLP::PackageRecord* record = packages[i];
        BLP::Package* package = record != nullptr ? record->m_pHeaderObject : nullptr;
        // A package without a header object contributes nothing. The addresses taken here point
        // into the package's own texture list, which has to stay in place while the work list is
        // in use.
        for (uint32_t index = 0; package != nullptr && index < package->m_Textures.Size(); ++index)
        {
            if (record->TestBigDataBit(BLP::BigDataType::TEXTURE, index))
                work.push_back(PackWork{&package->m_Textures[index], record});
        }
    }
}

// A shared texture's bytes come from its file in the shared-data store, copied while the store
// holds them.
struct SharedRead
{
    Platform::Allocator* allocator = nullptr;
    // Stays null when the read or the allocation fails; ReadShared has no other sign of failure.
    void* block = nullptr;
};

void CopyShared(void* context, BLP::BigDataEntry* entry, uint32_t result)
{
    auto& read = *static_cast<SharedRead*>(context);
    // A failed read, missing storage and an empty entry all end alike, with no block.
    if (result != 0 || entry->GetStorage() == nullptr || entry->m_nSize == 0)
        return;
    read.block = read.allocator->Allocate(entry->m_nSize, 16);
    if (read.block != nullptr)
        std::memcpy(read.block, entry->GetStorage(), entry->m_nSize);
}

bool ReadShared(PackWork& item, const BLP::SharedDataManager* store, Platform::Allocator& allocator)
{
    if (store == nullptr)
        return false;
    SharedRead read{&allocator};
    // The result is tested on the next line and the context lives on this stack frame, so the
    // callback has to run before ReadOnce returns.
    store->ReadOnce(*item.texture, BLP::SharedDataLoadPair{&read, &CopyShared});
    if (read.block == nullptr)
        return false;
    // The block is handed over together with its allocator, and from here on it is given up
    // through BigDataStorage::Release like the blocks of the other textures.
    BLP::BigDataStorage::Set(*item.texture, read.block, &allocator);
    return true;
}

// Reads the pixels of every texture without bytes in memory: shared ones from the shared-data
// store, the others grouped by package record as gathered. Bytes come from the temp heap
// (falling back to the heap) and go at the end.
void ReadPixels(std::vector<PackWork>& work, const BLP::SharedDataManager* store, Platform::Allocator& allocator)
{
    std::vector<BLP::BigDataRequest> requests;
    requests.reserve(work.size());
    for (PackWork& item : work)
    {
        // These bytes are used as they are; readHere stays false, so packing does not release
        // them.
        if (item.texture->GetStorage() != nullptr)
            continue;
        if ((item.texture->m_mFlags & kResourceShared) != 0)
        {
            item.readHere = ReadShared(item, store, allocator);
            // No store, a failed read and no memory all count as a failed read, and the texture
            // keeps the default.
            item.readFailed = !item.readHere;
            continue;
        }
        if (BLP::BigDataStorage::Allocate(*item.texture, &allocator, 16) == nullptr)
        {
            item.readFailed = true;
            continue;
        }
        // Set before the read is known to succeed, because the block exists now and must be
        // released either way. NoteRead reports a failure through readFailed.
        item.readHere = true;
        requests.push_back(BLP::BigDataRequest{&item, &NoteRead, item.texture, item.record});
    }
    BLP::BigDataReader reader;
    BLP::LoadBigDataDirect(reader, requests.data(), uint32_t(requests.size()));
}

// Describes slice 0 of a texture that can be packed; false for a texture whose bytes are
// missing or do not fit its description.
bool Describe(const PackWork& item, Texture::ImageDesc& image)
{
    // The flag is tested first: after a failed read the storage may exist without valid pixels,
    // and GetImageDesc is then not asked.
    return !item.readFailed && item.texture->GetImageDesc(0, image);
}
} // namespace StrategicViewLibraryDetail

namespace StrategicView
{
using namespace StrategicViewLibraryDetail;

void PackedTextureArrays::ReleasePacks()
{
    // The arrays go first, then the tables that refer to them. Afterwards GetPackedTexture and
    // Lookup answer with the default until the next PackTextures.
    for (uint16_t handle : m_Arrays)
    {
        if (handle > kLastBuiltInTexture)
            Graphics::Renderer::ReleaseTexture(handle);
    }
    m_Arrays.clear();
    m_Mapping.clear();
    m_Sources.clear();
}

uint32_t PackedTextureArrays::GetPackedTexture(uint32_t index) const
{
    // The index is a row of the mapping, as PackTextures wrote it into the texture, not a renderer
    // handle.
    return index < m_Mapping.size() ? m_Mapping[index] : kDefaultPackedTexture;
}

uint32_t PackedTextureArrays::Lookup(const BLP::TextureEntry* texture) const
{
    if (texture == nullptr)
        return kDefaultPackedTexture;
    const uint32_t index = texture->m_hGraphicsHandle;
    // The row number alone proves nothing, since a texture not packed here may carry any number.
    // If such a texture carries 3, m_Sources[3] is a different texture and the default is
    // returned.
    return index < m_Sources.size() && m_Sources[index] == texture ? m_Mapping[index] : kDefaultPackedTexture;
}

void PackedTextureArrays::PackTextures(BLP::PackageLibrary& library)
{
    // Packing starts over each time: the old arrays are released even when the packages no longer
    // hold a marked texture.
    ReleasePacks();
    std::vector<PackWork> work;
    Gather(library, work);
    if (work.empty())
        return;
    // Must outlive the pixel blocks taken from it, so the release loop at the end of this method
    // has to run before it goes out of scope.
    Platform::TempHeapAllocator temp;
    ReadPixels(work, library.GetSharedDataManager(), temp);

    // Equal keys keep their gathering order, so the slices are the same on every run.
    std::stable_sort(work.begin(), work.end(), KeyLess);
    // Every row starts on the default, so a texture that cannot be packed needs no further
    // handling.
    m_Mapping.assign(work.size(), kDefaultPackedTexture);
    m_Sources.resize(work.size());
    for (size_t p = 0; p < work.size(); ++p)
    {
        m_Sources[p] = work[p].texture;
        // From here the field holds the row, not a renderer handle. Rows are numbered after the
        // sort, because sorting later would separate them from m_Sources and m_Mapping.
        work[p].texture->m_hGraphicsHandle = uint32_t(p);
    }

    uint32_t unpacked = 0;
    uint32_t refusedArrays = 0;
    std::vector<Texture::ImageDesc> images;
    std::vector<uint32_t> slots; // mapping rows of the slices in images
    // Makes one array from the images collected so far. With handle 40 and slots 5 and 7, row 5
    // becomes slice 0 of array 40 and row 7 becomes slice 1. If the renderer refuses, those rows
    // keep the default.
    auto flush = [&]() {
        // Happens when a run's last image has just filled an array, or when none of its textures
        // went into the shared list.
        if (images.empty())
            return;
        // The renderer gets the first image and a count, so the descriptions have to lie next to
        // each other in the vector.
        const Graphics::TextureHandle handle =
            Graphics::Renderer::CreateTextureArrayFromImage(images[0], uint32_t(images.size()), "PackedArray");
        if (handle == 0)
            ++refusedArrays;
        else
        {
            m_Arrays.push_back(handle);
            for (size_t k = 0; k < slots.size(); ++k)
                m_Mapping[slots[k]] = MakePackedTexture(handle, uint16_t(k));
        }
        images.clear();
        slots.clear();
    };

    for (size_t start = 0; start < work.size();)
    {
        // A run is the half-open range from start to end. Keys A, A, B give the runs [0, 2) and
        // [2, 3).
        size_t end = start + 1;
        while (end < work.size() && SameKey(*work[start].texture, *work[end].texture))
            ++end;
        for (size_t p = start; p < end; ++p)
        {
            Texture::ImageDesc image;
            // A skipped texture leaves no gap in the slices, because images and slots grow
            // together. In a run of rows 4, 5 and 6 with 5 unusable, row 4 gets slice 0 and row 6
            // gets slice 1.
            if (!Describe(work[p], image))
            {
                ++unpacked;
                continue;
            }
            // Array sizes 0 and 1 both mean a single image.
            const uint32_t slices = work[p].texture->m_nArraySize > 1 ? work[p].texture->m_nArraySize : 1;
            if (slices > 1)
            {
                // An array texture keeps its own slices: made alone, referred to at slice 0.
                std::vector<Texture::ImageDesc> own(slices);
                bool described = true;
                // One slice that cannot be described stops the loop and gives up the whole
                // texture, which then stays on the default.
                for (uint32_t s = 0; s < slices && described; ++s)
                    described = work[p].texture->GetImageDesc(s, own[s]);
                const Graphics::TextureHandle handle =
                    described ? Graphics::Renderer::CreateTextureArrayFromImage(own[0], slices, "PackedArray") : 0;
                if (handle == 0)
                    ++unpacked;
                else
                {
                    m_Arrays.push_back(handle);
                    m_Mapping[p] = MakePackedTexture(handle, 0);
                }
                // The shared list is not flushed here, so single images before and after an array
                // texture can still land in the same array.
                continue;
            }
            images.push_back(image);
            slots.push_back(uint32_t(p));
            // Closes a full array. A run one longer than the limit gives a full array and a second
            // one with a single slice.
            if (images.size() == kMaxPackedSlices)
                flush();
        }
        flush(); // one run, one array (or several past the slice limit)
        start = end;
    }

    // The bytes can go only now, after the last array has been made from them.
    for (PackWork& item : work)
    {
        if (item.readHere)
            BLP::BigDataStorage::Release(*item.texture);
    }
    if (unpacked != 0)
        Platform::LogPrintf(kArtDefLog,
                            " Strategic-view packing: %u textures without usable pixels left on the default.\r\n",
                            unpacked);
    if (refusedArrays != 0)
        Platform::LogPrintf(kArtDefLog, " Strategic-view packing: the renderer refused %u texture arrays.\r\n",
                            refusedArrays);
}

// ---- routes and directed assets

template <class PackageEntry, class Entry>
BLP::PackageEntryRef* TextureArrayPairLibrary<PackageEntry, Entry>::AllocateEntry(BLP::PackageAssetEntry* entry)
{
    // Takes records of this library's own package type or one derived from it; others get null.
    return Place<Entry>(*this, entry, IsKind<PackageEntry>(entry));
}

template <class PackageEntry, class Entry> void TextureArrayPairLibrary<PackageEntry, Entry>::LoadResources()
{
    LoadPackageResources(*this);
}

template <class PackageEntry, class Entry>
void TextureArrayPairLibrary<PackageEntry, Entry>::BeforePackageUnload(BLP::PackageRecord* record)
{
    // Entries hold copies of the handles, so the textures themselves are released per package here
    // and not in ReleaseEntry.
    if (record != nullptr && record->m_pHeaderObject != nullptr)
        ReleaseAllPackageResources(*record->m_pHeaderObject);
}

template <class PackageEntry, class Entry>
void TextureArrayPairLibrary<PackageEntry, Entry>::CreateEntry(BLP::PackageEntryRef* reference,
                                                               BLP::PackageAssetEntry* source)
{
    const auto* pair = Checked<PackageEntry>(reference, source);
    if (pair == nullptr)
        return;
    Entry& entry = *FromHeader(reference);
    // The size is taken from the visible array; the revealed one supplies just its handle. Either
    // pointer may be null, and its fields then stay as they were.
    if (const BLP::TextureEntry* visible = pair->m_pVisibleTextureArrayEntry.Get())
    {
        // In these libraries the field is the renderer handle left by LoadPackageResources, not a
        // mapping row, and its low 16 bits are kept.
        entry.m_hVisible = uint16_t(visible->m_hGraphicsHandle);
        entry.m_nWidth = visible->m_nWidth;
        entry.m_nHeight = visible->m_nHeight;
    }
    if (const BLP::TextureEntry* revealed = pair->m_pRevealedTextureArrayEntry.Get())
        entry.m_hRevealed = uint16_t(revealed->m_hGraphicsHandle);
}

template <class PackageEntry, class Entry>
void TextureArrayPairLibrary<PackageEntry, Entry>::ReleaseEntry(BLP::PackageEntryRef* reference)
{
    if (reference == nullptr)
        return;
    // Handle 0 reads as no texture, so the OrDefault getters switch to the default for a released
    // entry.
    Entry& entry = *FromHeader(reference);
    entry.m_hVisible = 0;
    entry.m_hRevealed = 0;
}

// The template's members are defined in this source file, so other files link against these two
// instantiations. A new pair of types needs a line of its own here.
template class TextureArrayPairLibrary<StrategicView_RoutePackageEntry, RouteEntry>;
template class TextureArrayPairLibrary<StrategicView_DirectedAssetPackageEntry, DirectedAssetEntry>;

RouteLibrary::RouteLibrary() : TextureArrayPairLibrary("StrategicViewRoutes")
{
}

DirectedAssetLibrary::DirectedAssetLibrary() : TextureArrayPairLibrary("StrategicViewDirectedAssets")
{
}

// ---- the packing libraries

void PackingLibrary::LoadResources()
{
    m_Packs.PackTextures(*this);
}

void PackingLibrary::Clear()
{
    // The entries' packed values name the arrays, so the base library clears first and the arrays
    // go after it.
    AssetLibrary::Clear();
    m_Packs.ReleasePacks();
}

SpriteLibrary::SpriteLibrary() : PackingLibrary("StrategicViewSprites", sizeof(SpriteEntry))
{
}

BLP::PackageEntryRef* SpriteLibrary::AllocateEntry(BLP::PackageAssetEntry* entry)
{
    return Place<SpriteEntry>(*this, entry, IsSprite(entry));
}

void SpriteLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source)
{
    const StrategicView::SingleTextureEntry* sprite = nullptr;
    // Each record type needs its own Checked call to pass the type test, and both results convert
    // to the common single-texture base. A null source falls to the second call, which returns
    // null.
    if (IsKind<StrategicView_SpritePackageEntry>(source))
        sprite = Checked<StrategicView_SpritePackageEntry>(reference, source);
    else
        sprite = Checked<StrategicView_TerrainTypePackageEntry>(reference, source);
    const BLP::TextureEntry* texture = sprite != nullptr ? sprite->m_pTexture.Get() : nullptr;
    if (texture == nullptr)
        return;
    SpriteEntry& entry = *FromHeader(reference);
    // A texture that could not be packed still gives its real size here, together with the default
    // packed value.
    entry.m_nPackedTexture = m_Packs.Lookup(texture);
    entry.m_nWidth = texture->m_nWidth;
    entry.m_nHeight = texture->m_nHeight;
}

void SpriteLibrary::ReleaseEntry(BLP::PackageEntryRef* reference)
{
    if (reference == nullptr)
        return;
    // The texture needs no release of its own: it is a slice of an array that m_Packs owns.
    FromHeader(reference)->m_nWidth = 0;
    FromHeader(reference)->m_nHeight = 0;
}

BlendCornersLibrary::BlendCornersLibrary() : PackingLibrary("StrategicViewBlendCorners", sizeof(BlendCornersEntry))
{
}

BLP::PackageEntryRef* BlendCornersLibrary::AllocateEntry(BLP::PackageAssetEntry* entry)
{
    return Place<BlendCornersEntry>(*this, entry, IsKind<StrategicView_TerrainBlendCornersPackageEntry>(entry));
}

void BlendCornersLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source)
{
    const auto* corners = Checked<StrategicView_TerrainBlendCornersPackageEntry>(reference, source);
    if (corners == nullptr)
        return;
    BlendCornersEntry& entry = *FromHeader(reference);
    // A corner without a texture is passed on as null, and Lookup answers it with the default.
    for (uint32_t i = 0; i < 4; ++i)
        entry.m_aTextures[i] = m_Packs.Lookup(corners->m_pTextures[i].Get());
}

void BlendCornersLibrary::ReleaseEntry(BLP::PackageEntryRef* reference)
{
    if (reference != nullptr)
        std::fill(std::begin(FromHeader(reference)->m_aTextures), std::end(FromHeader(reference)->m_aTextures), 0u);
}

BlendLibrary::BlendLibrary() : PackingLibrary("StrategicViewBlends", sizeof(BlendEntry))
{
}

BLP::PackageEntryRef* BlendLibrary::AllocateEntry(BLP::PackageAssetEntry* entry)
{
    return Place<BlendEntry>(*this, entry, IsKind<StrategicView_TerrainBlendPackageEntry>(entry));
}

void BlendLibrary::FreeEntry(BLP::PackageEntryRef* reference)
{
    if (reference == nullptr)
        return;
    BlendEntry* entry = FromHeader(reference);
    // The entry owns its texture list on the heap, so the list is freed while the entry still
    // exists. The destructor follows, and the slot goes back to the pool last.
    Platform::Free(entry->m_pTextures);
    entry->~BlendEntry();
    m_EntryPool.Release(entry);
}

void BlendLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source)
{
    const auto* blend = Checked<StrategicView_TerrainBlendPackageEntry>(reference, source);
    if (blend == nullptr)
        return;
    BlendEntry& entry = *FromHeader(reference);
    const uint32_t count = blend->m_Textures.Size();
    // The list is replaced only when it is too small. With capacity 4, a blend of 6 textures gets
    // a new block of 6; a later blend of 3 in the same entry reuses it and the capacity stays 6.
    if (count > entry.m_nCapacity)
    {
        auto* grown = static_cast<uint32_t*>(
            Platform::AllocateAligned(sizeof(uint32_t) * size_t(count), alignof(uint32_t), __FILE__, __LINE__));
        // The old list has not been touched yet, so the entry keeps its earlier state and stays
        // usable.
        if (grown == nullptr)
        {
            Platform::LogPrintf(kArtDefLog, " Terrain blend '%s': no memory for its %u textures.\r\n",
                                blend->m_Name.c_str(), count);
            return;
        }
        // Nothing is copied over, because the loop below rewrites every element up to count.
        Platform::Free(entry.m_pTextures);
        entry.m_pTextures = grown;
        entry.m_nCapacity = count;
    }
    entry.m_nCount = 0;
    for (uint32_t i = 0; i < count; ++i)
        entry.m_pTextures[entry.m_nCount++] = m_Packs.Lookup(blend->m_Textures[i].Get());
    entry.m_eBlendType = uint32_t(blend->m_BlendType);
}

void BlendLibrary::ReleaseEntry(BLP::PackageEntryRef* reference)
{
    if (reference == nullptr)
        return;
    // The list and its capacity stay for the next CreateEntry, and FreeEntry gives them back. With
    // a count of 0, GetBlendTexture answers every index with the default.
    FromHeader(reference)->m_nCount = 0;
    FromHeader(reference)->m_eBlendType = 0;
}

// ---- getters

uint16_t GetVisibleHandle(const RouteEntry* entry)
{
    return entry != nullptr ? entry->m_hVisible : 0;
}

uint16_t GetRevealedHandle(const RouteEntry* entry)
{
    return entry != nullptr ? entry->m_hRevealed : 0;
}

uint16_t GetVisibleHandleOrDefault(const RouteEntry* entry)
{
    const uint16_t handle = GetVisibleHandle(entry);
    // Covers both a null entry and an entry without a texture, since both give handle 0. The cast
    // keeps the low 16 bits of the default.
    return handle != 0 ? handle : uint16_t(kDefaultPackedTexture);
}

uint16_t GetRevealedHandleOrDefault(const RouteEntry* entry)
{
    const uint16_t handle = GetRevealedHandle(entry);
    return handle != 0 ? handle : uint16_t(kDefaultPackedTexture);
}

uint16_t GetWidth(const RouteEntry* entry)
{
    return entry != nullptr ? entry->m_nWidth : 0;
}

uint16_t GetHeight(const RouteEntry* entry)
{
    return entry != nullptr ? entry->m_nHeight : 0;
}

uint16_t GetWidth(const SpriteEntry* entry)
{
    return entry != nullptr ? entry->m_nWidth : 0;
}

uint16_t GetHeight(const SpriteEntry* entry)
{
    return entry != nullptr ? entry->m_nHeight : 0;
}

uint32_t GetPackedTexture(const SpriteEntry* entry)
{
    return entry != nullptr ? entry->m_nPackedTexture : kDefaultPackedTexture;
}

uint32_t GetCornerTexture(const BlendCornersEntry* entry, uint32_t index)
{
    // A null entry and an index past the four corners give the default, so a caller can draw with
    // the answer unchecked.
    return entry != nullptr && index < 4 ? entry->m_aTextures[index] : kDefaultPackedTexture;
}

uint32_t GetBlendTexture(const BlendEntry* entry, uint32_t index)
{
    // The bound is the count, not the capacity: after a blend of 6 is refilled with 3, indices 3
    // to 5 hold old values and must not be returned.
    return entry != nullptr && index < entry->m_nCount ? entry->m_pTextures[index] : kDefaultPackedTexture;
}

uint32_t GetBlendType(const BlendEntry* entry)
{
    // A null entry gives 0, the same type a released entry has.
    return entry != nullptr ? entry->m_eBlendType : 0;
}
} // namespace StrategicView
