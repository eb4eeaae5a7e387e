// Behaviour descriptions, lens model, effect and wonder-movie entries: their descriptors, the
// effect package's ownership of its entries, the camera kit file, and model packages of
// behaviours written, loaded back and cut short.
#include <atomic>
#include <cstring>
#include <thread>

#include "BLP/Entries/EffectEntryReflection.h"
#include "EntryTestSupport.h"
#include "ModelKit/Tests/KitTreeTesting.h"
#include "Platform/MemoryBuffer.h"
#include "Serialization/TypeRegistry.h"
#include "ZhqModelFramework/BehaviorBinding.h"

namespace EffectEntryTests
{
using ZhqModelFramework::BehaviorDesc;

// A row gives the descriptor, its name, size, traits, base and fields. The fields are written as
// name@offset in the descriptor's own order, which need not follow the offsets: TimelineSet lists
// Triggers@8 first and Name@0 last.
TEST(EffectEntryDescriptors, SizesBasesAndFieldOrders)
{
    BLP::RegisterEntryDescriptors();
    const EntryTest::DescriptorRow rows[] = {
        {Serialization::GetTypeInfo<BehaviorDesc>(), "ZhqModelFramework::BehaviorDesc", 288, 0, nullptr,
         "m_pDSG@0 m_Timelines@8 m_Animations@64 m_SpecialBoneIDs@88 m_SpecialBoneOffsets@112 "
         "m_MeshBindingBoneIDs@136 m_BoneLabels@160 m_MeshBindings@184 m_SlotBindings@208 m_ModelInfo@232 "
         "m_GrannyModels@256"},
        {Serialization::GetTypeInfo<BehaviorDesc::AnimationDesc>(), "ZhqModelFramework::BehaviorDesc::AnimationDesc", 8,
         0, nullptr, "nSourceType@0 nSourceIndex@4"},
        {Serialization::GetTypeInfo<BehaviorDesc::MeshBinding>(), "ZhqModelFramework::BehaviorDesc::MeshBinding", 20, 0,
         nullptr,
         "nFromSkeleton@0 nToSkeleton@1 nToStart@4 nFromStart@8 nFromCount@12 nToCount@14 "
         "nTransformElementsPerBone@2 nStateMask@16 _PAD@3"},
        {Serialization::GetTypeInfo<BehaviorDesc::ModelInfo>(), "ZhqModelFramework::BehaviorDesc::ModelInfo", 16, 0,
         nullptr,
         "nBoneLabelCount@2 nBoneLabelStart@0 nSpecialBoneStart@4 nSpecialBoneCount@6 nMeshBindingStart@8 "
         "nMeshBindingCount@10 nStateMask@12"},
        {Serialization::GetTypeInfo<BehaviorDesc::SlotBinding>(), "ZhqModelFramework::BehaviorDesc::SlotBinding", 4, 0,
         nullptr, "nSlotIndex@0 nItemIndex@2"},
        {Serialization::GetTypeInfo<BehaviorDesc::BoneLabel>(), "Types::pair<uint32,uint32>", 8, 0, nullptr,
         "first@0 second@4"},
        {Serialization::GetTypeInfo<TimelineSet>(), "TimelineSet", 56, 0, nullptr, "Triggers@8 Timelines@32 Name@0"},
        {Serialization::GetTypeInfo<UILensModelPackageEntry>(), "UILensModelPackageEntry", 160, 16,
         Serialization::GetTypeInfo<ModelPackageEntry>(), "m_nAssetNameHash@152"},
        {Serialization::GetTypeInfo<VFXPackageEntry>(), "VFXPackageEntry", 208, 16,
         Serialization::GetTypeInfo<ModelPackageEntry>(), "m_ValueSet@152 m_BlobIDs@176 m_nAssetNameHash@200"},
        {Serialization::GetTypeInfo<VFXPackage>(), "VFXPackage", 368, 16, Serialization::GetTypeInfo<ModelPackage>(),
         "m_InternalEntries@344"},
        {Serialization::GetTypeInfo<WonderMoviePackageEntry>(), "WonderMoviePackageEntry", 336, 16,
         Serialization::GetTypeInfo<LandmarkPackageEntry>(),
         "m_nRevealAnimationBigDataID@296 m_nCameraAnimationBigDataID@300 m_pCameraFile@304 "
         "m_DecalBehaviorDescs@312"},
    };
    EntryTest::ExpectDescriptors(rows, std::size(rows));

    const Reflection::TypeInfo* behavior = Serialization::GetTypeInfo<BehaviorDesc>();
    // The last described field, m_GrannyModels, starts at 256 and takes 24 bytes, which leaves the
    // final 8 of the 288 bytes without a field.
    EXPECT_EQ(behavior->fieldCount, 11u); // nothing described from 280 on
    EXPECT_STREQ(behavior->fields[2].type->name.m_sz,
                 "Types::Vector<ZhqModelFramework::BehaviorDesc::AnimationDesc, Types::LinearAlloc::DefaultPackage>");
    EXPECT_STREQ(behavior->fields[10].type->name.m_sz,
                 "Types::Vector<PackagePtr64<Granny::PackageModel>, Types::LinearAlloc::DefaultPackage>");
    // A descriptor lists only the fields its class adds, so m_InternalEntries is field 0 here
    // although ModelPackage has fields of its own further up the base chain.
    const Reflection::TypeInfo* list = Serialization::GetTypeInfo<VFXPackage>()->fields[0].type;
    EXPECT_STREQ(list->name.m_sz, "BLP::BLPVector<ptr64<VFXPackageEntry>>");
    // The list wrapper is described as a class derived from the plain vector, and the allocator
    // appears only in the base's name. The assertion keeps the next check from reading through a
    // null base.
    ASSERT_NE(list->base, nullptr);
    EXPECT_STREQ(
        list->base->name.m_sz,
        "Types::Vector<ptr64<VFXPackageEntry>, LinearAlloc::DefaultStatic<Serialization::StaticPackageAllocator<"
        "Platform::StaticHeapAllocator<52, 0>>>>");
    const Reflection::TypeInfo* wonder = Serialization::GetTypeInfo<WonderMoviePackageEntry>();
    EXPECT_STREQ(wonder->fields[2].type->name.m_sz, "BLP::BLPPtr<Granny::PackageFile>");
    EXPECT_STREQ(wonder->fields[3].type->name.m_sz, "BLP::BLPVector<ZhqModelFramework::BehaviorDesc>");
    // Building a raw pointer also makes its pointee known by name.
    Serialization::GetTypeInfo<ptr64<VFXPackageEntry>*>();
    // These lookups go by name alone, the way a stored package refers to a type.
    for (const char* name : {"ptr64<VFXPackageEntry>", "VFXPackageEntry", "Granny::PackageFile"})
        EXPECT_NE(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(name)), nullptr) << name;
}

