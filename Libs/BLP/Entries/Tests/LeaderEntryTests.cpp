// Leader entries: descriptors and composed names; a leader package written and loaded back
// through the loader bit for bit; the hair-buffer, black-cube and texture-reference rules;
// index checks on hostile values and damaged packages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/Hash.h"
#include "EntryTestSupport.h"
#include "LeaderEntryTestSupport.h"
#include "ModelPackageTestSupport.h"
#include "BLP/Tests/PackageTestSupport.h"

namespace LeaderEntryTests
{
using Node = LeaderHeadPackageEntry::RenderNode;
using Cube = Leader_LightRig_PackageEntry::Cube;

// Pins the layout that package files depend on: sizes, offsets and type names. A moved or renamed
// field fails here before it shows up as a package that no longer loads.
TEST(LeaderEntryDescriptors, NamesSizesTraitsBasesFieldsAndComposedNames)
{
    // Has to come first, since the lookups by name below find only registered descriptors.
    BLP::RegisterEntryDescriptors();
    const Reflection::TypeInfo* assetEntry = Serialization::GetTypeInfo<BLP::PackageAssetEntry>();
    // Offsets start at 48, where the base entry ends. Some members are deliberately absent from
    // the lists: ao_params fills the gap from the camera's end at 480 + 96 = 576 to 588, and a
    // hair layer's two taper values lie between 16 and 28.
    const EntryTest::DescriptorRow rows[] = {
        {Serialization::GetPackageEntryTypeInfo<LeaderFallbackPackage_Entry>(), "LeaderFallbackPackage_Entry", 56, 16,
         assetEntry, "h_tx@48"},
        {Serialization::GetPackageEntryTypeInfo<LeaderHeadPackageEntry>(), "LeaderHeadPackageEntry", 624, 16,
         assetEntry,
         "render_nodes@48 unwrap_render_nodes@72 transparent_render_nodes@96 shadow_nodes@120 "
         "bounding_verts@144 "
         "wig_passes@168 behavior_desc@192 game_cam_info@480 bigdata_strand_cps@588 "
         "uncompressed_texture_size@592 "
         "actual_texture_size@596 bloom_strength@600 bloom_threshold@604 extra_exposure_range@608 "
         "film_grain_strength@612 film_grain_tx_entry@616 has_film_grain@618"},
        {Serialization::GetTypeInfo<Node>(), "LeaderHeadPackageEntry::RenderNode", 232, 0, nullptr,
         "base_vert@0 start_index@4 n_prims@8 h_vb@12 h_ib@14 n_tx_entries@16 tx_entries@18 tx_slot_names@80 "
         "bone_transform_index@204 bone_transform_count@208 method_hash@212 translucency_color@216 "
         "force_transparency@228"},
        {Serialization::GetTypeInfo<LeaderHeadPackageEntry::WigPass>(), "LeaderHeadPackageEntry::WigPass", 104, 0,
         nullptr,
         "bone_transform_index@0 bone_transform_count@4 n_strands@8 n_segs@12 thickness@16 color@28 "
         "color2@40 "
         "accent_color@52 accent_color2@64 accent_mix@76 gloss_power@80 clump_width@88 n_hairs_per_clump@92"},
        {Serialization::GetTypeInfo<LeaderHeadPackageEntry::CamInfo>(), "LeaderHeadPackageEntry::CamInfo", 96, 0,
         nullptr,
         "film_gate_width@0 film_gate_height@4 focal_len@8 env_rotation_x@12 env_rotation_y@16 "
         "env_rotation_z@20 "
         "mat@32"},
        {Serialization::GetPackageEntryTypeInfo<Leader_LightRig_PackageEntry>(), "Leader_LightRig_PackageEntry", 88, 16,
         assetEntry, "environment_cube_handle@48 irradiance_cube_handle@52 strand_irradiance_cube_handle@56 lights@64"},
        {Serialization::GetTypeInfo<Leader_LightRig_PackageEntry::Light>(), "Leader_LightRig_PackageEntry::Light", 28,
         0, nullptr, "dir@0 intensity@12 casts_shadows@24"},
    };
    EntryTest::ExpectDescriptors(rows, std::size(rows));
    const Reflection::TypeInfo* head = Serialization::GetTypeInfo<LeaderHeadPackageEntry>();
    // Fields are picked by position in the list above: 6 is behavior_desc and 7 is game_cam_info.
    // A field added before them shifts these numbers.
    EXPECT_STREQ(head->fields[6].type->name.m_sz, "ZhqModelFramework::BehaviorDesc");
    EXPECT_STREQ(head->fields[7].type->name.m_sz, "LeaderHeadPackageEntry::CamInfo");

    // The fixed arrays of a node: element descriptors underneath, not vectors.
    const Reflection::TypeInfo* node = Serialization::GetTypeInfo<Node>();
    // Positions 6 and 7 are tx_entries and tx_slot_names. With 31 elements they take 31 x 2 = 62
    // and 31 x 4 = 124 bytes, which fits their offsets: 18 + 62 = 80 and 80 + 124 = 204.
    const Reflection::TypeInfo* slots = node->fields[6].type;
    const Reflection::TypeInfo* names = node->fields[7].type;
    EXPECT_STREQ(slots->name.m_sz, "uint16[31]");
    EXPECT_EQ(slots->size, 62u);
    EXPECT_EQ(slots->traits, uint32_t(Reflection::TRAIT_FIXED_ARRAY));
    EXPECT_EQ(slots->underlying, Serialization::GetTypeInfo<uint16_t>());
    EXPECT_STREQ(names->name.m_sz, "uint32[31]");
    EXPECT_EQ(names->size, 124u);
    EXPECT_EQ(names->underlying, Serialization::GetTypeInfo<uint32_t>());

    // The allocator is part of the vector's type name, so its spelling has to match character for
    // character.
    const std::string policy = "LinearAlloc::DefaultStatic<Serialization::StaticPackageAllocator<"
                               "Platform::StaticHeapAllocator<52, 0>>>";
    // Each element type used in a vector brings a chain of helper types: pointer, storage, 64-bit
    // pointer, block, vector and package vector. All six names are looked up for each of the four
    // elements, and the message tells which one is absent.
    for (const char* element : {"LeaderHeadPackageEntry::RenderNode", "LeaderHeadPackageEntry::WigPass", "ZhqVector3",
                                "Leader_LightRig_PackageEntry::Light"})
    {
        const std::string e = element;
        for (const std::string& name :
             {e + "*", "Ptr64Support::Storage<" + e + ">", "ptr64<" + e + ">", "LinearAlloc::LinearBlock<" + e + ">",
              "Types::Vector<" + e + ", " + policy + ">", "BLP::BLPVector<" + e + ">"})
            EXPECT_NE(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(name.c_str())), nullptr)
                << name;
    }
    // Field 3 of the rig is its lights. The package vector must derive from the plain vector of
    // the same element, allocator included.
    const Reflection::TypeInfo* lights = Serialization::GetTypeInfo<Leader_LightRig_PackageEntry>()->fields[3].type;
    EXPECT_STREQ(lights->name.m_sz, "BLP::BLPVector<Leader_LightRig_PackageEntry::Light>");
    ASSERT_NE(lights->base, nullptr);
    EXPECT_EQ(std::string(lights->base->name.m_sz),
              "Types::Vector<Leader_LightRig_PackageEntry::Light, " + policy + ">");
}

