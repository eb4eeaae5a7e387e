// The reference image: its start state, a Pillow-written PNG decoded byte for byte, the draw in
// the game view only, and hostile files refused with the previous image kept.
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/ResourceList.h"
#include "Graphics/WorldView/StrategicView/Draw/Tests/StrategicViewDrawFixture.h"
#include "Graphics/WorldView/StrategicView/ReferenceMap/StrategicViewReferenceMap.h"

#include <png.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace StrategicView;

namespace
{
// Each byte becomes one UTF-16 unit, which is right for ASCII only, so the temporary folder's path
// has to be plain ASCII too.
std::u16string Utf16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    // Binary mode keeps every byte as stored. A file that cannot be opened gives an empty vector,
    // which the size check in the Pillow test then catches.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An RGBA PNG of a simple pattern, written by libpng.
std::vector<uint8_t> MakePng(uint32_t width, uint32_t height)
{
    // Four bytes a pixel with no padding between rows, matching the row stride of 0 passed to
    // libpng below.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 31 + 7);
    // The simplified libpng API needs the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, the call only reports in size how many bytes the PNG takes. The second call
    // writes them, and the final resize trims the vector to what was really written.
    EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr), 0);
    std::vector<uint8_t> bytes(size);
    EXPECT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr), 0);
    bytes.resize(size);
    return bytes;
}

uint32_t ReadBig(const uint8_t* p)
{
    // PNG stores its integers high byte first: 00 00 00 0D reads as 13. The casts come before the
    // shifts so that a high byte of 0x80 or more is not shifted into the sign bit of an int.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void WriteBig(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// The header claims another size; its checksum stays valid, so only the size check refuses it.
std::vector<uint8_t> WithDeclaredSize(std::vector<uint8_t> png, uint32_t width, uint32_t height)
{
    // Signature (8), length (4), "IHDR" (4), width, height, ... then the CRC over type and data.
    WriteBig(&png[16], width);
    WriteBig(&png[20], height);
    // 17 bytes are the 4 of the type and the 13 of the IHDR data. They start at 12, so the
    // checksum itself lies at 12 + 17 = 29.
    WriteBig(&png[29], uint32_t(crc32(0, &png[12], 17)));
    return png;
}

// The first IDAT's data byte flipped: the chunk's checksum no longer matches.
std::vector<uint8_t> WithWrongCrc(std::vector<uint8_t> png)
{
    // The walk starts behind the 8-byte signature. A chunk takes 12 bytes besides its data
    // (length, type, checksum), so the condition keeps the length and type reads inside the file.
    for (size_t at = 8; at + 12 <= png.size();)
    {
        const uint32_t length = ReadBig(&png[at]);
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0 && length > 0)
        {
            // The data begins 8 bytes into the chunk. XOR with a nonzero value is sure to change
            // the byte, while length and stored checksum stay as they were.
            png[at + 8] ^= 0x5A;
            return png;
        }
        at += 12 + length;
    }
    ADD_FAILURE() << "no IDAT";
    return png;
}

// Gives each test a folder of its own and a created reference map on top of the draw fixture,
// whose frame and context the tests use.
class ReferenceMapTest : public SvDrawTest::DrawTest
{
protected:
    // The base fixture goes first, because Create makes renderer resources. The process id in the
    // folder name keeps test processes running side by side out of each other's files.
    void SetUp() override
    {
        DrawTest::SetUp();
        folder = std::filesystem::temp_directory_path() / ("strategic-view-reference-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(refMap.Create(0));
    }
    // Reverse order of SetUp: the map gives its handles back before the base fixture is torn down.
    void TearDown() override
    {
        refMap.Destroy();
        std::filesystem::remove_all(folder);
        DrawTest::TearDown();
    }
    bool Load(const std::filesystem::path& path) { return refMap.Load(Utf16(path.string()).c_str(), kBounds); }
    // Keeps the draws of the reference map's pass only, so draws recorded by other passes do not
    // disturb the counts.
    std::vector<SvDrawTest::Draw> Drawn()
    {
        std::vector<SvDrawTest::Draw> out;
        for (auto& draw : ReadDraws())
            if (draw.pass == kPassReferenceMap)
                out.push_back(std::move(draw));
        return out;
    }
    // Four different values, negative and fractional ones among them, so a swapped, rounded or
    // clamped component shows up in the comparisons.
    static constexpr float kBounds[4] = {-3.0f, -1.5f, 120.0f, 64.0f};
    std::filesystem::path folder;
    StrategicViewReferenceMap refMap;
};
} // namespace

