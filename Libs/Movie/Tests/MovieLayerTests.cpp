/*
 * Drives the movie layer one tick at a time and checks what it reports back. The fixture
 * initializes the layer, subscribes a log that turns frame and finish events into text, and clears
 * the layer after the test. A test opens a clip, gives its handle to the log and calls
 * Movie::Tick, which shows the next frame, raises the events and completes earlier closes. The
 * first four tests run without a renderer; the last starts one and compares the device texture
 * with the layer's CPU pixels.
 */
#include "Graphics/D3D12/BuiltInTextures.h"
#include "Graphics/Renderer.h"
#include "Movie/Movie.h"
#include "Movie/MovieEvents.h"
#include "Movie/MovieSystem.h"
#include "Platform/Utf.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::u16string LayerMoviePath(const char* name)
{
    return Platform::Utf8ToUtf16(std::string(MOVIE_TEST_MOVIES_DIR) + "/" + name);
}

// Every movie event, as text: "frame 15/60", "finished".
struct MovieEventLog
{
    // Null until a test sets it, so events of movies the test has not chosen stay out of the log.
    Movie::Handle* movie = nullptr;
    std::vector<std::string> lines;

    void OnFrame(const MovieEvent::ClipFrameData* data)
    {
        if (data->m_pMovie == movie)
            lines.push_back("frame " + std::to_string(data->m_uFrame) + "/" +
                            std::to_string(data->m_uFrameCount));
    }
    void OnFinished(const MovieEvent::ClipFinishedData* data)
    {
        if (data->m_pMovie == movie)
            lines.push_back("finished");
    }
};

class MovieLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Movie::Initialize();
        Events::Subscribe<MovieEvent::ClipFrame, &MovieEventLog::OnFrame>(&m_Log);
        Events::Subscribe<MovieEvent::ClipFinished, &MovieEventLog::OnFinished>(&m_Log);
    }
    void TearDown() override
    {
        // The delegates are built from the same method and object as in SetUp so that they match
        // those subscriptions; the log must be unsubscribed before the fixture holding it is
        // destroyed.
        Events::Unsubscribe<MovieEvent::ClipFrame>(
            Events::ListenerDelegate::Bind<&MovieEventLog::OnFrame>(&m_Log));
        Events::Unsubscribe<MovieEvent::ClipFinished>(
            Events::ListenerDelegate::Bind<&MovieEventLog::OnFinished>(&m_Log));
        Movie::Test::Clear();
    }
    // Opens a test clip and drops its OpenInfo. The default interval asks for events at frames 15,
    // 30, 45 and so on, so a shorter clip raises none.
    Movie::Handle* OpenMovie(const char* name, uint32_t interval = 15)
    {
        Movie::OpenInfo info;
        Movie::OpenOptions options;
        options.frameEventInterval = interval;
        return Movie::Open(info, LayerMoviePath(name).c_str(), options, 0);
    }

    MovieEventLog m_Log;
};

TEST_F(MovieLayerTest, PlaysToTheEndWithFrameEventsThenRestarts)
{
    Movie::OpenInfo info;
    Movie::OpenOptions options;
    options.frameEventInterval = 15;
    Movie::Handle* movie = Movie::Open(info, LayerMoviePath("count60.y4m").c_str(), options, 0);
    ASSERT_NE(movie, nullptr);
    m_Log.movie = movie;
    EXPECT_EQ(info.width, 16u);
    EXPECT_EQ(info.height, 8u);
    EXPECT_EQ(info.frameCount, 60u);
    EXPECT_NE(info.texture, 0);
    EXPECT_TRUE(Movie::IsPlaying(movie));
    EXPECT_FALSE(Movie::IsFrameReady(movie)) << "nothing converted before the first tick";
    EXPECT_EQ(Movie::GetFramePixels(movie), nullptr);

    Movie::Tick(0);
    EXPECT_TRUE(Movie::IsFrameReady(movie));
    ASSERT_NE(Movie::GetFramePixels(movie), nullptr);
    // Limited-range luma starts at 16, so Y = 17 gives (17 - 16) * 255 / 219, about 1.16, stored
    // as 1.
    EXPECT_EQ(Movie::GetFramePixels(movie)[0], 1) << "frame 1 is Y = 17";
    // One tick was spent above, so this makes 61 for 60 frames. The extra tick must repeat neither
    // the last frame event nor the finish.
    for (int i = 0; i < 60; ++i)
        Movie::Tick(0);
    EXPECT_EQ(m_Log.lines, (std::vector<std::string>{"frame 15/60", "frame 30/60", "frame 45/60",
                                                     "frame 60/60", "finished"}));
    Movie::MovieState state;
    ASSERT_TRUE(Movie::Find(movie, state));
    EXPECT_EQ(state.currentFrame, 60u);
    EXPECT_TRUE(state.paused);
    EXPECT_FALSE(Movie::IsPlaying(movie));
    Movie::Tick(0);
    EXPECT_EQ(m_Log.lines.size(), 5u) << "a finished movie stays paused";

    // Restarting drops the ready flag at once, but the requested frame is shown only by the next
    // tick, so the state is read after it.
    Movie::PlayFromFrame(movie, 1);
    EXPECT_TRUE(Movie::IsPlaying(movie));
    EXPECT_FALSE(Movie::IsFrameReady(movie));
    Movie::Tick(0);
    ASSERT_TRUE(Movie::Find(movie, state));
    EXPECT_EQ(state.currentFrame, 1u);
    EXPECT_TRUE(state.frameReady);

    Movie::PlayFromFrame(movie, 500);
    Movie::Tick(0);
    ASSERT_TRUE(Movie::Find(movie, state));
    EXPECT_EQ(state.currentFrame, 60u) << "a frame past the end is the last";
}

