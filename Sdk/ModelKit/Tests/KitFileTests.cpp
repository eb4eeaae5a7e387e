// Kit files: a tree written by the kit reads back equal; trees the reader would refuse are
// refused by the writer; damaged headers, tables and counts are refused whole.
#include <cmath>
#include <cstring>
#include <functional>

#include "ModelKit/Tests/KitTreeTesting.h"

namespace KitFileTests
{
using Bytes = std::vector<uint8_t>;

// Writes sample trees to kit files in memory, reads them back and compares, then checks that bad
// trees and damaged bytes are refused. The helpers find a section through the file's table, so a
// damage case can patch one field in a copy of a good file and expect a null read. They repeat the
// file layout as plain numbers: the section count at byte 16, the table at byte 32, 20 bytes per
// entry. A change of format must be carried into these helpers and the offsets in the cases.
uint32_t WordAt(const Bytes& b, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

void SetWord(Bytes& b, size_t offset, uint32_t v)
{
    std::memcpy(b.data() + offset, &v, 4);
}

// The table entry of a section kind (1 strings ... 5 animations).
size_t EntryOf(const Bytes& b, uint32_t kind)
{
    // An entry holds its kind at 0, offset at 4, size at 8 and loaded flag at 12, in the order of
    // SectionHeader. The third entry starts at 32 + 2 * 20 = 72.
    const uint32_t count = WordAt(b, 16);
    for (uint32_t i = 0; i < count; ++i)
        if (WordAt(b, 32 + i * 20) == kind)
            return 32 + i * 20;
    // ADD_FAILURE marks the test as failed but does not leave it, so the caller carries on with
    // entry offset 0.
    ADD_FAILURE() << "no section of kind " << kind;
    return 0;
}

size_t SectionOffset(const Bytes& b, uint32_t kind)
{
    return WordAt(b, EntryOf(b, kind) + 4);
}

struct FileDeleter
{
    // unique_ptr skips its deleter when it holds null, so a refused read needs no special
    // handling.
    void operator()(ModelKit::File* f) const { ModelKit::FreeFile(f); }
};
using FilePtr = std::unique_ptr<ModelKit::File, FileDeleter>;

FilePtr Read(const Bytes& b)
{
    return FilePtr(ModelKit::ReadFileFromBytes(b.data(), b.size()));
}

TEST(KitFileTest, WrittenTreeReadsBackEqualWithLinksAndTag)
{
    KitTesting::SampleTree tree;
    const Bytes bytes = KitTesting::WriteTree(tree.info);
    ASSERT_FALSE(bytes.empty());
    FilePtr file = Read(bytes);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(ModelKit::IsModFile(file.get()));
    ModelKit::FileInfo* info = ModelKit::GetModFileInfo(file.get());
    ASSERT_NE(info, nullptr);
    KitTesting::ExpectTreesEqual(tree.info, *info);
    // Compares pointers, not values: the model must link to the very skeleton in the list, not to
    // an equal copy.
    EXPECT_EQ(info->Models[0]->Skeleton, info->Skeletons[0]);
    EXPECT_TRUE(ModelKit::FileContains(file.get(), info->Animations[0]));
    EXPECT_FALSE(ModelKit::FileContains(file.get(), &tree));

    // The reader copied the block: the caller may drop it at once.
    Bytes scratch = bytes;
    FilePtr copy = Read(scratch);
    // Overwriting the block, while it is still allocated, makes any string or keyframe that still
    // pointed into it compare unequal.
    std::memset(scratch.data(), 0xCD, scratch.size());
    KitTesting::ExpectTreesEqual(tree.info, *ModelKit::GetFileInfo(copy.get()));

    // Tag 0 makes a standard file: GetModFileInfo must refuse it while GetFileInfo still returns
    // its tree.
    const Bytes standard = KitTesting::WriteTree(tree.info, 0);
    FilePtr plain = Read(standard);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(ModelKit::IsModFile(plain.get()));
    EXPECT_EQ(ModelKit::GetModFileInfo(plain.get()), nullptr);
    EXPECT_NE(ModelKit::GetFileInfo(plain.get()), nullptr);
}

TEST(KitFileTest, WriterRefusesTreesTheReaderWouldRefuse)
{
    const std::pair<const char*, std::function<void(KitTesting::SampleTree&)>> cases[] = {
        {"bone parent is itself", [](KitTesting::SampleTree& t) { t.bones[1].ParentIndex = 1; }},
        {"bone parent after it", [](KitTesting::SampleTree& t) { t.bones[0].ParentIndex = 2; }},
        {"negative bone count", [](KitTesting::SampleTree& t) { t.skeleton.BoneCount = -1; }},
        {"bone count without bones", [](KitTesting::SampleTree& t) { t.skeleton.Bones = nullptr; }},
        {"model skeleton not in the file",
         [](KitTesting::SampleTree& t) {
             // Static because the tree is written after this lambda has returned, when a local
             // skeleton would be gone.
             static ModelKit::Skeleton s_other{};
             t.model.Skeleton = &s_other;
         }},
        {"keyframes missing", [](KitTesting::SampleTree& t) { t.tracks[1].Keyframes = nullptr; }},
        {"null animation entry", [](KitTesting::SampleTree& t) { t.animationPointers[0] = nullptr; }},
    };
    for (const auto& [name, damage] : cases)
    {
        // A fresh tree for each case, so that one case's damage cannot cause the refusal in the
        // next.
        KitTesting::SampleTree tree;
        damage(tree);
        EXPECT_TRUE(KitTesting::WriteTree(tree.info).empty()) << name;
    }
    // Only the section count is out of range here; the block size is well above the minimum of 16.
    EXPECT_EQ(ModelKit::BeginFile(0, 0, ModelKit::GetPlatformMagic(), 0x10000), nullptr);
    KitTesting::SampleTree tree;
    EXPECT_EQ(ModelKit::BeginFileDataTreeWriting(nullptr, &tree.info, 0, 0), nullptr);
}

TEST(KitFileTest, DamagedHeadersTablesAndCountsAreRefused)
{
    KitTesting::SampleTree tree;
    const Bytes good = KitTesting::WriteTree(tree.info);
    // The undamaged file must read first, otherwise the refusals below would prove nothing.
    ASSERT_NE(Read(good), nullptr);
    const size_t skeletons = SectionOffset(good, 3);
    const size_t animations = SectionOffset(good, 5);
    // The keyframe count of this track is the word at firstTrack + 4, which two cases below
    // overwrite.
    const size_t firstTrack = animations + 20 + 16 + 12; // group 0: name, flags, 3 LOD errors, track count
    // Bone records start 16 bytes into the skeleton section and are 144 bytes long with the parent
    // at 4, so 16 + 144 + 4 is the parent of bone 1. A keyframe count of 0x00100000 at 32 bytes
    // each asks for 32 MiB, and 0xFFFFFFFF is -1 when taken as a signed count.
    const std::pair<const char*, std::function<void(Bytes&)>> cases[] = {
        {"magic", [](Bytes& b) { b[0] = 'X'; }},
        {"format version", [](Bytes& b) { SetWord(b, 4, 2); }},
        {"platform magic", [](Bytes& b) { SetWord(b, 12, 0x3233454C); }},
        {"65 sections", [](Bytes& b) { SetWord(b, 16, 65); }},
        {"header size", [](Bytes& b) { SetWord(b, 24, WordAt(b, 24) + 20); }},
        {"total size past the block", [](Bytes& b) { SetWord(b, 20, uint32_t(b.size()) + 4); }},
        {"section past the end", [](Bytes& b) { SetWord(b, EntryOf(b, 5) + 8, WordAt(b, EntryOf(b, 5) + 8) + 4); }},
        {"section offset 0xFFFFFFFF", [](Bytes& b) { SetWord(b, EntryOf(b, 2) + 4, 0xFFFFFFFFu); }},
        {"overlapping sections", [](Bytes& b) { SetWord(b, EntryOf(b, 4) + 4, WordAt(b, EntryOf(b, 3) + 4)); }},
        {"unaligned section", [](Bytes& b) { SetWord(b, EntryOf(b, 5) + 4, WordAt(b, EntryOf(b, 5) + 4) + 2); }},
        {"two info sections", [](Bytes& b) { SetWord(b, EntryOf(b, 3), 2); }},
        {"structured section not loaded", [](Bytes& b) { SetWord(b, EntryOf(b, 4) + 12, 0); }},
        {"strings without a final zero",
         [](Bytes& b) {
             // Offset plus size minus 1 is the section's last byte, the zero that ends the last
             // string. Without it a string could run on past the section.
             const size_t e = EntryOf(b, 1);
             b[WordAt(b, e + 4) + WordAt(b, e + 8) - 1] = 'x';
         }},
        {"string reference past the strings", [skeletons](Bytes& b) { SetWord(b, skeletons + 4, 0x7FFFFFF0u); }},
        {"bone count above 65535", [skeletons](Bytes& b) { SetWord(b, skeletons + 12, 70000); }},
        {"bone parent is itself", [skeletons](Bytes& b) { SetWord(b, skeletons + 16 + 144 + 4, 1); }},
        {"bone parent below -1", [skeletons](Bytes& b) { SetWord(b, skeletons + 16 + 4, uint32_t(-2)); }},
        {"keyframe count beyond the section", [firstTrack](Bytes& b) { SetWord(b, firstTrack + 4, 0x00100000); }},
        {"keyframe count 0xFFFFFFFF", [firstTrack](Bytes& b) { SetWord(b, firstTrack + 4, 0xFFFFFFFFu); }},
        {"animation count 0xFFFFFFFF", [animations](Bytes& b) { SetWord(b, animations, 0xFFFFFFFFu); }},
    };
    for (const auto& [name, damage] : cases)
    {
        // Each case damages its own copy, so a refusal comes from that one change.
        Bytes bytes = good;
        damage(bytes);
        EXPECT_EQ(Read(bytes), nullptr) << name;
    }
}
} // namespace KitFileTests

namespace KitFileTests
{
// A bone record ("CameraInfo" with its "FOV") and curve tracks ("FOV", "visibility") on top of
// the sample tree.
struct ExtrasTree : KitTesting::SampleTree
{
    // These arrays are members so that they live as long as the tree whose pointers lead to them.
    // A memberwise copy of the tree would still point into the original.
    ModelKit::ExtendedMember members[2] = {{"FOV", 0.75f}, {"Near", 2.0f}};
    ModelKit::ExtendedRecord records[1] = {{"CameraInfo", 2, members}};
    ModelKit::ExtendedRecords list{1, records};
    ModelKit::CurveKey fovKeys[3] = {{0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 0.25f}};
    ModelKit::CurveKey visibilityKeys[2] = {{0.0f, 0.0f}, {0.6f, 1.0f}};
    ModelKit::CurveTrack curves[2] = {{"Head", "FOV", 3, fovKeys}, {"Spine", "visibility", 2, visibilityKeys}};

