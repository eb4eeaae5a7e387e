// The graphics package-type registration: every entry type is found by name afterwards, and
// running it again registers nothing more.
#include "Graphics/Libraries/RegisterGraphicsPackageTypes.h"

#include "BLP/Entries/EffectEntryReflection.h"
#include "BLP/Entries/MapEntryReflection.h"
#include "Serialization/TypeRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RegisterGraphicsPackageTypesTests
{
// The vector's address travels through the visitor's void* argument, so the callback needs no
// capture. Names stay in the order in which the registry visits them, and the repeat check relies
// on that order.
std::vector<std::string> RegisteredTypeNames()
{
    std::vector<std::string> names;
    Serialization::TypeRegistry::Instance().ForEachType(
        [](String::Global name, Serialization::TypeProvider, void* user) {
            // Copies the text into a std::string, so an earlier snapshot cannot change with the
            // registry.
            static_cast<std::vector<std::string>*>(user)->push_back(name.m_sz);
        },
        &names);
    return names;
}

TEST(RegisterGraphicsPackageTypesTest, EveryEntryTypeIsFoundByNameAndASecondCallChangesNothing)
{
    RegisterGraphicsPackageTypes();
    const Serialization::TypeRegistry& registry = Serialization::TypeRegistry::Instance();
    struct Row
    {
        const char* name;
        const Reflection::TypeInfo* expected;
    };
    // Expected values are TypeInfo addresses, so a lookup has to return the very object
    // GetTypeInfo gives for the type; an equal description at another address fails.
    const Row rows[] = {
        {"WonderMoviePackageEntry", Serialization::GetTypeInfo<WonderMoviePackageEntry>()},
        {"ModelPackageEntry", Serialization::GetTypeInfo<ModelPackageEntry>()},
        {"VFXPackage", Serialization::GetTypeInfo<VFXPackage>()},
        {"VFXPackageEntry", Serialization::GetTypeInfo<VFXPackageEntry>()},
        {"UILensModelPackageEntry", Serialization::GetTypeInfo<UILensModelPackageEntry>()},
        {"CoastlineWaves::PackageEntry", Serialization::GetTypeInfo<CoastlineWaves::PackageEntry>()},
        {"ModelSnowMaterialData", Serialization::GetTypeInfo<ModelSnowMaterialData>()},
        {"ZhqModelFramework::BehaviorDesc", Serialization::GetTypeInfo<ZhqModelFramework::BehaviorDesc>()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(registry.FindTypeInfo(String::Global(row.name)), row.expected) << row.name;
    // Pins the reflected size, so a field change that alters it shows up here.
    EXPECT_EQ(registry.FindTypeInfo(String::Global("WonderMoviePackageEntry"))->size, 336u);

    // Vector equality compares count, order and text: a name registered twice would make the
    // second list longer and fail.
    const std::vector<std::string> before = RegisteredTypeNames();
    RegisterGraphicsPackageTypes();
    EXPECT_EQ(RegisteredTypeNames(), before);
}
} // namespace RegisterGraphicsPackageTypesTests