// The threads may all ask for the descriptor at once, and each must get the address that the main
// thread gets afterwards.
TEST(EffectEntryDescriptors, SixteenThreadsGetOneModelEntryDescriptor)
{
    std::atomic<const Reflection::TypeInfo*> seen[16] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = Serialization::GetTypeInfo<ModelPackageEntry>(); });
    for (std::thread& thread : threads)
        thread.join();
    for (auto& slot : seen)
        EXPECT_EQ(slot.load(), Serialization::GetTypeInfo<ModelPackageEntry>());
}

TEST(EffectEntryRecords, DefaultsAndTheLensMaterialKey)
{
    VFXPackageEntry effect;
    EXPECT_TRUE(effect.m_ValueSet.m_Values.Empty());
    EXPECT_TRUE(effect.m_BlobIDs.Empty());
    EXPECT_EQ(effect.m_nAssetNameHash, 0u);
    UILensModelPackageEntry lens;
    EXPECT_EQ(lens.m_nAssetNameHash, 0u);
    WonderMoviePackageEntry wonder;
    EXPECT_EQ(wonder.m_pCameraFile.Get(), nullptr);
    EXPECT_TRUE(wonder.m_DecalBehaviorDescs.Empty());
    // With no camera file set, the getter has to answer null instead of reaching through the empty
    // pointer.
    EXPECT_EQ(wonder.GetCameraModel(), nullptr);

    // A texture index is reported as the 64-bit key (index << 32) | kind 2.
    UILensMaterialData material;
    // Collects into a new list on each call, so results from an earlier material state can't mix
    // in. The first eight bytes of each dependency are copied out as the key, and the list is
    // released by hand once they are in the vector.
    auto keys = [&material] {
        ZhqModel::BigDataDependencyList list;
        material.CollectBigDataDependencies(list);
        std::vector<uint64_t> out;
        for (const BLP::BigDataDependency& dependency : list)
        {
            uint64_t key = 0;
            std::memcpy(&key, &dependency, sizeof(key));
            out.push_back(key);
        }
        list.Release();
        return out;
    };
    // A material whose texture indices were never set reports nothing, not a key for some default
    // index.
    EXPECT_TRUE(keys().empty());
    material.m_nDiffuseMap = 7;
    // Index 7 gives 0x0000000700000002: the index in the high half and the kind in the low half.
    // The exact comparison also shows that the unset maps add no key.
    EXPECT_EQ(keys(), std::vector<uint64_t>{(uint64_t(7) << 32) | 2});
}

