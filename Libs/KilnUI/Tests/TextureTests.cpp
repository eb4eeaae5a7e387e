// The texture table, the DDS file loader and the DDS reader's refusals.
#include "Graphics/DDS.h"
#include "KilnUI/Render/UIQuad.h"
#include "KilnUI/Textures/UITextureFileLoader.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Utf.h"
#include "RenderTestSupport.h"
#include "UiHarness/UiHarness.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace TextureTests
{
namespace fs = std::filesystem;

// ---- DDS files written here, field by field.
struct DdsLayout
{
    uint32_t width = 16;
    uint32_t height = 16;
    uint32_t mips = 1;     // header mip count
    // Kept apart from the header count so that a file can claim more mips than it holds.
    uint32_t dataMips = 1; // mips whose bytes are written
    // The default flags mean plain colour with alpha. Block formats use 0x4 together with fourCC.
    uint32_t pixelFlags = 0x41;
    const char* fourCC = nullptr;
    uint32_t bits = 32;
    uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}; // A8R8G8B8
    uint32_t caps2 = 0;
    uint32_t pixelFormatSize = 32;
    // Adds the 20-byte extension header, whose dxgiFormat then names the pixel format.
    bool dx10 = false;
    uint32_t dxgiFormat = 28;
    const char* typeName = nullptr; // with the name tag
    uint32_t blockBytes = 0;        // 8 or 16 for block formats
    uint32_t faces = 1;
};

