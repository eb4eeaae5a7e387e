/*
 * Plays clips through the movie module with a real renderer behind it and checks frames, events,
 * slots and recorded draw commands. The fixture starts a window and renderer, puts the decoder in
 * step mode, initializes the module and subscribes an event log. Tests advance time with Frame,
 * which pairs Movie_Tick with the renderer's frame end, and look inside a movie through
 * Movie_Describe. Tests that need the commands of a tick read them before the frame end, because
 * that resets the streams. Two tests need no fixture: they check the colour matrices and the
 * blitter's viewport as plain arithmetic.
 */
#include "Graphics/CommandStream.h"
#include "Graphics/D3D12/BuiltInTextures.h"
#include "Graphics/Renderer.h"
#include "Movie/MovieBlitter.h"
#include "Movie/MovieColourRows.h"
#include "Movie/Movie_API.h"
#include "MovieCodec/MovieDecoder.h"
#include "Platform/Utf.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Narrow form of a clip's path, for the standard streams and file functions; PlaybackMoviePath
// widens it for Movie_Open.
std::string PlaybackMovieFile(const char* name)
{
    return std::string(MOVIE_TEST_MOVIES_DIR) + "/" + name;
}

std::u16string PlaybackMoviePath(const char* name)
{
    return Platform::Utf8ToUtf16(PlaybackMovieFile(name));
}

// Every movie event, as text: "frame 15/60", "finished".
struct PlaybackEvents
{
    std::vector<std::string> lines;
    // Null records the events of every movie; a handle limits the lines to that movie.
    MovieHandle* only = nullptr;
    // Called with each ClipFinished; may call back into the module.
    std::function<void(MovieHandle*)> onFinished;

    void OnFrame(const MovieEvent::ClipFrameData* data)
    {
        if (!only || data->m_pMovie == only)
            lines.push_back("frame " + std::to_string(data->m_uFrame) + "/" + std::to_string(data->m_uFrameCount));
    }
    void OnFinished(const MovieEvent::ClipFinishedData* data)
    {
        if (!only || data->m_pMovie == only)
            lines.push_back("finished");
        // Runs after the line is logged and for every movie, since the filter above covers only
        // the log.
        if (onFinished)
            onFinished(data->m_pMovie);
    }
};

// A renderer over a small window, the module in step mode, and the events recorded.
class MoviePlaybackTest : public ::testing::Test
{
protected:
    // The order matters: the window must exist before the renderer starts on it, and step mode is
    // set before Movie_Init.
    void SetUp() override
    {
        Window::ResetForTests();
        ASSERT_TRUE(Window::RegisterClass("MoviePlayback", &Window::DefWindowProc));
        Graphics::Renderer::StartupParams description;
        description.windowed = 1;
        description.window = Window::CreateWindowEx(0, "MoviePlayback", u"t", Window::WS_POPUP, 0, 0, 64, 48);
        ASSERT_EQ(Graphics::Renderer::Startup(description), 0);
        MovieCodec::SetStepMode(true);
        Movie_Init();
        // Discards debug lines left from before, so that a test can count exactly the lines it
        // caused.
        Movie_TakeDebugOutput();
        Events::Subscribe<MovieEvent::ClipFrame, &PlaybackEvents::OnFrame>(&m_Events);
        Events::Subscribe<MovieEvent::ClipFinished, &PlaybackEvents::OnFinished>(&m_Events);
    }
    void TearDown() override
    {
        Events::Unsubscribe<MovieEvent::ClipFrame>(Events::ListenerDelegate::Bind<&PlaybackEvents::OnFrame>(&m_Events));
        Events::Unsubscribe<MovieEvent::ClipFinished>(
            Events::ListenerDelegate::Bind<&PlaybackEvents::OnFinished>(&m_Events));
        // The module goes down before the renderer, because its movies hold renderer textures. The
        // resolver and step mode are then put back to their defaults so that they do not carry
        // over into the next test.
        Movie_Shutdown();
        Movie_SetPathResolver({});
        MovieCodec::SetStepMode(false);
        Graphics::Renderer::Shutdown();
        Graphics::Renderer::FlushResources();
        Window::ResetForTests();
    }
    MovieHandle* Open(const char* name, const MovieOpenOptions* options = nullptr, MovieInfo* info = nullptr)
    {
        // Movie_Open takes the info by reference, so callers that want none get a throwaway one.
        MovieInfo local;
        return Movie_Open(info ? *info : local, PlaybackMoviePath(name).c_str(), options, 0);
    }
    // One frame of the program: the movie tick, then the frame end that resets the streams.
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            Movie_Tick();
            Graphics::Renderer::IncFrame();
        }
    }
    // The frame the slot is working on, or 0 for a handle the module does not know. While a movie
    // plays this is one ahead of the picture: after the first tick frame 1 is shown and the result
    // is 2. At the end it stays on the last frame.
    uint32_t FrameOf(MovieHandle* movie)
    {
        MovieSlotView view;
        return Movie_Describe(movie, view) ? view.frame : 0;
    }

    PlaybackEvents m_Events;
};