// Compares the raw bytes, so padding, fields outside the descriptor and the sign of zero count as
// well. It suits only types without pointers, because those differ between the heap and a loaded
// package.
template <class T> bool SameBytes(const T& a, const T& b)
{
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(T)) == 0;
}

// Also expects a filled vector's elements to lie in package memory, which shows they were loaded
// in place and not copied out. An empty vector is exempt, as it has no elements to place. A size
// mismatch leaves only this helper; the calling test goes on.
template <class T>
void ExpectSameElements(const BLP::BLPVector<T>& loaded, const BLP::BLPVector<T>& built, const char* what)
{
    ASSERT_EQ(loaded.Size(), built.Size()) << what;
    EXPECT_TRUE(loaded.Size() == 0 || Serialization::IsPackageMemory(loaded.Data())) << what;
    for (uint32_t i = 0; i < loaded.Size(); ++i)
        EXPECT_TRUE(SameBytes(loaded[i], built[i])) << what << " " << i;
}

// Gives null both when no entry has the name's hash and when the entry is of another class, so the
// cast is made only for an exact descriptor match.
template <class E> const E* Find(const BLP::Package& package, const char* name)
{
    const BLP::PackageAssetEntry* entry = package.FindEntry(BLP::HashName(name));
    return entry != nullptr && entry->GetTypeInfo() == Serialization::GetTypeInfo<E>() ? static_cast<const E*>(entry)
                                                                                       : nullptr;
}

