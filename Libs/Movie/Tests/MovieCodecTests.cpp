/*
 * Runs MovieCodec::Y4mReader against sample movies in MOVIE_TEST_MOVIES_DIR and against broken
 * files written to the temp folder. The sample tests open a reader, then read frames by 0-based
 * index, either converted to RGBA or as separate planes into buffers of chosen pitch and size. The
 * broken-file test compares the exact error text, so rewording a message in the reader means
 * changing it here.
 */
#include "MovieCodec/Y4mReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
std::string CodecMoviePath(const char* name)
{
    return std::string(MOVIE_TEST_MOVIES_DIR) + "/" + name;
}

TEST(MovieCodecTest, ConvertsKnownColours)
{
    struct Case
    {
        const char* file;
        uint32_t width, height, frames, rate;
        std::vector<uint8_t> firstPixels; // RGB of the first pixels of frame 0
    };
    // colors.y4m lists five pixels of a movie 4 wide, so the fifth is the first of row two. In
    // count60.y4m Y = 17 gives (298 * (17 - 16) + 128) >> 8 = 1.
    const Case cases[] = {
        {"colors.y4m", 4, 2, 1, 30, {255, 0, 0, 0, 255, 1, 0, 0, 255, 255, 255, 255, 0, 0, 0}},
        {"count60.y4m", 16, 8, 60, 30, {1, 1, 1}}, // Y = 17
        {"odd.y4m", 3, 3, 1, 25, {130, 130, 130, 130, 130, 130, 130, 130, 130}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        MovieCodec::Y4mReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(CodecMoviePath(c.file).c_str(), error)) << error;
        EXPECT_EQ(reader.GetInfo().width, c.width);
        EXPECT_EQ(reader.GetInfo().height, c.height);
        EXPECT_EQ(reader.GetInfo().frameCount, c.frames);
        EXPECT_EQ(reader.GetInfo().rateNumerator, c.rate);
        std::vector<uint8_t> rgba(reader.GetRgbaSize());
        ASSERT_TRUE(reader.ReadFrame(0, rgba.data()));
        // firstPixels has 3 bytes per pixel and rgba 4, so i = 4, the green of the second pixel,
        // is compared with byte 5. A difference of 1 is allowed for rounding.
        for (size_t i = 0; i < c.firstPixels.size(); ++i)
            EXPECT_NEAR(rgba[(i / 3) * 4 + i % 3], c.firstPixels[i], 1) << "byte " << i;
        EXPECT_EQ(rgba[3], 255);
        EXPECT_FALSE(reader.ReadFrame(c.frames, rgba.data())) << "past the last frame";
    }
}

TEST(MovieCodecTest, LastFrameOfMany)
{
    MovieCodec::Y4mReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(CodecMoviePath("count60.y4m").c_str(), error)) << error;
    std::vector<uint8_t> rgba(reader.GetRgbaSize());
    ASSERT_TRUE(reader.ReadFrame(59, rgba.data()));
    EXPECT_EQ(rgba.back(), 255);
    // size() - 4 is the red byte of the last pixel. Y is 17 in frame 0 and 17 + 59 = 76 here; 76 -
    // 16 = 60 gives 18008 >> 8 = 70.
    EXPECT_EQ(rgba[rgba.size() - 4], (298 * 60 + 128) >> 8); // Y = 76
}