void Put(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    // Writes in the byte order of the machine, which matches the file format on little-endian
    // ones. The caller must have made room for the four bytes.
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Builds a whole file from the layout without checking it, so that a test can also ask for headers
// that contradict themselves or the data behind them.
std::vector<uint8_t> MakeDds(const DdsLayout& layout, uint8_t fill = 0)
{
    // The four magic bytes and the 124-byte header make 128, and the extension brings it to 148.
    // Starting from zeros means that a field not written below reads as 0.
    std::vector<uint8_t> bytes(layout.dx10 ? 148 : 128, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    Put(bytes, 4, 124);
    Put(bytes, 8, 0x1007);
    Put(bytes, 12, layout.height);
    Put(bytes, 16, layout.width);
    Put(bytes, 28, layout.mips);
    if (layout.typeName)
    {
        // The name tag and its texts use header space that plain files leave at 0. The zeros
        // around them end the strings.
        std::memcpy(bytes.data() + 32, "ZOKT", 4);
        std::memcpy(bytes.data() + 36, "neutral name", 12);
        std::memcpy(bytes.data() + 68, "abc", 3);
        std::memcpy(bytes.data() + 116, layout.typeName, std::strlen(layout.typeName));
    }
    Put(bytes, 76, layout.pixelFormatSize);
    // A file with the extension header must be marked as having a four-character code, whatever
    // pixelFlags says.
    Put(bytes, 80, layout.dx10 ? 0x4 : layout.pixelFlags);
    if (layout.dx10)
        std::memcpy(bytes.data() + 84, "DX10", 4);
    else if (layout.fourCC)
        std::memcpy(bytes.data() + 84, layout.fourCC, 4);
    Put(bytes, 88, layout.bits);
    for (int i = 0; i < 4; ++i)
        Put(bytes, 92 + 4 * i, layout.masks[i]);
    Put(bytes, 108, 0x1000);
    // The type name starts four bytes after this field, and files that carry one leave the field
    // at 0.
    if (!layout.typeName)
        Put(bytes, 112, layout.caps2);
    if (layout.dx10)
    {
        Put(bytes, 128, layout.dxgiFormat);
        // The extension says it holds a 2D texture, and the next value gives an array of one.
        Put(bytes, 132, 3);
        Put(bytes, 140, 1);
    }
    // Faces are the outer loop because the format stores the full mip chain of one face before the
    // next face.
    for (uint32_t face = 0; face < layout.faces; ++face)
    {
        for (uint32_t mip = 0; mip < layout.dataMips; ++mip)
        {
            const uint32_t w = std::max(layout.width >> mip, 1u);
            const uint32_t h = std::max(layout.height >> mip, 1u);
            // Block formats round up to whole 4 x 4 blocks, so even a 1 x 1 mip takes a full
            // block. A 64 x 64 image with 8-byte blocks takes 16 * 16 * 8 = 2048 bytes, and a
            // plain 16 x 16 one at 32 bits takes 1024.
            const size_t size = layout.blockBytes ? size_t((w + 3) / 4) * ((h + 3) / 4) * layout.blockBytes
                                                  : size_t(w) * h * layout.bits / 8;
            const size_t at = bytes.size();
            bytes.resize(at + size, fill);
            // Marks the first pixel of the first mip so that the tests can follow its channels
            // through the loader. Block data keeps the fill value.
            if (mip == 0 && face == 0 && !layout.blockBytes && size >= 4)
            {
                const uint8_t first[4] = {0x10, 0x20, 0x30, 0xFF}; // B, G, R, A for A8R8G8B8
                std::memcpy(bytes.data() + at, first, 4);
            }
        }
    }
    return bytes;
}

// A run tree in a temporary folder: the test runs from Game/Bin/Linux, so "../../Assets/" is
// Game/Assets.
class LoaderTest : public KilnUITest::RenderFixture
{
protected:
    // Puts the real file loader behind the fixture's manager in place of the loader that needs no
    // files.
    KilnUI::IUITextureLoader* Loader() override { return &m_FileLoader; }
    void SetUp() override
    {
        KilnUITest::RenderFixture::SetUp();
        // The process id keeps test runs going on side by side out of each other's folders.
        // Removing the folder first clears what an earlier run with the same id may have left.
        m_Root = fs::temp_directory_path() / ("kilnui-textures-" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "Game/Bin/Linux");
        fs::create_directories(m_Root / "Game/Assets/UI");
        m_Previous = fs::current_path();
        // The loader's content path is relative, so the working folder decides which files it
        // finds. The old one is kept for TearDown.
        fs::current_path(m_Root / "Game/Bin/Linux");
    }
    void TearDown() override
    {
        // The loader lets go of its textures while the rest of the fixture is still up. The
        // working folder is then restored before the tree is removed, so the process is not left
        // standing in a deleted folder.
        m_FileLoader.Shutdown();
        fs::current_path(m_Previous);
        fs::remove_all(m_Root);
        KilnUITest::RenderFixture::TearDown();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The name is relative to the assets folder and may climb out of it with "..", which some
        // tests use to put files outside. The folder it names must exist already.
        std::ofstream out(m_Root / "Game/Assets" / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Moves the file's write time on, so a reload sees a change.
    void Touch(const std::string& name, int seconds)
    {
        const fs::path path = m_Root / "Game/Assets" / name;
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
    }

    KilnUI::UITextureFileLoader m_FileLoader;
    fs::path m_Root;
    fs::path m_Previous;
};

TEST_F(LoaderTest, FormatsAndSizes)
{
    DdsLayout argb;
    argb.width = 256;
    argb.height = 128;
    DdsLayout rgba = argb;
    // Swapping the red and blue masks describes pixels that are red first in the file already, so
    // this one needs no channel swap.
    rgba.masks[0] = 0xFF;
    rgba.masks[2] = 0xFF0000;
    DdsLayout dxt1;
    dxt1.width = dxt1.height = 64;
    dxt1.pixelFlags = 0x4;
    dxt1.fourCC = "DXT1";
    dxt1.blockBytes = 8;
    DdsLayout dxt5 = dxt1;
    dxt5.fourCC = "DXT5";
    dxt5.blockBytes = 16;
    DdsLayout chain;
    chain.width = chain.height = 16;
    chain.mips = chain.dataMips = 5;
    DdsLayout dx10;
    dx10.dx10 = true;
    // With no red mask the format cannot come from the masks. The extension header alone has to
    // give 28.
    dx10.masks[0] = 0;
    struct Case
    {
        const char* name;
        DdsLayout layout;
        uint32_t format;
        uint32_t width;
        uint32_t height;
        uint64_t bytes;
    };
    const Case cases[] = {
        {"UI/Argb.dds", argb, 28, 256, 128, 256 * 128 * 4}, {"UI/Rgba.dds", rgba, 28, 256, 128, 256 * 128 * 4},
        {"UI/Dxt1.dds", dxt1, 71, 64, 64, 16 * 16 * 8},     {"UI/Dxt5.dds", dxt5, 77, 64, 64, 16 * 16 * 16},
        {"UI/Chain.dds", chain, 28, 16, 16, 16 * 16 * 4},   {"UI/Wide.dds", dx10, 28, 16, 16, 16 * 16 * 4},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const std::vector<uint8_t> file = MakeDds(test.layout);
        Write(test.name, file);
        const std::u16string path = Platform::Utf8ToUtf16(test.name);
        KilnUI::UITextureInfo* texture = m_FileLoader.Load(path.c_str());
        ASSERT_NE(texture, nullptr);
        Graphics::TextureRecord record;
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(texture->ownHandle, record));
        EXPECT_EQ(record.format, test.format);
        EXPECT_EQ(record.width, test.width);
        EXPECT_EQ(record.height, test.height);
        // Covers the first mip and not the chain: the 16 x 16 file with five mips still expects 16
        // * 16 * 4 = 1024.
        EXPECT_EQ(record.byteSize, test.bytes);
        EXPECT_EQ(texture->width, test.width);
        EXPECT_EQ(texture->drawHandle, texture->ownHandle);
        // Here the whole file counts, header and smaller mips included. The DXT1 file gives 128 +
        // 2048 = 2176, though its texture is 2048 bytes.
        EXPECT_EQ(texture->memory, file.size());
        EXPECT_EQ(texture->extra, 0u);
        const std::u16string full = u"../../Assets/" + path;
        EXPECT_EQ(std::u16string(texture->path), full);
        // Picks the files with blue first, Argb and Chain. Their first pixel is 0x10, 0x20, 0x30
        // in the file and must come out as 0x30, 0x20, 0x10.
        if (test.layout.masks[0] == 0xFF0000 && !test.layout.blockBytes && !test.layout.dx10)
        {
            const uint8_t* bytes = Graphics::Renderer::GetTextureBytes(texture->ownHandle);
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(bytes[0], 0x30) << "red first after the swap";
            EXPECT_EQ(bytes[2], 0x10);
        }
    }
}

// Pillow's reader, where it is installed: "python3" or the system's own.
std::string PythonWithPillow()
{
    for (const char* python : {"python3", "/usr/bin/python3"})
    {
        // An import that works exits with 0. When neither interpreter has the module the empty
        // result makes the test skip instead of fail.
        if (std::system((std::string(python) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0)
            return python;
    }
    return std::string();
}

TEST_F(LoaderTest, AnIndependentReaderAgreesWithTheFiles)
{
    const std::string python = PythonWithPillow();
    if (python.empty())
        GTEST_SKIP() << "python3-pil is not installed";
    DdsLayout argb;
    argb.width = 256;
    argb.height = 128;
    DdsLayout dxt1;
    dxt1.width = dxt1.height = 64;
    dxt1.pixelFlags = 0x4;
    dxt1.fourCC = "DXT1";
    dxt1.blockBytes = 8;
    DdsLayout dxt5 = dxt1;
    dxt5.fourCC = "DXT5";
    dxt5.blockBytes = 16;
    Write("Argb.dds", MakeDds(argb));
    Write("Dxt1.dds", MakeDds(dxt1));
    Write("Dxt5.dds", MakeDds(dxt5));
    const KilnUI::UITextureInfo* loaded = m_FileLoader.Load(u"Argb.dds");
    ASSERT_NE(loaded, nullptr);
    const uint8_t* first = Graphics::Renderer::GetTextureBytes(loaded->ownHandle);
    ASSERT_NE(first, nullptr);
    char ours[64];
    // Writes our result in the same form as the script's output line, so that one string
    // comparison covers the size and all four channels.
    std::snprintf(ours, sizeof(ours), "Argb.dds %ux%u RGBA %u,%u,%u,%u", loaded->width, loaded->height,
                  unsigned(first[0]), unsigned(first[1]), unsigned(first[2]), unsigned(first[3]));

    std::string script = __FILE__;
    // The script is found beside this source file, since the working folder is the temporary tree.
    script = script.substr(0, script.find_last_of('/')) + "/Fixtures/check_dds.py";
    const std::string assets = (m_Root / "Game/Assets/").string();
    const std::string output = assets + "pillow.txt";
    const std::string command =
        python + " " + script + " " + assets + "Argb.dds " + assets + "Dxt1.dds " + assets + "Dxt5.dds > " + output;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(output);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], ours) << "size and first pixel, red first";
    // The block data is all zeros. In DXT1 that decodes to opaque black, while DXT5 stores its
    // alpha separately and zeros make it fully transparent.
    EXPECT_EQ(lines[1], "Dxt1.dds 64x64 RGBA 0,0,0,255");
    EXPECT_EQ(lines[2], "Dxt5.dds 64x64 RGBA 0,0,0,0");
}

TEST_F(LoaderTest, BlockTextureFromTheTypeName)
{
    DdsLayout layout;
    layout.width = 32;
    layout.height = 8;
    // The type name in the header marks this as block data although the pixel fields still
    // describe plain 32-bit colour.
    layout.typeName = "BC4";
    Write("Block.dds", MakeDds(layout));
    KilnUI::UITextureInfo* texture = m_FileLoader.Load(u"Block.dds");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->extra, 4u);
    EXPECT_TRUE(texture->compressed);
    // A texture of this kind has no handle to draw with directly, unlike the plain files, where
    // both handles are equal.
    EXPECT_EQ(texture->drawHandle, 0);
    // Each stored pixel stands for a 4 x 4 block, so 32 x 8 in the file is reported as 32 * 4 =
    // 128 by 8 * 4 = 32.
    EXPECT_EQ(texture->width, 128u);
    EXPECT_EQ(texture->height, 32u);
}

TEST_F(LoaderTest, HotReloadReplacesTexturesInPlaceAndKeepsThemOnFailure)
{
    KilnUI::UIQuad quad;
    DdsLayout layout;
    Write("UI/Live.dds", MakeDds(layout));
    KilnUI::UITextureInfo* texture = m_FileLoader.Load(u"UI/Live.dds");
    ASSERT_NE(texture, nullptr);
    // The quad holds the same record through the reloads below, which is why a reload must change
    // the record in place and not hand out a new one.
    quad.SetTexture(texture, false);
    const uint16_t first = texture->ownHandle;

    m_FileLoader.Reload(texture, u"UI/Live.dds");
    EXPECT_EQ(texture->ownHandle, first) << "an unchanged file is not read again";

    layout.width = 32;
    Write("UI/Live.dds", MakeDds(layout));
    Touch("UI/Live.dds", 5);
    m_FileLoader.Reload(texture, u"UI/Live.dds");
    EXPECT_NE(texture->ownHandle, 0);
    EXPECT_EQ(texture->width, 32u);
    const uint16_t second = texture->ownHandle;

    // Cut in the middle of its pixels: the old image, handles and record stay.
    const size_t freeBefore = m_FileLoader.GetFreeCount();
    // Taken before the failing reload. Equal counts afterwards show that the attempt leaked
    // neither a record nor a renderer handle.
    const uint32_t liveBefore = Graphics::Renderer::GetLiveHandleCount();
    std::vector<uint8_t> cut = MakeDds(layout);
    // The header is whole and promises 32 * 16 * 4 = 2048 bytes of pixels, but 100 are there. The
    // failure therefore comes after the header has been accepted as such.
    cut.resize(128 + 100);
    Write("UI/Live.dds", cut);
    Touch("UI/Live.dds", 10);
    m_FileLoader.Reload(texture, u"UI/Live.dds");
    EXPECT_EQ(texture->ownHandle, second);
    EXPECT_EQ(texture->drawHandle, second);
    EXPECT_EQ(texture->width, 32u);
    EXPECT_FALSE(texture->free);
    EXPECT_EQ(m_FileLoader.GetFreeCount(), freeBefore);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), liveBefore);
    Graphics::CommandStream* stream = MakeStream();
    quad.Render(stream, ZhqVector2{0, 0}, 1.0f, 1.0f, 0.0f);
    // The quad still draws, so the failed reload left it a usable texture.
    EXPECT_EQ(Draws(stream).size(), 1u);

    // Unloading zeroes the handles: a quad still holding the texture draws nothing.
    m_FileLoader.Unload(texture);
    EXPECT_EQ(texture->ownHandle, 0);
    EXPECT_EQ(texture->drawHandle, 0);
    quad.Render(stream, ZhqVector2{0, 0}, 1.0f, 1.0f, 0.0f);
    // The stream still holds the draw from before, so a count of 1 means that the second Render
    // added none.
    EXPECT_EQ(Draws(stream).size(), 1u);
}

