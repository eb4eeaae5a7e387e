/*
 * Checks the TGA writers and the DDS header reader against images and files built byte by byte in
 * memory. The TGA layouts are checked by size and header bytes, then written to a temporary folder
 * together with the expected pixels and compared by a Python script, if Python with Pillow is
 * present. Refusals must leave the output buffer as it was, and a refused DDS header must leave
 * the description cleared. An image description points at pixels owned elsewhere, so the test
 * image or file has to outlive it.
 */
#include "Graphics/DDS.h"
#include "Graphics/ImageFiles.h"

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Texture/Texture.h"

#include "Platform/Tests/PythonWithPillow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A 2-D image over its own pixels, each byte distinct enough to show swaps and offsets.
struct TestImage
{
    std::vector<uint8_t> pixels;
    Texture::ImageDesc desc{};

    TestImage(uint32_t format, uint32_t width, uint32_t height)
    {
        const uint32_t bytes = Texture::GetBitsPerPixel(format) / 8;
        pixels.resize(size_t(width) * height * bytes);
        // Neighbouring bytes differ by 7, so the first pixel is 1, 8, 15, 22 and a channel swap
        // shows. The i / 251 term breaks the repeat after 256 bytes: byte 0 is 1 but byte 256 is
        // 2.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 7 + i / 251 + 1);
        desc.Init(pixels.data(), 0, format, width, height, 1, 1);
    }

    // The pixels as a reader decodes them: R, G, B, A (or one grey byte).
    std::vector<uint8_t> Decoded() const
    {
        // Formats 61 and 65 have one byte per pixel and so no channel order to change.
        if (desc.format == 61 || desc.format == 65)
            return pixels;
        std::vector<uint8_t> rgba = pixels;
        if (desc.format != 28)
        {
            // The other four-byte formats keep blue first, so bytes 0 and 2 change places: 1, 8,
            // 15, 22 is read as 15, 8, 1, 22.
            for (size_t i = 0; i + 3 < rgba.size(); i += 4)
                std::swap(rgba[i], rgba[i + 2]);
        }
        return rgba;
    }
};

struct TgaCase
{
    const char* name;
    uint32_t format;
    uint32_t width, height;
    // Edge length of the grading cube: a value of n puts n * n * n texels of four bytes before the
    // image.
    uint32_t lut; // 0: plain
    // An 18-byte header plus the pixels and table rows, for example 18 + 64 * 32 * 4 = 8210.
    uint64_t fileBytes;
};

class ImageFilesTest : public ::testing::Test
{
protected:
    Platform::MemoryBuffer m_buffer{Platform::GetDefaultAllocator(), 0};

    static bool Write(const TestImage& image, uint32_t lut, Platform::MemoryBuffer& buffer)
    {
        return lut ? Graphics::WriteTGAWithGradingLUT(image.desc, lut, buffer) : Graphics::WriteTGA(image.desc, buffer);
    }
};