TEST_F(MoviePlaybackTest, PlaysToTheEndOnceThenRestartsFromFrameOne)
{
    MovieOpenOptions options;
    options.frameEventInterval = 15;
    MovieInfo info;
    MovieHandle* movie = Open("play60.y4m", &options, &info);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(info.height, 36u);
    EXPECT_EQ(info.frameCount, 60u);
    EXPECT_EQ(info.frameRateNumerator, 30u);
    EXPECT_EQ(info.frameRateDivisor, 1u);
    EXPECT_NE(info.texture, 0);
    EXPECT_TRUE(Movie_IsPlaying(movie));
    EXPECT_FALSE(Movie_HasFrame(movie)) << "nothing converted before the first tick";
    Frame();
    EXPECT_TRUE(Movie_HasFrame(movie));
    // That makes 63 ticks for 60 frames; the ticks past the end must add no events.
    Frame(62);
    EXPECT_EQ(m_Events.lines,
              (std::vector<std::string>{"frame 15/60", "frame 30/60", "frame 45/60", "frame 60/60", "finished"}));
    EXPECT_FALSE(Movie_IsPlaying(movie));
    EXPECT_TRUE(Movie_HasFrame(movie)) << "the last frame stays";
    EXPECT_EQ(FrameOf(movie), 60u);

    m_Events.lines.clear();
    // Play rewinds a finished movie and drops its picture immediately, so HasFrame is false until
    // the next tick shows frame 1.
    Movie_Play(movie, 1);
    EXPECT_TRUE(Movie_IsPlaying(movie));
    EXPECT_FALSE(Movie_HasFrame(movie));
    Frame();
    EXPECT_EQ(FrameOf(movie), 2u) << "frame 1 shown, frame 2 decoding";
    Frame(60);
    EXPECT_EQ(m_Events.lines.back(), "finished") << "and it may finish again";

    Movie_Play(movie, 500);
    // Read without a tick in between: Play itself limits the number to the frame count.
    EXPECT_EQ(FrameOf(movie), 60u) << "a frame past the end is the last";
}