// Counts destructor runs of CountedEffect. It is shared by the whole process, so the test resets
// it before use, which also keeps repeated runs correct.
int g_destroyedEffects = 0;
struct CountedEffect : VFXPackageEntry
{
    // The package holds its entries as VFXPackageEntry pointers, so this runs only because the
    // base destructor is virtual.
    ~CountedEffect() override { ++g_destroyedEffects; }
};

// The null sits between the two real entries, so a release that stopped at the first null would
// count 1 instead of 2.
TEST(EffectEntryRecords, ThePackageDestroysItsEntriesOnceSkippingNulls)
{
    g_destroyedEffects = 0;
    {
        VFXPackage package;
        for (VFXPackageEntry* entry :
             {static_cast<VFXPackageEntry*>(new CountedEffect()), static_cast<VFXPackageEntry*>(nullptr),
              static_cast<VFXPackageEntry*>(new CountedEffect())})
            package.m_InternalEntries.PushBack(ptr64<VFXPackageEntry>(entry));
        // Remembered because a release empties the list but keeps its storage.
        const uint32_t capacity = package.m_InternalEntries.Capacity();
        package.ReleaseInternalEntries();
        EXPECT_EQ(g_destroyedEffects, 2);
        EXPECT_EQ(package.m_InternalEntries.Size(), 0u);
        EXPECT_EQ(package.m_InternalEntries.Capacity(), capacity);
        package.ReleaseInternalEntries();
        // The second release meets an empty list. A count of 4 would mean that the first one had
        // left the old pointers in place.
        EXPECT_EQ(g_destroyedEffects, 2);
    }
    EXPECT_EQ(g_destroyedEffects, 2); // the destructor finds nothing more
}

// Stores itself under another entry class's name: a package whose effect list names a class
// that is not an effect.
struct DisguisedEffect : VFXPackageEntry
{
    // Only the reported descriptor is false; the object is still a VFXPackageEntry in memory. That
    // makes the written package name a class which doesn't derive from the effect class.
    const Reflection::TypeInfo* GetTypeInfo() const override { return Serialization::GetTypeInfo<LightPackageEntry>(); }
};

// Derives the single blob ID from the hash, so a reader can check both from the position in the
// list: hash 3 goes with blob ID 30. The effect is allocated with new and handed to a package,
// which destroys it.
VFXPackageEntry* MakeEffect(uint32_t hash)
{
    auto* effect = new VFXPackageEntry();
    effect->m_nAssetNameHash = hash;
    effect->m_BlobIDs.PushBack(hash * 10);
    return effect;
}