// Compares a loaded package with a second heap build of the same sample. This works only while
// BuildSample gives the same values on every run.
TEST(LeaderEntryRoundTrip, EveryFieldComesBackBitForBitThroughTheLoader)
{
    BLP::RegisterEntryDescriptors();
    auto* built = new BLP::Package();
    LeaderEntryTest::BuildSample(*built);
    ASSERT_FALSE(LeaderEntryTest::SampleBytes().empty());
    ModelPackageTest::LoadedFile file;
    const BLP::Package* package = file.Load(LeaderEntryTest::SampleBytes(), "leaders.blp");
    ASSERT_NE(package, nullptr);

    for (const char* name : {"ActorA", "ActorB"})
    {
        SCOPED_TRACE(name);
        const auto* loaded = Find<LeaderHeadPackageEntry>(*package, name);
        const auto* source = Find<LeaderHeadPackageEntry>(*built, name);
        ASSERT_TRUE(loaded && source);
        // The first pointer-sized bytes of a polymorphic entry hold its operations table. In a
        // loaded entry it has to be the table its descriptor names, or virtual calls would go
        // astray.
        void* table = nullptr;
        std::memcpy(&table, static_cast<const void*>(loaded), sizeof(table));
        EXPECT_EQ(table, loaded->GetTypeInfo()->operations);
        ExpectSameElements(loaded->render_nodes, source->render_nodes, "render nodes");
        ExpectSameElements(loaded->unwrap_render_nodes, source->unwrap_render_nodes, "unwrap nodes");
        ExpectSameElements(loaded->transparent_render_nodes, source->transparent_render_nodes, "transparent nodes");
        ExpectSameElements(loaded->shadow_nodes, source->shadow_nodes, "shadow nodes");
        ExpectSameElements(loaded->bounding_verts, source->bounding_verts, "bounding points");
        ExpectSameElements(loaded->wig_passes, source->wig_passes, "hair layers");
        // The camera, the unlisted ao_params and every scalar and padding byte after it.
        EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(loaded) + 480, reinterpret_cast<const char*>(source) + 480,
                              624 - 480),
                  0);
        // The description holds a string and a vector, whose pointers differ between the two
        // packages. It is therefore compared by content, while the bytes from 480 on, after its
        // end, can be compared raw.
        const ZhqModelFramework::BehaviorDesc& behavior = loaded->behavior_desc;
        EXPECT_STREQ(behavior.m_Timelines.Name.c_str(), source->behavior_desc.m_Timelines.Name.c_str());
        EXPECT_EQ(behavior.m_SpecialBoneIDs.Size(), source->behavior_desc.m_SpecialBoneIDs.Size());
        EXPECT_EQ(behavior.m_nSlotCount, source->behavior_desc.m_nSlotCount);
        // Holds for ActorB too, whose hair index names no buffer: that means no hair and is not an
        // error.
        EXPECT_TRUE(loaded->CheckIndices(*package));
    }
    const auto* actor = Find<LeaderHeadPackageEntry>(*package, "ActorA");
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->render_nodes[0].n_tx_entries, 5u);
    EXPECT_EQ(actor->render_nodes[0].tx_entries[30], 0x7000u + 30) << "unused slots travel too";
    // The profile falls by 30 per step from 255, so element 7 is 255 - 210 = 45. Like taper_start
    // below, it is not among the descriptor's fields, yet it has to survive.
    EXPECT_EQ(actor->wig_passes[1].clump_profile[7], 255 - 210);
    EXPECT_EQ(actor->wig_passes[0].taper_start, 0.75f);
    EXPECT_EQ(actor->ao_params[1], 1.8f);
    EXPECT_EQ(actor->actual_texture_size, -1);
    EXPECT_TRUE(actor->HasFilmGrain());
    EXPECT_STREQ(actor->behavior_desc.m_Timelines.Name.c_str(), "Greeting");
    EXPECT_EQ(actor->behavior_desc.m_SpecialBoneIDs[0], 12);
    // The embedded description is used in place: its blocks lie in the package.
    EXPECT_TRUE(Serialization::IsPackageMemory(actor->behavior_desc.m_SpecialBoneIDs.Data()));
    EXPECT_TRUE(Serialization::IsPackageMemory(actor->behavior_desc.m_Timelines.Name.c_str()));
    // Compares addresses: the result must be the package's own element, not a copy of it.
    EXPECT_EQ(actor->GetStrandBuffer(*package), &package->m_StructuredBuffers[0]);
    // The background actor's hair index is at the structured-buffer count: no hair buffer.
    const auto* background = Find<LeaderHeadPackageEntry>(*package, "ActorB");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetStrandBuffer(*package), nullptr);

    const auto* still = Find<LeaderFallbackPackage_Entry>(*package, "StillA");
    ASSERT_NE(still, nullptr);
    // Covers bytes 48 to 55: everything after the base entry up to the full size of 56.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(still) + 48,
                          reinterpret_cast<const char*>(Find<LeaderFallbackPackage_Entry>(*built, "StillA")) + 48, 8),
              0);
    EXPECT_TRUE(still->CheckIndices(*package));

    const auto* rig = Find<Leader_LightRig_PackageEntry>(*package, "RigB");
    const auto* rigSource = Find<Leader_LightRig_PackageEntry>(*built, "RigB");
    ASSERT_TRUE(rig && rigSource);
    // Sixteen bytes from 48 take in the three cube handles and the four bytes before the lights
    // vector at 64. The vector itself holds a pointer and is compared by elements.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(rig) + 48, reinterpret_cast<const char*>(rigSource) + 48, 16),
              0);
    ExpectSameElements(rig->lights, rigSource->lights, "lights");
    // The handles are 2, 0 and 7 against three textures: the last valid one, the first one, and
    // one past the end.
    EXPECT_EQ(rig->GetCubeTexture(*package, Cube::Environment), &package->m_Textures[2]);
    EXPECT_EQ(rig->GetCubeTexture(*package, Cube::Irradiance), &package->m_Textures[0]);
    EXPECT_EQ(rig->GetCubeTexture(*package, Cube::StrandIrradiance), nullptr) << "the black cube";
    LeaderEntryTest::Exercise(*package);
    delete built; // LeakSanitizer: heap copies go, package memory is never freed
}