// The decoder writes each frame into an upload slice of the plane textures: every frame shown
// reaches the Y texture at the frame end, and no decode rewrites a slice whose copy the GPU
// may still run (queued within the last kUploadSliceFrames frames). Ticks within one frame
// therefore show frames only while such slices are left; the next frame goes on.
TEST_F(MoviePlaybackTest, EachShownFrameReachesItsTextureAndNoDecodeRewritesASliceInFlight)
{
    MovieOpenOptions options;
    options.frameEventInterval = 1;
    MovieHandle* movie = Open("play60.y4m", &options);
    ASSERT_NE(movie, nullptr);
    MovieSlotView view;
    ASSERT_TRUE(Movie_Describe(movie, view));
    // First byte of the Y plane, or -1 if nothing could be read back. Each frame of this clip has
    // its own luma, 16 plus the frame number, so the byte tells which frame arrived: frame 8 gives
    // 24.
    const auto lumaOf = [&view] {
        const std::vector<uint8_t> bytes = Graphics::Internal::ReadTextureResourceBytes(view.planeTextures[0]);
        return bytes.empty() ? -1 : int(bytes[0]);
    };
    for (int frame = 1; frame <= 8; ++frame)
    {
        Frame();
        ASSERT_EQ(lumaOf(), 16 + frame) << "frame " << frame;
    }
    m_Events.lines.clear();
    // Four ticks with no frame end between them: two find a free slice and show a frame, the other
    // two must leave the movie where it is.
    for (int tick = 0; tick < 4; ++tick)
        Movie_Tick();
    // Slices of frames 7 and 8 are in flight and frame 9's and 10's copies wait in this one.
    EXPECT_EQ(m_Events.lines, (std::vector<std::string>{"frame 9/60", "frame 10/60"}));
    // The frame end runs both waiting copies in order, so the texture finishes on frame 10, with
    // luma 16 + 10 = 26. The next frame then continues at 11, which shows that the stalled ticks
    // skipped nothing.
    Graphics::Renderer::IncFrame();
    EXPECT_EQ(lumaOf(), 26) << "the last copy queued wins";
    Frame();
    EXPECT_EQ(lumaOf(), 27);
    EXPECT_EQ(m_Events.lines.back(), "frame 11/60");
}

TEST_F(MoviePlaybackTest, NullOptionsPlayWithoutLoopEventsOrSubtitles)
{
    MovieHandle* movie = Open("bars8.y4m");
    ASSERT_NE(movie, nullptr);
    MovieSlotView view;
    ASSERT_TRUE(Movie_Describe(movie, view));
    EXPECT_EQ(view.stateFlags, 0u);
    EXPECT_EQ(view.subtitles, nullptr);
    // Ten ticks run past the eight frames, so the single line also proves that the finish is not
    // repeated and that no frame events come without an interval.
    Frame(10);
    EXPECT_EQ(m_Events.lines, std::vector<std::string>{"finished"});
}

TEST_F(MoviePlaybackTest, LoopingSetMidPlayWrapsInsteadOfFinishing)
{
    MovieHandle* movie = Open("bars8.y4m");
    ASSERT_NE(movie, nullptr);
    Frame(4);
    Movie_SetLoop(movie, true);
    // With the four before, 24 ticks are exactly three passes of eight frames, so the next frame
    // to show is 1.
    Frame(20);
    EXPECT_TRUE(m_Events.lines.empty());
    EXPECT_TRUE(Movie_IsPlaying(movie));
    EXPECT_EQ(FrameOf(movie), 25u % 8u) << "frames 1-8, 1-8, 1-8, then frame 1 shown";
    Movie_SetLoop(movie, false);
    // Eight more ticks show frames 1 to 8 once; with looping off, the tick that shows frame 8 also
    // raises the finish.
    Frame(8);
    EXPECT_EQ(m_Events.lines, std::vector<std::string>{"finished"});
    Movie_Pause(movie);
    EXPECT_FALSE(Movie_IsPlaying(movie));
}

