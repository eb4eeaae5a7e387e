/*
 * Builds a sample package header on the heap, turns it into package bytes, loads such bytes back
 * and reads through the result. BuildSample fills a header, WritePackage assembles it, and
 * SamplePackage keeps those bytes for later callers. LoadedPackage goes the other way: it owns
 * both the loaded header and the memory block behind it, and has to drop the header before the
 * block. ExerciseLookups then touches whatever a header offers, and RunPackageReader hands the
 * same bytes to a Python script as a second opinion. Package descriptors are registered before a
 * header is written or loaded.
 */
#include "PackageTestSupport.h"

#include <cstdio>
#include <new>
#include <string>
#include <unistd.h>

#include "BLP/Package/Hash.h"
#include "PackageTool/PackageAssembler.h"
#include "Platform/Allocator.h"
#include "Platform/Memory.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Streams/PackageMemoryStream.h"
#include "Texture/Texture.h"

namespace PackageTest
{
BLP::PackageString* MakeString(const char* text)
{
    // Memory comes from Platform::Allocate and the object is constructed in place, so it must not
    // be released with plain delete.
    return ::new (Platform::Allocate(sizeof(BLP::PackageString))) BLP::PackageString(text);
}

// The name and its hash are set together because FindEntry is given a hash, not text; changing one
// without the other would leave the entry inconsistent.
BLP::PackageAssetEntry* MakeEntry(const char* name)
{
    auto* entry = new BLP::PackageAssetEntry();
    entry->m_Name.Assign(name);
    entry->m_nNameHash = BLP::HashName(name);
    return entry;
}

namespace
{
// Appends one resource entry with its common fields set. The offset is made up as 16 times the
// size, so 96 bytes gives 1536, and the sizes in the sample all differ, which makes a mixed-up
// entry visible. The size is widened before multiplying, so the product is computed in 64 bits.
// Callers finish with the returned reference before pushing to the same vector again.
template <class T> T& Add(BLP::BLPVector<T>& vector, const char* name, uint32_t size)
{
    T& entry = *vector.PushBack();
    entry.m_Name.Assign(name);
    entry.m_nNameHash = BLP::HashName(name);
    entry.m_nSize = size;
    entry.m_nOffset = uint64_t(size) * 16;
    return entry;
}

// Hashes the key it is given, not the entry's own name, so one entry can be reached under several
// names and a key may have no entry at all.
void Map(BLP::Package& package, const char* name, BLP::PackageAssetEntry* entry)
{
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    element.nNameHash = BLP::HashName(name);
    element.pEntry = entry;
}
} // namespace

void BuildSample(BLP::Package& package)
{
    package.m_nContentVersionNumber = 42;
    BLP::PackageAssetEntry* scout = MakeEntry("Scout");
    scout->AddBigDataDependency({BLP::BigDataType::TEXTURE, 0});
    scout->AddBigDataDependency({BLP::BigDataType::VB, 0});
    // The same pointer goes in under two keys. The entry keeps the hash of "Scout", so under
    // "Scout2" the key's hash differs from the entry's m_nNameHash.
    Map(package, "Scout", scout);
    Map(package, "Scout2", scout);
    Map(package, "Ghost", nullptr);

    auto& vb = Add(package.m_VBs, "vb", 96);
    vb.m_nFormat = 5;
    vb.m_nVertexCount = 4;
    vb.m_hGraphicsHandle = 11;
    // Sizes of the buffers agree with their counts: 6 indices of 2 bytes are 12 bytes here, and 4
    // elements of 12 bytes are the 48 of "sbuf" below. Change them together.
    auto& ib = Add(package.m_IBs, "ib", 12);
    ib.m_nBytesPerIndex = 2;
    ib.m_nIndexCount = 6;
    auto& texture = Add(package.m_Textures, "tex", 64 + 16 + 4 + 4);
    texture.m_mFlags = BLP::kBigDataSharedFlag;
    texture.m_TextureClass.Assign("Terrain");
    texture.m_vChannelScales = ZhqVector4{0.5f, 1.0f, 2.0f, 4.0f};
    texture.m_eFormat = 28;
    texture.m_nWidth = 4;
    texture.m_nHeight = 4;
    texture.m_nDepth = 1;
    texture.m_nArraySize = 1;
    texture.m_nMips = 3;
    texture.m_eType = 0;
    Add(package.m_Animations, "anim", 32);
    Add(package.m_Blobs, "blob", 8).m_nBlobType = 3;
    auto& tbuffer = Add(package.m_TBuffers, "tbuf", 40);
    tbuffer.m_nElementCount = 10;
    tbuffer.m_eFormat = 41;
    auto& structured = Add(package.m_StructuredBuffers, "sbuf", 48);
    structured.m_nElementSize = 12;
    structured.m_nElementCount = 4;

    package.m_StringTable.PushBack(BLP::BLPPtr<BLP::PackageString>(MakeString("alpha")));
    package.m_StringTable.PushBack(BLP::BLPPtr<BLP::PackageString>(MakeString("beta")));
}

// Failure is reported as an empty vector, with the reason on stderr, so callers need to check for
// empty before using the bytes.
std::vector<uint8_t> WritePackage(const BLP::Package& package)
{
    BLP::RegisterPackageDescriptors();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!PackageTool::AssemblePackage(bytes, &package, Serialization::GetTypeInfo<BLP::Package>(), {}, &error))
    {
        std::fprintf(stderr, "writing the package failed: %s\n", error.c_str());
        // Drops whatever was produced before the failure, so that a partial package is not taken
        // for a whole one.
        bytes.clear();
    }
    return bytes;
}

