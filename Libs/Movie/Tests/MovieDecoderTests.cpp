/*
 * Drives the decoder the way a player does: Open, plane buffers allocated and registered through
 * DecoderBuffers, DoFrameAsyncMulti to decode, Wait to ask whether a frame is due, and NextFrame
 * to move on. The tests read the result from the plane buffers with Sample. Decode threads and
 * step mode belong to no single movie, so a test that turns them on stops the threads and turns
 * step mode off at its end; the clock test depends on that.
 */
#include "MovieCodec/MovieDecoder.h"
#include "MovieCodec/Y4mReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string DecoderMoviePath(const char* name)
{
    return std::string(MOVIE_TEST_MOVIES_DIR) + "/" + name;
}

// Plane buffers for every frame set the decoder asks for, pitch rounded up to 16.
struct DecoderBuffers
{
    MovieCodec::FrameBuffers description;
    std::vector<std::vector<uint8_t>> storage;

    // Asks for the layout, fills in pitch and buffer, then registers. The decoder is given the
    // address of description and updates current in it, so this object must stay in place until
    // the movie is closed.
    void Allocate(MovieCodec::Movie* movie)
    {
        MovieCodec::GetFrameBuffersInfo(movie, &description);
        for (uint32_t s = 0; s < description.frameSetCount; ++s)
            for (uint32_t p = 0; p < MovieCodec::kPlaneCount; ++p)
            {
                MovieCodec::PlaneBuffer& plane = description.sets[s].planes[p];
                // allocate is 0 for a plane the stream does not have, such as alpha in bars8.y4m;
                // its buffer is not set here.
                if (!plane.allocate)
                    continue;
                const bool luma = p == MovieCodec::kPlaneY || p == MovieCodec::kPlaneA;
                plane.pitch = ((luma ? description.lumaWidth : description.chromaWidth) + 15) & ~15u;
                // When storage grows, the inner vectors are moved and keep their memory, so data()
                // pointers taken earlier stay valid. The 0x7F fill differs from the values the
                // tests expect, so a plane left unwritten is noticed.
                storage.emplace_back(size_t(plane.pitch) * (luma ? description.lumaHeight : description.chromaHeight),
                                     0x7F);
                plane.buffer = storage.back().data();
            }
        MovieCodec::RegisterFrameBuffers(movie, &description);
    }
    uint8_t Sample(uint32_t plane, uint32_t x, uint32_t y) const
    {
        const MovieCodec::PlaneBuffer& buffer = description.sets[description.current].planes[plane];
        return buffer.buffer[size_t(y) * buffer.pitch + x];
    }
};

TEST(MovieDecoderTest, ReadsPlanesRangeAndAlphaFromTheStream)
{
    struct Case
    {
        const char* file;
        bool studio;
        bool alpha;
        uint32_t chromaWidth;
        uint8_t redY, redCr, redCb;
    };
    // The same red in both ranges: studio Y is 81, full Y is 76. Chroma width 32 is half of 64,
    // while the alpha movie has chroma at full width.
    const Case cases[] = {
        {"bars8.y4m", true, false, 32, 81, 240, 90},
        {"full8.y4m", false, false, 32, 76, 255, 85},
        {"alpha8.y4m", true, true, 64, 81, 240, 90},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        std::string error;
        MovieCodec::Movie* movie = MovieCodec::Open(DecoderMoviePath(c.file).c_str(), error);
        ASSERT_NE(movie, nullptr) << error;
        EXPECT_EQ(movie->width, 64u);
        EXPECT_EQ(movie->frames, 8u);
        EXPECT_EQ((movie->flags & MovieCodec::kStudioRangeFlag) != 0, c.studio);
        DecoderBuffers buffers;
        buffers.Allocate(movie);
        EXPECT_EQ(buffers.description.chromaWidth, c.chromaWidth);
        EXPECT_EQ(buffers.description.sets[0].planes[MovieCodec::kPlaneA].allocate != 0, c.alpha);
        // With no threads named, the decode is done when the call returns, so the planes can be
        // sampled at once.
        ASSERT_TRUE(MovieCodec::DoFrameAsyncMulti(movie, nullptr, 0));
        EXPECT_EQ(buffers.Sample(MovieCodec::kPlaneY, 0, 0), c.redY);
        EXPECT_EQ(buffers.Sample(MovieCodec::kPlaneCr, 0, 0), c.redCr);
        EXPECT_EQ(buffers.Sample(MovieCodec::kPlaneCb, 0, 0), c.redCb);
        EXPECT_EQ(buffers.Sample(MovieCodec::kPlaneY, 63, 35), c.studio ? 235 : 255) << "white on the right";
        if (c.alpha)
        {
            EXPECT_EQ(buffers.Sample(MovieCodec::kPlaneA, 0, 0), 255);
            EXPECT_EQ(buffers.Sample(MovieCodec::kPlaneA, 63, 0), 0);
        }
        MovieCodec::Close(movie);
    }
}