TEST_F(MoviePlaybackTest, TableHolds256AndClosingMovesTheLastSlotIntoTheHole)
{
    std::vector<MovieHandle*> movies;
    for (uint32_t i = 0; i < kMaxOpenMovies; ++i)
    {
        movies.push_back(Open("colors.y4m"));
        ASSERT_NE(movies.back(), nullptr) << i;
    }
    MovieInfo info;
    info.width = 99;
    EXPECT_EQ(Open("colors.y4m", nullptr, &info), nullptr) << "the 257th";
    EXPECT_EQ(info.texture, 0);
    EXPECT_EQ(Movie_GetOpenCount(), kMaxOpenMovies);
    // The refused open must not have disturbed the table: every movie still has the index it was
    // opened at.
    for (uint32_t i = 0; i < kMaxOpenMovies; ++i)
    {
        MovieSlotView view;
        ASSERT_TRUE(Movie_Describe(movies[i], view));
        ASSERT_EQ(view.index, i) << "untouched";
    }
    Movie_Close(movies.front());
    EXPECT_EQ(Open("colors.y4m"), nullptr) << "freed by the next tick only";
    // Restarting the module empties the full table, closed movie included, so the second half
    // starts with indexes 0, 1 and 2.
    Movie_Shutdown();
    Movie_Init();

    MovieHandle* first = Open("play60.y4m");
    MovieHandle* middle = Open("count60.y4m");
    MovieHandle* last = Open("play60.y4m");
    ASSERT_TRUE(first && middle && last);
    Frame(5);
    Movie_Close(middle);
    EXPECT_TRUE(Movie_IsPlaying(middle)) << "acts as open until the tick";
    // Removal happens inside the tick. The last movie goes from index 2 to 1, which keeps the
    // table without gaps, while the first keeps index 0. A handle therefore stays valid across the
    // move, but an index does not.
    Frame();
    EXPECT_EQ(Movie_GetOpenCount(), 2u);
    EXPECT_FALSE(Movie_IsPlaying(middle));
    EXPECT_FALSE(Movie_HasFrame(middle));
    MovieSlotView view;
    ASSERT_TRUE(Movie_Describe(last, view));
    EXPECT_EQ(view.index, 1u) << "the last movie moved into the hole";
    // Frame-exact after the move: the decoder writes into the moved slot's buffers.
    for (uint32_t frame = 8; frame <= 20; ++frame)
    {
        Frame();
        ASSERT_EQ(FrameOf(last), frame) << "tick " << frame;
        ASSERT_EQ(FrameOf(first), frame);
    }
    Movie_Close(last);
    Frame();
    EXPECT_EQ(Movie_GetOpenCount(), 1u);
    ASSERT_TRUE(Movie_Describe(first, view));
    EXPECT_EQ(view.index, 0u);
    EXPECT_EQ(FrameOf(first), 21u) << "the other slot untouched";
}

