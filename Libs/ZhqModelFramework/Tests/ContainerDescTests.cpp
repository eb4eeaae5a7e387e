// The container description records: the names their wrappers are registered under, and the
// growth of their vectors keeping every stored byte, and their release.
#include "ZhqModelFramework/ModelDescReflection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace ContainerDescTests
{
using ZhqModel::ContainerDesc;
using Policy = Serialization::StaticPackageVectorPolicy;

// A pattern with a single %s leaves b unused, since printf ignores surplus arguments. snprintf
// cuts the result at 511 characters plus the terminator, so a longer name would stop matching.
std::string Compose(const char* format, const std::string& a, const std::string& b = "")
{
    char text[512];
    std::snprintf(text, sizeof(text), format, a.c_str(), b.c_str());
    return text;
}

TEST(ContainerDescNames, TheWrapperNamesAreComposedExactly)
{
    // Built from the inside out, giving
    // LinearAlloc::DefaultStatic<Serialization::StaticPackageAllocator<Platform::StaticHeapAllocator<52,
    // 0>>>. The comparison is by character, so the spacing and the closing brackets count.
    const std::string allocator =
        Compose("LinearAlloc::DefaultStatic<%s>",
                Compose("Serialization::StaticPackageAllocator<%s>", "Platform::StaticHeapAllocator<52, 0>"));
    const struct
    {
        const Reflection::TypeInfo* info;
        std::string name;
        uint32_t size;
    } cases[] = {
        {Serialization::GetTypeInfo<Types::Vector<ContainerDesc::PrimGroup, Policy>>(),
         Compose("Types::Vector<%s, %s>", "ZhqModel::ContainerDesc::PrimGroup", allocator), 24},
        {Serialization::GetTypeInfo<BLP::BLPVector<ContainerDesc::Mesh>>(),
         Compose("BLP::BLPVector<%s>", "ZhqModel::ContainerDesc::Mesh"), 24},
        {Serialization::GetTypeInfo<LinearAlloc::LinearBlock<ContainerDesc::Model>>(),
         Compose("LinearAlloc::LinearBlock<%s>", "ZhqModel::ContainerDesc::Model"), 16},
        {Serialization::GetTypeInfo<ContainerDesc>(), "ZhqModel::ContainerDesc", 152},
        {Serialization::GetTypeInfo<ContainerDesc::Material>(), "ZhqModel::ContainerDesc::Material", 24},
        {Serialization::GetTypeInfo<ContainerDesc::Mesh>(), "ZhqModel::ContainerDesc::Mesh", 40},
    };
    for (const auto& test : cases)
    {
        // Stops the test here, because the next lines read through the pointer.
        ASSERT_NE(test.info, nullptr) << test.name;
        EXPECT_EQ(std::string(test.info->name.m_sz), test.name);
        EXPECT_EQ(test.info->size, test.size) << test.name;
        // Compares addresses: the look-up by name must lead to the very record that GetTypeInfo
        // returned, not to an equal one.
        EXPECT_EQ(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(test.name.c_str())), test.info)
            << test.name;
    }
}

// The padding word belongs to no named purpose, so growth that copied field by field could drop
// it. Filling it with a pattern makes such a loss visible.
TEST(ContainerDescVectors, GrowthKeepsTheMeshPaddingWordAndFields)
{
    ContainerDesc container;
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The reference is used only until the next PushBack, which may move the elements.
        ContainerDesc::Mesh& mesh = *container.m_Meshes.PushBack();
        mesh.m_nGroupStart = i;
        mesh.m_nGroupCount = 10 + i;
        mesh.m_nBoundBones = 20 + i;
        // The value differs for each element (0xA5A50000, 0xA5A50001, 0xA5A50002), so swapped
        // elements show up as well as lost ones.
        mesh.m_Padding36 = 0xA5A50000u + i;
    }
    const ContainerDesc::Mesh* before = container.m_Meshes.Data();
    ASSERT_TRUE(container.m_Meshes.Reserve(64, true));
    // Proves that the block really moved. Had it stayed in place, the loop below would pass
    // without testing a copy.
    ASSERT_NE(container.m_Meshes.Data(), before);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(container.m_Meshes[i].m_Padding36, 0xA5A50000u + i);
        EXPECT_EQ(container.m_Meshes[i].m_nGroupCount, 10 + i);
        EXPECT_EQ(container.m_Meshes[i].m_nBoundBones, 20 + i);
    }
    // A fresh mesh has zero here, so the pattern found above must have been carried over from the
    // old block.
    EXPECT_EQ(ContainerDesc::Mesh{}.m_Padding36, 0u);
    container.Release();
}
// Counts its destructions; never stored.
class CountedUserData : public ZhqModel::IUserData
{
public:
    // Keeps a reference to the caller's counter, which must therefore outlive the object.
    explicit CountedUserData(int& destroyed) : m_destroyed(destroyed) {}
    ~CountedUserData() override { ++m_destroyed; }
    const Reflection::TypeInfo* GetTypeInfo() const override { return nullptr; }
    String::Global& GetTypeName(String::Global& out) const override { return out; }
    void CollectBigDataDependencies(ZhqModel::BigDataDependencyList&) const override {}
    void CopyTo(ZhqModel::IUserData&) const override {}

private:
    int& m_destroyed;
};

// A damaged package may point collections of several parts at one object.
TEST(ContainerDescRelease, AnObjectInSeveralCollectionsIsDestroyedOnce)
{
    // Two counters keep the cases apart: a shared object destroyed twice cannot hide an own object
    // that was never destroyed.
    int sharedDestroyed = 0, ownDestroyed = 0;
    auto* shared = new CountedUserData(sharedDestroyed);
    ContainerDesc container;
    container.m_UserData.Add(shared);
    container.m_Models.PushBack()->m_UserData.Add(shared);
    ContainerDesc::Mesh& mesh = *container.m_Meshes.PushBack();
    // The mesh holds an object of its own ahead of the shared one, so skipping a repeated object
    // must not skip its neighbour.
    mesh.m_UserData.Add(new CountedUserData(ownDestroyed));
    mesh.m_UserData.Add(shared);
    container.m_Materials.PushBack()->m_UserData.Add(shared);
    container.Release();
    // The object sat in four collections: container, model, mesh and material. A count of 4 would
    // mean one delete for each, and 0 a leak.
    EXPECT_EQ(sharedDestroyed, 1);
    EXPECT_EQ(ownDestroyed, 1);
    EXPECT_EQ(container.m_Models.Size(), 0u);
    EXPECT_EQ(container.m_UserData.Size(), 0u);
}
} // namespace ContainerDescTests
