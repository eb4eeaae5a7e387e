// The light library over a package of lights written by our writer: point-light parameters of
// the generic class from the value set, the time of day and light-map flag, other classes
// without parameters, and the warning entry that goes with its package.
#include <cmath>
#include <memory>

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Package/Hash.h"
#include "Graphics/Libraries/LightLibrary.h"
#include "Platform/TextHash.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"

#include <gtest/gtest.h>

namespace LightLibraryTests
{
// Strings that outlive the package written from them.
struct Strings
{
    // The strings are held through unique_ptr so that they keep their addresses when the vector
    // grows; the package values store those raw pointers.
    std::vector<std::unique_ptr<BLP::PackageString>> all;
    BLP::PackageString* Make(const char* text)
    {
        all.push_back(std::make_unique<BLP::PackageString>(text));
        return all.back().get();
    }
};

struct LightRow
{
    const char* name;
    uint32_t classHash;
    bool colour;    // "Color" 255, 128, 0
    bool intensity; // "Intensity" 2
    // Null leaves the value out of the set, and the loaded light is then expected to carry the
    // hash of "All".
    const char* timeOfDay;
    bool lightMapWeight; // "ApplyLightMapWeight" true
};

template <class V> V* Named(Strings& strings, const char* name)
{
    V* value = new V();
    value->m_pParamName = strings.Make(name);
    return value;
}

// Radius and attenuation go into every light, whatever its row says. The other values are added on
// request, so a row can show what the library does when one is absent.
std::vector<uint8_t> LightFile(Strings& strings, const std::vector<LightRow>& lights)
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    for (const LightRow& wanted : lights)
    {
        auto* light = new LightPackageEntry();
        light->m_Name.Assign(wanted.name);
        light->m_nNameHash = BLP::HashName(wanted.name);
        light->m_nClassNameHash = wanted.classHash;
        BLP::ValueSet& values = light->m_ValueSet;
        if (wanted.colour)
        {
            auto* colour = Named<BLP::RGBValue>(strings, "Color");
            // The channels run from 0 to 255, not 0 to 1; the loaded light is expected to have
            // them divided by 255.
            colour->m_Value = ZhqVector3{255.0f, 128.0f, 0.0f};
            values.AddValue(colour);
        }
        if (wanted.intensity)
        {
            auto* intensity = Named<BLP::FloatValue>(strings, "Intensity");
            intensity->m_fValue = 2.0f;
            values.AddValue(intensity);
        }
        auto* radius = Named<BLP::FloatValue>(strings, "Radius");
        radius->m_fValue = 6.5f;
        values.AddValue(radius);
        auto* attenuation = Named<BLP::FloatValue>(strings, "Attenuation");
        attenuation->m_fValue = 0.25f;
        values.AddValue(attenuation);
        if (wanted.timeOfDay != nullptr)
        {
            auto* time = Named<BLP::StringValue>(strings, "TimeOfDay");
            time->m_pValue = strings.Make(wanted.timeOfDay);
            values.AddValue(time);
        }
        if (wanted.lightMapWeight)
        {
            auto* weight = Named<BLP::BoolValue>(strings, "ApplyLightMapWeight");
            weight->m_bValue = true;
            values.AddValue(weight);
        }
        BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
        element.nNameHash = light->m_nNameHash;
        element.pEntry = light;
    }
    // The lights use no textures or buffers, so the builder is needed just to turn the written
    // package into file bytes.
    ResourceTest::PackageBuilder build(package);
    return build.File(ResourceTest::WritePlainPackage(package));
}

struct LightLibraryTest : testing::Test
{
    void Pass(const std::vector<uint8_t>& file)
    {
        LoaderTest::WriteBytes(folder.File("lights.blp"), file);
        const std::u16string path = folder.Wide("lights.blp");
        const char16_t* list[] = {path.c_str()};
        loader.LoadPackages(&library, list, 1);
        loader.WaitForLoads();
        loader.CloseFiles();
    }
    // The loader is shut down before the library is cleared, so no load can still be working on
    // the entries. No renderer is involved in this fixture.
    void TearDown() override
    {
        loader.Shutdown();
        library.Clear();
    }
    const LightEntry* Entry(const char* name) { return LightEntry::FromHeader(library.FindEntry(name)); }