TEST_F(ReferenceMapTest, StartsHalfOpaqueAndDrawsNothing)
{
    Start(8, 8);
    RenderView view = View();
    NextFrame(view);
    EXPECT_EQ(refMap.m_fAlpha, 0.5f);
    EXPECT_EQ(refMap.m_Rect[2], 100.0f);
    EXPECT_EQ(refMap.m_hTexture, 0);
    // The frame and context are ready here, so the missing image is what keeps the count at 0.
    EXPECT_EQ(refMap.Render(view, context), 0u);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(refMap.Clear(), 0); // nothing loaded: handle 0 released, ignored
}

TEST_F(ReferenceMapTest, APillowImageDecodesToItsBytesAndDrawsOnlyInTheGameView)
{
    const std::string python = WorldViewTest::PythonWith("PIL");
    if (python.empty())
        GTEST_SKIP() << "python3 with Pillow writes the reference images";
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " STRATEGIC_VIEW_REFERENCE_FIXTURES_DIR "/write_reference_pngs.py " + folder.string(), status);
    ASSERT_EQ(status, 0) << output;

    Start(8, 8);
    // The second turn loads over the image of the first, so replacing a loaded image is covered as
    // well. The rgba picture is the one drawn below.
    for (const char* name : {"palette", "rgba"})
    {
        ASSERT_TRUE(Load(folder / (std::string(name) + ".png"))) << name;
        ASSERT_NE(refMap.m_hTexture, 0);
        Graphics::TextureRecord record{};
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(refMap.m_hTexture, record));
        const std::vector<uint8_t> expected = ReadBytes(folder / (std::string(name) + ".rgba"));
        // 37 x 23 pixels at 4 bytes are 3404 bytes. The size has to be settled first, since
        // std::equal reads as many texture bytes as the expected file holds.
        ASSERT_EQ(expected.size(), 37u * 23u * 4u);
        const uint8_t* bytes = Graphics::Renderer::GetTextureBytes(refMap.m_hTexture);
        ASSERT_NE(bytes, nullptr);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes)) << name;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(refMap.m_Rect[i], kBounds[i]);

    // Opacity is passed as set, even outside 0..1.
    refMap.m_fAlpha = 1.75f;
    RenderView view = View(2);
    NextFrame(view);
    // Render counts the recorded draw once, though the view shows two map copies. The replay for
    // each copy is what makes Drawn() return two.
    EXPECT_EQ(refMap.Render(view, context), 1u);
    const auto draws = Drawn();
    ASSERT_EQ(draws.size(), 2u); // once per map copy
    EXPECT_EQ(draws[0].set, "Strategic View Reference Map");
    EXPECT_EQ(draws[0].state.shaderPackage, kProgramReferenceMap);
    EXPECT_EQ(draws[0].state.textures[0], refMap.m_hTexture);
    const auto block = draws[0].As<StrategicViewReferenceMapConstants>();
    EXPECT_EQ(block.alpha, 1.75f);
    EXPECT_EQ(block.rect[0], kBounds[0]);
    EXPECT_EQ(block.rect[3], kBounds[3]);

    // Never in the minimap.
    StrategicViewRenderContext minimap;
    ASSERT_TRUE(minimap.Create(1));
    NextFrame(view);
    minimap.UpdateConstants(view, {1, 0, 0, -1}, {1, 0, 0, 0});
    // The image is still loaded and the view is the same, so only the other context can account
    // for 0 draws.
    EXPECT_EQ(refMap.Render(view, minimap), 0u);
    EXPECT_TRUE(Drawn().empty());
    // The frame is ended before the local context that took part in it is destroyed.
    Graphics::EndCommandFrame();
    minimap.Destroy();
}