    ExtrasTree()
    {
        // The marker type is what lets the kit recognise the object as named records; data of
        // another type is left to the caller.
        bones[2].ExtendedData = {ModelKit::ExtendedRecordsType(), &list};
        // Group 0 gets no curves, which the lookup test relies on for its null result.
        groups[1].CurveTrackCount = 2;
        groups[1].CurveTracks = curves;
    }
};

TEST(KitFileTest, BoneRecordsAndCurveTracksReadBack)
{
    ExtrasTree tree;
    const Bytes bytes = KitTesting::WriteTree(tree.info);
    ASSERT_FALSE(bytes.empty());
    FilePtr file = Read(bytes);
    ASSERT_NE(file, nullptr);
    const ModelKit::Skeleton& skeleton = *file->Info->Skeletons[0];
    EXPECT_EQ(ModelKit::FindExtendedRecord(skeleton.Bones[1].ExtendedData, "CameraInfo"), nullptr);
    const ModelKit::ExtendedRecord* camera = ModelKit::FindExtendedRecord(skeleton.Bones[2].ExtendedData, "CameraInfo");
    ASSERT_NE(camera, nullptr);
    // The -1 shows below that a failed lookup leaves the output untouched.
    float fov = 0.0f, missing = -1.0f;
    EXPECT_TRUE(ModelKit::GetExtendedFloat(*camera, "FOV", &fov));
    EXPECT_EQ(fov, 0.75f);
    EXPECT_FALSE(ModelKit::GetExtendedFloat(*camera, "Far", &missing));
    EXPECT_EQ(missing, -1.0f);

    const ModelKit::TrackGroup* group = file->Info->Animations[0]->TrackGroups[1];
    EXPECT_EQ(ModelKit::FindCurveTrack(file->Info->Animations[0]->TrackGroups[0], nullptr, "FOV"), nullptr);
    const ModelKit::CurveTrack* track = ModelKit::FindCurveTrack(group, nullptr, "FOV");
    ASSERT_NE(track, nullptr);
    // The curve name exists in this group but belongs to Spine, so both names have to match.
    EXPECT_EQ(ModelKit::FindCurveTrack(group, "Root", "visibility"), nullptr);
    ASSERT_NE(ModelKit::FindCurveTrack(group, "Spine", "visibility"), nullptr);
    // Time 0.25 lies halfway between keys 0.5 and 1.0, giving 0.75; time 0.75 lies halfway between
    // 1.0 and 0.25, giving 0.625. Times -1 and 3 take the end values, and the fallback of 9 must
    // not appear.
    const struct
    {
        float time, value;
    } cases[] = {{-1.0f, 0.5f}, {0.0f, 0.5f}, {0.25f, 0.75f}, {0.75f, 0.625f}, {1.0f, 0.25f}, {3.0f, 0.25f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ModelKit::EvaluateCurveTrack(*track, c.time, 9.0f), c.value) << c.time;
    const ModelKit::CurveTrack empty{"Head", "FOV", 0, nullptr};
    EXPECT_EQ(ModelKit::EvaluateCurveTrack(empty, 0.5f, 9.0f), 9.0f);
}

TEST(KitFileTest, TreesWithoutExtrasKeepTheirBytesAndBadExtrasAreRefused)
{
    KitTesting::SampleTree plain;
    const Bytes bytes = KitTesting::WriteTree(plain.info);
    for (uint32_t i = 0; i < WordAt(bytes, 16); ++i)
        EXPECT_NE(WordAt(bytes, 32 + i * 20), 8u) << "an extras section without extras";

    ExtrasTree unsorted;
    // Swaps whole keys, so the times run 1.0, 0.5, 0.0 and the writer must refuse the tree.
    std::swap(unsorted.fovKeys[0], unsorted.fovKeys[2]);
    EXPECT_TRUE(KitTesting::WriteTree(unsorted.info).empty());

    // Key times out of order or NaN in the file itself: the reader refuses the whole file.
    for (const float time : {-5.0f, std::nanf("")})
    {
        ExtrasTree tree;
        Bytes damaged = KitTesting::WriteTree(tree.info);
        ASSERT_FALSE(damaged.empty());
        const size_t extras = SectionOffset(damaged, 8);
        const uint32_t size = WordAt(damaged, EntryOf(damaged, 8) + 8);
        // The last track's second key time sits 8 bytes before the section's end.
        uint32_t word;
        // Copies the bits of the float, so NaN reaches the file as it is. The key before it is at
        // 0.0, which puts -5 out of order; NaN compares false with everything, so a plain "less
        // than the previous" test would let it through.
        std::memcpy(&word, &time, 4);
        SetWord(damaged, extras + size - 8, word);
        EXPECT_EQ(Read(damaged), nullptr) << time;
    }
}
} // namespace KitFileTests