TEST(MovieDecoderTest, DecodesOnItsThreadsStepsLoopsAndSeeks)
{
    // In step mode a decoded frame is due at once; by the clock, the loop below could find frame 2
    // not yet due.
    MovieCodec::SetStepMode(true);
    ASSERT_TRUE(MovieCodec::StartAsyncThread(0));
    ASSERT_TRUE(MovieCodec::StartAsyncThread(1));
    std::string error;
    MovieCodec::Movie* movie = MovieCodec::Open(DecoderMoviePath("count60.y4m").c_str(), error);
    ASSERT_NE(movie, nullptr) << error;
    DecoderBuffers buffers;
    buffers.Allocate(movie);
    const uint32_t threads[2] = {0, 1};
    EXPECT_NE(MovieCodec::Wait(movie), 0) << "nothing decoded yet";
    for (uint32_t frame = 1; frame <= 60; ++frame)
    {
        ASSERT_TRUE(MovieCodec::DoFrameAsyncMulti(movie, threads, 2));
        ASSERT_EQ(MovieCodec::Wait(movie), 0) << frame;
        EXPECT_TRUE(MovieCodec::DoFrameAsyncWait(movie, -1));
        // Y counts with the frame: 17 in frame 1, 76 in frame 60.
        ASSERT_EQ(buffers.Sample(MovieCodec::kPlaneY, 0, 0), 16 + frame);
        // Wait gave the frame out with its 0 above, so asking again must not give it twice.
        EXPECT_NE(MovieCodec::Wait(movie), 0) << "shown once";
        MovieCodec::NextFrame(movie);
    }
    EXPECT_EQ(movie->frameNum, 60u) << "the last frame without looping";
    // Without this, NextFrame on frame 60 stays there, as checked just before; with it, frame 1
    // follows.
    MovieCodec::SetWillLoop(movie, 1);
    MovieCodec::NextFrame(movie);
    EXPECT_EQ(movie->frameNum, 1u);
    MovieCodec::Goto(movie, 500);
    EXPECT_EQ(movie->frameNum, 60u);
    // The frame requested during the pause is held back by Wait and is due once the pause ends.
    MovieCodec::Pause(movie, 1);
    MovieCodec::DoFrameAsyncMulti(movie, threads, 2);
    EXPECT_NE(MovieCodec::Wait(movie), 0) << "paused";
    MovieCodec::Pause(movie, 0);
    EXPECT_EQ(MovieCodec::Wait(movie), 0);
    EXPECT_FALSE(MovieCodec::ShouldSkip(movie));
    EXPECT_FALSE(MovieCodec::HasReadError(movie));
    MovieCodec::Close(movie);
    for (uint32_t thread : threads)
        MovieCodec::RequestStopAsyncThread(thread);
    for (uint32_t thread : threads)
        MovieCodec::WaitStopAsyncThread(thread);
    MovieCodec::SetStepMode(false);
}