    LoaderTest::TempFolder folder;
    BLP::PackageLoader loader;
    LightLibrary library;
    Strings strings;
};

TEST_F(LightLibraryTest, LightsBecomePointLightsWithTheirTimeOfDay)
{
    const uint32_t generic = LightLibrary::GetGenericPointLightHash();
    EXPECT_EQ(generic, Platform::HashString("Generic_PointLight"));
    // Each row varies one thing: Lantern has every value, Dim lacks the intensity, Spot has
    // another class, and LT_Warning has the name the warning lookup is expected to find.
    Pass(LightFile(strings, {{"Lantern", generic, true, true, "Night", true},
                             {"Dim", generic, true, false, nullptr, false},
                             {"Spot", Platform::HashString("Spot_Light"), true, true, "Day", false},
                             {"LT_Warning", generic, true, true, nullptr, false}}));
    struct Case
    {
        const char* name;
        bool parameters;
        float red, green, blue; // 255, 128, 0 x intensity / 255, computed in double by Python
        const char* timeOfDay;
        uint8_t lightMapWeight;
    };
    const Case cases[] = {
        {"Lantern", true, 2.000000190f, 1.003921664f, 0.0f, "Night", 1},
        {"Dim", true, 0.0f, 0.0f, 0.0f, "All", 0},   // no "Intensity": dark
        {"Spot", false, 0.0f, 0.0f, 0.0f, "Day", 0}, // another class: no parameters
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LightEntry* light = Entry(c.name);
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->m_nTimeOfDayHash, Platform::HashString(c.timeOfDay));
        EXPECT_EQ(light->m_bApplyLightMapWeight, c.lightMapWeight);
        // The time of day and the light-map flag are checked above this branch because they hold
        // for other classes too; what such a light lacks is its parameter block.
        if (!c.parameters)
        {
            EXPECT_EQ(light->m_pPointLight, nullptr);
            continue;
        }
        ASSERT_NE(light->m_pPointLight, nullptr);
        // With intensity 2, red is 255 x 2 / 255 = 2 and green 128 x 2 / 255 = 1.003922. The
        // tolerance of 1e-6 leaves room for float rounding in either order of multiplying and
        // dividing.
        EXPECT_NEAR(light->m_pPointLight->red, c.red, 1e-6);
        EXPECT_NEAR(light->m_pPointLight->green, c.green, 1e-6);
        EXPECT_NEAR(light->m_pPointLight->blue, c.blue, 1e-6);
        // These hold for Dim as well: a missing intensity blackens the colour but leaves radius
        // and attenuation as written.
        EXPECT_EQ(light->m_pPointLight->radius, 6.5f);
        EXPECT_EQ(light->m_pPointLight->attenuation, 0.25f);
    }
    EXPECT_EQ(library.GetWarningEntry(), Entry("LT_Warning"));
    // Needed beside the line above, which would also pass if both lookups returned null.
    EXPECT_NE(library.GetWarningEntry(), nullptr);
    // The library keeps a pointer to the warning entry, so the unload has to reset it; otherwise
    // it would go on naming an entry already returned to the pool.
    loader.UnloadAll();
    EXPECT_EQ(library.GetWarningEntry(), nullptr) << "gone with its package";
    EXPECT_EQ(library.GetEntryPool().GetLiveCount(), 0u);
}

TEST_F(LightLibraryTest, WithoutAWarningLightTheWarningEntryIsNull)
{
    // This light has the same class and values as the warning light's neighbour in the test above,
    // so it is the name, not the class, that makes a warning entry.
    Pass(LightFile(strings, {{"Lantern", LightLibrary::GetGenericPointLightHash(), true, true, "Night", true}}));
    ASSERT_NE(Entry("Lantern"), nullptr);
    EXPECT_EQ(library.GetWarningEntry(), nullptr);
    loader.UnloadAll();
}
} // namespace LightLibraryTests