TEST(EffectEntryRoundTrip, TheEffectListKeepsItsOrderAndRefusesOtherClasses)
{
    BLP::RegisterEntryDescriptors();
    VFXPackage package;
    for (uint32_t hash = 1; hash <= 4; ++hash)
        package.m_InternalEntries.PushBack(ptr64<VFXPackageEntry>(MakeEffect(hash)));
    ASSERT_GT(package.m_InternalEntries.Capacity(), 4u - 1u);
    // The writer leaves the source package as the owner of its four effects; the loaded package
    // below builds its own.
    const std::vector<uint8_t> bytes = EntryTest::Write(&package, Serialization::GetTypeInfo<VFXPackage>(), {});
    ASSERT_FALSE(bytes.empty());
    {
        PackageTest::LoadedPackage loaded;
        ASSERT_TRUE(loaded.Load(bytes));
        ASSERT_EQ(loaded.Get()->GetTypeInfo(), Serialization::GetTypeInfo<VFXPackage>());
        const auto* effects = static_cast<const VFXPackage*>(loaded.Get());
        ASSERT_EQ(effects->m_InternalEntries.Size(), 4u);
        // The loaded capacity is exactly the count, whatever room the source list had reserved
        // while growing.
        EXPECT_EQ(effects->m_InternalEntries.Capacity(), 4u);
        for (uint32_t i = 0; i < 4; ++i)
        {
            const VFXPackageEntry* effect = effects->m_InternalEntries[i].Get();
            ASSERT_NE(effect, nullptr);
            // Effects were added with hashes 1 to 4, so index i must hold i + 1; a changed order
            // shows up here.
            EXPECT_EQ(effect->m_nAssetNameHash, i + 1);
            ASSERT_EQ(effect->m_BlobIDs.Size(), 1u);
            EXPECT_EQ(effect->m_BlobIDs[0], (i + 1) * 10);
            EXPECT_FALSE(Serialization::IsPackageMemory(effect)); // a heap object the package owns
        }
    }

    VFXPackage lying;
    lying.m_InternalEntries.PushBack(ptr64<VFXPackageEntry>(MakeEffect(1)));
    lying.m_InternalEntries.PushBack(ptr64<VFXPackageEntry>(new DisguisedEffect()));
    const std::vector<uint8_t> disguised = EntryTest::Write(&lying, Serialization::GetTypeInfo<VFXPackage>(), {});
    ASSERT_FALSE(disguised.empty());
    PackageTest::LoadedPackage loaded;
    ASSERT_TRUE(loaded.Load(disguised)); // the load goes on without the refused entry
    const auto* effects = static_cast<const VFXPackage*>(loaded.Get());
    // The refused entry keeps its place as a null, so the size stays 2 and the indices of the
    // other effects don't shift. Code that walks the list must therefore expect nulls, as
    // ReleaseInternalEntries does.
    ASSERT_EQ(effects->m_InternalEntries.Size(), 2u);
    EXPECT_NE(effects->m_InternalEntries[0].Get(), nullptr);
    EXPECT_EQ(effects->m_InternalEntries[1].Get(), nullptr);
}

// A kit file of the sample tree (model "Archer") held by a package file record.
struct CameraFile
{
    KitTesting::SampleTree tree;
    Granny::PackageFile record;
    // Makes a real kit file by writing the sample tree to a buffer and reading it back. The
    // failure check is an EXPECT because the ASSERT macros return from the function, which a
    // constructor doesn't allow.
    CameraFile()
    {
        ZhqModelFramework::SetupBinarySerialization();
        Platform::MemoryBuffer bytes(Platform::GetDefaultAllocator(), 0);
        Granny::WriteFileInfoToBuffer(bytes, &tree.info);
        record.m_pFile = Granny::ReadFileFromMemory(bytes.Data(), bytes.Size());
        EXPECT_NE(record.m_pFile.Get(), nullptr);
    }
    // The file belongs to this object, so an entry that borrowed the record has to let go of it
    // before the entry is destroyed; ForgetCamera does that.
    ~CameraFile() { Granny::FreeFile(record.m_pFile.Get()); }
};