TEST_F(LoaderTest, TheTableReloadsATouchedFileDuringAHotLoad)
{
    Write("UI/Hot.dds", MakeDds(DdsLayout{}));
    KilnUI::UITextureInfo* texture = m_Manager->GetTexture("UI/Hot.dds", nullptr);
    ASSERT_NE(texture, nullptr);
    const uint16_t first = texture->ownHandle;
    m_Manager->flags |= KilnUI::KilnUI_UIManager::kFlagHotLoad;
    // A hot load asks the loader again for a texture the table already knows, but the file's write
    // time has not moved, so nothing is read.
    EXPECT_EQ(m_Manager->GetTexture("UI/Hot.dds", nullptr), texture);
    EXPECT_EQ(texture->ownHandle, first) << "unchanged: not read again";
    DdsLayout larger;
    larger.width = 64;
    Write("UI/Hot.dds", MakeDds(larger));
    Touch("UI/Hot.dds", 5);
    EXPECT_EQ(m_Manager->GetTexture("UI/Hot.dds", nullptr), texture);
    EXPECT_EQ(texture->width, 64u);
    // Three GetTexture calls for one name make three references. A reload neither adds to the
    // count nor resets it.
    EXPECT_EQ(texture->references, 3);
    Graphics::TextureRecord record;
    // The renderer may give the old handle number to a new texture, so finding a record under it
    // proves nothing. What must be gone is the 16-wide image.
    EXPECT_FALSE(Graphics::Renderer::GetTextureRecord(first, record) && record.width == 16)
        << "the old renderer texture is released";
    m_Manager->flags &= ~KilnUI::KilnUI_UIManager::kFlagHotLoad;
}