// An empty result can mean that the temporary file could not be made or filled, that the command
// did not start, or that the script printed nothing. Only a non-zero close status adds "(reader
// failed)". The pipe carries standard output; what the script writes to stderr is not in the
// result.
std::string RunPackageReader(const std::string& root, const char* script, const std::vector<uint8_t>& bytes)
{
    // Must be a writable array, because mkstemp replaces the six X characters with the name it
    // chose.
    char path[] = "/tmp/blp_package_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "";
    // A short write counts as a failure too, so the script is not run on a truncated file.
    const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    close(fd);
    std::string output;
    if (written)
    {
        const std::string command = "python3 '" + root + "/" + script + "' '" + root + "/Tools/PackageTool' " + path;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[512];
            size_t got;
            while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
                output.append(buffer, got);
            // pclose waits for the command to end and gives its status, which is why the file is
            // removed only after this block.
            if (pclose(pipe) != 0)
                output += "(reader failed)";
        }
    }
    unlink(path);
    return output;
}

const std::vector<uint8_t>& SamplePackage()
{
    // Initialised on the first call and kept for the rest of the run, so the returned reference
    // stays valid. The header itself is gone once the lambda returns; just the bytes remain. A
    // failed write would be kept as well, as an empty vector.
    static const std::vector<uint8_t> s_bytes = [] {
        BLP::Package package;
        BuildSample(package);
        return WritePackage(package);
    }();
    return s_bytes;
}

LoadedPackage::LoadedPackage()
{
    BLP::RegisterPackageDescriptors();
    Serialization::CreatePackageMemoryBuffer(&m_block, Platform::GetDefaultAllocator());
}

LoadedPackage::~LoadedPackage()
{
    // Release leaves a newly created buffer behind when there was a block, so the buffer still has
    // to be destroyed once more after it.
    Release();
    Serialization::DestroyPackageMemoryBuffer(&m_block);
    ::new (&m_block) Platform::MemoryBuffer(); // the member's own destructor runs next
}