// Two models, three animations, every vector and the words after the described fields.
void FillBehavior(BehaviorDesc& d, uint32_t seed)
{
    // The seed changes the values, so that behaviours filled with different seeds can't be
    // mistaken for one another. Seed 0 gives the name "Idle" and any other seed gives "Reveal".
    d.m_Timelines.Name.Assign(seed == 0 ? "Idle" : "Reveal");
    // PushBack without an argument returns the new element. The reference stays good because
    // nothing more is pushed to this vector while it is in use.
    TimelineSet::Trigger& trigger = *d.m_Timelines.Triggers.PushBack();
    trigger.Type = 5;
    trigger.StartTime = 0.5f;
    trigger.SpecialBoneIndex = 1;
    trigger.Data[1] = seed + 77;
    TimelineSet::Timeline& timeline = *d.m_Timelines.Timelines.PushBack();
    timeline.TimelineID.Assign("Main");
    timeline.TriggerCount = 1;
    timeline.Duration = 2.5f;
    // With seed 3 the pairs are {0, 3}, {1, 4} and {2, 5}.
    for (uint32_t a = 0; a < 3; ++a)
        d.m_Animations.PushBack({a, seed + a});
    // IDs and offsets are parallel arrays, so both get an element on each pass. The unseeded bone
    // number goes into the offset, which ties it to its ID: with seed 3, ID 6 goes with w = 3.
    for (int32_t bone : {3, 4})
    {
        d.m_SpecialBoneIDs.PushBack(bone + int32_t(seed));
        d.m_SpecialBoneOffsets.PushBack()->mRow3.w = float(bone);
    }
    for (int32_t bone : {0, 1, 2})
        d.m_MeshBindingBoneIDs.PushBack(bone);
    d.m_BoneLabels.PushBack({0xABCu + seed, 2});
    // Members not set below keep their defaults. The whole struct is later compared byte by byte,
    // so they must come back unchanged too.
    BehaviorDesc::MeshBinding binding;
    binding.nFromSkeleton = 1;
    binding.nTransformElementsPerBone = 3;
    binding.nToCount = 3;
    binding.nFromCount = 9;
    binding.nStateMask = 0xF0F0;
    d.m_MeshBindings.PushBack(binding);
    d.m_SlotBindings.PushBack({1, 2});
    // In member order these are start and count pairs followed by the state mask: bone labels 0
    // and 1, special bones 0 and 2, mesh bindings 0 and 1, mask 0x55. The counts agree with what
    // was pushed above, so a change to those vectors needs a change here.
    d.m_ModelInfo.PushBack({0, 1, 0, 2, 0, 1, 0x55});
    d.m_ModelInfo.PushBack({});
    // One kit model slot for each of the two ModelInfo records; no kit model is attached to
    // either.
    d.m_GrannyModels.PushBack();
    d.m_GrannyModels.PushBack();
    // These three members have no field in the descriptor. They are filled so that the comparison
    // of the bytes from 280 on has something to find if a copy or a load drops them.
    d.m_nSlotCount = 2;
    d.m_nSlotBindingCount = 1;
    d.m_nReserved = 0xBEEF + seed;
}

// Compares the elements as raw bytes, so it suits only elements without pointers to separately
// owned data. The sizes are asserted first, which keeps memcmp inside both vectors, and empty
// vectors are skipped because their data pointer may be null. A failed assertion leaves only this
// helper; the caller goes on.
template <class V> void ExpectSameBytes(const V& a, const V& b, const char* what)
{
    ASSERT_EQ(a.Size(), b.Size()) << what;
    if (a.Size() != 0)
    {
        EXPECT_EQ(std::memcmp(a.Data(), b.Data(), a.Size() * sizeof(*a.Data())), 0) << what;
    }
}

// Compares two behaviours that own separate storage. Strings are compared by text and timelines
// member by member, since their names sit at different addresses in each copy; the flat records go
// through ExpectSameBytes.
void ExpectSameBehavior(const BehaviorDesc& a, const BehaviorDesc& b)
{
    EXPECT_STREQ(a.m_Timelines.Name.c_str(), b.m_Timelines.Name.c_str());
    ExpectSameBytes(a.m_Timelines.Triggers, b.m_Timelines.Triggers, "triggers");
    // Asserted before the loop, which indexes both vectors with the same counter.
    ASSERT_EQ(a.m_Timelines.Timelines.Size(), b.m_Timelines.Timelines.Size());
    for (uint32_t i = 0; i < a.m_Timelines.Timelines.Size(); ++i)
    {
        EXPECT_STREQ(a.m_Timelines.Timelines[i].TimelineID.c_str(), b.m_Timelines.Timelines[i].TimelineID.c_str());
        EXPECT_EQ(a.m_Timelines.Timelines[i].Duration, b.m_Timelines.Timelines[i].Duration);
    }
    ExpectSameBytes(a.m_Animations, b.m_Animations, "animations");
    ExpectSameBytes(a.m_SpecialBoneIDs, b.m_SpecialBoneIDs, "special bones");
    ExpectSameBytes(a.m_SpecialBoneOffsets, b.m_SpecialBoneOffsets, "offsets");
    ExpectSameBytes(a.m_MeshBindingBoneIDs, b.m_MeshBindingBoneIDs, "bound bones");
    ExpectSameBytes(a.m_BoneLabels, b.m_BoneLabels, "labels");
    ExpectSameBytes(a.m_MeshBindings, b.m_MeshBindings, "mesh bindings");
    ExpectSameBytes(a.m_SlotBindings, b.m_SlotBindings, "slot bindings");
    ExpectSameBytes(a.m_ModelInfo, b.m_ModelInfo, "model info");
    // Only the number of kit models is compared here, because FillBehavior attaches none.
    ASSERT_EQ(a.m_GrannyModels.Size(), b.m_GrannyModels.Size());
    EXPECT_EQ(a.m_pDSG.m_p.Get(), nullptr);
    // Bytes 280 to 287 are the end of the struct, past the last described field, so no field
    // comparison above covers them.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&a) + 280, reinterpret_cast<const uint8_t*>(&b) + 280, 8),
              0);
}