// A decode thread left without requests goes to sleep; the next request still wakes it, into
// the frame set the caller names, and a stop ends it while it sleeps.
TEST(MovieDecoderTest, ASleepingDecodeThreadWakesForTheNextRequestIntoTheNamedSet)
{
    MovieCodec::SetStepMode(true);
    ASSERT_TRUE(MovieCodec::StartAsyncThread(0));
    std::string error;
    MovieCodec::Movie* movie = MovieCodec::Open(DecoderMoviePath("count60.y4m").c_str(), error);
    ASSERT_NE(movie, nullptr) << error;
    DecoderBuffers buffers;
    buffers.Allocate(movie);
    const uint32_t thread = 0;
    ASSERT_TRUE(MovieCodec::DoFrameAsyncMulti(movie, &thread, 1));
    EXPECT_TRUE(MovieCodec::DoFrameAsyncWait(movie, 2000000));
    EXPECT_EQ(buffers.description.current, 1u) << "the set after the current one";
    // Longer than the thread polls after its last request.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    MovieCodec::NextFrame(movie);
    // Names set 0 for the coming decode: current goes back from 1 to 0, and Y there is 16 + 2 = 18
    // for frame 2.
    buffers.description.next = 0;
    ASSERT_TRUE(MovieCodec::DoFrameAsyncMulti(movie, &thread, 1));
    // The wait has a limit, so a thread that does not wake fails the test rather than hanging it.
    EXPECT_TRUE(MovieCodec::DoFrameAsyncWait(movie, 2000000)) << "the request woke the thread";
    EXPECT_EQ(buffers.description.current, 0u);
    EXPECT_EQ(buffers.Sample(MovieCodec::kPlaneY, 0, 0), 18);
    EXPECT_EQ(MovieCodec::Wait(movie), 0);
    MovieCodec::Close(movie);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    MovieCodec::RequestStopAsyncThread(thread);
    MovieCodec::WaitStopAsyncThread(thread);
    MovieCodec::SetStepMode(false);
}

TEST(MovieDecoderTest, FramesFollowTheClockUnlessStepped)
{
    std::string error;
    MovieCodec::Movie* movie = MovieCodec::Open(DecoderMoviePath("count60.y4m").c_str(), error);
    ASSERT_NE(movie, nullptr) << error;
    DecoderBuffers buffers;
    buffers.Allocate(movie);
    MovieCodec::DoFrameAsyncMulti(movie, nullptr, 0);
    EXPECT_EQ(MovieCodec::Wait(movie), 0) << "the first frame is due at once";
    MovieCodec::NextFrame(movie);
    MovieCodec::DoFrameAsyncMulti(movie, nullptr, 0);
    // Holds only if less than 1/30 s passes between the first Wait and this one.
    EXPECT_NE(MovieCodec::Wait(movie), 0) << "the second one 1/30 s later";
    MovieCodec::Close(movie);
}

TEST(MovieDecoderTest, AFileCutAfterOpeningIsAReadErrorKeepingTheLastFrame)
{
    const std::string path = (std::filesystem::temp_directory_path() / "movie_decoder_cut.y4m").string();
    // Frames larger than the file buffer, so the cut is seen by the next read.
    std::filesystem::copy_file(DecoderMoviePath("play60.y4m"), path, std::filesystem::copy_options::overwrite_existing);
    std::string error;
    MovieCodec::Movie* movie = MovieCodec::Open(path.c_str(), error);
    ASSERT_NE(movie, nullptr) << error;
    DecoderBuffers buffers;
    buffers.Allocate(movie);
    MovieCodec::DoFrameAsyncMulti(movie, nullptr, 0);
    ASSERT_FALSE(MovieCodec::HasReadError(movie));
    // The movie is open and frame 1 already decoded, so only the next read meets the cut.
    std::filesystem::resize_file(path, 100);
    MovieCodec::NextFrame(movie);
    MovieCodec::DoFrameAsyncMulti(movie, nullptr, 0);
    EXPECT_TRUE(MovieCodec::HasReadError(movie));
    EXPECT_NE(MovieCodec::Wait(movie), 0) << "nothing new to show";
    // Sample reads the current set, so the failed decode must not make a set without a good frame
    // current; Y is still the 17 of frame 1.
    EXPECT_EQ(buffers.Sample(MovieCodec::kPlaneY, 0, 0), 17) << "frame 1 stays";
    MovieCodec::Close(movie);
    std::filesystem::remove(path);
}
} // namespace