// Returns to the state after construction, ready for another Load. The header is destroyed first,
// while the block its data may point into still exists.
void LoadedPackage::Release()
{
    if (m_pPackage != nullptr)
    {
        // Destructor and Free are called separately because the header's memory came from the
        // allocator passed to LoadPackageOwned, not from new.
        m_pPackage->~Package();
        Platform::GetDefaultAllocator()->Free(m_pPackage);
        m_pPackage = nullptr;
    }
    if (m_block.Data() != nullptr)
    {
        Serialization::DestroyPackageMemoryBuffer(&m_block);
        Serialization::CreatePackageMemoryBuffer(&m_block, Platform::GetDefaultAllocator());
    }
}

// Releases the previous load first, so one object can load several packages in turn, and a failed
// load leaves Get() null instead of the old header.
bool LoadedPackage::Load(const uint8_t* bytes, size_t size)
{
    Release();
    Serialization::PackageMemoryStream stream(bytes, size);
    Serialization::LoadResult result;
    Serialization::LoadPackageOwned(result, Platform::GetDefaultAllocator(), &stream, &m_block, nullptr);
    const Reflection::TypeInfo* header = Serialization::GetTypeInfo<BLP::Package>();
    // Accepts the header class itself or a class derived from it. Anything else is freed as plain
    // memory, since it cannot be destroyed through a BLP::Package pointer; m_pPackage stays null
    // from the Release above.
    if (result.object != nullptr && result.type != header && !result.type->IsDerivedFrom(header))
    {
        Platform::GetDefaultAllocator()->Free(result.object);
        return false;
    }
    m_pPackage = static_cast<BLP::Package*>(result.object);
    return m_pPackage != nullptr;
}

void ExerciseLookups(const BLP::Package& package)
{
    // Being volatile, the sum forces the reads to happen even though nobody uses the total. No
    // value is checked here; the point is to touch the memory.
    volatile uint64_t sink = 0;
    // For the sample these are two keys of one entry, a key mapped to null and a name that is not
    // mapped.
    for (const char* name : {"Scout", "Scout2", "Ghost", "Nobody"})
    {
        if (const BLP::PackageAssetEntry* entry = package.FindEntry(BLP::HashName(name)))
        {
            String::Global type;
            entry->GetTypeName(type);
            sink = sink + entry->GetTypeInfo()->size + entry->m_Name.Length() + entry->m_BigData.Size();
            for (const BLP::BigDataDependency& dependency : entry->m_BigData)
            {
                if (const BLP::BigDataEntry* data = package.GetBigDataEntry(dependency.eType, dependency.nIndex))
                    sink = sink + data->m_nSize;
            }
        }
    }
    // Both loops run one step too far on purpose, to the kind after the last and to the index
    // after the last entry, so the out-of-range answers of GetBigDataCount and GetBigDataEntry are
    // exercised too. Null entries are skipped.
    for (uint32_t kind = 0; kind <= BLP::kBigDataTypeCount; ++kind)
    {
        const auto type = BLP::BigDataType(kind);
        for (uint32_t i = 0; i <= package.GetBigDataCount(type); ++i)
        {
            const BLP::BigDataEntry* entry = package.GetBigDataEntry(type, i);
            if (entry == nullptr)
                continue;
            String::Global name;
            entry->GetTypeName(name);
            sink = sink + uint32_t(entry->GetBigDataType()) + entry->m_Name.Length() + entry->GetTypeInfo()->size;
        }
    }
    for (const BLP::TextureEntry& texture : package.m_Textures)
    {
        // The sample texture has an array size of 1, so slices 1 and 2 ask for images beyond it;
        // an image is read only when GetImageDesc reports success.
        for (uint32_t slice = 0; slice < 3; ++slice)
        {
            Texture::ImageDesc image;
            if (texture.GetImageDesc(slice, image))
                sink = sink + image.GetTotalSize();
        }
    }
    for (const BLP::BLPPtr<BLP::PackageString>& string : package.m_StringTable)
    {
        if (string.Get() != nullptr)
            sink = sink + string.Get()->Length();
    }
    (void)sink;
}
} // namespace PackageTest