TEST(EffectEntryRecords, ACopyOwnsItsStorageAndKeepsTheUndescribedWords)
{
    BehaviorDesc source;
    FillBehavior(source, 3);
    const BehaviorDesc copy(source);
    ExpectSameBehavior(source, copy);
    // Equal contents at a different address show a deep copy; with shared storage both destructors
    // would release the same block.
    EXPECT_NE(copy.m_Animations.Data(), source.m_Animations.Data());
    // Three animations were pushed, so the copy reserves just what it holds.
    EXPECT_EQ(copy.m_Animations.Capacity(), 3u);
    // Compares the two addresses, not the text, which ExpectSameBehavior has already found equal.
    EXPECT_NE(copy.m_Timelines.Timelines[0].TimelineID.c_str(), source.m_Timelines.Timelines[0].TimelineID.c_str());
}

// A model package of two entries with behaviours, and a wonder-movie entry with its camera
// file and decal behaviours.
void BuildBehaviorPackage(ModelPackage& package, CameraFile& camera)
{
    // The order matters to the tests: entries 0 and 1 are these two, and the wonder entry made
    // afterwards is entry 2. The name's length is the seed, 6 for "Archer" and 5 for "Tower".
    for (const char* name : {"Archer", "Tower"})
    {
        ModelPackageEntry* entry = EntryTest::MakeEntry<ModelPackageEntry>(package, name);
        // The reserve call provides raw room only. The element is then constructed in place and
        // the count set by hand, and both must happen before the vector is indexed.
        ASSERT_TRUE(ZhqModelFramework::ReserveBehaviorDescs(entry->m_BehaviorDesc, 1, true));
        ::new (static_cast<void*>(entry->m_BehaviorDesc.Data())) BehaviorDesc();
        entry->m_BehaviorDesc.m_nCurrSize = 1;
        FillBehavior(entry->m_BehaviorDesc[0], uint32_t(std::strlen(name)));
    }
    WonderMoviePackageEntry* wonder = EntryTest::MakeEntry<WonderMoviePackageEntry>(package, "Pyramid");
    wonder->m_nRevealAnimationBigDataID = 4;
    wonder->m_nCameraAnimationBigDataID = 5;
    // Borrowed from the test, so the camera object has to stay alive until the package has been
    // written.
    wonder->m_pCameraFile = &camera.record;
    ASSERT_TRUE(ZhqModelFramework::ReserveBehaviorDescs(wonder->m_DecalBehaviorDescs, 2, true));
    // Constructs and fills each element through its address, since the count is still 0 during the
    // loop. Seeds 0 and 1 give the two decal behaviours different names.
    for (uint32_t i = 0; i < 2; ++i)
        FillBehavior(*::new (static_cast<void*>(wonder->m_DecalBehaviorDescs.Data() + i)) BehaviorDesc(), i);
    wonder->m_DecalBehaviorDescs.m_nCurrSize = 2;
}

// Has to run after the write, which needs the pointer, and before the package is destroyed. The
// dynamic_cast passes over entries of other classes.
void ForgetCamera(ModelPackage& package)
{
    // The camera file is the test's, not the entry's.
    for (const BLP::Package::EntryMap& element : package.m_Entries)
        if (auto* wonder = dynamic_cast<WonderMoviePackageEntry*>(element.pEntry.Get()))
            wonder->m_pCameraFile = nullptr;
}

