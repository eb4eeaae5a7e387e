#pragma once
// Shared by the library resource tests: packages whose resource records point into a big-data
// area written with the package, a library that runs what a test gives it at LoadResources and
// releases at unload, and a loader pass over a renderer on the software device.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BLP/Loader/PackageLoader.h"
#include "BLP/Package/Package.h"
#include "Graphics/ArtDefs/AssetLibrary.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "BLP/Tests/LoaderTestSupport.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace ResourceTest
{
// Appends records to a package, their bytes to the big-data area.
class PackageBuilder
{
public:
    explicit PackageBuilder(BLP::Package& package) : m_package(package) {}

    // Records of `bytes` bytes (filled with a pattern) unless bytes is given as data.
    uint32_t VertexBuffer(const char* name, const char* format, uint32_t count, uint32_t bytes, uint32_t flags = 0);
    uint32_t IndexBuffer(const char* name, uint32_t bytesPerIndex, uint32_t count, uint32_t bytes);
    // Format 28 (4 bytes a texel) unless given; the bytes fit the description unless bytes is set.
    uint32_t Texture(const char* name, uint32_t width, uint32_t height, uint32_t mips, uint32_t slices = 1,
                     uint32_t type = 0, uint32_t flags = 0, int64_t bytes = -1);
    // A texture over the given pixels (every slice and level, as the package stores them).
    uint32_t TextureWithPixels(const char* name, uint32_t format, uint32_t width, uint32_t height, uint32_t mips,
                               const std::vector<uint8_t>& pixels, uint32_t slices = 1);
    uint32_t Animation(const char* name, const std::vector<uint8_t>& data, uint32_t flags = 0);
    uint32_t TypedBuffer(const char* name, uint32_t format, uint32_t count, uint32_t bytes);
    uint32_t StructuredBuffer(const char* name, uint32_t stride, uint32_t count, uint32_t bytes);
    uint32_t Blob(const char* name, const std::vector<uint8_t>& data);
    // An entry (mapped under its name) that needs the given records.
    void Entry(const char* name, const std::vector<BLP::BigDataDependency>& dependencies);

    // The package file: header, body, then the big-data area.
    std::vector<uint8_t> File(const std::vector<uint8_t>& body) const;
    const std::vector<uint8_t>& BigData() const { return m_bigData; }

private:
    uint64_t Place(const std::vector<uint8_t>& data);
    uint64_t Place(uint32_t bytes);

    BLP::Package& m_package;
    std::vector<uint8_t> m_bigData;
};

std::vector<uint8_t> WritePlainPackage(const BLP::Package& package);
// A small kit file with one named animation.
std::vector<uint8_t> KitFileBytes();

class ResourceLibrary final : public AssetLibrary
{
public:
    ResourceLibrary() : AssetLibrary("Resources") {}
    void LoadResources() override
    {
        if (onLoad)
            onLoad(*this);
    }
    void UnloadPackage(BLP::PackageRecord* record) override;

    std::function<void(ResourceLibrary&)> onLoad;
    uint32_t unloadMask = 0;
};

// A library under test on the software device, with the vertex formats and the model kit set
// up, a folder and a loader; at the end the loader and the library are emptied and no renderer
// buffer or texture may be left.
template <class Library> struct LibraryFixture : ::testing::Test
{
    void SetUp() override
    {
        renderer.Start();
        ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
        Granny::Initialize();
        Graphics::Renderer::FlushResources();
        liveBuffers = Graphics::Renderer::GetLiveBufferCount();
        liveTextures = Graphics::Renderer::GetLiveHandleCount();
    }
    void TearDown() override
    {
        loader.Shutdown();
        library.Clear();
        Graphics::Renderer::FlushResources();
        EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), liveBuffers) << "no renderer buffer left";
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), liveTextures) << "no texture left";
        renderer.Stop();
    }

    WorldViewTestRenderer renderer;
    LoaderTest::TempFolder folder;
    BLP::PackageLoader loader;
    Library library;
    uint32_t liveBuffers = 0;
    uint32_t liveTextures = 0;
};

// A started renderer, a folder and a loader feeding one library.
class LoadFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the file and runs one pass; the package's record (null when it did not load).
    BLP::PackageRecord* Load(const std::vector<uint8_t>& file, const char* name = "resources.blp");
    // One frame: submitted, stepped.
    void Frame();
    // A frame, the loader's unload, then the renderer's pending releases.
    void UnloadAll();
    BLP::Package& PackageOf(BLP::PackageRecord* record) { return *record->m_pHeaderObject; }

    WorldViewTestRenderer m_renderer;
    LoaderTest::TempFolder m_folder;
    BLP::PackageLoader m_loader;
    ResourceLibrary m_library;
    uint32_t m_liveBuffers = 0;
    uint32_t m_liveTextures = 0;
};
} // namespace ResourceTest
