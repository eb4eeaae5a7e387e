// Kit files come from mods: cut, damaged and lying files are refused or read safely, never a
// crash, and a file that is accepted can be used all the way through (ASan and UBSan watch).
#include <cstring>
#include <fstream>
#include <iterator>

#include "Platform/Allocator.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

#include <gtest/gtest.h>

namespace HostileKitFileTests
{
using Bytes = std::vector<uint8_t>;

Bytes Fixture(const char* name)
{
    std::ifstream in(std::string(AUREVANT_KIT_FIXTURES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void SetWord(Bytes& b, size_t offset, uint32_t v)
{
    std::memcpy(b.data() + offset, &v, 4);
}

uint32_t WordAt(const Bytes& b, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

// Walks everything an accepted file offers, as the program would.
void UseFile(granny_file* file)
{
    const granny_file_info& info = *ModelKit::GetFileInfo(file);
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    Granny::WriteFileInfoToBuffer(buffer, &info);
    for (int32_t a = 0; a < info.AnimationCount; ++a)
        for (int32_t m = 0; m < info.ModelCount; ++m)
        {
            granny_controlled_animation record{};
            if (Granny::BindAnimationToModel(info.Animations[a], info.Models[m], &record))
                Granny::ReleaseControlledAnimation(&record);
        }
    Granny::FreeFile(file);
}

TEST(HostileKitFileTest, EveryPrefixOfAFileIsRefused)
{
    ASSERT_TRUE(Granny::Initialize());
    for (const char* name : {"unit.mkit", "dropped.mkit"})
    {
        const Bytes bytes = Fixture(name);
        ASSERT_GT(bytes.size(), 100u);
        for (size_t n = 0; n < bytes.size(); ++n)
            EXPECT_EQ(Granny::ReadFileFromMemory(bytes.data(), n), nullptr) << name << " cut at " << n;
        granny_file* whole = Granny::ReadFileFromMemory(bytes.data(), bytes.size());
        ASSERT_NE(whole, nullptr) << name;
        UseFile(whole);
    }
}

TEST(HostileKitFileTest, HeaderAndSectionTableFieldsThatLieAreRefused)
{
    ASSERT_TRUE(Granny::Initialize());
    const Bytes good = Fixture("unit.mkit");
    const uint32_t sections = WordAt(good, 16);
    for (size_t offset = 0; offset < 32 + sections * 20; offset += 4)
    {
        if (offset == 8 || offset == 28)
            continue; // the file-type tag takes any value; the last word is reserved
        const size_t field = offset < 32 ? offset : (offset - 32) % 20;
        const bool bulkExpanded = offset >= 32 && field == 16 && WordAt(good, offset - 16) >= 6;
        for (uint32_t value : {0xFFFFFFFFu, uint32_t(good.size()) + 4})
        {
            Bytes bytes = good;
            SetWord(bytes, offset, value);
            granny_file* file = Granny::ReadFileFromMemory(bytes.data(), bytes.size());
            if (bulkExpanded && file != nullptr)
            {
                UseFile(file); // a dropped bulk section may claim any size
                continue;
            }
            EXPECT_EQ(file, nullptr) << "word at " << offset << " set to " << value;
            if (file)
                Granny::FreeFile(file);
        }
    }
}

TEST(HostileKitFileTest, AnyWordOfTheBodySetToExtremesIsReadSafely)
{
    ASSERT_TRUE(Granny::Initialize());
    const Bytes good = Fixture("unit.mkit");
    uint32_t accepted = 0;
    for (size_t offset = 0; offset + 4 <= good.size(); offset += 4)
        for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, uint32_t(good.size())})
        {
            Bytes bytes = good;
            SetWord(bytes, offset, value);
            if (granny_file* file = Granny::ReadFileFromMemory(bytes.data(), bytes.size()))
            {
                ++accepted; // floats and flags may take any value
                UseFile(file);
            }
        }
    EXPECT_GT(accepted, 0u);
    ModelKit::FlushIdleBindings();
}
} // namespace HostileKitFileTests