// Any handle at or above the texture count means the black cube; no single value is reserved for
// it. With one texture, 1 is already enough, as are 2 and the largest 32-bit value.
TEST(LeaderEntryRoundTrip, ARigWhoseCubesNameNoTextureLightsWithTheBlackCube)
{
    BLP::Package package;
    package.m_Textures.PushBack();
    Leader_LightRig_PackageEntry rig;
    rig.environment_cube_handle = 1;
    rig.irradiance_cube_handle = 0xFFFFFFFFu;
    rig.strand_irradiance_cube_handle = 2;
    for (Cube cube : {Cube::Environment, Cube::Irradiance, Cube::StrandIrradiance})
        EXPECT_EQ(rig.GetCubeTexture(package, cube), nullptr);
    // A rig with untouched handles names texture 0, so a rig that wants the black cube has to set
    // an out-of-range handle itself.
    Leader_LightRig_PackageEntry constructed;
    EXPECT_EQ(constructed.GetCubeTexture(package, Cube::Environment), &package.m_Textures[0])
        << "a new rig names the first texture, not the black cube";
}

// Changes one thing at a time in a valid ActorA and compares the verdict of CheckIndices. Values
// just inside a limit stand beside values just outside it, so both a missing and an overly strict
// check show.
TEST(LeaderEntryChecks, HostileIndicesAreRefused)
{
    BLP::Package package;
    LeaderEntryTest::BuildSample(package);
    // Find returns a const pointer, but the entry was created non-const on the heap, so writing
    // through the cast is allowed.
    auto* actor = const_cast<LeaderHeadPackageEntry*>(Find<LeaderHeadPackageEntry>(package, "ActorA"));
    ASSERT_NE(actor, nullptr);
    // The unchanged sample must pass, or the refusals below would prove nothing.
    ASSERT_TRUE(actor->CheckIndices(package));
    struct Case
    {
        // The label is printed on failure. The lambdas capture nothing and so convert to the plain
        // function pointer below; everything they change arrives as an argument.
        const char* what;
        void (*apply)(LeaderHeadPackageEntry& entry, Node& node);
        bool accepted;
    };
    // A node has 31 slots and the sample six blobs. A count of 32 runs past the array; 31 stays
    // inside it but takes in slot 5 with 0x7005, which names no blob. Slot 4 is the last used one
    // and must be valid, while slot 5 is unused and may hold anything. With n_segs 15 the hair
    // needs 12 + 2 x 16 = 44 control points, more than the 40 available.
    const Case cases[] = {
        {"n_tx_entries 200", [](LeaderHeadPackageEntry&, Node& n) { n.n_tx_entries = 200; }, false},
        {"n_tx_entries 32", [](LeaderHeadPackageEntry&, Node& n) { n.n_tx_entries = 32; }, false},
        {"n_tx_entries 31, slots past 5 name nothing", [](LeaderHeadPackageEntry&, Node& n) { n.n_tx_entries = 31; },
         false},
        {"slot index 65535", [](LeaderHeadPackageEntry&, Node& n) { n.tx_entries[4] = 0xFFFF; }, false},
        {"unused slot index 65535", [](LeaderHeadPackageEntry&, Node& n) { n.tx_entries[5] = 0xFFFF; }, true},
        {"vertex buffer at the count", [](LeaderHeadPackageEntry&, Node& n) { n.h_vb = 2; }, false},
        {"index buffer last", [](LeaderHeadPackageEntry&, Node& n) { n.h_ib = 1; }, true},
        {"shadow node index buffer", [](LeaderHeadPackageEntry& e, Node&) { e.shadow_nodes[0].h_ib = 9; }, false},
        {"film grain past the blobs", [](LeaderHeadPackageEntry& e, Node&) { e.film_grain_tx_entry = 6; }, false},
        {"film grain unused",
         [](LeaderHeadPackageEntry& e, Node&) {
             // 6 equals the blob count and is out of range, but with the film grain switched off
             // the index is not looked at.
             e.film_grain_tx_entry = 6;
             e.has_film_grain = false;
         },
         true},
        {"hair past its buffer", [](LeaderHeadPackageEntry& e, Node&) { e.wig_passes[1].n_segs = 15; }, false},
        {"hair counts that wrap 32 bits",
         [](LeaderHeadPackageEntry& e, Node&) {
             // 0x10000 strands of 0xFFFF + 1 points make 2^32, which is 0 in 32 bits. A 32-bit
             // product would see only the second layer's 12 points and accept the hair.
             e.wig_passes[0].n_strands = 0x10000;
             e.wig_passes[0].n_segs = 0xFFFF;
         },
         false},
        {"no hair buffer, any hair counts",
         [](LeaderHeadPackageEntry& e, Node&) {
             // 1 equals the structured-buffer count, so there is no hair buffer to overrun and the
             // strand counts do not matter.
             e.bigdata_strand_cps = 1;
             e.wig_passes[0].n_strands = 0xFFFFFFFFu;
         },
         true},
        {"65 bounding points",
         [](LeaderHeadPackageEntry& e, Node&) {
             // Adds 57 points to the sample's eight.
             while (e.bounding_verts.Size() < 65)
                 e.bounding_verts.PushBack(ZhqVector3{});
         },
         false},
    };
    for (const Case& c : cases)
    {
        // A new package for each case, so that no change carries over into the next one. The node
        // handed to the case is the middle one of three, which a check of only the first or last
        // node would miss.
        BLP::Package fresh;
        LeaderEntryTest::BuildSample(fresh);
        auto* entry = const_cast<LeaderHeadPackageEntry*>(Find<LeaderHeadPackageEntry>(fresh, "ActorA"));
        c.apply(*entry, entry->render_nodes[1]);
        EXPECT_EQ(entry->CheckIndices(fresh), c.accepted) << c.what;
    }

    auto* still = const_cast<LeaderFallbackPackage_Entry*>(Find<LeaderFallbackPackage_Entry>(package, "StillA"));
    // 3 equals the texture count and is the first index out of range; the value set next is far
    // beyond it.
    still->h_tx = 3;
    EXPECT_FALSE(still->CheckIndices(package));
    still->h_tx = 0xFFFF;
    EXPECT_FALSE(still->CheckIndices(package));
}