TEST_F(MoviePlaybackTest, UnknownHandlesAndBadPathsChangeNothing)
{
    // An address that Movie_Open never returned. It must be treated like null: the calls do
    // nothing and the queries answer false.
    MovieHandle* unknown = reinterpret_cast<MovieHandle*>(&m_Events);
    for (MovieHandle* movie : {unknown, static_cast<MovieHandle*>(nullptr)})
    {
        Movie_Close(movie);
        Movie_Pause(movie);
        Movie_Play(movie, 1);
        Movie_SetLoop(movie, true);
        Movie_Stop(movie);
        EXPECT_FALSE(Movie_IsPlaying(movie));
        EXPECT_FALSE(Movie_HasFrame(movie));
    }
    MovieInfo info;
    EXPECT_EQ(Movie_Open(info, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(Open("missing.y4m"), nullptr);
    // 1 + 300 + 4 = 305 characters, too long in any encoding. Cutting the path could open a
    // different file, so the open has to fail.
    const std::u16string longPath = u"/" + std::u16string(300, u'a') + u".y4m";
    EXPECT_EQ(Movie_Open(info, longPath.c_str(), nullptr, 0), nullptr) << "refused, never cut";
    const std::u16string wide = u"/" + std::u16string(130, u'\u00e9') + u".y4m";
    EXPECT_EQ(Movie_Open(info, wide.c_str(), nullptr, 0), nullptr) << "over 260 bytes of UTF-8";
    EXPECT_EQ(Movie_GetOpenCount(), 0u);
}

// The conversion pass of one due frame, as recorded on the movie's stream.
TEST_F(MoviePlaybackTest, ConversionPassBindsThePlanesAndTheRangesMatrix)
{
    // One clip and what its format should lead to: the matrix for its range, a fourth plane if it
    // has alpha, and the width of its chroma planes.
    struct Case
    {
        const char* file;
        bool studio;
        bool alpha;
        uint32_t chromaWidth;
    };
    for (const Case& c :
         {Case{"bars8.y4m", true, false, 32}, Case{"full8.y4m", false, false, 32}, Case{"alpha8.y4m", true, true, 64}})
    {
        SCOPED_TRACE(c.file);
        MovieHandle* movie = Open(c.file);
        ASSERT_NE(movie, nullptr);
        MovieSlotView view;
        ASSERT_TRUE(Movie_Describe(movie, view));
        // One bit per plane: 7 for the three colour planes, 15 when the alpha plane is added.
        EXPECT_EQ(view.planeMask, c.alpha ? 15u : 7u);
        EXPECT_EQ(view.colourBlock, Movie_GetColourBlock(c.studio));
        Graphics::DrawState state{};
        ASSERT_TRUE(Graphics::Renderer::CopyStateBlock(view.stateBlock, state));
        EXPECT_EQ(state.shaderPackage, 71);
        ASSERT_EQ(state.textureCount, 4u);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(state.textures[p], view.planeTextures[p]) << p;
        EXPECT_EQ(state.textures[3], c.alpha ? view.planeTextures[3] : 4) << "built-in texture 4 stands in";
        Graphics::TextureRecord chroma;
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(view.planeTextures[1], chroma));
        EXPECT_EQ(chroma.format, 61u);
        EXPECT_EQ(chroma.width, c.chromaWidth) << "half the movie for 4:2:0, all of it for 4:4:4";

        // Ticked without the frame end, because IncFrame resets the stream and the recorded set
        // could no longer be inspected.
        Movie_Tick();
        ASSERT_EQ(view.stream->GetSetCount(), 1u);
        const Graphics::CommandSet& set = view.stream->GetSets()[0];
        EXPECT_STREQ(set.name, "ConvertFrame");
        EXPECT_EQ(set.surface.pipelineTemplate, 91);
        EXPECT_EQ(set.surface.targetCount, 1);
        EXPECT_EQ(set.surface.targets[0], view.output);
        EXPECT_NE(set.flagsAndKind & Graphics::kSetClearTargets, 0u);
        EXPECT_EQ(set.surface.clearColor[3], 1.0f);
        ASSERT_EQ(set.bindingCount, 1u);
        EXPECT_EQ(set.bindingHandles[0], Movie_GetColourBlock(c.studio));
        Graphics::Renderer::IncFrame();
        // The close takes effect in the tick of the following Frame, so the next clip starts with
        // an empty table.
        Movie_Close(movie);
        Frame();
    }
}

// A CPU reference of the pass: RGB from the rows, for Y, Cr, Cb in 0..1.
void ConvertWithRows(const float* rows, float y, float cr, float cb, float rgb[3])
{
    // The rows hold four floats each: the weights of Y, Cr and Cb, then an offset. Channel i reads
    // column i of every row, so blue is y * rows[2] + cr * rows[6] + cb * rows[10] + rows[14].
    for (int i = 0; i < 3; ++i)
        rgb[i] = y * rows[i] + cr * rows[4 + i] + cb * rows[8 + i] + rows[12 + i];
}

TEST(MovieConversionTest, RowsAgreeWithBt601AndGiveBlack)
{
    std::ifstream expected(PlaybackMovieFile("bars.txt"));
    std::string range;
    int y = 0, cr = 0, cb = 0;
    float r = 0, g = 0, b = 0;
    int count = 0;
    // Each line of the table has the range name, Y, Cr, Cb and the expected RGB on a scale of 0 to
    // 255, hence the divisions below. The tolerance is one 8-bit step.
    while (expected >> range >> y >> cr >> cb >> r >> g >> b)
    {
        SCOPED_TRACE(range + " Y " + std::to_string(y));
        const float* rows = range == "full" ? MovieColourRows::kFullRange : MovieColourRows::kStudioRange;
        float rgb[3];
        ConvertWithRows(rows, y / 255.0f, cr / 255.0f, cb / 255.0f, rgb);
        EXPECT_NEAR(rgb[0], r / 255.0f, 1.0f / 255.0f);
        EXPECT_NEAR(rgb[1], g / 255.0f, 1.0f / 255.0f);
        EXPECT_NEAR(rgb[2], b / 255.0f, 1.0f / 255.0f);
        ++count;
    }
    // Without this count a table that is missing or cannot be parsed would skip the loop and pass.
    EXPECT_EQ(count, 8) << "four bars in each range";
    float rgb[3];
    // Black has neutral chroma, 128, in both ranges, but luma 16 in the studio range and 0 in the
    // full range. The offsets must cancel those values almost exactly, or the picture's black
    // would not match real black.
    ConvertWithRows(MovieColourRows::kStudioRange, 16.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, rgb);
    for (float channel : rgb)
        EXPECT_NEAR(channel, 0.0f, 0.00001f);
    ConvertWithRows(MovieColourRows::kFullRange, 0.0f, 128.0f / 255.0f, 128.0f / 255.0f, rgb);
    for (float channel : rgb)
        EXPECT_NEAR(channel, 0.0f, 0.00001f);
}

TEST(MovieBlitterTest, FitKeepsTheAspectWithBarsStretchFills)
{
    struct Case
    {
        int32_t mode;
        float targetWidth, targetHeight;
        float viewport[4];
    };
    // A 1920 x 1080 movie, with viewports as x, y, width, height. On 1920 x 1200 the width limits
    // the scale to 1, leaving (1200 - 1080) / 2 = 60 above and below; on 2560 x 1080 the height
    // does, leaving (2560 - 1920) / 2 = 320 at each side.
    const Case cases[] = {
        {0, 1920, 1200, {0, 60, 1920, 1080}},
        {0, 2560, 1080, {320, 0, 1920, 1080}},
        {0, 1920, 1080, {0, 0, 1920, 1080}},
        {1, 1920, 1200, {0, 0, 1920, 1200}},
    };
    for (const Case& c : cases)
    {
        float viewport[4];
        ASSERT_TRUE(MovieBlitter::Viewport(c.mode, 1920, 1080, c.targetWidth, c.targetHeight, viewport));
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(viewport[i], c.viewport[i]) << c.mode << " " << c.targetWidth << " " << i;
    }
    float viewport[4];
    // A mode other than fit and stretch gives no viewport, which matches Blit recording nothing
    // for mode 7 in the next test.
    EXPECT_FALSE(MovieBlitter::Viewport(2, 1920, 1080, 100, 100, viewport));
}

TEST_F(MoviePlaybackTest, BlitterRecordsOneFittedSetOnTheBackBuffer)
{
    MovieInfo info;
    MovieHandle* movie = Open("bars8.y4m", nullptr, &info);
    ASSERT_NE(movie, nullptr);
    MovieBlitter blitter;
    blitter.Init(1, 0);
    ASSERT_NE(blitter.GetStream(), nullptr);
    blitter.Blit(0, 0, 0);
    blitter.Blit(0, info.texture, 7);
    EXPECT_EQ(blitter.GetStream()->GetSetCount(), 0u) << "texture 0 and other modes draw nothing";
    blitter.Blit(0, info.texture, MovieBlitter::kFit);
    ASSERT_EQ(blitter.GetStream()->GetSetCount(), 1u);
    // The set belongs to the stream, so it is checked before IncFrame resets that stream.
    const Graphics::CommandSet& set = blitter.GetStream()->GetSets()[0];
    EXPECT_STREQ(set.name, "MovieBlit");
    EXPECT_EQ(set.surface.pipelineTemplate, 90);
    EXPECT_EQ(set.surface.targets[0], Graphics::Renderer::GetBackBuffer());
    Graphics::Renderer::IncFrame();
    blitter.Release();
    EXPECT_EQ(blitter.GetStream(), nullptr);
}

TEST_F(MoviePlaybackTest, ListenersMayCloseAndReplaceMoviesFromClipFinished)
{
    MovieHandle* movie = Open("bars8.y4m");
    ASSERT_NE(movie, nullptr);
    MovieHandle* replacement = nullptr;
    // Closes and opens movies while the module is still inside the tick that raised the event.
    // Only the first finish opens a replacement; the second just closes, so the chain ends.
    m_Events.onFinished = [&](MovieHandle* finished) {
        Movie_Close(finished);
        if (!replacement)
            replacement = Open("bars8.y4m");
    };
    // The finish comes with the eighth tick, and the ninth releases the closed movie.
    Frame(9);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(Movie_GetOpenCount(), 1u) << "the first released, its replacement open";
    EXPECT_TRUE(Movie_IsPlaying(replacement));
    Frame(9);
    EXPECT_EQ(Movie_GetOpenCount(), 0u);
    // The callback refers to locals of this test, so it is removed before they go out of scope.
    m_Events.onFinished = nullptr;
}

TEST_F(MoviePlaybackTest, AFrameThatCannotBeReadEndsTheMovieOnce)
{
    // The test truncates the clip while it plays, so it works on a copy and leaves the shared file
    // whole.
    const std::string path = (std::filesystem::temp_directory_path() / "movie_playback_cut.y4m").string();
    std::filesystem::copy_file(PlaybackMovieFile("play60.y4m"), path,
                               std::filesystem::copy_options::overwrite_existing);
    MovieInfo info;
    MovieOpenOptions options;
    // A looping movie would normally never finish, so the one finish below can only come from the
    // failed read.
    options.flags = kMovieOpenLoop;
    MovieHandle* movie = Movie_Open(info, Platform::Utf8ToUtf16(path).c_str(), &options, 0);
    ASSERT_NE(movie, nullptr);
    Frame(3);
    // The luma of a 64 x 36 frame alone takes 2304 bytes, so at most eight whole frames remain.
    // The ten ticks after the first three are bound to reach a missing one.
    std::filesystem::resize_file(path, 20000);
    Frame(10);
    EXPECT_EQ(m_Events.lines, std::vector<std::string>{"finished"});
    EXPECT_FALSE(Movie_IsPlaying(movie));
    EXPECT_TRUE(Movie_HasFrame(movie)) << "its last good frame stays";
    MovieSlotView view;
    ASSERT_TRUE(Movie_Describe(movie, view));
    EXPECT_EQ(view.stateFlags & kMovieLoopFlag, 0u) << "it stops looping";
    const std::vector<std::string> lines = Movie_TakeDebugOutput();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("movie_playback_cut.y4m"), std::string::npos) << lines[0];
    // Playing the movie again after the failure must not report its end a second time.
    Movie_Play(movie, 1);
    Frame(3);
    EXPECT_EQ(m_Events.lines.size(), 1u) << "no second end";
    std::filesystem::remove(path);
}

