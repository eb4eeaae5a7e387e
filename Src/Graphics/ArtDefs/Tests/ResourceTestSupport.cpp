/*
 * Appends named records to a package, places their bytes in one growing big-data area, and runs
 * the resulting file through a real loader and renderer. Each builder method that adds a resource
 * record stores the offset that Place returned and gives back the record's index in its own table.
 * Entry ties such records to an asset name, and File joins a body serialised by the caller with
 * the collected bytes. A test then passes the file to LoadFixture::Load, steps frames, and ends
 * the pass with UnloadAll.
 */
#include "ResourceTestSupport.h"

#include <cstdio>

#include "BLP/Package/Hash.h"
#include "BLP/Package/PackageReflection.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Graphics/ShaderRegistry.h"
#include "BLP/Tests/PackageTestSupport.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Texture/Texture.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace ResourceTest
{
namespace
{
// Name and hash are set together here, so a lookup by HashName of the same string matches the
// record. The caller fills in the remaining fields through the returned reference.
template <class T> T& AddRecord(BLP::BLPVector<T>& vector, const char* name)
{
    T& record = *vector.PushBack();
    record.m_Name.Assign(name);
    record.m_nNameHash = BLP::HashName(name);
    return record;
}
} // namespace

uint64_t PackageBuilder::Place(const std::vector<uint8_t>& data)
{
    // Blocks start 16-aligned, as the writer lays them out.
    while (m_bigData.size() % 16 != 0)
        m_bigData.push_back(0);
    // Taken after the padding and before the append, so it is relative to the start of the
    // big-data area, not of the file. After a first block of 20 bytes the next one starts at 32.
    const uint64_t offset = m_bigData.size();
    m_bigData.insert(m_bigData.end(), data.begin(), data.end());
    return offset;
}

uint64_t PackageBuilder::Place(uint32_t bytes)
{
    std::vector<uint8_t> data(bytes);
    // The bytes run 3, 10, 17 and so on, wrapping at 256: index 36 gives 255 and index 37 gives 6.
    // Neighbouring bytes differ, so a copy shifted by one byte shows up in a comparison.
    for (uint32_t i = 0; i < bytes; ++i)
        data[i] = uint8_t(i * 7 + 3);
    return Place(data);
}

uint32_t PackageBuilder::VertexBuffer(const char* name, const char* format, uint32_t count, uint32_t bytes,
                                      uint32_t flags)
{
    BLP::VertexBufferEntry& record = AddRecord(m_package.m_VBs, name);
    // The format is stored as the hash of its name. Count, format and size are not checked against
    // each other, so a test can describe a buffer whose bytes do not fit.
    record.m_nFormat = BLP::HashName(format);
    record.m_nVertexCount = count;
    record.m_nSize = bytes;
    record.m_mFlags = flags;
    record.m_nOffset = Place(bytes);
    return m_package.m_VBs.Size() - 1;
}

uint32_t PackageBuilder::IndexBuffer(const char* name, uint32_t bytesPerIndex, uint32_t count, uint32_t bytes)
{
    BLP::IndexBufferEntry& record = AddRecord(m_package.m_IBs, name);
    record.m_nBytesPerIndex = bytesPerIndex;
    record.m_nIndexCount = count;
    record.m_nSize = bytes;
    record.m_nOffset = Place(bytes);
    return m_package.m_IBs.Size() - 1;
}

uint32_t PackageBuilder::Texture(const char* name, uint32_t width, uint32_t height, uint32_t mips, uint32_t slices,
                                 uint32_t type, uint32_t flags, int64_t bytes)
{
    BLP::TextureEntry& record = AddRecord(m_package.m_Textures, name);
    record.m_TextureClass.Assign("Model");
    record.m_eFormat = 28;
    record.m_nWidth = uint16_t(width);
    record.m_nHeight = uint16_t(height);
    record.m_nDepth = 1;
    record.m_nArraySize = uint16_t(slices);
    record.m_nMips = uint8_t(mips);
    record.m_eType = uint8_t(type);
    record.m_mFlags = flags;
    // Type 2 holds six faces, and a slice count of 0 is sized as one slice although the record
    // keeps the 0. If one surface chain takes 64 bytes, type 2 with one slice gets 6 * 64 = 384
    // bytes.
    const uint64_t faces = type == 2 ? 6 : 1;
    const uint64_t fitting = faces * (slices ? slices : 1) * ::Texture::GetSurfaceSize(28, width, height, 1, mips);
    // Only a negative count selects the fitting size; an explicit 0 gives a record without bytes.
    record.m_nSize = uint32_t(bytes >= 0 ? uint64_t(bytes) : fitting);
    record.m_nOffset = Place(record.m_nSize);
    return m_package.m_Textures.Size() - 1;
}

uint32_t PackageBuilder::TextureWithPixels(const char* name, uint32_t format, uint32_t width, uint32_t height,
                                           uint32_t mips, const std::vector<uint8_t>& pixels, uint32_t slices)
{
    BLP::TextureEntry& record = AddRecord(m_package.m_Textures, name);
    record.m_TextureClass.Assign("Model");
    record.m_eFormat = uint16_t(format);
    record.m_nWidth = uint16_t(width);
    record.m_nHeight = uint16_t(height);
    record.m_nDepth = 1;
    record.m_nArraySize = uint16_t(slices);
    record.m_nMips = uint8_t(mips);
    // The size follows the pixels given, not the width, height and mips, so the caller must supply
    // as many bytes as the description needs.
    record.m_nSize = uint32_t(pixels.size());
    record.m_nOffset = Place(pixels);
    return m_package.m_Textures.Size() - 1;
}

uint32_t PackageBuilder::Animation(const char* name, const std::vector<uint8_t>& data, uint32_t flags)
{
    BLP::AnimationEntry& record = AddRecord(m_package.m_Animations, name);
    record.m_nSize = uint32_t(data.size());
    record.m_mFlags = flags;
    // Empty data is accepted: the size is 0 and the offset is the next aligned position, which a
    // following block will share.
    record.m_nOffset = Place(data);
    return m_package.m_Animations.Size() - 1;
}

uint32_t PackageBuilder::TypedBuffer(const char* name, uint32_t format, uint32_t count, uint32_t bytes)
{
    BLP::TBufferEntry& record = AddRecord(m_package.m_TBuffers, name);
    record.m_eFormat = format;
    record.m_nElementCount = count;
    record.m_nSize = bytes;
    record.m_nOffset = Place(bytes);
    return m_package.m_TBuffers.Size() - 1;
}

uint32_t PackageBuilder::StructuredBuffer(const char* name, uint32_t stride, uint32_t count, uint32_t bytes)
{
    BLP::StructuredBufferEntry& record = AddRecord(m_package.m_StructuredBuffers, name);
    record.m_nElementSize = stride;
    record.m_nElementCount = count;
    record.m_nSize = bytes;
    record.m_nOffset = Place(bytes);
    return m_package.m_StructuredBuffers.Size() - 1;
}

uint32_t PackageBuilder::Blob(const char* name, const std::vector<uint8_t>& data)
{
    BLP::BlobEntry& record = AddRecord(m_package.m_Blobs, name);
    record.m_nSize = uint32_t(data.size());
    record.m_nOffset = Place(data);
    return m_package.m_Blobs.Size() - 1;
}

void PackageBuilder::Entry(const char* name, const std::vector<BLP::BigDataDependency>& dependencies)
{
    // The dependencies go onto the entry itself, while the map element added below only carries
    // the name's hash and the pointer to it.
    BLP::PackageAssetEntry* entry = PackageTest::MakeEntry(name);
    for (const BLP::BigDataDependency& dependency : dependencies)
        entry->AddBigDataDependency(dependency);
    BLP::Package::EntryMap& element = *m_package.m_Entries.PushBack();
    element.nNameHash = BLP::HashName(name);
    element.pEntry = entry;
}

std::vector<uint8_t> PackageBuilder::File(const std::vector<uint8_t>& body) const
{
    // The body is taken as it stands and m_package is not read here. It has to be serialised after
    // the last record was added, or it lacks that record's offset.
    return LoaderTest::BuildFile(LoaderTest::FileLayout(body, m_bigData));
}

std::vector<uint8_t> WritePlainPackage(const BLP::Package& package)
{
    return PackageTest::WritePackage(package);
}

std::vector<uint8_t> KitFileBytes()
{
    ModelKit::Animation walk{};
    walk.Name = "Walk";
    walk.Duration = 1.0f;
    walk.TimeStep = 0.5f;
    // The kit structures only point at each other, so walk and the pointer array must stay in
    // scope until the write below has run.
    ModelKit::Animation* animations[] = {&walk};
    ModelKit::FileInfo info{};
    info.AnimationCount = 1;
    info.Animations = animations;
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    Granny::WriteFileInfoToBuffer(buffer, &info);
    const auto* bytes = static_cast<const uint8_t*>(buffer.Data());
    // Copied out because the buffer's memory goes away with the buffer at the end of this
    // function.
    return std::vector<uint8_t>(bytes, bytes + buffer.Size());
}

void ResourceLibrary::UnloadPackage(BLP::PackageRecord* record)
{
    // A record without a header object has nothing to look up resources in, so it is skipped like
    // a null one.
    if (record == nullptr || record->m_pHeaderObject == nullptr)
        return;
    // All three releases read the header object, so it has to outlive this call. unloadMask is
    // passed only to the second one.
    ReleaseSharedResources(*this, *record);
    ReleasePackageResources(*record->m_pHeaderObject, unloadMask);
    FreeAnimationFiles(*record->m_pHeaderObject);
}

void LoadFixture::SetUp()
{
    m_renderer.Start();
    // The strides of the vertex formats, as a loaded shader package registers them.
    ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
    Granny::Initialize();
    // Flushing before the counts are read keeps releases still pending from earlier work out of
    // the baseline.
    Graphics::Renderer::FlushResources();
    m_liveBuffers = Graphics::Renderer::GetLiveBufferCount();
    m_liveTextures = Graphics::Renderer::GetLiveHandleCount();
}

void LoadFixture::TearDown()
{
    // The loader and the library let go of their contents while the renderer still runs; stopping
    // it comes last.
    m_loader.Shutdown();
    m_library.Clear();
    m_renderer.Stop();
}

BLP::PackageRecord* LoadFixture::Load(const std::vector<uint8_t>& file, const char* name)
{
    LoaderTest::WriteBytes(m_folder.File(name), file);
    const std::u16string path = m_folder.Wide(name);
    // The list borrows the characters of path, which therefore has to live until the loads are
    // finished.
    const char16_t* list[] = {path.c_str()};
    m_loader.LoadPackages(&m_library, list, 1);
    // Waiting makes the load synchronous for the test: the record is looked up only once the pass
    // is over, by the hash of the same wide path that was requested.
    m_loader.WaitForLoads();
    m_loader.CloseFiles();
    return m_loader.FindRecord(BLP::HashPath(path.c_str()));
}

void LoadFixture::Frame()
{
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();
}

void LoadFixture::UnloadAll()
{
    // The uploads of what the pass made run while it is alive.
    Frame();
    m_loader.UnloadAll();
    // Unloading may only queue releases in the renderer; the flush carries them out so that live
    // counts read afterwards are settled.
    Graphics::Renderer::FlushResources();
}
} // namespace ResourceTest
