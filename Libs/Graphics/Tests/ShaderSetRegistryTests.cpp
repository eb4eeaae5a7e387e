/*
 * Exercises the registry that maps names to shader package numbers, and the static lookups of the
 * bindings each package lists. The first test takes one registry object through registering,
 * refusing, releasing and reusing names. The second creates no registry, as binding lookups depend
 * only on the package number and the name's hash.
 */
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/ShaderSetRegistry.h"

#include <gtest/gtest.h>

namespace ShaderSetRegistryTests
{
using Graphics::ShaderSetRegistry;

TEST(ShaderSetRegistry, RegistersFindsAndReleasesSetsByName)
{
    ShaderSetRegistry registry;
    EXPECT_TRUE(registry.Register("RouteDecalMaterial", 77));
    EXPECT_TRUE(registry.Register("RouteDoodad", 37));
    EXPECT_EQ(registry.Find("RouteDecalMaterial"), 77);
    EXPECT_EQ(registry.Find("RouteDoodad"), 37);
    EXPECT_EQ(registry.Names(), "RouteDecalMaterial, RouteDoodad");
    struct Row
    {
        const char* what;
        const char* name;
        uint32_t set;
    };
    // Set numbers must be below kShaderPackageCount, so the count itself is the first one refused.
    const Row refused[] = {
        {"a name already held keeps its first set", "RouteDoodad", 40},
        {"no name", nullptr, 40},
        {"an empty name", "", 40},
        {"a set past the package's last", "Beyond", Graphics::ShaderRegistry::kShaderPackageCount},
    };
    for (const Row& row : refused)
        EXPECT_FALSE(registry.Register(row.name, row.set)) << row.what;
    // The refusals changed nothing: RouteDoodad is still 37, not 40, and there are still two
    // entries.
    EXPECT_EQ(registry.Find("RouteDoodad"), 37);
    EXPECT_EQ(registry.Count(), 2u);
    EXPECT_EQ(registry.Find("routedoodad"), ShaderSetRegistry::kNone) << "names are exact";
    EXPECT_EQ(registry.Find("Unknown"), ShaderSetRegistry::kNone);
    EXPECT_EQ(registry.Find(nullptr), ShaderSetRegistry::kNone);

    EXPECT_TRUE(registry.Unregister("RouteDecalMaterial"));
    EXPECT_FALSE(registry.Unregister("RouteDecalMaterial"));
    EXPECT_EQ(registry.Find("RouteDecalMaterial"), ShaderSetRegistry::kNone);
    // Taken with 30 instead of the earlier 77, so the next lookup would expose a stale entry.
    EXPECT_TRUE(registry.Register("RouteDecalMaterial", 30)) << "a released name can be taken again";
    EXPECT_EQ(registry.Find("RouteDecalMaterial"), 30);
}

// Every binding a set's record lists is found at its own index; the spline variants keep the
// chain's buffer where the device reads it; unknown names and sets find nothing.
TEST(ShaderSetRegistry, BindingsAreFoundAtTheirPlaceInTheSetsRecord)
{
    uint32_t checked = 0;
    for (const uint32_t set : {19u, 28u, 30u, 37u, 39u, 40u, 66u, 69u, 77u})
    {
        const uint32_t* hashes = nullptr;
        const uint32_t count = ShaderSetRegistry::GetBindingHashes(set, &hashes);
        for (uint32_t i = 0; i < count; ++i)
        {
            // This also requires the hashes within a set to differ: if entries 2 and 5 were equal,
            // one lookup could not return both indices.
            EXPECT_EQ(ShaderSetRegistry::FindBinding(set, hashes[i]), int32_t(i)) << set << " " << i;
            ++checked;
        }
    }
    // If every list were empty, the loop would pass without comparing anything.
    EXPECT_GT(checked, 0u);
    const uint32_t chain = Graphics::Renderer::HashName("g_SplineData");
    // The index is fixed at 22 in both sets; moving the binding in either record fails here.
    EXPECT_EQ(ShaderSetRegistry::FindBinding(39, chain), 22);
    EXPECT_EQ(ShaderSetRegistry::FindBinding(40, chain), 22);
    EXPECT_EQ(ShaderSetRegistry::FindBinding(40, Graphics::Renderer::HashName("g_NoSuchBinding")),
              ShaderSetRegistry::kNone);
    EXPECT_EQ(ShaderSetRegistry::FindBinding(Graphics::ShaderRegistry::kShaderPackageCount, chain),
              ShaderSetRegistry::kNone);
    const uint32_t* none = &chain;
    EXPECT_EQ(ShaderSetRegistry::GetBindingHashes(Graphics::ShaderRegistry::kShaderPackageCount, &none), 0u);
    EXPECT_EQ(none, nullptr);
}
} // namespace ShaderSetRegistryTests
