// Writes the run tree's leader pictures: one package of two pictures, "LEADER_PICTURE_CALM" and
// "LEADER_PICTURE_GREETING", each 8 x 12 texels of format 28 in two bands of plain colour (the
// colours Data/Headless/check_pictures.py looks for on the diplomacy screen).
//
//     LeaderArtWriter <package file>
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/LeaderFallbackEntry.h"
#include "BLP/Package/Hash.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/PackageReflection.h"
#include "PackageTool/PackageAssembler.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Each picture holds 8 * 12 texels of four bytes, 384 bytes in all. An even height keeps the two
// bands equal.
constexpr uint32_t kWidth = 8, kHeight = 12, kFormat = 28;
// The body starts at this file offset. The fields set in main fill the first 20 bytes, and the
// rest of the header stays zero.
constexpr uint32_t kHeaderBytes = 512;

struct Picture
{
    const char* entry;
    const char* texture;
    uint8_t top[3], bottom[3];
};
// Keep in step with the colours of Data/Headless/check_pictures.py.
constexpr Picture kPictures[] = {
    {"LEADER_PICTURE_CALM", "leader_calm", {70, 130, 180}, {230, 200, 90}},
    {"LEADER_PICTURE_GREETING", "leader_greeting", {200, 70, 60}, {60, 170, 110}},
};

// Returns the rows from top to bottom with no padding between them, so the vector's size is also
// the texture's m_nSize.
std::vector<uint8_t> Bands(const Picture& picture)
{
    std::vector<uint8_t> texels;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            // Rows 0 to 5 take the top colour and rows 6 to 11 the bottom one.
            const uint8_t* colour = y < kHeight / 2 ? picture.top : picture.bottom;
            texels.insert(texels.end(), {colour[0], colour[1], colour[2], 255});
        }
    return texels;
}

// Copies the value in the machine's own byte order. There is no bounds check: at + sizeof value
// must lie within bytes. Callers spell out T, which fixes the width of the field.
template <class T> void Put(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: LeaderArtWriter <package file>\n");
        return 2;
    }
    BLP::RegisterPackageDescriptors();
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    std::vector<uint8_t> bigData;
    // Position in m_Textures of the texture added in the current pass; it holds as long as each
    // pass adds exactly one.
    uint16_t index = 0;
    for (const Picture& picture : kPictures)
    {
        // Blocks start 16-aligned, as the loader expects them.
        while (bigData.size() % 16 != 0)
            bigData.push_back(0);
        const std::vector<uint8_t> texels = Bands(picture);
        BLP::TextureEntry& texture = *package.m_Textures.PushBack();
        texture.m_Name.Assign(picture.texture);
        texture.m_nNameHash = BLP::HashName(picture.texture);
        texture.m_TextureClass.Assign("Model");
        texture.m_eFormat = kFormat;
        texture.m_nWidth = kWidth;
        texture.m_nHeight = kHeight;
        texture.m_nDepth = 1;
        texture.m_nArraySize = 1;
        texture.m_nMips = 1;
        texture.m_nSize = uint32_t(texels.size());
        // Counted from the start of the big data, not of the file, and taken before the texels are
        // appended: 0 for the first picture, 384 for the second.
        texture.m_nOffset = bigData.size();
        bigData.insert(bigData.end(), texels.begin(), texels.end());

        // The package keeps only a pointer to the entry, so the entry must outlive the
        // AssemblePackage call below.
        auto* entry = new LeaderFallbackPackage_Entry();
        entry->m_Name.Assign(picture.entry);
        entry->m_nNameHash = BLP::HashName(picture.entry);
        entry->h_tx = index++;
        BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
        element.nNameHash = entry->m_nNameHash;
        element.pEntry = entry;
    }
    std::vector<uint8_t> body;
    std::string error;
    if (!PackageTool::AssemblePackage(body, &package, Serialization::GetTypeInfo<BLP::Package>(), {}, &error))
    {
        std::fprintf(stderr, "LeaderArtWriter: the package was not written: %s\n", error.c_str());
        return 1;
    }
    // The file: a header naming the body's place and size and where the big data begins, the
    // body, then the big data.
    std::vector<uint8_t> file(kHeaderBytes, 0);
    // Copies six characters without a terminator; bytes 6 and 7 stay zero.
    std::memcpy(file.data(), "VLQBLP", 6);
    Put<uint32_t>(file, 8, kHeaderBytes);
    Put<uint32_t>(file, 12, uint32_t(body.size()));
    // With a body of 1,000 bytes, the big data begins at 1,512.
    Put<uint32_t>(file, 16, uint32_t(kHeaderBytes + body.size()));
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), bigData.begin(), bigData.end());

    const std::filesystem::path path(argv[1]);
    // Taking an error code keeps create_directories from throwing; if the folder is still missing,
    // opening the file fails and the test below reports it.
    std::error_code made;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), made);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!out)
    {
        std::fprintf(stderr, "LeaderArtWriter: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