// A texture reference is a view into a blob's loaded bytes. It is given only if the blob exists,
// is loaded, is large enough for the record, and names a texture of the package.
TEST(LeaderEntryChecks, TextureReferencesAreReadOnlyFromWholeLoadedBlobs)
{
    BLP::Package package;
    LeaderEntryTest::BuildSample(package);
    // A hand-made 32-byte record. The texture index lies at byte 12 and the resident flag, tested
    // further down, at byte 26.
    alignas(8) uint8_t record[32] = {};
    const uint16_t texture = 2;
    std::memcpy(record + 12, &texture, 2);
    LeaderTextureReference reference(nullptr);
    // Blob 0 exists and has the right size, but no data has been set for it yet.
    EXPECT_FALSE(LeaderHeadPackageEntry::GetTextureReference(package, 0, reference)) << "not loaded";
    BLP::BigDataStorage::Set(package.m_Blobs[0], record, nullptr);
    // The memory behind it is a full 32 bytes, so only the blob's stated size can lead to the
    // refusal below.
    BLP::BigDataStorage::Set(package.m_Blobs[5], record, nullptr); // its size says 20 bytes
    ASSERT_TRUE(LeaderHeadPackageEntry::GetTextureReference(package, 0, reference));
    EXPECT_EQ(reference.GetTextureIndex(), 2u);
    // The writes go through the reference into the record itself, as the test of byte 26 shows.
    reference.SetHandle(0x1234);
    reference.SetResident(true);
    EXPECT_EQ(record[26], 1u);
    EXPECT_EQ(reference.GetHandle(), 0x1234u);
    EXPECT_FALSE(LeaderHeadPackageEntry::GetTextureReference(package, 5, reference)) << "a 20-byte blob";
    EXPECT_FALSE(LeaderHeadPackageEntry::GetTextureReference(package, 6, reference)) << "no such blob";
    EXPECT_FALSE(LeaderHeadPackageEntry::GetTextureReference(package, 1000000, reference));
    // The sample has textures 0 to 2, so 3 is refused although blob 0 is still loaded and large
    // enough.
    const uint16_t stranger = 3;
    std::memcpy(record + 12, &stranger, 2);
    EXPECT_FALSE(LeaderHeadPackageEntry::GetTextureReference(package, 0, reference)) << "names no texture";
    // The record is a local array that dies before the package does, so both blobs must let go of
    // it before the test ends.
    BLP::BigDataStorage::Set(package.m_Blobs[0], nullptr, nullptr);
    BLP::BigDataStorage::Set(package.m_Blobs[5], nullptr, nullptr);
}

