/*
 * Loads UI texture packages for the tests in two ways, straight from bytes in memory or through a
 * package loader from a file built in a temporary folder. The in-memory way keeps the loaded
 * object together with the memory block it was loaded with and gives both up before the next load.
 * The file way lays the header, the body and the big-data area end to end, waits for the load to
 * finish and then finds the record by the hash of its path.
 */
#include "TexturePackageTestSupport.h"

#include "BLP/Package/Hash.h"
#include "BLP/Package/PackageReflection.h"
#include "Platform/Allocator.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Streams/PackageMemoryStream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <unistd.h>

namespace TexturePackageTest
{
LoadedBody::LoadedBody()
{
    BLP::RegisterPackageDescriptors();
    KilnUI::RegisterTexturePackageTypes();
    Serialization::CreatePackageMemoryBuffer(&m_block, Platform::GetDefaultAllocator());
}

LoadedBody::~LoadedBody()
{
    Release();
    Serialization::DestroyPackageMemoryBuffer(&m_block);
    ::new (&m_block) Platform::MemoryBuffer(); // the member's own destructor runs next
}

void LoadedBody::Release()
{
    // The object goes before the block, since its destructor may still touch data loaded there.
    // The block is then made anew so that Load can run again.
    if (m_pPackage != nullptr)
    {
        m_pPackage->~TexturePackage();
        Platform::GetDefaultAllocator()->Free(m_pPackage);
        m_pPackage = nullptr;
    }
    Serialization::DestroyPackageMemoryBuffer(&m_block);
    Serialization::CreatePackageMemoryBuffer(&m_block, Platform::GetDefaultAllocator());
}

bool LoadedBody::Load(const uint8_t* bytes, size_t size)
{
    Release();
    Serialization::PackageMemoryStream stream(bytes, size);
    Serialization::LoadResult result;
    Serialization::LoadPackageOwned(result, Platform::GetDefaultAllocator(), &stream, &m_block, nullptr);
    if (result.object == nullptr)
        return false;
    // The bytes name their own type, so the result may be another class. It is owned here and must
    // be freed before refusing.
    if (result.type != KilnUI::GetTexturePackageTypeInfo())
    {
        if (result.type == Serialization::GetTypeInfo<BLP::Package>())
            static_cast<BLP::Package*>(result.object)->~Package();
        Platform::GetDefaultAllocator()->Free(result.object);
        return false;
    }
    m_pPackage = static_cast<KilnUI::TexturePackage*>(result.object);
    return true;
}

bool UITextureTestLibrary::AcceptPackage(const uint8_t* header)
{
    uint64_t word = 0;
    // Copying avoids reading a 64-bit value through a byte pointer that may not be aligned for it.
    std::memcpy(&word, header + 40, sizeof(word));
    return word == 0;
}

PackageFiles::PackageFiles()
{
    KilnUI::RegisterTexturePackageTypes();
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/aurevant-uitex-XXXXXX";
    // If no folder could be made, m_folder stays empty and the destructor's name check skips the
    // removal.
    if (char* made = ::mkdtemp(pattern.data()))
        m_folder = made;
}

PackageFiles::~PackageFiles()
{
    loader.Shutdown();
    if (m_folder.find("aurevant-uitex-") != std::string::npos)
    {
        const std::string command = "rm -rf '" + m_folder + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", m_folder.c_str());
    }
}

BLP::PackageRecord* PackageFiles::WriteAndLoad(const std::string& name, const std::vector<uint8_t>& body,
                                               const std::vector<uint8_t>& bigData)
{
    std::vector<uint8_t> file(512, 0);
    std::memcpy(file.data(), "VLQBLP", 6);
    // For a body of 1000 bytes these are 512, 1000 and 1512: where the body starts, its size and
    // where the big data starts.
    const uint32_t fields[3] = {512, uint32_t(body.size()), uint32_t(512 + body.size())};
    std::memcpy(file.data() + 8, fields, sizeof(fields));
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), bigData.begin(), bigData.end());
    const std::string path = m_folder + "/" + name;
    {
        // The inner scope closes the stream, so the bytes are on file before the loader opens it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    // Widening byte by byte holds for ASCII paths.
    const std::u16string wide(path.begin(), path.end());
    const char16_t* list[] = {wide.c_str()};
    loader.LoadPackages(&library, list, 1);
    loader.WaitForLoads();
    loader.CloseFiles();
    return loader.FindRecord(BLP::HashPath(wide.c_str()));
}
} // namespace TexturePackageTest
