// The named object registry: first registration wins, unknown names find null, and the keys
// are the names' 32-bit FNV-1a hashes as an independent Python computation gives them.
#include "Graphics/ArtDefs/NamedObjectRegistry.h"
#include "Graphics/Common/Tests/PythonOracle.h"

#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace NamedObjectRegistryTests
{
// Checks a map from names to object pointers, keyed by a 32-bit hash of the name. Registration
// never replaces an earlier object, and a failed lookup gives null. The last test hashes a list of
// names both here and in a Python child process, compares the two, and then looks each name up
// again.
TEST(NamedObjectRegistry, FirstRegistrationOfANameWins)
{
    NamedObjectMap registry(7);
    int first = 1, second = 2, other = 3;
    registry.Register("ColorKey", &first);
    registry.Register("ColorKey", &second);
    registry.Register("GameLighting", &other);
    EXPECT_EQ(registry.Find("ColorKey"), &first);
    EXPECT_EQ(registry.Find("GameLighting"), &other);
    EXPECT_EQ(registry.GetCount(), 2u);
    EXPECT_EQ(registry.GetCreatorValue(), 7);
    EXPECT_FLOAT_EQ(registry.GetMaxLoadFactor(), 0.7f);
}

TEST(NamedObjectRegistry, UnknownAndNullNamesFindNothingUntilRegistered)
{
    NamedObjectMap registry(0);
    EXPECT_EQ(registry.Find("LeaderLighting"), nullptr);
    EXPECT_EQ(registry.Find(nullptr), nullptr);
    // Looking up null before this point finds nothing and does not fail; only the registration
    // below gives that key an object.
    int object = 0;
    // A null name hashes to 0 and is a key like any other.
    registry.Register(nullptr, &object);
    EXPECT_EQ(registry.Find(nullptr), &object);
    EXPECT_EQ(registry.Find("LeaderLighting"), nullptr);
}

TEST(NamedObjectRegistry, TheProgramsRegistryIsOneObject)
{
    EXPECT_EQ(&NamedObjectRegistry::Get(), &NamedObjectRegistry::Get());
}

TEST(NamedObjectRegistry, KeysAreTheFnv1aHashesOfAnIndependentComputation)
{
    static const char* const kNames[] = {"ColorKey",
                                         "GameLighting",
                                         "LeaderLighting",
                                         "Leader",
                                         "LeaderFallback",
                                         "FOWTexture",
                                         "SkyBoxTexture",
                                         "StrategicView_TerrainBlendCorners",
                                         ""};
    // Python integers do not wrap, so the mask keeps each step to 32 bits. For "a" the step is
    // (0x811c9dc5 ^ 0x61) * 0x01000193, which masks to 0xe40c292c.
    std::string script = "import sys\n"
                         "for name in sys.argv[1:]:\n"
                         "    h = 0x811c9dc5\n"
                         "    for b in name.encode():\n"
                         "        h = ((h ^ b) * 0x01000193) & 0xffffffff\n"
                         "    print(h)\n";
    const std::string python = WorldViewTest::PythonWith("sys");
    ASSERT_FALSE(python.empty());
    // The script and the names travel inside single shell quotes, so neither may contain a single
    // quote. With -c, sys.argv[0] is "-c" itself and the names start at index 1.
    std::string command = python + " -c '" + script + "'";
    for (const char* name : kNames)
        command += std::string(" '") + name + "'";
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(command, status);
    ASSERT_EQ(status, 0) << output;
    std::istringstream lines(output);
    NamedObjectMap registry(0);
    // Each name gets an address of its own, so a lookup that lands on another name's object is
    // noticed.
    int objects[std::size(kNames)] = {};
    for (size_t i = 0; i < std::size(kNames); ++i)
    {
        uint64_t expected = 0;
        ASSERT_TRUE(lines >> expected) << output;
        EXPECT_EQ(Platform::HashString(kNames[i]), expected) << kNames[i];
        registry.Register(kNames[i], &objects[i]);
    }
    // Lookups wait until all names are in. Had two names shared a key, the first would have won
    // and the second would find the wrong object here.
    for (size_t i = 0; i < std::size(kNames); ++i)
        EXPECT_EQ(registry.Find(kNames[i]), &objects[i]) << kNames[i];
}
} // namespace NamedObjectRegistryTests
