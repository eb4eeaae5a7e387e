// Packaged kit records: type records as the package format names them, saves that clear the
// kit's pointers, loads that link names, skeletons and bones again, kit files stored whole,
// and packages whose kit records lie.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "ModelKit/Tests/KitTreeTesting.h"
#include "PackageTool/PackageAssembler.h"
#include "Platform/Allocator.h"
#include "Serialization/Package/PackageContext.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Package/PackageWriter.h"
#include "Serialization/Package/ResourceTypes.h"
#include "Serialization/Streams/PackageMemoryStream.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

namespace PackagedKitRecordTests
{
// Two pointers that may share one stored bone, and a raw kit-file pointer stored as a resource.
struct BonePair
{
    ptr64<granny_bone> first;
    granny_bone* second = nullptr;
};

struct KitFileHolder
{
    granny_file* file = nullptr;
};

// A kit file and then a name, which the load reads after the file.
struct KitFileThenName
{
    Granny::PackageFile kit;
    String::Global name;
};

// The same with the raw kit-file pointer, stored as a resource.
struct KitResourceThenName
{
    granny_file* file = nullptr;
    String::Global name;
};
} // namespace PackagedKitRecordTests

AUREVANT_REFLECT(PackagedKitRecordTests::BonePair, void, AUREVANT_FIELD(first) AUREVANT_FIELD(second))
AUREVANT_REFLECT(PackagedKitRecordTests::KitFileHolder, void, AUREVANT_FIELD(file))
AUREVANT_REFLECT(PackagedKitRecordTests::KitFileThenName, void, AUREVANT_FIELD(kit) AUREVANT_FIELD(name))
AUREVANT_REFLECT(PackagedKitRecordTests::KitResourceThenName, void, AUREVANT_FIELD(file) AUREVANT_FIELD(name))