// Targets smaller than their planes (upload slices of textures rounded down at odd sizes) get
// what fits and nothing past it; a pitch below the bytes asked for is refused.
TEST(MovieCodecTest, PlaneTargetsTakeNoMoreThanTheyHold)
{
    MovieCodec::Y4mReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(CodecMoviePath("odd.y4m").c_str(), error)) << error;
    // 3 x 3 4:2:0: Y 3 x 3, chroma 2 x 2.
    struct Case
    {
        uint32_t pitch, rowBytes, rows;
        bool good;
        uint32_t writtenBytes, writtenRows; // of each chroma plane
    };
    // A limit of 0 means none: the first case takes the plane's own 2 x 2. Only chroma varies, Y
    // keeps pitch 4. In the last case the pitch of 1 is less than the 2 bytes asked for.
    const Case cases[] = {
        {4, 0, 0, true, 2, 2},  // the whole plane
        {4, 1, 1, true, 1, 1},  // a 1 x 1 texture's share
        {4, 5, 9, true, 2, 2},  // limits past the plane change nothing
        {1, 2, 0, false, 0, 0}, // pitch below the row
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rowBytes " << c.rowBytes << " rows " << c.rows);
        // 0xEE marks bytes that were not written. The chroma buffers have 4 rows of 4 for a 2 x 2
        // plane, and Y has a spare byte per row, so writes past the plane show up.
        std::vector<uint8_t> y(3 * 4, 0xEE), cb(4 * 4, 0xEE), cr(4 * 4, 0xEE);
        MovieCodec::PlaneTargets targets;
        targets.planes[0] = y.data();
        targets.planes[1] = cb.data();
        targets.planes[2] = cr.data();
        targets.pitches[0] = 4;
        targets.pitches[1] = targets.pitches[2] = c.pitch;
        targets.rowBytes[1] = targets.rowBytes[2] = c.rowBytes;
        targets.rows[1] = targets.rows[2] = c.rows;
        ASSERT_EQ(reader.ReadPlanes(0, targets), c.good);
        if (!c.good)
            continue;
        for (const std::vector<uint8_t>* plane : {&cb, &cr})
            for (uint32_t row = 0; row < 4; ++row)
                for (uint32_t x = 0; x < 4; ++x)
                {
                    const bool written = row < c.writtenRows && x < c.writtenBytes;
                    EXPECT_EQ((*plane)[row * 4 + x] != 0xEE, written) << "row " << row << " byte " << x;
                }
        for (uint32_t row = 0; row < 3; ++row)
            EXPECT_EQ(y[row * 4 + 3], 0xEE) << "Y keeps to its width, row " << row;
    }
}

TEST(MovieCodecTest, RefusesBrokenAndLyingFiles)
{
    // 8 bytes of Y and two chroma planes of 2 x 1 make the 12.
    const std::string frame12(12, '\x80'); // one 4 x 2 4:2:0 frame
    struct Case
    {
        const char* label;
        std::string bytes;
        const char* error;
    };
    // 4294967297 is 2^32 + 1 and would wrap to a width of 1 in 32 bits; 99999 can be parsed but is
    // out of range, hence the other message. F may be missing: the case with the second frame cut
    // gets past the header without it.
    const Case cases[] = {
        {"empty", "", "truncated stream header"},
        {"no newline", "YUV4MPEG2 W4 H2 F30:1", "truncated stream header"},
        {"other magic", "YUV4MPEG3 W4 H2\nFRAME\n" + frame12, "not a YUV4MPEG2 stream"},
        {"frame cut short", "YUV4MPEG2 W4 H2 F30:1\nFRAME\n" + frame12.substr(0, 5), "frame 0 is truncated"},
        {"size larger than data", "YUV4MPEG2 W400 H200 F30:1\nFRAME\n" + frame12, "frame 0 is truncated"},
        {"second frame cut", "YUV4MPEG2 W4 H2\nFRAME\n" + frame12 + "FRAME\n" + frame12.substr(1),
         "frame 1 is truncated"},
        {"huge width", "YUV4MPEG2 W99999 H2\nFRAME\n" + frame12, "missing or out-of-range frame size"},
        {"width 2^31", "YUV4MPEG2 W2147483648 H2\nFRAME\n" + frame12, "bad header value W"},
        {"overlong number", "YUV4MPEG2 W4294967297 H2\nFRAME\n" + frame12, "bad header value W"},
        {"zero height", "YUV4MPEG2 W4 H0\n", "missing or out-of-range frame size"},
        {"no width", "YUV4MPEG2 H2\nFRAME\n" + frame12, "missing or out-of-range frame size"},
        {"zero rate", "YUV4MPEG2 W4 H2 F30:0\nFRAME\n" + frame12, "bad header value F"},
        {"4:2:2", "YUV4MPEG2 W4 H2 C422\nFRAME\n" + frame12, "unsupported colour space C422"},
        {"no frames", "YUV4MPEG2 W4 H2\n", "no frames"},
        {"bad frame tag", "YUV4MPEG2 W4 H2\nFRAMX\n" + frame12, "bad frame header at frame 0"},
        {"frame line without end", "YUV4MPEG2 W4 H2\nFRAME" + std::string(300, ' '), "bad frame header at frame 0"},
    };
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "movie_codec_bad";
    std::filesystem::create_directories(folder);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string path = (folder / "bad.y4m").string();
        // Mode wb empties the file left by the case before and writes newlines as single bytes on
        // every platform.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
        std::fclose(file);
        MovieCodec::Y4mReader reader;
        std::string error;
        EXPECT_FALSE(reader.Open(path.c_str(), error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(reader.IsOpen());
    }
    std::filesystem::remove_all(folder);
    MovieCodec::Y4mReader reader;
    std::string error;
    EXPECT_FALSE(reader.Open("/nonexistent/movie.y4m", error));
    EXPECT_EQ(error, "cannot open file");
}
} // namespace
