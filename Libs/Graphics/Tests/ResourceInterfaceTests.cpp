#include "GraphicsTestSupport.h"

#include "Graphics/Renderer.h"
#include "Graphics/ResourceList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace Graphics;

TEST(ResourceInterfaceTest, HashNameIsFnv1aOfEveryByte)
{
    EXPECT_EQ(Renderer::HashName(""), 0x811c9dc5u);
    EXPECT_EQ(Renderer::HashName(nullptr), 0x811c9dc5u);
    EXPECT_NE(Renderer::HashName("Tint"), Renderer::HashName("tint"));

    if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    const std::vector<std::string> names = {"a",
                                            "b",
                                            "ab",
                                            "ba",
                                            "Diffuse",
                                            "diffuse",
                                            "DIFFUSE",
                                            "Null Texture",
                                            "Black 2D",
                                            "White CUBE",
                                            "Color Key Identity",
                                            "Flat Normal Map",
                                            "FontShader",
                                            "MenuShader",
                                            "UILineShader",
                                            "GridShader",
                                            "PrimaryColor",
                                            "with space",
                                            "0123456789",
                                            "x.y/z_w-1"};
    std::string script = "import sys\n"
                         "for n in sys.argv[1:]:\n"
                         "    h = 0x811c9dc5\n"
                         "    for b in n.encode(): h = ((h ^ b) * 16777619) & 0xffffffff\n"
                         "    print(h)\n";
    std::string command = "python3 -c '" + script + "'";
    for (const std::string& name : names)
        command += " '" + name + "'";
    std::string printed;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char chunk[1024];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        printed.append(chunk, got);
    ASSERT_EQ(pclose(pipe), 0);
    std::string expected;
    for (const std::string& name : names)
        expected += std::to_string(Renderer::HashName(name.c_str())) + "\n";
    EXPECT_EQ(printed, expected);
}

TEST(ResourceInterfaceTest, ShaderPackageInstanceOwnsItsConstantSets)
{
    ResourceList& sets = ResourceList::Get(ResourceKind::ConstantSet);
    ResourceList& shaderInstances = ResourceList::Get(ResourceKind::ShaderInstance);
    const uint16_t shaderSet = static_cast<uint16_t>(sets.AddResource());
    const uint16_t computeSet = static_cast<uint16_t>(sets.AddResource());
    ASSERT_NE(shaderSet, 0);
    ASSERT_NE(computeSet, 0);

    const uint16_t instance = Renderer::CreateShaderPackageInstance(&shaderSet, 1, 69);
    ASSERT_NE(instance, 0);
    EXPECT_EQ(shaderInstances.AddRef(instance), 2u);
    EXPECT_EQ(Renderer::ReleaseShaderPackageInstance(instance), 1u);
    EXPECT_TRUE(sets.IsLive(shaderSet)); // still referenced by the instance
    EXPECT_EQ(Renderer::ReleaseShaderPackageInstance(instance), 0u);
    EXPECT_FALSE(sets.IsLive(shaderSet));

    const uint16_t compute = Renderer::CreateComputePackageInstance(&computeSet, 1, 5);
    ASSERT_NE(compute, 0);
    EXPECT_EQ(Renderer::ReleaseComputePackageInstance(compute), 0u);
    EXPECT_TRUE(sets.IsLive(computeSet)); // a compute instance does not own its sets
    sets.RemoveResource(computeSet);
    EXPECT_EQ(Renderer::ReleaseShaderPackageInstance(0), 0u);
}

TEST(ResourceInterfaceTest, PackageInstancesTakeAtMostFourConstantSets)
{
    const uint16_t handles[5] = {0, 0, 0, 0, 0};
    GraphicsTest::RendererLogCapture log;
    struct Case
    {
        bool compute;
        uint32_t count;
        bool made;
    };
    const Case cases[] = {{false, 4, true}, {false, 5, false}, {true, 4, true}, {true, 5, false}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "compute " << test.compute << " count " << test.count);
        const uint16_t instance = test.compute
                                      ? Renderer::CreateComputePackageInstance(handles, test.count, 1)
                                      : Renderer::CreateShaderPackageInstance(handles, test.count, 1);
        EXPECT_EQ(instance != 0, test.made);
        if (instance != 0)
        {
            if (test.compute)
                Renderer::ReleaseComputePackageInstance(instance);
            else
                Renderer::ReleaseShaderPackageInstance(instance);
        }
    }
    EXPECT_EQ(log.CountContaining("Package instance of package 1 with 5 constant sets refused (at most 4)"),
              2u);
}
} // namespace