TEST_F(LoaderTest, HostileFilesAndNamesLoadNothing)
{
    // At four bytes a pixel this size needs 2^34 bytes, more than 32 bits can count, and the file
    // has no pixel data at all.
    DdsLayout huge;
    huge.width = huge.height = 65536;
    huge.mips = 16;
    huge.dataMips = 0;
    DdsLayout manyMips;
    manyMips.mips = 200;
    DdsLayout partialCube;
    // Marks a cube map but names two of its six faces.
    partialCube.caps2 = 0x200 | 0x400 | 0x800;
    DdsLayout shortFormat;
    shortFormat.pixelFormatSize = 31;
    DdsLayout unknownDx10;
    unknownDx10.dx10 = true;
    unknownDx10.dxgiFormat = 400;
    DdsLayout tooManyForTheChain;
    // A 4 x 4 image has three mips: 4, 2 and 1. The file holds all three, but its header claims
    // five.
    tooManyForTheChain.width = tooManyForTheChain.height = 4;
    tooManyForTheChain.mips = 5;
    tooManyForTheChain.dataMips = 3;
    Write("UI/Huge.dds", MakeDds(huge));
    Write("UI/Mips.dds", MakeDds(manyMips));
    Write("UI/Cube.dds", MakeDds(partialCube));
    Write("UI/Short.dds", MakeDds(shortFormat));
    Write("UI/Dx10.dds", MakeDds(unknownDx10));
    Write("UI/Chain.dds", MakeDds(tooManyForTheChain));
    Write("UI/Empty.dds", {});
    fs::create_directories(m_Root / "Game/etc");
    // A valid image just outside the assets folder. Loading it by name must fail because of where
    // it is, not because it is missing or broken.
    Write("../etc/hosts", MakeDds(DdsLayout{}));
    const std::u16string longName(300, u'a');
    const char16_t* names[] = {u"UI/Huge.dds",        u"UI/Mips.dds",  u"UI/Cube.dds",  u"UI/Short.dds",
                               u"UI/Dx10.dds",        u"UI/Chain.dds", u"UI/Empty.dds", u"UI/Missing.dds",
                               u"../../../etc/hosts", u"../etc/hosts", u"/etc/hosts",   u"C:\\x",
                               longName.c_str()};
    const uint32_t live = Graphics::Renderer::GetLiveHandleCount();
    for (const char16_t* name : names)
    {
        SCOPED_TRACE(Platform::Utf16ToUtf8(name).substr(0, 40));
        EXPECT_EQ(m_FileLoader.Load(name), nullptr);
        // The same name through the table must fail as well and must not leave an entry for a
        // texture that never loaded.
        EXPECT_EQ(m_Manager->GetTexture(name, nullptr), nullptr);
        EXPECT_EQ(m_FileLoader.GetRecordsInUse(), 0u);
    }
    // Compared after the whole list, so a handle kept by any one of the refused files would show.
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), live);
    EXPECT_EQ(m_Manager->GetTextureCount(), 0u);

    // A content root added for mods lets names reach it, and only it.
    fs::create_directories(m_Root / "Mods/Neutral");
    Write("../../Mods/Neutral/Art.dds", MakeDds(DdsLayout{}));
    // The file is there and valid, yet it is refused until its root is added. The same call then
    // succeeds.
    EXPECT_EQ(m_FileLoader.Load(u"../../Mods/Neutral/Art.dds"), nullptr);
    m_FileLoader.AddContentRoot((m_Root / "Mods").c_str());
    EXPECT_NE(m_FileLoader.Load(u"../../Mods/Neutral/Art.dds"), nullptr);
}