// The swept bytes in three parts, one case each, so no case runs long.
constexpr uint32_t kLeaderSweepParts = 3;
// The parameter is the part's number, from 0 to kLeaderSweepParts - 1.
class LeaderEntryHostileSweep : public testing::TestWithParam<uint32_t>
{
};

// Damages the sample in two ways: single flipped bytes, which may load or be refused but must be
// walkable if they load, and shortened copies, which must be refused.
TEST_P(LeaderEntryHostileSweep, EveryFlippedByteAndCutOfALeaderPackage)
{
    BLP::RegisterEntryDescriptors();
    const std::vector<uint8_t>& bytes = LeaderEntryTest::SampleBytes();
    ASSERT_FALSE(bytes.empty());
    PackageTest::LoadedPackage loaded;
    // The undamaged bytes must load first; otherwise every refusal below would be meaningless.
    ASSERT_TRUE(loaded.Load(bytes));
    const uint32_t loads = EntryTest::SweepFlippedBytes(bytes, GetParam(), kLeaderSweepParts,
                                                        [&loaded](const std::vector<uint8_t>& damaged) {
                                                            // A refusal is a valid outcome here and is merely
                                                            // not counted. The walk runs only on copies that
                                                            // loaded, since Get is needed for it.
                                                            if (!loaded.Load(damaged))
                                                                return false;
                                                            LeaderEntryTest::Exercise(*loaded.Get());
                                                            return true;
                                                        });
    // Every cut of the part's span is refused.
    const size_t from = bytes.size() * GetParam() / kLeaderSweepParts;
    // Multiplying before dividing makes neighbouring parts meet without a gap or an overlap: 100
    // bytes would split into 0 to 33, 33 to 66 and 66 to 100, each end excluded. The last part
    // ends at the full size, so the whole package is never tried as a cut.
    const size_t to = bytes.size() * (GetParam() + 1) / kLeaderSweepParts;
    for (size_t size = from; size < to; ++size)
    {
        // Uses the same choice of positions as the flips, which keeps the number of loads down.
        if (!EntryTest::IsSweptByte(bytes, size))
            continue;
        EXPECT_FALSE(loaded.Load(bytes.data(), size)) << "a cut at " << size << " loaded";
    }
    // At least one damaged copy of each part must have loaded, or the walk would never have met
    // damaged data.
    EXPECT_GT(loads, 0u);
}

