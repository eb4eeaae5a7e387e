// The screenshot file against a reference conversion written in Python: every read-back format
// the screenshot target can have, with and without the grading table.
#include "App/ScreenshotEncoding.h"
#include "Texture/Texture.h"

#include "Platform/Tests/PythonWithPillow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The format number goes unchanged to the encoder, the reference script and the file name, and it
// also feeds the pixel seed. A row added to the table must use a format of four bytes per pixel,
// because Pixels makes no other size.
struct Case
{
    uint32_t format;
    uint32_t width;
    uint32_t height;
    bool grading;
};

// Bytes from a fixed linear congruential sequence: every channel sees low, high and middle values.
std::vector<uint8_t> Pixels(uint32_t count, uint32_t seed)
{
    // Widening to size_t before the multiplication keeps the byte count from wrapping in 32 bits.
    // A 7 by 5 image gets 35 * 4 = 140 bytes.
    std::vector<uint8_t> bytes(size_t(count) * 4);
    uint32_t state = seed;
    for (uint8_t& b : bytes)
    {
        // Unsigned arithmetic wraps modulo 2^32, so one seed gives the same bytes on every run.
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a sequence repeat after short
        // periods.
        b = uint8_t(state >> 24);
    }
    return bytes;
}

void WriteBytes(const fs::path& path, const void* data, size_t size)
{
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the script opens it.
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
}

TEST(ScreenshotEncodingTest, TheFileIsTheReadBackImageConvertedOpaque)
{
    const Case cases[] = {
        {28, 7, 5, false}, {87, 9, 4, false}, {24, 6, 3, false}, {24, 40, 2, true}, {28, 64, 3, true}};
    // The process id keeps test programs that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("screenshot-encoding-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::string arguments;
    for (const Case& c : cases)
    {
        const std::string name = std::to_string(c.format) + "-" + std::to_string(c.width) + "x" +
                                 std::to_string(c.height) + (c.grading ? "-graded" : "");
        std::vector<uint8_t> bytes = Pixels(c.width * c.height, c.format + c.width);
        // The raw bytes have to be saved before the encoder runs, or the script would start from
        // pixels that are already converted.
        WriteBytes(folder / (name + ".raw"), bytes.data(), bytes.size());
        // A read-back image: one 2-D mip over the bytes, converted in place by the encoder.
        Texture::ImageDesc image{};
        image.Init(bytes.data(), 0, c.format, c.width, c.height, 1, 1);
        std::string tga;
        ASSERT_TRUE(App::EncodeScreenshotImage(image, c.grading, tga)) << name;
        ASSERT_EQ(uint8_t(tga[2]), 2u) << name << ": true colour";
        WriteBytes(folder / (name + ".tga"), tga.data(), tga.size());
        arguments += " '" + (folder / (name + ".raw")).string() + "' " + std::to_string(c.format) + " " +
                     std::to_string(c.width) + " " + std::to_string(c.height) + " '" +
                     (folder / (name + ".tga")).string() + "' " +
                     std::to_string(c.grading ? App::kScreenshotGradingLutSize : 0);
    }
    // Python is looked up after the encoding, so the assertions above still count on a machine
    // where the comparison is skipped.
    const std::string python = PlatformTest::PythonWithPillow();
    if (python.empty())
    {
        fs::remove_all(folder);
        GTEST_SKIP() << "python3-pil is not installed";
    }
    const int status = std::system((python + " '" + std::string(AUREVANT_SOURCE_DIR) +
                                    "/Src/App/Tests/Fixtures/screenshot_reference.py'" + arguments)
                                       .c_str());
    // The result of system is a wait status, not an exit code: a script ended by a signal must
    // fail here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::remove_all(folder);
}

TEST(ScreenshotEncodingTest, AnImageTheEncoderCannotTakeLeavesTheFileAlone)
{
    std::vector<uint8_t> bytes(4 * 4 * 4, 7);
    // Starting from text that is not empty reveals a refusal that clears the output or writes part
    // of it.
    std::string tga = "kept";
    Texture::ImageDesc cube{};
    cube.Init(bytes.data(), 2, 28, 1, 1, 1, 1);
    EXPECT_FALSE(App::EncodeScreenshotImage(cube, false, tga));
    Texture::ImageDesc unknown{};
    unknown.Init(bytes.data(), 0, 71, 4, 4, 1, 1); // block-compressed
    EXPECT_FALSE(App::EncodeScreenshotImage(unknown, false, tga));
    EXPECT_EQ(tga, "kept");
}
} // namespace