TEST_F(LoaderTest, HarnessPrintsTheFramesDraws)
{
    DdsLayout wide;
    wide.width = 256;
    wide.height = 128;
    Write("UI/Left.dds", MakeDds(wide));
    Write("UI/Right.dds", MakeDds(DdsLayout{}));
    UiHarness::Options options;
    options.draws = true;
    std::string layout = __FILE__;
    // The layout is taken from the folder beside this source file, by its full path, while its
    // images come from the temporary assets.
    layout = layout.substr(0, layout.find_last_of('/')) + "/Fixtures/Layouts/Images.xml";
    const std::u16string path(layout.begin(), layout.end());
    // The harness's own manager releases the process's UI memory when it ends: nothing of
    // this fixture's manager may live in it then.
    m_Manager->Shutdown();
    const std::string out = UiHarness::Run(path.c_str(), options);
    // Both images fall into one set with two draws. The lines after it check each draw's size and
    // position.
    EXPECT_NE(out.find("set \"UI Direct Render\" template=73 targets=1 view=1 draws=2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("variant=1 state=0x80000000 textures=["), std::string::npos) << out;
    EXPECT_NE(out.find("size=(64,64) at=(15,26) opacity=1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("size=(32,16) at=(110,26) opacity=1\n"), std::string::npos) << out;
    // The harness puts a manager of its own in place while it runs. Afterwards the global pointer
    // must be back at the fixture's.
    EXPECT_EQ(KilnUI::KilnUI_UIManager::GetGlobal(), m_Manager.get());
}

TEST(DdsReaderTest, EveryCutOfAMipmappedFileIsRefused)
{
    DdsLayout layout;
    // Five mips take a 16 x 16 image down to 1 x 1: 1024 + 256 + 64 + 16 + 4 = 1364 bytes after
    // the 128-byte header, 1492 in all.
    layout.mips = layout.dataMips = 5;
    const std::vector<uint8_t> file = MakeDds(layout);
    Texture::ImageDesc image;
    ASSERT_TRUE(Graphics::ReadDDSHeader(image, file.data(), file.size()));
    EXPECT_EQ(image.mipCount, 5);
    EXPECT_STREQ(image.name, "Unnamed");
    EXPECT_STREQ(image.label, "Typeless");
    // Tries every length within the header and then steps by 16. The longest cut is 1488 bytes,
    // which lacks just the 4 bytes of the last mip.
    for (size_t length = 0; length < file.size(); length += length < 128 ? 1 : 16)
    {
        // An exact-size copy, so a read past the end shows under the address sanitizer.
        std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(length));
        // An assertion instead of an expectation, so the loop stops at the first length that is
        // wrongly accepted.
        ASSERT_FALSE(Graphics::ReadDDSHeader(image, cut.empty() ? nullptr : cut.data(), cut.size())) << length;
    }
    EXPECT_FALSE(Graphics::ReadDDSHeader(image, nullptr, 0));
}

// ---- The table, over a loader that needs no files.

class TableTest : public KilnUITest::RenderFixture
{
};

TEST_F(TableTest, ScriptsReleaseTexturesByName)
{
    KilnUI::UITextureInfo* star = m_Manager->GetTexture("Star.dds", nullptr);
    ASSERT_NE(star, nullptr);
    m_Manager->GetTexture("Star.dds", nullptr);
    ASSERT_EQ(star->references, 2);
    lua_State* state = luaL_newstate();
    lua_pushcfunction(state, &KilnUI::KilnUI_UIManager::lReleaseTextureByName);
    lua_setglobal(state, "Release");
    lua_pushcfunction(state, &KilnUI::KilnUI_UIManager::lReleaseAndUnloadTextureByName);
    lua_setglobal(state, "Unload");
    // Arguments that are no path do nothing; the path is found first or second.
    const char* script = "Release() Release(7) Release({}) Unload(nil) Release('Star.dds') Unload({}, 'Star.dds')";
    // Of the two references, Release('Star.dds') takes one and Unload({}, 'Star.dds') takes the
    // last and unloads the texture. The table as first argument stands in for the object of a
    // method call, which is why the path may come second.
    ASSERT_EQ(luaL_dostring(state, script), 0) << lua_tostring(state, -1);
    lua_close(state);
    EXPECT_EQ(m_Manager->GetTextureCount(), 0u) << "released once, then released and unloaded";
    EXPECT_EQ(m_Loader.unloads, 1);
}

TEST_F(TableTest, ReferenceCountingTable)
{
    // Two paths that differ only in folder and extension name one texture.
    KilnUI::UITextureInfo* a = m_Manager->GetTexture("UI/Icons/Star.dds", nullptr);
    KilnUI::UITextureInfo* b = m_Manager->GetTexture(u"Other\\Star.tga", nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->references, 2);
    // The second path was answered from the table, so the loader was asked once.
    EXPECT_EQ(m_Loader.loads, 1);

    m_Manager->ReleaseAndUnloadTextureByName("Star");
    // Unloading waits for the last reference: the first call brings the count from 2 to 1 and the
    // texture stays in the table.
    EXPECT_EQ(a->references, 1);
    EXPECT_EQ(m_Manager->GetTextureCount(), 1u);
    m_Manager->ReleaseAndUnloadTextureByName("Star");
    EXPECT_EQ(m_Manager->GetTextureCount(), 0u);
    EXPECT_EQ(m_Loader.unloads, 1);

    KilnUI::UITextureInfo* c = m_Manager->GetTexture("Moon.dds", nullptr);
    ASSERT_NE(c, nullptr);
    m_Manager->ReleaseTextureByName("Moon.dds");
    m_Manager->ReleaseTextureByName("Moon.dds");
    // Two releases against one reference stop at 0 instead of going negative.
    EXPECT_EQ(c->references, 0);
    m_Manager->ReleaseAndUnloadTextureByName("Moon.dds");
    // Reads the record after its unload, so this relies on the test loader keeping its records
    // readable.
    EXPECT_EQ(c->references, 0);
    EXPECT_EQ(m_Manager->GetTextureCount(), 0u) << "the last reference was already gone";

    KilnUI::UITextureInfo* d = m_Manager->GetTexture("Sun.dds", nullptr);
    m_Manager->ReleaseTexture(d);
    // Releasing by pointer lowers the count and leaves the texture in the table. It goes when the
    // unreferenced ones are unloaded.
    EXPECT_EQ(m_Manager->GetTextureCount(), 1u);
    m_Manager->UnloadUnreferencedTextures();
    EXPECT_EQ(m_Manager->GetTextureCount(), 0u);

    const int loads = m_Loader.loads;
    EXPECT_EQ(m_Manager->GetTexture("", nullptr), nullptr);
    EXPECT_EQ(m_Manager->GetTexture(static_cast<const char*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(m_Manager->GetTexture(std::string(300, 'x').c_str(), nullptr), nullptr);
    // Empty, null and overlong names are turned away before the loader is asked.
    EXPECT_EQ(m_Loader.loads, loads);
}

TEST_F(TableTest, HotLoadReloadsKnownTexturesAndUnloadStopsTheirQuads)
{
    KilnUI::UITextureInfo* texture = m_Manager->GetTexture("Star.dds", nullptr);
    ASSERT_NE(texture, nullptr);
    m_Manager->GetTexture("Star.dds", nullptr);
    EXPECT_EQ(m_Loader.reloads, 0);
    m_Manager->flags |= KilnUI::KilnUI_UIManager::kFlagHotLoad;
    EXPECT_EQ(m_Manager->GetTexture("Star.dds", nullptr), texture);
    // The test loader counts the request, so this checks that the table asks for a reload,
    // whatever the state of a file.
    EXPECT_EQ(m_Loader.reloads, 1);
    m_Manager->flags &= ~KilnUI::KilnUI_UIManager::kFlagHotLoad;

    KilnUI::UIQuad quad;
    quad.SetSizeVal(4, 4);
    quad.SetTexture(texture, false);
    // Three GetTexture calls have raised the count to 3. Setting it to 1 lets a single release be
    // the last one.
    texture->references = 1;
    m_Manager->ReleaseAndUnloadTextureByName("Star.dds");
    EXPECT_EQ(texture->ownHandle, 0);
    Graphics::CommandStream* stream = MakeStream();
    quad.Render(stream, ZhqVector2{0, 0}, 1.0f, 1.0f, 0.0f);
    // The quad still points to the record, but the unload has zeroed its handles, so nothing is
    // drawn.
    EXPECT_TRUE(Draws(stream).empty());
}
} // namespace TextureTests
