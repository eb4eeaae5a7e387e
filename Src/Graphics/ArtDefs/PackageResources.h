#pragma once
// The renderer side of loaded packages: the resource records (vertex and index buffers,
// textures, animations, blobs, typed and structured buffers) that a library's entries marked
// become renderer objects or kit files during LoadResources, and are given back when the
// package unloads. Records already holding a handle are never made twice; released handles
// are zeroed, so a package loaded again makes its resources anew.
#include <cstdint>

#include "BLP/BigData/BigData.h"

namespace Platform
{
class Allocator;
}

namespace BLP
{
class BigDataEntry;
class Package;
class PackageLibrary;
class PackageRecord;
struct PackageEntryRef;
struct SharedDataCallbacks;
} // namespace BLP

// Makes the object of one record from its loaded bytes, stores it in the record and returns
// its handle (for animations: non-zero when a kit file was read). The package (may be null)
// only names the record in log lines.
using ResourceCreateFunction = uint32_t (*)(BLP::BigDataEntry& record, const BLP::PackageRecord* package);

// One callback a kind: kinds without one are not created.
struct ResourceCallbackTable
{
    ResourceCreateFunction create[7] = {};
};

// One resource to make: the reader's request, whose context is the create function's slot of a
// table and whose callback runs it.
using ResourceLoadItem = BLP::BigDataRequest;
static_assert(sizeof(ResourceLoadItem) == 32, "a load item is 32 bytes");

// Resource-record flags.
inline constexpr uint32_t kResourceVertexFlag = 1;           // vertex buffer: creation flag 2
inline constexpr uint32_t kResourceShared = 2;               // in the shared-resource store
inline constexpr uint32_t kResourceDeferredVertex = 0x10000; // made by the library's owner

// ---- creation callbacks (any thread: each touches only its own record)
uint32_t CreateVertexBufferResource(BLP::BigDataEntry& record, const BLP::PackageRecord* package);
uint32_t CreateIndexBufferResource(BLP::BigDataEntry& record, const BLP::PackageRecord* package);
uint32_t CreateTextureResource(BLP::BigDataEntry& record, const BLP::PackageRecord* package);
// As CreateTextureResource with the largest level left out (an image keeps at least one).
uint32_t CreateTextureResourceReduced(BLP::BigDataEntry& record, const BLP::PackageRecord* package);
uint32_t CreateTextureBufferResource(BLP::BigDataEntry& record, const BLP::PackageRecord* package);
uint32_t CreateStructuredBufferResource(BLP::BigDataEntry& record, const BLP::PackageRecord* package);
uint32_t ReadAnimationResource(BLP::BigDataEntry& record, const BLP::PackageRecord* package);
// The shared-resource store's callback for a shared texture read again: new images behind the
// same handle. Does nothing with a non-zero cancel value.
void RefreshTextureResource(void* context, BLP::BigDataEntry* record, uint32_t cancel);
// The store's release callbacks of shared textures and animations.
void ReleaseTextureResource(void* context, BLP::BigDataEntry* record);
void FreeAnimationResource(void* context, BLP::BigDataEntry* record);

// A shared animation read again: the old kit file is freed first.
uint32_t ReloadAnimationResource(BLP::BigDataEntry& record, const BLP::PackageRecord* package);
// The shared-resource store's load, hot-reload and release callbacks of textures and animations.
BLP::SharedDataCallbacks MakeSharedResourceCallbacks(bool reducedTextures);

// Vertex buffers, index buffers, textures, typed and structured buffers.
const ResourceCallbackTable& GetDefaultResourceCallbacks();
// The model libraries' table: the default one with the texture callback the variant flag picks.
ResourceCallbackTable MakeModelResourceCallbacks(bool reducedTextures);

// Number of set bits, at most the set's bit count.
uint32_t CountMarked(const BLP::PackageRecord& record, uint32_t kind);

// Makes every marked record of kinds 0, 1, 2, 5, 6 of the library's packages whose handle is 0
// and whose flags share no bit with skipMask; shared records are left to LoadSharedResources.
// Null table: the default one.
void CreatePackageResources(Platform::Allocator& allocator, BLP::PackageLibrary& library, uint32_t skipMask,
                            const ResourceCallbackTable* table);
// CreatePackageResources with the temp-first allocator, mask 0 and the default table.
void LoadPackageResources(BLP::PackageLibrary& library);
// The marked shared textures and animations through the library's shared-resource store.
void LoadSharedResources(BLP::PackageLibrary& library, bool reducedTextures);
// The marked deferred vertex buffers: each reads into its own block from the library's
// allocator, which stays with the record, and then runs create.
void CreateDeferredVertexBuffers(Platform::Allocator& allocator, Platform::Allocator& libraryAllocator,
                                 BLP::PackageLibrary& library, ResourceCreateFunction create);
// The marked blobs without data read into blocks of dataAllocator; kept until ReleaseBlobData.
void LoadBlobs(Platform::Allocator& allocator, Platform::Allocator& dataAllocator, BLP::PackageLibrary& library);
// Marked animations read into kit files, parsed in jobs where the bytes are in memory.
void LoadAnimations(Platform::Allocator& allocator, BLP::PackageLibrary& library);

// Releases and zeroes the handles of the package's buffers and textures, except shared records
// and those with a flag of skipMask; then the renderer's pending releases run.
void ReleasePackageResources(BLP::Package& package, uint32_t skipMask);
inline void ReleaseAllPackageResources(BLP::Package& package)
{
    ReleasePackageResources(package, 0);
}
// Drops the package's references to its shared textures and animations.
void ReleaseSharedResources(BLP::PackageLibrary& library, BLP::PackageRecord& record);
// Frees the kit files of the package's animations that are not shared.
void FreeAnimationFiles(BLP::Package& package);
void ReleaseBlobData(BLP::Package& package);

// Makes the buffers and textures the entries depend on and that are not made yet.
bool CreateResourcesForEntries(Platform::Allocator& allocator, BLP::PackageEntryRef* const* entries, uint32_t count);

// Textures asked for by a world-view system, made together by Flush.
class TextureRequestList
{
public:
    TextureRequestList() = default;
    ~TextureRequestList();
    TextureRequestList(const TextureRequestList&) = delete;
    TextureRequestList& operator=(const TextureRequestList&) = delete;

    // Ignored for a null record or package, or a texture that has a handle.
    void Add(BLP::BigDataEntry* texture, BLP::PackageRecord* package);
    // Makes each texture asked for once; the list is empty afterwards.
    void Flush(Platform::Allocator& allocator);
    uint32_t GetCount() const { return m_nCount; }

private:
    ResourceLoadItem* m_pItems = nullptr;
    uint32_t m_nCapacity = 0;
    uint32_t m_nCount = 0;
};