struct SubtitleSeen
{
    std::vector<std::string> lines;
    static void Show(void* object, const char* text, MovieSubtitleTrack*, uint32_t frame)
    {
        // Matches the subtitle listener's signature, with the object pointer leading back to this
        // log. A null text means the subtitle is taken down and is logged as "-".
        static_cast<SubtitleSeen*>(object)->lines.push_back(std::to_string(frame) + " " + (text ? text : "-"));
    }
};

// Subtitle paths go through the resolver: this one maps the subtitle folder to a temp folder.
bool ResolveIntoTemp(void* folder, const char16_t* source, char16_t* out, uint32_t capacity)
{
    // Swaps the subtitle folder for the one behind the pointer, so
    // "../../Assets/UI/Subtitles/en_US/play60.srt" becomes "en_US/play60.srt" under the temp
    // folder. Other paths, such as the clip's own, pass through unchanged.
    std::u16string path = source;
    const std::u16string prefix = u"../../Assets/UI/Subtitles/";
    if (path.rfind(prefix, 0) == 0)
        path = *static_cast<std::u16string*>(folder) + u"/" + path.substr(prefix.size());
    // The terminator needs room too. A path that does not fit is refused and the output left
    // untouched.
    if (path.size() + 1 > capacity)
        return false;
    std::copy(path.begin(), path.end(), out);
    out[path.size()] = 0;
    return true;
}