// Builds, writes and detaches the camera in that order. The source package stays filled, so a test
// can compare it with what was loaded. Callers check for an empty result before they go on.
std::vector<uint8_t> WriteBehaviorPackage(ModelPackage& source, CameraFile& camera)
{
    BuildBehaviorPackage(source, camera);
    std::vector<uint8_t> bytes = EntryTest::Write(&source, Serialization::GetTypeInfo<ModelPackage>(), {});
    ForgetCamera(source);
    return bytes;
}

TEST(EffectEntryRoundTrip, BehavioursAndTheCameraFileComeBack)
{
    CameraFile camera;
    ModelPackage source;
    const std::vector<uint8_t> bytes = WriteBehaviorPackage(source, camera);
    ASSERT_FALSE(bytes.empty());

    PackageTest::LoadedPackage loaded;
    ASSERT_TRUE(loaded.Load(bytes));
    const BLP::Package& package = *loaded.Get();
    for (uint32_t i = 0; i < 2; ++i)
    {
        const auto* wrote = static_cast<const ModelPackageEntry*>(source.m_Entries[i].pEntry.Get());
        // Looked up by name hash, so the check doesn't depend on the order of entries in the
        // loaded package.
        const auto* read = dynamic_cast<const ModelPackageEntry*>(package.FindEntry(wrote->m_nNameHash));
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->m_BehaviorDesc.Size(), 1u);
        ExpectSameBehavior(wrote->m_BehaviorDesc[0], read->m_BehaviorDesc[0]);
    }
    const auto* wonder = dynamic_cast<const WonderMoviePackageEntry*>(package.FindEntry(BLP::HashName("Pyramid")));
    ASSERT_NE(wonder, nullptr);
    EXPECT_EQ(wonder->m_nRevealAnimationBigDataID, 4u);
    EXPECT_EQ(wonder->m_nCameraAnimationBigDataID, 5u);
    ASSERT_NE(wonder->m_pCameraFile.Get(), nullptr);
    EXPECT_TRUE(Serialization::IsPackageMemory(wonder->m_pCameraFile.Get())); // committed in place, not copied
    ASSERT_NE(wonder->GetCameraModel(), nullptr);
    // The name is that of the sample tree's model, which shows that the kit file itself was read
    // back and not just the record around it.
    EXPECT_STREQ(wonder->GetCameraModel()->Name, "Archer");
    ASSERT_EQ(wonder->m_DecalBehaviorDescs.Size(), 2u);
    // The wonder entry was the third one built, so the unchecked cast on index 2 holds only while
    // BuildBehaviorPackage keeps its order.
    const auto* sourceWonder = static_cast<const WonderMoviePackageEntry*>(source.m_Entries[2].pEntry.Get());
    for (uint32_t i = 0; i < 2; ++i)
        ExpectSameBehavior(sourceWonder->m_DecalBehaviorDescs[i], wonder->m_DecalBehaviorDescs[i]);
    // The package holds no animation entries: index 0 is already the count.
    EXPECT_EQ(ZhqModelFramework::BehaviorBinding::FindPackageAnimation(package, 0, wonder->m_nRevealAnimationBigDataID),
              nullptr);
    EXPECT_EQ(ZhqModelFramework::BehaviorBinding::FindPackageAnimation(package, 0, package.m_Animations.Size()),
              nullptr);
    // The loaded entry frees the kit file its load read (the leak check holds it to that).
}

// Feeds the loader the front part of a valid package at growing lengths, starting from no bytes at
// all and stopping short of the full length.
TEST(EffectEntryRoundTrip, EveryPrefixIsRefusedOrLoadsWhole)
{
    CameraFile camera;
    ModelPackage source;
    const std::vector<uint8_t> bytes = WriteBehaviorPackage(source, camera);
    ASSERT_FALSE(bytes.empty());
    // Larger packages are sampled at every third length to limit the number of loads: 5000 bytes
    // take 1667 loads instead of 5000.
    const size_t step = bytes.size() > 4000 ? 3 : 1;
    for (size_t length = 0; length < bytes.size(); length += step)
    {
        PackageTest::LoadedPackage loaded;
        // The result is ignored because a refusal and a load are both accepted. What counts is
        // that loading, and walking whatever did load, stays within the bytes given.
        EntryTest::LoadAndWalk(loaded, bytes.data(), length, &EntryTest::Exercise);
    }
}