TEST_F(MovieLayerTest, LoopsPausesAndCloses)
{
    Movie::Handle* movie = OpenMovie("mask.y4m");
    ASSERT_NE(movie, nullptr);
    m_Log.movie = movie;
    Movie::SetLoop(movie, true);
    for (int i = 0; i < 5; ++i)
        Movie::Tick(0);
    Movie::MovieState state;
    ASSERT_TRUE(Movie::Find(movie, state));
    EXPECT_EQ(state.currentFrame, 1u) << "frames 1 2 1 2 1";
    EXPECT_TRUE(state.loop);
    // The clip has two frames, so it never reaches the event interval of 15, and wrapping from
    // frame 2 to 1 raises no finish.
    EXPECT_TRUE(m_Log.lines.empty());

    Movie::Pause(movie);
    Movie::Tick(0);
    ASSERT_TRUE(Movie::Find(movie, state));
    EXPECT_EQ(state.currentFrame, 1u);
    EXPECT_FALSE(Movie::IsPlaying(movie));

    // Counted before the first close: the repeated, unknown and null closes below must not lower
    // the count further.
    const uint32_t open = Movie::GetOpenMovieCount();
    Movie::Close(movie);
    EXPECT_FALSE(Movie::Find(movie, state)) << "closing movies are no longer found";
    Movie::Close(movie);
    Movie::Close(reinterpret_cast<Movie::Handle*>(&state)); // unknown: ignored
    Movie::Close(nullptr);
    Movie::Tick(0);
    EXPECT_EQ(Movie::GetOpenMovieCount(), open - 1);
    EXPECT_FALSE(Movie::IsFrameReady(nullptr));
    EXPECT_FALSE(Movie::IsPlaying(reinterpret_cast<Movie::Handle*>(&state)));
}

TEST_F(MovieLayerTest, OpensAtMost256)
{
    std::vector<Movie::Handle*> movies;
    for (uint32_t i = 0; i < Movie::kMaxOpenMovies; ++i)
    {
        movies.push_back(OpenMovie("colors.y4m"));
        ASSERT_NE(movies.back(), nullptr) << i;
    }
    EXPECT_EQ(OpenMovie("colors.y4m"), nullptr) << "the 257th";
    // Close only marks the movie, which keeps its place until Tick. After the tick 255 are open,
    // so one more fits.
    Movie::Close(movies.front());
    EXPECT_EQ(OpenMovie("colors.y4m"), nullptr) << "freed by the next tick only";
    Movie::Tick(0);
    EXPECT_NE(OpenMovie("colors.y4m"), nullptr);
}

TEST_F(MovieLayerTest, BadFilesFailToOpen)
{
    EXPECT_EQ(OpenMovie("missing.y4m"), nullptr);
    Movie::OpenInfo info;
    EXPECT_EQ(Movie::Open(info, nullptr, Movie::OpenOptions{}, 0), nullptr);
    EXPECT_EQ(info.texture, 0);
    // A failed open must not keep a place, or repeated failures would use up the limit of 256.
    EXPECT_EQ(Movie::GetOpenMovieCount(), 0u);
}
// Ends what the test started, also after a failed assertion: the movies first, whose textures
// go back to the renderer.
struct MovieRendererRun
{
    ~MovieRendererRun()
    {
        Movie::Test::Clear();
        Graphics::Renderer::Shutdown();
        Graphics::Renderer::FlushResources();
        Window::ResetForTests();
    }
};

TEST_F(MovieLayerTest, FramesGoToTheRunningRenderersTexture)
{
    // Without a renderer the layer hands out its own handles.
    Movie::OpenInfo offline;
    ASSERT_NE(Movie::Open(offline, LayerMoviePath("colors.y4m").c_str(), Movie::OpenOptions{}, 0), nullptr);
    EXPECT_NE(offline.texture & 0x8000u, 0u);

    // Declared before the window and renderer are created, so a failed ASSERT in between still
    // runs its destructor, and does so before TearDown.
    MovieRendererRun run;
    Window::ResetForTests();
    ASSERT_TRUE(Window::RegisterClass("MovieTexture", &Window::DefWindowProc));
    Graphics::Renderer::StartupParams description;
    description.windowed = 1;
    description.window = Window::CreateWindowEx(0, "MovieTexture", u"t", Window::WS_POPUP, 0, 0, 64, 48);
    ASSERT_EQ(Graphics::Renderer::Startup(description), 0);
    // Taken after startup and before the open, so the difference is the one texture the movie
    // creates.
    const uint32_t live = Graphics::Renderer::GetLiveHandleCount();
    Movie::OpenInfo info;
    Movie::Handle* movie = Movie::Open(info, LayerMoviePath("count60.y4m").c_str(), Movie::OpenOptions{}, 0);
    ASSERT_NE(movie, nullptr);
    Graphics::TextureRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(info.texture, record));
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), live + 1);
    // Each frame (a different grey) is what the device resource holds after the frame end.
    std::vector<uint8_t> previous;
    for (int frame = 1; frame <= 2; ++frame)
    {
        Movie::Tick(0);
        Graphics::Renderer::IncFrame();
        const uint8_t* pixels = Movie::GetFramePixels(movie);
        ASSERT_NE(pixels, nullptr);
        // The clip is 16 x 8 with four bytes per pixel, so a frame is 512 bytes, copied so that it
        // can be compared with the next frame after another tick.
        const std::vector<uint8_t> shown(pixels, pixels + 16 * 8 * 4);
        EXPECT_EQ(Graphics::Internal::ReadTextureResourceBytes(info.texture), shown) << "frame " << frame;
        EXPECT_NE(shown, previous);
        previous = shown;
    }
    Movie::Close(movie);
    Movie::Tick(0);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), live) << "released with the movie";
}
} // namespace