TEST_F(MoviePlaybackTest, SubtitlesComeFromTheLanguageFolderThroughTheResolver)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "movie_playback_subtitles";
    std::filesystem::create_directories(folder / "en_US");
    std::ofstream(folder / "en_US" / "play60.srt") << "1\n00:00:00,100 --> 00:00:00,500\nHello\n";
    std::u16string root = Platform::Utf8ToUtf16(folder.string());
    Movie_SetPathResolver({&root, &ResolveIntoTemp});
    SubtitleSeen seen;
    MovieOpenOptions options;
    options.SetSubtitleLanguage(u"en_US");
    options.subtitleListener = {&seen, &SubtitleSeen::Show};
    options.flags = kMovieOpenLoop;
    MovieHandle* movie = Open("play60.y4m", &options);
    ASSERT_NE(movie, nullptr);
    // The clip runs at 30 frames per second, so the cue from 0.1 s to 0.5 s covers frames 3 to 15.
    // Of the 64 ticks, 60 finish the first pass and four reach the cue again, but not its end.
    Frame(64);
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"3 Hello", "15 -", "3 Hello"})) << "again after the loop";

    // No folder exists for this language. The movie must open all the same, with one debug line
    // naming the resolved path.
    options.SetSubtitleLanguage(u"de_DE");
    ASSERT_NE(Open("play60.y4m", &options), nullptr);
    const std::vector<std::string> lines = Movie_TakeDebugOutput();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Subtitle file not found: " + folder.string() + "/de_DE/play60.srt\n");
    std::filesystem::remove_all(folder);
}