TEST_F(ImageFilesTest, AnIndependentReaderAgreesWithEveryLayout)
{
    const TgaCase cases[] = {
        {"rgba 64x32", 28, 64, 32, 0, 8210},
        {"grey 16x16", 61, 16, 16, 0, 274},
        {"alpha 16x16", 65, 16, 16, 0, 274},
        {"argb kept", 1001, 5, 3, 0, 18 + 60},
        {"xrgb kept", 1002, 3, 2, 0, 18 + 24},
        // 4,096 table texels in rows of 1,920: three rows, the last 1,664 pixels zero.
        {"grading 1920x1080", 28, 1920, 1080, 16, 18 + 4ull * 1920 * 1083},
        {"grading argb, table fills its row", 1001, 8, 4, 2, 18 + 4 * 8 * 5},
        {"grading xrgb", 1002, 7, 2, 3, 18 + 4 * 7 * 6},
    };
    const std::string python = PlatformTest::PythonWithPillow();
    // The process id keeps runs going on at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tga-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string arguments;
    for (const TgaCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TestImage image(c.format, c.width, c.height);
        Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
        ASSERT_TRUE(Write(image, c.lut, buffer));
        ASSERT_EQ(buffer.Size(), c.fileBytes);
        const uint8_t* file = buffer.Data();
        // Rounded up to whole rows: an edge of 3 has 27 texels, and at width 7 that is 33 / 7 = 4
        // rows.
        const uint32_t rows = c.lut ? (c.lut * c.lut * c.lut + c.width - 1) / c.width : 0;
        // The header holds width and height as 16-bit values with the low byte first. The height
        // counts the table rows as well.
        EXPECT_EQ(file[12] | file[13] << 8, int(c.width));
        EXPECT_EQ(file[14] | file[15] << 8, int(c.height + rows));
        if (c.lut)
        {
            // Past the table's texels the table rows are zero; the image starts after them.
            const uint64_t tableEnd = 18 + 4ull * c.lut * c.lut * c.lut, imageStart = 18 + 4ull * rows * c.width;
            // With edge 3 and width 7 the table ends at byte 126 and the image starts at 130, so
            // one pixel of padding is checked.
            for (uint64_t i = tableEnd; i < imageStart; ++i)
                ASSERT_EQ(file[i], 0) << "byte " << i;
            // Byte 1 of a pixel is green whether red or blue comes first, so one check serves
            // every format here.
            EXPECT_EQ(file[imageStart + 1], image.pixels[1]);
        }
        // Every file is read back in one run of the reader.
        const std::string stem = (folder / std::to_string(&c - cases)).string();
        // The temporary stream is closed at the end of the statement, so the data is on file
        // before the reader runs.
        std::ofstream(stem + ".tga", std::ios::binary)
            .write(reinterpret_cast<const char*>(file), std::streamsize(buffer.Size()));
        const std::vector<uint8_t> decoded = image.Decoded();
        std::ofstream(stem + ".bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(decoded.data()), std::streamsize(decoded.size()));
        const uint32_t channels = Texture::GetChannelCount(c.format) == 1 ? 1 : 4;
        // Six arguments per case, in the order the script takes them: file, expected pixels,
        // width, height, channels and table edge, with the height not counting table rows.
        arguments += " " + stem + ".tga " + stem + ".bin " + std::to_string(c.width) + " " + std::to_string(c.height) +
                     " " + std::to_string(channels) + " " + std::to_string(c.lut);
    }
    if (!python.empty())
    {
        const std::string command = python + " " + GRAPHICS_TESTS_DIR + "/read_tga.py" + arguments;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::filesystem::remove_all(folder);
    // The skip leaves the test at once, so it comes after the folder has been removed and the size
    // checks have run.
    if (python.empty())
        GTEST_SKIP() << "python3-pil is not installed; only the sizes were checked";
}

TEST_F(ImageFilesTest, RefusalsLeaveTheBufferAsItWas)
{
    ASSERT_TRUE(m_buffer.Reserve(8));
    ASSERT_TRUE(m_buffer.Append("prefix!", 7));
    struct Refusal
    {
        const char* name;
        uint32_t format, width, height;
        bool grading;
        uint32_t lut;
    };
    // For the sums: 16^3 = 4,096 texels at width 2 are 2,048 rows, and 64,535 + 2,048 = 66,583 is
    // above 65,535. The huge table has 2^63 texels, whose size at four bytes each would wrap to 0
    // in 64 bits, so the edge has to be checked before multiplying.
    const Refusal refusals[] = {
        {"wider than 16 bits", 28, 70000, 1, false, 0},
        {"grading wider than 16 bits", 28, 70000, 1, true, 2},
        {"format without a layout", 24, 4, 4, false, 0},
        {"grey has no grading table", 61, 4, 4, true, 2},
        {"empty grading table", 28, 4, 4, true, 0},
        // 41^3 = 68,921 rows of one pixel.
        {"table rows pass 16 bits", 28, 1, 100, true, 41},
        // 2,048 table rows fit; with the image's height they do not.
        {"table rows and height pass 16 bits", 28, 2, 65535 - 1000, true, 16},
        {"huge table", 28, 64, 64, true, 1u << 21},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.name);
        const TestImage image(r.format, r.width, r.height);
        // The description itself is valid, so the refusal below comes from the writer and not from
        // an image that failed to initialise.
        ASSERT_NE(image.desc.mips[0].width, 0u);
        const bool written = r.grading ? Graphics::WriteTGAWithGradingLUT(image.desc, r.lut, m_buffer)
                                       : Graphics::WriteTGA(image.desc, m_buffer);
        EXPECT_FALSE(written);
        EXPECT_EQ(m_buffer.Size(), 7u);
    }
    // The right kind of image without pixels, and a 3-D image.
    Texture::ImageDesc bare;
    bare.Init(nullptr, 0, 28, 4, 4, 1, 1);
    EXPECT_FALSE(Graphics::WriteTGA(bare, m_buffer));
    std::vector<uint8_t> volume(4 * 4 * 4 * 4);
    // The same four-channel format with type 1 and a depth of 4, so only the third dimension can
    // be the reason for the refusal.
    bare.Init(volume.data(), 1, 28, 4, 4, 4, 1);
    EXPECT_FALSE(Graphics::WriteTGA(bare, m_buffer));
    EXPECT_FALSE(Graphics::WriteTGAWithGradingLUT(bare, 2, m_buffer));
    EXPECT_EQ(m_buffer.Size(), 7u);

    // A buffer over caller memory that is too small cannot grow.
    uint8_t small[64];
    Platform::MemoryBuffer fixed(small, sizeof small);
    const TestImage image(28, 4, 4);
    EXPECT_FALSE(Graphics::WriteTGA(image.desc, fixed));
    EXPECT_EQ(fixed.Size(), 0u);

    // Appends after what the buffer holds.
    ASSERT_TRUE(Graphics::WriteTGA(image.desc, m_buffer));
    EXPECT_EQ(m_buffer.Size(), 7u + 18 + 64);
    EXPECT_EQ(std::memcmp(m_buffer.Data(), "prefix!", 7), 0);
    // Byte 2 of the header is the image type, 2 for uncompressed colour. Finding it at 7 + 2 shows
    // that the header starts right after the prefix.
    EXPECT_EQ(m_buffer.Data()[7 + 2], 2);
}

// A DDS file of a 8 x 8 image: header fields by offset, data enough for six faces of a full chain.
struct DdsFile
{
    // The header takes 128 bytes. A full chain of 8 x 8 has 64 + 16 + 4 + 1 = 85 pixels or 340
    // bytes, so the 512 reserved for each face are enough.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(128 + 6 * 8 * 8 * 4 * 2, 0);

    DdsFile()
    {
        // After the magic come the header size, height, width, mip count and the size of the pixel
        // format block.
        std::memcpy(bytes.data(), "DDS ", 4);
        Put(4, 124);
        Put(12, 8);
        Put(16, 8);
        Put(28, 1);
        Put(76, 32);
    }
    void Put(size_t offset, uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }
    // No terminator is copied; the zeroed bytes after the text supply it. The longest one, 11
    // characters at offset 116, leaves byte 127 as its terminator, the last of the header.
    void Text(size_t offset, const char* text) { std::memcpy(bytes.data() + offset, text, std::strlen(text)); }
    void FourCC(const char* code)
    {
        Put(80, 0x4);
        Text(84, code);
    }
    void Argb()
    {
        // Flags for colour with alpha, then 32 bits per pixel and the red, green, blue and alpha
        // masks.
        Put(80, 0x41);
        Put(88, 32);
        Put(92, 0xFF0000);
        Put(96, 0xFF00);
        Put(100, 0xFF);
        Put(104, 0xFF000000);
    }
};

TEST(DdsHeaderTest, FormatsMipsCubesAndNames)
{
    struct Case
    {
        const char* name;
        DdsFile file;
        bool ok;
        uint32_t format, kind, mips;
        const char* textureName;
        const char* typeName;
    };
    std::vector<Case> cases;
    {
        DdsFile file;
        file.FourCC("DXT3");
        file.Put(28, 0); // no mip count: one mip
        cases.push_back({"DXT3, mip count 0", file, true, 74, 0, 1, "Unnamed", "Typeless"});
    }
    {
        DdsFile file;
        file.Argb();
        // 0x200 marks a cube map and each bit of 0xFC00 one face, so a cube is accepted below with
        // all six bits and refused here with two.
        file.Put(112, 0x200 | 0x400 | 0x800); // two of the six faces
        cases.push_back({"partial cube", file, false, 0, 0, 0, "", ""});
    }
    {
        DdsFile file;
        file.Argb();
        file.Put(112, 0x200 | 0xFC00);
        file.Put(28, 4);
        file.Text(32, "ZOKT");
        file.Text(36, "Moon");
        file.Text(68, "UIX");
        file.Text(116, "UserInterfa");
        cases.push_back({"named cube with mips", file, true, 1001, 2, 4, "Moon", "UserInterfa"});
    }
    {
        DdsFile file;
        file.FourCC("ABCD");
        cases.push_back({"unknown code", file, false, 0, 0, 0, "", ""});
    }
    {
        // Five levels of BC1 over 8 x 8, whose chain has four; the bytes would cover five.
        DdsFile file;
        file.FourCC("DXT1");
        file.Put(28, 5);
        cases.push_back({"BC1 with more mips than its chain", file, false, 0, 0, 0, "", ""});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture::ImageDesc image{};
        ASSERT_EQ(Graphics::ReadDDSHeader(image, c.file.bytes.data(), c.file.bytes.size()), c.ok);
        if (!c.ok)
        {
            EXPECT_EQ(image.mipCount, 0u) << "a refused file leaves the description cleared";
            continue;
        }
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.type, c.kind);
        EXPECT_EQ(image.mipCount, c.mips);
        EXPECT_STREQ(image.name, c.textureName);
        EXPECT_STREQ(image.label, c.typeName);
        // The description points into the file's bytes just after the header; nothing is copied.
        EXPECT_EQ(image.GetData(0, 0), c.file.bytes.data() + 128);
    }
}
} // namespace