// A loaded entry's behaviours hold kit models whose bones the load copied out of the package's
// temporary stripe: they come back named, and go with the entry (the leak check holds it to that).
TEST(EffectEntryRoundTrip, ALoadedBehavioursKitModelKeepsItsBonesAndFreesThemWithTheEntry)
{
    // The kit model is put together by hand from the sample tree, so its vectors and strings are
    // the test's to free at the end.
    ZhqModelFramework::SetupBinarySerialization();
    KitTesting::SampleTree tree;
    Granny::PackageModel kit;
    kit.m_ModelSkeleton.m_Skeleton = tree.skeleton;
    kit.m_ModelSkeleton.m_SkeletonName.Assign("ArcherSkeleton");
    // The copied bone still points to the tree's name text, while m_BoneNames gets a string of its
    // own for each bone in the same order.
    for (const granny_bone& bone : tree.bones)
    {
        kit.m_ModelSkeleton.m_Bones.PushBack(bone);
        kit.m_ModelSkeleton.m_BoneNames.PushBack()->Assign(bone.Name);
    }
    // Taken only after the loop, because a push may move the vector's storage. Until this line the
    // copied skeleton still points to the tree's bones.
    kit.m_ModelSkeleton.m_Skeleton.Bones = kit.m_ModelSkeleton.m_Bones.Data();
    // Points into kit itself, so kit must not be moved or copied from here on.
    kit.m_Model.Skeleton = &kit.m_ModelSkeleton.m_Skeleton;
    // m_Model.Name is not set here, yet the loaded model must report "Archer", so the name has to
    // come from this string.
    kit.m_ModelName.Assign("Archer");
    std::vector<uint8_t> bytes;
    {
        ModelPackage source;
        WonderMoviePackageEntry* wonder = EntryTest::MakeEntry<WonderMoviePackageEntry>(source, "Pyramid");
        ASSERT_TRUE(ZhqModelFramework::ReserveBehaviorDescs(wonder->m_BehaviorDesc, 1, true));
        ::new (static_cast<void*>(wonder->m_BehaviorDesc.Data())) BehaviorDesc();
        wonder->m_BehaviorDesc.m_nCurrSize = 1;
        // Stores the address of a local object. The inner scope ends the source package while kit
        // is still alive, and the loaded model is checked only after that.
        wonder->m_BehaviorDesc[0].m_GrannyModels.PushBack()->m_Storage.ptr = &kit;
        bytes = EntryTest::Write(&source, Serialization::GetTypeInfo<ModelPackage>(), {});
    }
    ASSERT_FALSE(bytes.empty());
    {
        PackageTest::LoadedPackage loaded;
        ASSERT_TRUE(loaded.Load(bytes));
        const auto* wonder =
            dynamic_cast<const WonderMoviePackageEntry*>(loaded.Get()->FindEntry(BLP::HashName("Pyramid")));
        ASSERT_NE(wonder, nullptr);
        ASSERT_EQ(wonder->m_BehaviorDesc.Size(), 1u);
        const Granny::PackageModel* model = wonder->m_BehaviorDesc[0].m_GrannyModels[0].Get();
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->m_Model.Skeleton->BoneCount, 3);
        EXPECT_STREQ(model->m_Model.Name, "Archer");
        // Bones are compared by the text of their names, since the loaded bone has to carry a name
        // that outlasts the package's temporary memory.
        EXPECT_STREQ(model->m_Model.Skeleton->Bones[1].Name, tree.bones[1].Name);
    }
    kit.m_ModelSkeleton.m_Bones.Release();
    // The strings are freed one by one before the vector that holds them is released; the other
    // way round their pointers would be gone.
    for (Granny::PackageString& name : kit.m_ModelSkeleton.m_BoneNames)
        name.Free();
    kit.m_ModelSkeleton.m_BoneNames.Release();
    kit.m_ModelSkeleton.m_SkeletonName.Free();
    kit.m_ModelName.Free();
}
} // namespace EffectEntryTests