// Range leaves out its upper end, so the parameters are 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(Parts, LeaderEntryHostileSweep, testing::Range(0u, kLeaderSweepParts));
// Loads a package made by a separate writer, so a layout mistake shared by the C++ writer and
// loader cannot cancel itself out. The expected values below belong to the script and must change
// along with it.
TEST(LeaderEntryPython, ARenderNodeAndALightRigWrittenFromTheTablesLoad)
{
    BLP::RegisterEntryDescriptors();
    const std::vector<uint8_t> bytes = EntryTest::RunPythonWriter("write_leader_package.py");
    ASSERT_FALSE(bytes.empty()) << "the Python writer failed";
    ModelPackageTest::LoadedFile file;
    const BLP::Package* package = file.Load(bytes, "python-leaders.blp");
    ASSERT_NE(package, nullptr);
    const auto* actor = Find<LeaderHeadPackageEntry>(*package, "ActorA");
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(actor->render_nodes.Size(), 1u);
    // The sizes are unsigned, so a sum of zero stands for three empty vectors.
    EXPECT_EQ(actor->unwrap_render_nodes.Size() + actor->shadow_nodes.Size() + actor->wig_passes.Size(), 0u);
    const Node& node = actor->render_nodes[0];
    EXPECT_EQ(node.base_vert, 7u);
    EXPECT_EQ(node.start_index, 9u);
    EXPECT_EQ(node.n_prims, 11u);
    EXPECT_EQ(node.h_vb, 0u);
    EXPECT_EQ(node.n_tx_entries, 3u);
    // Checks all 31 slots although only three are used, so the full extent and spacing of both
    // arrays are covered.
    for (uint32_t slot = 0; slot < LeaderHeadPackageEntry::kTextureSlots; ++slot)
    {
        EXPECT_EQ(node.tx_entries[slot], 100 + slot) << slot;
        EXPECT_EQ(node.tx_slot_names[slot], 0xA0000000u + slot) << slot;
    }
    EXPECT_EQ(node.bone_transform_index, 4u);
    EXPECT_EQ(node.bone_transform_count, 2u);
    EXPECT_EQ(node.method_hash, 0x5151u);
    EXPECT_EQ(node.translucency_color.z, 0.125f);
    EXPECT_EQ(node.force_transparency, 1u);
    // The script gives the timeline no name, and the loaded string must then be the shared empty
    // one.
    EXPECT_TRUE(actor->behavior_desc.m_Timelines.Name.IsSharedEmpty());
    EXPECT_EQ(actor->game_cam_info.focal_len, 50.0f);
    EXPECT_EQ(actor->game_cam_info.env_rotation_z, 0.3f);
    // The last element of the matrix, number 15, holds 15 / 4 = 3.75, so a matrix that is shifted
    // or cut short fails here.
    EXPECT_EQ(actor->game_cam_info.mat.mRow3.w, 15.0f / 4);
    EXPECT_EQ(actor->ao_params[2], 3.0f);
    EXPECT_EQ(actor->GetStrandBuffer(*package), nullptr);
    EXPECT_EQ(actor->actual_texture_size, -2);
    EXPECT_EQ(actor->extra_exposure_range, 1.25f);
    EXPECT_EQ(actor->film_grain_tx_entry, 3u);
    EXPECT_TRUE(actor->HasFilmGrain());
    // The three used slots name blobs 100 to 102. The package loads all the same: the loader does
    // not judge such indices, so callers have to run CheckIndices before following them.
    EXPECT_FALSE(actor->CheckIndices(*package)) << "its slots name blobs the package lacks";

    const auto* rig = Find<Leader_LightRig_PackageEntry>(*package, "RigB");
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->GetCubeTexture(*package, Cube::Environment), &package->m_Textures[1]);
    EXPECT_EQ(rig->GetCubeTexture(*package, Cube::Irradiance), &package->m_Textures[0]);
    EXPECT_EQ(rig->GetCubeTexture(*package, Cube::StrandIrradiance), nullptr);
    ASSERT_EQ(rig->lights.Size(), 2u);
    EXPECT_EQ(rig->lights[0].dir.z, 3.0f);
    EXPECT_EQ(rig->lights[0].intensity.y, 5.0f);
    EXPECT_TRUE(rig->lights[0].CastsShadows());
    EXPECT_EQ(rig->lights[1].dir.x, -1.0f);
    EXPECT_FALSE(rig->lights[1].CastsShadows());
    // The walk stops at the actor's failed check but still goes through the rig and its lights.
    LeaderEntryTest::Exercise(*package);
}
} // namespace LeaderEntryTests