namespace PackagedKitRecordTests
{
using Bytes = std::vector<uint8_t>;

Bytes Fixture(const char* name)
{
    // A file that cannot be opened gives an empty vector and no error here, so the tests check the
    // kit file they read from the bytes.
    std::ifstream in(std::string(AUREVANT_KIT_FIXTURES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Frees every object a load copied out of the package.
class CopyAllocator final : public Platform::Allocator
{
public:
    // Frees what the load has not freed itself, so an object a test got from a load lives as long
    // as this allocator.
    ~CopyAllocator()
    {
        for (void* p : m_live)
            Platform::Free(p);
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        // Only the list needs the lock, so the memory is fetched before it is taken.
        void* p = Platform::AllocateAligned(size, alignment);
        std::lock_guard<std::mutex> hold(m_lock);
        m_live.push_back(p);
        return p;
    }
    void Free(void* pointer) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Only pointers handed out here are freed. Taking the entry off the list keeps the
        // destructor from freeing it a second time, and an unknown pointer is ignored.
        for (size_t i = 0; i < m_live.size(); ++i)
            if (m_live[i] == pointer)
            {
                Platform::Free(pointer);
                m_live.erase(m_live.begin() + long(i));
                return;
            }
    }

private:
    std::mutex m_lock;
    std::vector<void*> m_live;
};

// One load with everything its result depends on. The loaded object must not be used once this is
// destroyed. Kit files are the exception: they are handed over, and the test frees them with
// FreeFile.
struct Loaded
{
    Loaded() : block(Platform::GetDefaultAllocator(), 0)
    {
        // Must be set before From runs, so that the load's copies come from the allocator that
        // later frees them.
        context.SetObjectAllocator(&copies);
        std::memset(root, 0, sizeof(root));
        Serialization::PackageManager::Get().RegisterPackageMemory(&block);
    }
    // The manager holds the block's address, so it has to be unregistered here, before the member
    // is destroyed.
    ~Loaded() { Serialization::PackageManager::Get().UnregisterPackageMemory(&block); }

    // Gives null if the load fails. Callers often pass the result of Assemble directly, a
    // temporary that is gone after the statement, so the loaded object has to live in this
    // struct's memory and not in the package bytes.
    template <class T> T* From(const Bytes& bytes)
    {
        Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
        Serialization::LoadPackage(result, root, Serialization::GetTypeInfo<T>(), nullptr, &stream, &block, &context);
        return static_cast<T*>(result.object);
    }

    // Declared first and so destroyed last, after the context and the result that work with its
    // memory.
    CopyAllocator copies;
    Platform::MemoryBuffer block;
    Serialization::PackageContext context;
    Serialization::LoadResult result;
    // The root object is loaded into this buffer, so a root type must fit in 512 bytes. The model
    // record, for example, takes 216.
    alignas(16) uint8_t root[512];
};

// A failure is reported but does not stop the test. The bytes are still returned, and the load
// that follows has to cope with them.
template <class T> Bytes Assemble(const T& root)
{
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(PackageTool::AssemblePackage(bytes, &root, Serialization::GetTypeInfo<T>(), {}, &error)) << error;
    return bytes;
}

// The package with the terminator of the text `name` overwritten: its text allocation has
// none, so the load of a T from it fails there.
template <class T> void ExpectRefusedWithoutTerminator(const Bytes& package, const std::string& name)
{
    Bytes damaged = package;
    // The search takes in the terminating zero, so it finds the stored text itself and not a
    // longer one that merely starts the same way.
    auto at = std::search(damaged.begin(), damaged.end(), name.c_str(), name.c_str() + name.size() + 1);
    ASSERT_NE(at, damaged.end());
    at[name.size()] = 'X';
    Loaded failed;
    EXPECT_EQ(failed.From<T>(damaged), nullptr);
    // Checking the message as well shows that the load failed at the name and not at something
    // earlier in the package.
    EXPECT_NE(std::string(Serialization::GetLastLoadError()).find("terminator"), std::string::npos)
        << Serialization::GetLastLoadError();
}

// The root as the writer stored it (offset 0 of the copied stripe).
template <class T> Bytes StoredRoot(const T& root)
{
    // Stops after the writer, before a package is assembled, so a test can see which fields were
    // cleared. Pointer fields in these bytes hold the writer's numbers and must not be followed.
    Serialization::PackageWriter writer;
    EXPECT_TRUE(writer.WriteRoot(&root, Serialization::GetTypeInfo<T>())) << writer.GetError();
    Serialization::PackageArena& stripe = writer.GetStripe(Serialization::PackageAllocation::kTempData);
    Bytes bytes(stripe.GetTotal());
    stripe.CopyTo(bytes.data());
    // The stripe also holds what was written after the root, which is cut off here.
    bytes.resize(sizeof(T));
    return bytes;
}

// A packaged skeleton over the sample tree's three bones, and a model around it.
struct Packaged
{
    // The model copies records whose pointers lead into this tree, so the tree is declared first
    // and outlives the model.
    KitTesting::SampleTree tree;
    Granny::PackageModel model;

    Packaged()
    {
        ZhqModelFramework::SetupBinarySerialization();
        Granny::PackageSkeleton& s = model.m_ModelSkeleton;
        s.m_Skeleton = tree.skeleton;
        s.m_SkeletonName.Assign("ArcherSkeleton");
        // The copied bones still point at the tree's names. The texts in m_BoneNames are separate
        // copies, which a load links the bones to.
        for (const granny_bone& bone : tree.bones)
        {
            s.m_Bones.PushBack(bone);
            Granny::PackageString* name = s.m_BoneNames.PushBack();
            name->Assign(bone.Name);
        }
        // Only now, with all bones pushed, is the address final, as a growing vector may move its
        // elements. The copied record pointed at the tree's bones until here.
        s.m_Skeleton.Bones = s.m_Bones.Data();
        model.m_Model = tree.model; // two mesh bindings, live pointers
        // Points into the same object, so a Packaged must stay where it was built and cannot be
        // copied or moved by its bytes.
        model.m_Model.Skeleton = &s.m_Skeleton;
        model.m_ModelName.Assign("Archer");
    }
    ~Packaged()
    {
        model.m_ModelSkeleton.m_Bones.Release();
        // The names own their texts, so each is freed while the vector still lists it, and the
        // vector's memory goes afterwards.
        for (Granny::PackageString& name : model.m_ModelSkeleton.m_BoneNames)
            name.Free();
        model.m_ModelSkeleton.m_BoneNames.Release();
    }
};

TEST(PackagedKitRecordTest, TypeRecordsCarryThePackageNamesSizesAndFlags)
{
    ZhqModelFramework::SetupBinarySerialization();
    struct Row
    {
        const Reflection::TypeInfo* type;
        const char* name;
        uint32_t size;
        uint32_t traits;
        const char* element;
    };
    // In these rows traits is 1 for arrays, 2 for raw pointers and 0 for the rest, ptr64 included.
    // Arrays of several dimensions name the innermost element: float[3][3] leads straight to
    // float.
    const Row rows[] = {
        {Serialization::GetTypeInfo<Granny::PackageFile>(), "Granny::PackageFile", 8, 0, nullptr},
        {Serialization::GetTypeInfo<Granny::PackageModel>(), "Granny::PackageModel", 216, 0, nullptr},
        {Serialization::GetTypeInfo<Granny::PackageSkeleton>(), "Granny::PackageSkeleton", 96, 0, nullptr},
        {Serialization::GetTypeInfo<granny_model>(), "granny_model", 112, 0, nullptr},
        {Serialization::GetTypeInfo<granny_skeleton>(), "granny_skeleton", 40, 0, nullptr},
        {Serialization::GetTypeInfo<granny_bone>(), "granny_bone", 164, 0, nullptr},
        {Serialization::GetTypeInfo<granny_transform>(), "granny_transform", 68, 0, nullptr},
        {Serialization::GetTypeInfo<granny_file>(), "granny_file", 64, 0, nullptr},
        {Serialization::GetTypeInfo<float[3]>(), "float[3]", 12, 1, "float"},
        {Serialization::GetTypeInfo<float[4]>(), "float[4]", 16, 1, "float"},
        {Serialization::GetTypeInfo<float[3][3]>(), "float[3][3]", 36, 1, "float"},
        {Serialization::GetTypeInfo<float[4][4]>(), "float[4][4]", 64, 1, "float"},
        {Serialization::GetTypeInfo<granny_bone*>(), "granny_bone*", 8, 2, nullptr},
        {Serialization::GetTypeInfo<granny_file*>(), "granny_file*", 8, 2, nullptr},
        {Serialization::GetTypeInfo<ptr64<granny_file>>(), "ptr64<granny_file>", 8, 0, nullptr},
        {Serialization::GetTypeInfo<LinearAlloc::LinearBlock<granny_bone>>(), "LinearAlloc::LinearBlock<granny_bone>",
         16, 0, nullptr},
        {Serialization::GetTypeInfo<Granny::PackageVector<granny_bone>>(),
         "Types::Vector<granny_bone, Types::LinearAlloc::DefaultPackage>", 24, 0, nullptr},
        {Serialization::GetTypeInfo<Granny::PackageVector<Granny::PackageString>>(),
         "Types::Vector<String::BasicT<Serialization::StaticPackageAllocator<Platform::StaticHeapAllocator<5, 0>>, "
         "String::ASCII>, Types::LinearAlloc::DefaultPackage>",
         24, 0, nullptr},
    };
    for (const Row& row : rows)
    {
        ASSERT_NE(row.type, nullptr) << row.name;
        EXPECT_STREQ(row.type->name.m_sz, row.name);
        EXPECT_EQ(row.type->size, row.size) << row.name;
        EXPECT_EQ(row.type->traits, row.traits) << row.name;
        if (row.element)
        {
            ASSERT_NE(row.type->underlying, nullptr) << row.name;
            EXPECT_STREQ(row.type->underlying->name.m_sz, row.element) << row.name;
        }
        // Looking the name up must give the very same record and not an equal one.
        EXPECT_EQ(Serialization::TypeRegistry::Instance().FindTypeInfo(row.type->name), row.type) << row.name;
    }
    const Reflection::TypeInfo* model = Serialization::GetTypeInfo<Granny::PackageModel>();
    ASSERT_EQ(model->fieldCount, 3u);
    EXPECT_STREQ(model->fields[1].name.m_sz, "m_ModelSkeleton");
    // The skeleton follows directly on the 112-byte granny_model. With its 96 bytes that leaves 8
    // for the name in a record of 216.
    EXPECT_EQ(model->fields[1].offset, 112u);
    const Reflection::TypeInfo* bone = Serialization::GetTypeInfo<granny_bone>();
    EXPECT_EQ(bone->FindField(String::Global("InverseWorld4x4"))->offset, 80u);
    EXPECT_EQ(Serialization::GetTypeInfo<granny_skeleton>()->FindField(String::Global("LODType"))->offset, 20u);
    String::Global name;
    Granny::GetPackageModelTypeName(name);
    EXPECT_STREQ(name.m_sz, "Granny::PackageModel");
}

TEST(PackagedKitRecordTest, ModelsSaveWithoutKitPointersAndLoadLinkedToTheirOwnRecords)
{
    Packaged packaged;
    const Bytes stored = StoredRoot(packaged.model);
    Granny::PackageModel saved;
    // A byte copy lets the test read the stored fields by name without the loader touching them.
    std::memcpy(static_cast<void*>(&saved), stored.data(), sizeof(saved));
    // The unary plus makes a plain pointer value, so EXPECT_EQ binds to a temporary and not to the
    // field.
    EXPECT_EQ(+saved.m_Model.Name, nullptr);
    EXPECT_EQ(+saved.m_Model.Skeleton, nullptr);
    EXPECT_EQ(saved.m_Model.MeshBindingCount, 0);
    EXPECT_EQ(+saved.m_Model.MeshBindings, nullptr);
    // Covers the rest of the 112-byte model record byte by byte, so nothing live can hide between
    // the fields checked above.
    for (size_t i = 84; i < 112; ++i)
        EXPECT_EQ(stored[i], 0) << "model byte " << i;
    EXPECT_EQ(+saved.m_ModelSkeleton.m_Skeleton.Name, nullptr);
    EXPECT_EQ(+saved.m_ModelSkeleton.m_Skeleton.Bones, nullptr);
    // Unlike the pointers, the bone count is stored: the load checks it against the stored bones
    // and names.
    EXPECT_EQ(saved.m_ModelSkeleton.m_Skeleton.BoneCount, 3);
    // The record is destroyed at the end of the test like any other, and zeroed it holds nothing
    // that could pass for an address.
    std::memset(static_cast<void*>(&saved), 0, sizeof(saved)); // its words are package numbers
    // The live record keeps its pointers.
    EXPECT_STREQ(packaged.model.m_ModelSkeleton.m_Bones[1].Name, "Spine");
    EXPECT_EQ(packaged.model.m_Model.MeshBindingCount, 2);

    Loaded load;
    Granny::PackageModel* model = load.From<Granny::PackageModel>(Assemble(packaged.model));
    ASSERT_NE(model, nullptr) << Serialization::GetLastLoadError();
    const granny_skeleton& skeleton = model->m_ModelSkeleton.m_Skeleton;
    EXPECT_STREQ(model->m_Model.Name, "Archer");
    // Compares addresses: the name must be linked to the record's own stored text, and an equal
    // text elsewhere would not do. The skeleton, the bones and the bone names are checked in the
    // same way.
    EXPECT_EQ(+model->m_Model.Name, model->m_ModelName.c_str());
    EXPECT_EQ(+model->m_Model.Skeleton, &skeleton);
    EXPECT_EQ(model->m_Model.MeshBindingCount, 0);
    EXPECT_STREQ(skeleton.Name, "ArcherSkeleton");
    ASSERT_EQ(skeleton.BoneCount, 3);
    EXPECT_EQ(+skeleton.Bones, model->m_ModelSkeleton.m_Bones.Data());
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(+skeleton.Bones[i].Name, model->m_ModelSkeleton.m_BoneNames[i].c_str());
        EXPECT_STREQ(skeleton.Bones[i].Name, packaged.tree.bones[i].Name);
        // The sample bones form a chain with the parents -1, 0 and 1.
        EXPECT_EQ(skeleton.Bones[i].ParentIndex, int32_t(i) - 1);
        EXPECT_EQ(0, std::memcmp(skeleton.Bones[i].InverseWorld4x4, packaged.tree.bones[i].InverseWorld4x4, 64));
    }
    EXPECT_STREQ(Serialization::GetLastLoadError(), "");

    // A model loaded from a package binds to animations like a kit model.
    granny_controlled_animation record{};
    ASSERT_EQ(Granny::BindAnimationToModel(&packaged.tree.animation, &model->m_Model, &record), &record);
    // Bone 1 is driven by track 2, so the binding cannot come from using bone numbers as track
    // numbers.
    EXPECT_EQ(record.Binding->TrackBindings[1].SourceTrackIndex, 2);
    // The animation is released first, so that its binding is idle when the flush runs.
    Granny::ReleaseControlledAnimation(&record);
    ModelKit::FlushIdleBindings();
}

TEST(PackagedKitRecordTest, EmptyVectorsSaveAsNullAndLoadEmpty)
{
    ZhqModelFramework::SetupBinarySerialization();
    Granny::PackageSkeleton skeleton;
    skeleton.m_SkeletonName.Assign("Empty");
    const Bytes stored = StoredRoot(skeleton);
    // Starts at 1, so the zero expected below can only come from the stored bytes. The 8 bytes
    // read are the first of the 24 a vector takes.
    uint64_t block = 1;
    std::memcpy(&block, stored.data() + offsetof(Granny::PackageSkeleton, m_Bones), 8);
    EXPECT_EQ(block, 0u);
    std::memcpy(&block, stored.data() + offsetof(Granny::PackageSkeleton, m_BoneNames), 8);
    EXPECT_EQ(block, 0u);

    Loaded load;
    Granny::PackageSkeleton* loaded = load.From<Granny::PackageSkeleton>(Assemble(skeleton));
    ASSERT_NE(loaded, nullptr) << Serialization::GetLastLoadError();
    EXPECT_EQ(loaded->m_Bones.Size(), 0u);
    EXPECT_EQ(loaded->m_Bones.Data(), nullptr);
    EXPECT_EQ(+loaded->m_Skeleton.Bones, nullptr);
    EXPECT_STREQ(loaded->m_Skeleton.Name, "Empty");
}

TEST(PackagedKitRecordTest, TwoPointersToOneStoredBoneLoadAsOneHeapBone)
{
    ZhqModelFramework::SetupBinarySerialization();
    KitTesting::SampleTree tree;
    BonePair pair;
    pair.first = &tree.bones[1];
    pair.second = &tree.bones[1];
    Loaded load;
    BonePair* loaded = load.From<BonePair>(Assemble(pair));
    ASSERT_NE(loaded, nullptr) << Serialization::GetLastLoadError();
    ASSERT_NE(loaded->first.Get(), nullptr);
    EXPECT_EQ(loaded->first.Get(), loaded->second);
    // The load must make its own bone. Otherwise both pointers could agree simply by still
    // pointing at the sample tree.
    EXPECT_NE(loaded->second, &tree.bones[1]);
    EXPECT_EQ(loaded->second->ParentIndex, 0);
    // 68 bytes are the whole granny_transform, so position, orientation and scale are compared at
    // once.
    EXPECT_EQ(0, std::memcmp(&loaded->second->LocalTransform, &tree.bones[1].LocalTransform, 68));
}

TEST(PackagedKitRecordTest, KitFilesStoreWholeAndLoadAsTheirOwnFiles)
{
    ZhqModelFramework::SetupBinarySerialization();
    const Bytes bytes = Fixture("unit.mkit");
    Granny::PackageFile record;
    record.m_pFile = Granny::ReadFileFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(record.m_pFile.Get(), nullptr);
    const Bytes package = Assemble(record);

    Loaded load;
    Granny::PackageFile* loaded = load.From<Granny::PackageFile>(package);
    ASSERT_NE(loaded, nullptr) << Serialization::GetLastLoadError();
    ASSERT_NE(loaded->m_pFile.Get(), nullptr);
    // Must be another file, since comparing a file's tree with itself would prove nothing.
    EXPECT_NE(loaded->m_pFile.Get(), record.m_pFile.Get());
    // Written unchanged: nothing of the tree was cleared.
    KitTesting::ExpectTreesEqual(*ModelKit::GetFileInfo(record.m_pFile.Get()),
                                 *ModelKit::GetFileInfo(loaded->m_pFile.Get()));
    Granny::FreeFile(loaded->m_pFile.Get());

    // Bytes that are no kit file: the record loads with no file and the load goes on.
    Bytes damaged = package;
    bool found = false;
    // Adding 4 on the left keeps memcmp inside the bytes and also works for a package shorter than
    // 4 bytes. The loop runs on after a hit, so every copy of the mark is damaged.
    for (size_t i = 0; i + 4 <= damaged.size(); ++i)
        if (std::memcmp(damaged.data() + i, "MKIT", 4) == 0)
        {
            damaged[i] = 'X';
            found = true;
        }
    ASSERT_TRUE(found);
    Loaded second;
    Granny::PackageFile* broken = second.From<Granny::PackageFile>(damaged);
    ASSERT_NE(broken, nullptr) << Serialization::GetLastLoadError();
    EXPECT_EQ(broken->m_pFile.Get(), nullptr);
    // The error text is set although the load succeeded, so a text alone does not mean failure.
    // Only a null result does.
    EXPECT_NE(std::string(Serialization::GetLastLoadError()), "");

    // A file whose tree cannot be written is stored as no bytes and loads as no file.
    ModelKit::GetFileInfo(record.m_pFile.Get())->Skeletons[0]->Bones[1].ParentIndex = 1;
    Loaded unwritable;
    Granny::PackageFile* lost = unwritable.From<Granny::PackageFile>(Assemble(record));
    ASSERT_NE(lost, nullptr) << Serialization::GetLastLoadError();
    EXPECT_EQ(lost->m_pFile.Get(), nullptr);

    // No file at all stores nothing.
    Granny::PackageFile none;
    Loaded third;
    Granny::PackageFile* empty = third.From<Granny::PackageFile>(Assemble(none));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_pFile.Get(), nullptr);
    // Freed only now, because the unwritable case still assembled a package from this file.
    Granny::FreeFile(record.m_pFile.Get());
}

// The file is read before the name fails the load: the failed load frees it (the leak
// checker sees it otherwise), and the intact package still hands it over.
TEST(PackagedKitRecordTest, AKitFileReadBeforeTheLoadFailsIsFreed)
{
    ZhqModelFramework::SetupBinarySerialization();
    const Bytes bytes = Fixture("unit.mkit");
    KitFileThenName record;
    record.kit.m_pFile = Granny::ReadFileFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(record.kit.m_pFile.Get(), nullptr);
    record.name.Set("NameReadAfterTheKit");
    const Bytes package = Assemble(record);
    // The package holds its own copy of the file's bytes, so the source can go before either load.
    // Only the loaded files matter from here on.
    Granny::FreeFile(record.kit.m_pFile.Get());

    // The intact load comes first and shows that the package is good, so the refusal below is due
    // to the damaged name alone.
    Loaded intact;
    KitFileThenName* loaded = intact.From<KitFileThenName>(package);
    ASSERT_NE(loaded, nullptr) << Serialization::GetLastLoadError();
    ASSERT_NE(loaded->kit.m_pFile.Get(), nullptr);
    EXPECT_STREQ(loaded->name.m_sz, "NameReadAfterTheKit");
    Granny::FreeFile(loaded->kit.m_pFile.Get());

    ExpectRefusedWithoutTerminator<KitFileThenName>(package, "NameReadAfterTheKit");
}

// The resource form: its blob is read into a kit file before the name fails the load, and the
// failed load frees that file through the resource type's release (counted here).
TEST(PackagedKitRecordTest, AKitFileResourceReadBeforeTheLoadFailsIsFreed)
{
    ZhqModelFramework::SetupBinarySerialization();
    const Bytes bytes = Fixture("unit.mkit");
    KitResourceThenName record;
    record.file = Granny::ReadFileFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(record.file, nullptr);
    record.name.Set("NameReadAfterTheResource");
    const Bytes package = Assemble(record);
    Granny::FreeFile(record.file);

    Serialization::ResourceHandlerRecord handler;
    // Handlers are found by the name of the pointer type, here granny_file*, and not by that of
    // the record it points to.
    ASSERT_TRUE(Serialization::PackageManager::Get().FindResourceHandler(
        Serialization::GetTypeInfo<granny_file*>()->name, handler));
    ASSERT_NE(handler.release, nullptr);
    // The release is a plain function pointer, so the lambda below cannot capture anything and
    // reaches the old release and the counter through statics. The counter is set to 0 by hand, as
    // a static keeps its value if the test is run again in the same process.
    static Serialization::ResourceReleaseFunction s_release;
    static int s_released;
    s_release = handler.release;
    s_released = 0;
    // A copy with only the release replaced. Reading still goes through the original functions,
    // and the counting release calls the old one, so the file is really freed.
    Serialization::ResourceHandlerRecord counting = handler;
    counting.release = [](uint64_t value) {
        ++s_released;
        s_release(value);
    };
    Serialization::PackageManager::Get().SetResourceHandler(counting);

    {
        Loaded intact;
        KitResourceThenName* loaded = intact.From<KitResourceThenName>(package);
        ASSERT_NE(loaded, nullptr) << Serialization::GetLastLoadError();
        ASSERT_NE(loaded->file, nullptr);
        EXPECT_STREQ(loaded->name.m_sz, "NameReadAfterTheResource");
        EXPECT_EQ(s_released, 0) << "a load that succeeds hands the file over";
        Granny::FreeFile(loaded->file);
    }

    ExpectRefusedWithoutTerminator<KitResourceThenName>(package, "NameReadAfterTheResource");
    // Exactly one release: none would leak the file, and two would free it twice. The intact load
    // above added nothing.
    EXPECT_EQ(s_released, 1);
    // The manager is shared by the whole process, so the original handler is put back for the
    // tests that follow.
    Serialization::PackageManager::Get().SetResourceHandler(handler);
}

TEST(PackagedKitRecordTest, KitFileResourcesDropToolInfoAndTheCountsOfDroppedSections)
{
    ZhqModelFramework::SetupBinarySerialization();
    struct Case
    {
        const char* fixture;
        bool countsKept;
    };
    // The two fixtures differ in whether the vertex and index counts survive: the first keeps 120
    // vertices, while for the second every count checked below is 0.
    const Case cases[] = {{"unit.mkit", true}, {"dropped.mkit", false}};
    for (const Case& c : cases)
    {
        const Bytes bytes = Fixture(c.fixture);
        KitFileHolder holder;
        holder.file = Granny::ReadFileFromMemory(bytes.data(), bytes.size());
        ASSERT_NE(holder.file, nullptr) << c.fixture;
        const Bytes package = Assemble(holder);
        // The live file's tree was changed as it was stored.
        const granny_file_info& live = *ModelKit::GetFileInfo(holder.file);
        EXPECT_EQ(live.ArtToolInfo, nullptr);
        EXPECT_EQ(live.ExporterInfo, nullptr);
        EXPECT_EQ(live.FromFileName, nullptr);
        EXPECT_EQ(live.TextureCount, 0);
        EXPECT_EQ(live.MaterialCount, 0);
        EXPECT_EQ(live.VertexDatas[0]->VertexCount, c.countsKept ? 120 : 0) << c.fixture;

        Loaded load;
        KitFileHolder* loaded = load.From<KitFileHolder>(package);
        ASSERT_NE(loaded, nullptr) << Serialization::GetLastLoadError();
        ASSERT_NE(loaded->file, nullptr);
        const granny_file_info& info = *ModelKit::GetFileInfo(loaded->file);
        EXPECT_EQ(info.ArtToolInfo, nullptr);
        EXPECT_EQ(info.TextureCount, 0);
        EXPECT_EQ(info.VertexDatas[1]->VertexCount, c.countsKept ? 36 : 0) << c.fixture;
        // The mesh reaches its vertices through its own pointer, so the count must also be right
        // by this way and not just in the file's list.
        EXPECT_EQ(info.Meshes[0]->PrimaryVertexData->VertexCount, c.countsKept ? 120 : 0) << c.fixture;
        EXPECT_EQ(info.TriTopologies[0]->IndexCount, c.countsKept ? 360 : 0) << c.fixture;
        EXPECT_EQ(info.TriTopologies[1]->Index16Count, c.countsKept ? 96 : 0) << c.fixture;
        // Skeletons are kept in both cases, whatever happens to the mesh data.
        EXPECT_EQ(info.Skeletons[0]->BoneCount, 3);
        // The loaded file and the source are two separate files, and each is freed once.
        Granny::FreeFile(loaded->file);
        Granny::FreeFile(holder.file);
    }
}

TEST(PackagedKitRecordTest, SkeletonsWhoseBonesDoNotAddUpLoadWithoutBones)
{
    struct Case
    {
        const char* what;
        int32_t boneCount;
        uint32_t names;
        int32_t parentOfLast;
    };
    // The sample has three bones and three names, and its last bone has parent 1. Each row breaks
    // one rule: the count may not be negative or above the number of bones or names, and a parent
    // must come before its bone. In the fourth row bone 2 has parent 2, in the fifth parent 5.
    const Case cases[] = {
        {"BoneCount above the bones", 4, 3, 1}, {"BoneCount above the names", 3, 2, 1},
        {"negative BoneCount", -1, 3, 1},       {"a bone that is its own parent", 3, 3, 2},
        {"a parent after its bone", 3, 3, 5},
    };
    for (const Case& c : cases)
    {
        Packaged packaged;
        Granny::PackageSkeleton& s = packaged.model.m_ModelSkeleton;
        s.m_Skeleton.BoneCount = c.boneCount;
        s.m_Bones[2].ParentIndex = c.parentOfLast;
        while (s.m_BoneNames.Size() > c.names)
        {
            // The text is freed before the size goes down, because the destructor of Packaged only
            // reaches names the vector still lists.
            s.m_BoneNames[s.m_BoneNames.Size() - 1].Free();
            --s.m_BoneNames.m_nCurrSize;
        }
        Loaded load;
        Granny::PackageModel* model = load.From<Granny::PackageModel>(Assemble(packaged.model));
        // A bad skeleton does not fail the load. The model arrives with no bones in its skeleton
        // record, and the error text tells why.
        ASSERT_NE(model, nullptr) << c.what << ": " << Serialization::GetLastLoadError();
        EXPECT_EQ(model->m_ModelSkeleton.m_Skeleton.BoneCount, 0) << c.what;
        EXPECT_EQ(+model->m_ModelSkeleton.m_Skeleton.Bones, nullptr) << c.what;
        EXPECT_NE(std::string(Serialization::GetLastLoadError()).find("without bones"), std::string::npos) << c.what;
        // The stored bones themselves are still loaded, but none is linked to a name, not even
        // those that would have been in order.
        EXPECT_EQ(+model->m_ModelSkeleton.m_Bones[0].Name, nullptr);
    }
}
} // namespace PackagedKitRecordTests
