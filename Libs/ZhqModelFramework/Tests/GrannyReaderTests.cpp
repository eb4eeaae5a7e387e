// The kit's readers: bounds of the memory reader, files read through our file layer, and kit
// files written into buffers.
#include <cstring>
#include <fstream>
#include <iterator>

#include "ModelKit/Tests/KitTreeTesting.h"
#include "Platform/Allocator.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace GrannyReaderTests
{
// A missing file gives an empty vector and no failure here; the tests notice it by asserting on
// the size or on the file read from the bytes.
std::vector<uint8_t> Fixture(const char* name)
{
    std::ifstream in(std::string(AUREVANT_KIT_FIXTURES) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(GrannyReaderTest, MemoryReaderStaysInsideItsBlock)
{
    uint8_t block[16];
    // Values 1 to 16 never equal the 0xEE filler used below, so a copied byte cannot pass for an
    // untouched one.
    for (int i = 0; i < 16; ++i)
        block[i] = uint8_t(i + 1);
    Granny::MemoryReader reader{};
    reader.buffer.Attach(block, sizeof(block), sizeof(block));
    struct Case
    {
        int32_t offset;
        int32_t count;
        int32_t copied;
    };
    // A read is cut at the end of the block: 16 bytes from offset 12 leave 4. Starting at the end,
    // a negative offset, and a zero or negative count all copy nothing.
    const Case cases[] = {{0, 16, 16}, {12, 16, 4}, {16, 16, 0}, {-1, 16, 0}, {4, 0, 0}, {4, -3, 0}, {15, 1, 1}};
    for (const Case& c : cases)
    {
        // Twice the size of the block, so the byte after a full read of 16 still lies inside the
        // array.
        uint8_t out[32];
        std::memset(out, 0xEE, sizeof(out));
        EXPECT_EQ(Granny::MemoryReadAtMost(&reader.header, c.offset, c.count, out), c.copied) << c.offset;
        if (c.copied > 0)
        {
            EXPECT_EQ(out[0], block[c.offset]);
        }
        // Looks at the first byte that should be untouched: out[4] after a copy of 4, out[0] when
        // nothing was copied.
        EXPECT_EQ(out[c.copied > 0 ? c.copied : 0], 0xEE) << "wrote past the count";
    }
    int32_t size = 0;
    EXPECT_TRUE(Granny::GetMemoryReaderSize(&reader.header, &size));
    EXPECT_EQ(size, 16);
}

TEST(GrannyReaderTest, FilesReadFromMemoryAndThroughTheFileLayer)
{
    // Installs the file opener that ReadEntireFile depends on further down.
    ASSERT_TRUE(Granny::Initialize());
    EXPECT_EQ(Granny::ReadFileFromMemory(nullptr, 0), nullptr);
    // A real address, so the refusals below come from the size or the content and not from a null
    // pointer.
    const uint8_t nothing[1] = {};
    EXPECT_EQ(Granny::ReadFileFromMemory(nothing, 0), nullptr);
    EXPECT_EQ(Granny::ReadFileFromMemory(nothing, 1), nullptr);

    EXPECT_EQ(Granny::OpenFileReader("/nonexistent/Unit.mkit"), nullptr);
    EXPECT_EQ(ModelKit::ReadEntireFile("/nonexistent/Unit.mkit"), nullptr);

    const std::string path = std::string(AUREVANT_KIT_FIXTURES) + "/unit.mkit";
    const std::vector<uint8_t> bytes = Fixture("unit.mkit");
    // Shows that the fixture was found and that size - 10 below is a valid offset.
    ASSERT_GT(bytes.size(), 64u);
    granny_file_reader* reader = Granny::OpenFileReader(path.c_str());
    ASSERT_NE(reader, nullptr);
    int32_t size = 0;
    EXPECT_TRUE(reader->GetReaderSizeCallback(reader, &size));
    EXPECT_EQ(size_t(size), bytes.size());
    uint8_t tail[64];
    EXPECT_EQ(reader->ReadAtMostCallback(reader, size - 10, 64, tail), 10); // end of file: the shorter count
    EXPECT_EQ(0, std::memcmp(tail, bytes.data() + size - 10, 10));
    EXPECT_EQ(reader->ReadAtMostCallback(reader, -1, 4, tail), 0);
    // A reader is closed through its own callback, as the matching close belongs to whoever opened
    // it.
    reader->CloseFileReaderCallback(reader);

    granny_file* fromDisk = ModelKit::ReadEntireFile(path.c_str()); // the installed opener
    granny_file* fromMemory = Granny::ReadFileFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(fromDisk, nullptr);
    ASSERT_NE(fromMemory, nullptr);
    // Both routes must give the same tree. The files are freed only after the comparison has
    // walked them.
    KitTesting::ExpectTreesEqual(*ModelKit::GetFileInfo(fromDisk), *ModelKit::GetFileInfo(fromMemory));
    Granny::FreeFile(fromDisk);
    Granny::FreeFile(fromMemory);
    // Freeing null is allowed and does nothing.
    Granny::FreeFile(nullptr);
}

TEST(GrannyReaderTest, PythonWrittenFileReadsAsDescribed)
{
    const std::vector<uint8_t> bytes = Fixture("unit.mkit");
    granny_file* file = Granny::ReadFileFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(ModelKit::IsModFile(file));
    // The same content as the kit's own sample tree, written independently.
    KitTesting::SampleTree tree;
    const granny_file_info& info = *ModelKit::GetFileInfo(file);
    EXPECT_EQ(std::string(info.Models[0]->Name), "Archer");
    EXPECT_EQ(info.Models[0]->InitialPlacement.Position[2], 3.0f);
    // Compares pointers: the model must refer to the same skeleton object as the file's list, not
    // to a second copy.
    EXPECT_EQ(info.Models[0]->Skeleton, info.Skeletons[0]);
    // The counts are asserted before use because the lines below index up to the last element.
    ASSERT_EQ(info.Skeletons[0]->BoneCount, 3);
    EXPECT_EQ(std::string(info.Skeletons[0]->Bones[2].Name), "Head");
    EXPECT_EQ(info.Skeletons[0]->Bones[2].ParentIndex, 1);
    EXPECT_EQ(info.Skeletons[0]->Bones[1].LocalTransform.Position[1], 1.5f);
    EXPECT_EQ(info.Skeletons[0]->Bones[0].LocalTransform.Flags, 7u);
    EXPECT_EQ(info.Skeletons[0]->Bones[2].LODError, 0.125f);
    ASSERT_EQ(info.AnimationCount, 2);
    const granny_animation& idle = *info.Animations[0];
    EXPECT_EQ(idle.TimeStep, 0.25f);
    ASSERT_EQ(idle.TrackGroupCount, 3);
    EXPECT_EQ(idle.TrackGroups[0]->Flags, 5u);
    EXPECT_EQ(idle.TrackGroups[0]->TransformLODErrors[2], 1.0f);
    ASSERT_EQ(idle.TrackGroups[0]->TransformTracks[0].KeyframeCount, 5);
    EXPECT_EQ(idle.TrackGroups[0]->TransformTracks[0].Keyframes[4].Position[2], 12.0f);
    EXPECT_EQ(idle.TrackGroups[0]->TransformTracks[2].Keyframes[1].Time, 0.5f);
    EXPECT_EQ(info.Meshes[1]->PrimaryTopology->Index16Count, 96);
    // The std::string makes this compare characters; two plain char pointers would be compared by
    // address.
    EXPECT_EQ(info.Textures[1]->FromFileName, std::string("Archer_Normal.dds"));
    EXPECT_EQ(info.ExporterInfo->ExporterBuildNumber, 9);
    Granny::FreeFile(file);
}

TEST(GrannyReaderTest, WrittenTreesReadBackAndFailuresLeaveTheBufferAlone)
{
    const std::vector<uint8_t> bytes = Fixture("unit.mkit");
    granny_file* file = Granny::ReadFileFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(file, nullptr);
    // Starts with no room, so writing has to grow the buffer.
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    Granny::WriteFileInfoToBuffer(buffer, ModelKit::GetFileInfo(file));
    ASSERT_GT(buffer.Size(), 0u);
    granny_file* again = Granny::ReadFileFromMemory(buffer.Data(), buffer.Size());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(ModelKit::IsModFile(again));
    // The first tree is the source of the second, so both files stay alive until the comparison is
    // done.
    KitTesting::ExpectTreesEqual(*ModelKit::GetFileInfo(file), *ModelKit::GetFileInfo(again));
    Granny::FreeFile(again);
    Granny::FreeFile(file);

    KitTesting::SampleTree tree;
    // Makes bone 2 its own parent, so the writer has to refuse the tree.
    tree.bones[2].ParentIndex = 2; // no file may hold this
    Platform::MemoryBuffer kept(Platform::GetDefaultAllocator(), 16);
    // Bytes already present tell an untouched buffer from one that was cleared or half written.
    kept.Append("keep", 4);
    Granny::WriteFileInfoToBuffer(kept, &tree.info);
    // Asserted first, because the comparison below reads four bytes.
    ASSERT_EQ(kept.Size(), 4u);
    EXPECT_EQ(0, std::memcmp(kept.Data(), "keep", 4));
    Granny::WriteFileInfoToBuffer(kept, nullptr);
    EXPECT_EQ(kept.Size(), 4u);

    // A buffer that cannot grow (caller memory) stays as it was as well.
    uint8_t small[8] = {1, 2, 3};
    Platform::MemoryBuffer fixed(small, sizeof(small));
    // This tree is valid, so the refusal can come only from the lack of room in the eight bytes.
    KitTesting::SampleTree sound;
    Granny::WriteFileInfoToBuffer(fixed, &sound.info);
    EXPECT_EQ(fixed.Size(), 0u);
    // The size alone would miss bytes written and then rolled back, so the caller's memory is
    // checked too.
    EXPECT_EQ(small[2], 3);
}
} // namespace GrannyReaderTests