TEST_F(ReferenceMapTest, HostileFilesAreRefusedAndThePreviousImageKept)
{
    Start(8, 8);
    const std::vector<uint8_t> good = MakePng(6, 4);
    WriteBytes(folder / "good.png", good);
    ASSERT_TRUE(Load(folder / "good.png"));
    const uint16_t kept = refMap.m_hTexture;
    // 9 differs from kBounds[0], which is -3, so a rectangle written by a failed load would be
    // noticed.
    refMap.m_Rect[0] = 9.0f; // a failed load must leave this as it is

    const std::string text = "this is a text file, not an image\n";
    // Each case breaks one thing. Cutting at 20 bytes ends the file right after the width field.
    // 20000 x 20000 at 4 bytes a pixel is 1.6 billion bytes, below kReferenceMapMaxBytes, so it is
    // the limit on a side that it exceeds.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"truncated data", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"wrong CRC", WithWrongCrc(good)},
        {"1 x 100000", MakePng(1, 100000)},
        {"20000 x 20000 declared", WithDeclaredSize(good, 20000, 20000)},
        {"text named .png", std::vector<uint8_t>(text.begin(), text.end())},
    };
    // All cases run against the same loaded image, so a refusal that released or replaced it would
    // fail the handle check of that very case.
    for (const Case& c : cases)
    {
        const std::filesystem::path path = folder / "hostile.png";
        WriteBytes(path, c.bytes);
        EXPECT_FALSE(Load(path)) << c.name;
        EXPECT_EQ(refMap.m_hTexture, kept) << c.name;
        EXPECT_EQ(refMap.m_Rect[0], 9.0f) << c.name;
    }
    EXPECT_FALSE(Load(folder / "missing.png"));
    // Called directly, because the fixture's Load always passes a real string.
    EXPECT_FALSE(refMap.SetImage(nullptr));
    EXPECT_EQ(refMap.m_hTexture, kept);

    // A good file after them all still loads, and replaces the image.
    ASSERT_TRUE(Load(folder / "good.png"));
    EXPECT_NE(refMap.m_hTexture, 0);
    // Back from 9 to -3: a successful load writes the rectangle as well as the texture.
    EXPECT_EQ(refMap.m_Rect[0], kBounds[0]);
}

// The picture draws with its program's instance over the context's view block, which the
// device's reference map reads; the instance leaves the block as it found it.
TEST_F(ReferenceMapTest, DrawsWithTheProgramsInstanceOverTheViewBlock)
{
    WriteBytes(folder / "small.png", MakePng(4, 4));
    ASSERT_TRUE(Load(folder / "small.png"));
    Start(8, 8);
    const uint16_t viewBlock = context.m_hViewConstantsB;
    const Graphics::ResourceList& sets = Graphics::ResourceList::Get(Graphics::ResourceKind::ConstantSet);
    // Taken before the first Render, which is what creates the instance, so it is the count to
    // return to after the release.
    const uint32_t viewRefs = sets.GetRefCount(viewBlock);
    ASSERT_NE(viewRefs, 0u);
    RenderView view = View();
    NextFrame(view);
    EXPECT_EQ(refMap.Render(view, context), 1u);
    const auto draws = Drawn();
    ASSERT_EQ(draws.size(), 1u);
    uint32_t package = 0, count = 0;
    uint16_t held[4] = {};
    // The lookup fails for a handle set that is not a program instance, which tells the two kinds
    // apart.
    ASSERT_TRUE(Graphics::Renderer::GetShaderPackageInstanceInfo(draws[0].record.shaderSet, package, held, count))
        << "the reference map draws with a plain handle set";
    EXPECT_EQ(package, kProgramReferenceMap);
    // The instance is made with the view block in both of its places, so the same handle is
    // expected twice.
    EXPECT_EQ((std::vector<uint16_t>(held, held + count)), (std::vector<uint16_t>{viewBlock, viewBlock}));
    // Releasing the instances must drop the references they took on the view block, no more and no
    // fewer.
    refMap.m_Instances.Release();
    EXPECT_EQ(sets.GetRefCount(viewBlock), viewRefs);
}