// 16 movies decoding on the module's threads while the table is ticked (the by-hand
// ThreadSanitizer run uses MOVIE_THREAD_FRAMES=200).
TEST_F(MoviePlaybackTest, SixteenMoviesTickWhileTheDecodeThreadsRun)
{
    const char* frames = std::getenv("MOVIE_THREAD_FRAMES");
    const int ticks = frames ? std::atoi(frames) : 40;
    std::vector<MovieHandle*> movies;
    MovieOpenOptions options;
    options.flags = kMovieOpenLoop;
    options.frameEventInterval = 7;
    for (int i = 0; i < 16; ++i)
    {
        movies.push_back(Open(i % 2 ? "play60.y4m" : "count60.y4m", &options));
        ASSERT_NE(movies.back(), nullptr);
    }
    Frame(ticks);
    size_t frameEvents = 0;
    // Tick number shown, counted from 0, displays frame shown % 60 + 1, and all 16 movies raise an
    // event when that is a multiple of 7. The default 40 ticks pass 7, 14, 21, 28 and 35, which
    // gives 5 * 16 = 80.
    for (int shown = 0; shown < ticks; ++shown)
        frameEvents += (shown % 60 + 1) % 7 == 0 ? 16 : 0;
    for (MovieHandle* movie : movies)
    {
        // The slot is one frame ahead of the picture: 41 after 40 ticks, and 200 % 60 + 1 = 21
        // after 200.
        EXPECT_EQ(FrameOf(movie), uint32_t(ticks % 60 + 1));
        EXPECT_TRUE(Movie_HasFrame(movie));
    }
    // Looping movies raise no finish, so the log holds frame events alone and its size must match
    // exactly.
    EXPECT_EQ(m_Events.lines.size(), frameEvents);
}
} // namespace
