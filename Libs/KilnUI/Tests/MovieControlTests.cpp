// The movie control over the movie layer's test movies: stretch, rotation and flips on the
// quad, drawing only with a frame ready, movie and mask movie lifetimes, subtitles, and the
// MovieControl Lua type with its callbacks.
#include "ContextTestSupport.h"

#include "Font/TextRenderer.h"
#include "KilnUI/Controls/Movie/MovieControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Tests/RenderTestSupport.h"
#include "Graphics/Renderer.h"
#include "Movie/Movie_API.h"
#include "MovieCodec/MovieDecoder.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <string_view>

#include <cmath>

namespace MovieControlTests
{
// The directory comes from a macro set at build time. The path is returned by value, so a caller
// that passes its c_str() on can use that pointer only within the same full expression.
std::string MovieFile(const char* name)
{
    return std::string(MOVIE_TEST_MOVIES_DIR) + "/" + name;
}

// Movies play into renderer textures: a renderer over a small window, movies stepped one
// frame per tick.
struct MovieRenderer
{
    // Returns void because the ASSERT macros leave the function with a plain return.
    void Start()
    {
        // Clears the window state before the class is registered, so the same class name can be
        // registered again for the next test.
        Window::ResetForTests();
        ASSERT_TRUE(Window::RegisterClass("MovieControlTest", &Window::DefWindowProc));
        Graphics::Renderer::StartupParams params;
        params.windowed = 1;
        params.window = Window::CreateWindowEx(0, "MovieControlTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
        ASSERT_EQ(Graphics::Renderer::Startup(params), 0);
        MovieCodec::SetStepMode(true);
    }
    // Undoes Start: the movies are shut down first, while the renderer that holds their textures
    // is still up, and the window goes last.
    void Stop()
    {
        Movie_Shutdown();
        MovieCodec::SetStepMode(false);
        Graphics::Renderer::Shutdown();
        Graphics::Renderer::FlushResources();
        Window::ResetForTests();
    }
};

// One frame: the movie tick, then the frame end that resets the movies' streams.
void TickMovies()
{
    Movie_Tick();
    Graphics::Renderer::IncFrame();
}

// Gives 0 for a movie that cannot be described, so a 0 alone does not tell a missing movie from
// one at frame 0.
uint32_t MovieFrame(MovieHandle* movie)
{
    MovieSlotView view;
    return Movie_Describe(movie, view) ? view.frame : 0;
}

// False means either that the movie has no loop flag or that it could not be described.
bool MovieLoops(MovieHandle* movie)
{
    MovieSlotView view;
    return Movie_Describe(movie, view) && (view.stateFlags & kMovieLoopFlag);
}

// Builds Movie controls from one-element layouts and renders them into command streams. The tests
// then look at the control's quad, its movie handles or the number of draws it recorded, and move
// the movies on with TickMovies.
class MovieRenderTest : public KilnUITest::RenderFixture
{
protected:
    void SetUp() override
    {
        // The renderer is up before the base fixture starts, and TearDown takes the two down in
        // the opposite order.
        m_Renderer.Start();
        KilnUITest::RenderFixture::SetUp();
    }
    void TearDown() override
    {
        KilnUITest::RenderFixture::TearDown();
        // The language override is set through a static function and would outlive the test, so it
        // is cleared here even when a test stops early.
        KilnUI::KilnUI_UIManager::SetDisplayLanguageForTests(nullptr);
        m_Renderer.Stop();
        Platform::StandInTrace::Disable();
    }
    MovieRenderer m_Renderer;
    // The cast is unchecked: a null from Build stays null, and a wrong type would go unnoticed
    // here. QuadFollowsStretchRotationAndFlips therefore compares GetType before it relies on the
    // control.
    KilnUI::MovieControl* BuildMovie(const std::string& attributes)
    {
        return static_cast<KilnUI::MovieControl*>(Build("<Movie " + attributes + "/>"));
    }
    // Renders the control once into a new stream and counts the recorded draws. The count is taken
    // before the command frame is ended.
    size_t DrawCount(KilnUI::ControlBase* control)
    {
        Graphics::CommandStream* stream = MakeStream();
        const float one = 1.0f, zero = 0.0f;
        control->Render(stream, KilnUI::ControlBase::NO_OFFSET, one, one, zero);
        const size_t count = Draws(stream).size();
        Graphics::EndCommandFrame();
        return count;
    }
};

TEST_F(MovieRenderTest, QuadFollowsStretchRotationAndFlips)
{
    const std::string wide = "Movie='" + MovieFile("wide.y4m") + "'";
    // Rotate='90' is expected as a negative angle in radians: -90 * pi / 180 = -1.5707963.
    const float a = -1.5707963f;
    struct Case
    {
        // Attributes of one Movie element, followed by the quad size, texture size and rotation
        // values it must lead to.
        std::string attributes;
        ZhqVector2 quad;
        ZhqVector2 textureSize;
        // The order is cos, -sin, sin, cos of the angle. In the rows below FlipX negates the first
        // value and FlipY the last, so an unrotated FlipY gives 1, 0, 0, -1.
        float rotation[4];
    };
    // The movie's texture is 1920 by 1080. Uniform keeps that shape inside 400 by 400: the width
    // becomes 400 and the height 400 * 1080 / 1920 = 225. Uniform and Fill keep the movie's own
    // texture size, while 'none', and rows that name no mode, use the control's 400 by 400.
    const Case cases[] = {
        {wide + " Size='400,400' StretchMode='Uniform'", {400, 225}, {1920, 1080}, {1, -0.0f, 0, 1}},
        {wide + " Size='400,400' StretchMode='none'", {400, 400}, {400, 400}, {1, -0.0f, 0, 1}},
        {wide + " Size='400,400' StretchMode='Fill'", {400, 400}, {1920, 1080}, {1, -0.0f, 0, 1}},
        {wide + " Size='400,400' StretchMode='Auto'", {400, 400}, {400, 400}, {1, -0.0f, 0, 1}}, // not a movie mode
        {wide + " Size='400,400' Rotate='90'",
         {400, 400},
         {400, 400},
         {std::cos(a), -std::sin(a), std::sin(a), std::cos(a)}},
        {wide + " Size='400,400' Rotate='90' FlipX='true'",
         {400, 400},
         {400, 400},
         {-std::cos(a), -std::sin(a), std::sin(a), std::cos(a)}},
        {wide + " Size='400,400' FlipY='1'", {400, 400}, {400, 400}, {1, -0.0f, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        KilnUI::MovieControl* movie = BuildMovie(c.attributes);
        ASSERT_NE(movie, nullptr);
        ASSERT_EQ(movie->GetType(), KilnUI::MovieControl::kTypeCode);
        ASSERT_NE(movie->GetMovie(), nullptr);
        EXPECT_EQ(movie->GetQuad()->GetSize(), c.quad);
        EXPECT_EQ(movie->GetQuad()->GetTextureSize(), c.textureSize);
        // Compared with a tolerance because the cosine of a float near pi / 2 is a tiny number and
        // not exactly 0.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(movie->GetQuad()->GetRotation()[i], c.rotation[i], 1e-6f) << i;
    }
    EXPECT_NEAR(BuildMovie(wide + " Rotate='90'")->GetAngle(), a, 1e-6f);
}

TEST_F(MovieRenderTest, DrawsOnlyOnceAFrameIsReady)
{
    KilnUI::MovieControl* none = BuildMovie("Size='32,32'");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(DrawCount(none), 0u) << "no movie, nothing drawn";
    EXPECT_EQ(none->GetTextureHandle(), 0);

    KilnUI::MovieControl* movie = BuildMovie("Size='32,32' Movie='" + MovieFile("count60.y4m") + "'");
    ASSERT_NE(movie, nullptr);
    // The texture exists as soon as the movie is open. Having a handle is therefore not enough to
    // draw; the first tick has to come before that.
    EXPECT_NE(movie->GetTextureHandle(), 0);
    EXPECT_EQ(DrawCount(movie), 0u) << "before the layer's first frame";
    TickMovies();
    EXPECT_EQ(DrawCount(movie), 1u);

    KilnUI::MovieControl* masked =
        BuildMovie("Size='8,8' Movie='" + MovieFile("count60.y4m") + "' MovieMask='missing.y4m'");
    ASSERT_NE(masked, nullptr);
    TickMovies();
    EXPECT_EQ(masked->GetMaskMovie(), nullptr);
    // The flag stays set although no mask movie is open, so it tells that a mask was asked for and
    // not that one is there.
    EXPECT_NE(masked->GetMovieFlags() & KilnUI::MovieControl::kMovieMask, 0u);
    EXPECT_EQ(DrawCount(masked), 0u) << "a mask movie that failed keeps the control dark";
    // A failed open does not keep the former movie: count60.y4m was open before this call, and
    // afterwards the control has none.
    EXPECT_FALSE(masked->SetMovie("missing.y4m"));
    EXPECT_EQ(masked->GetMovie(), nullptr);
}

// The "Movie opened" lines of "Movie.log" (one test at a time writes them).
std::vector<std::string>& MovieControlOpenLog()
{
    // The log callback is a plain function pointer and can capture nothing, so the lines live in a
    // static that both the callback and the test can reach.
    static std::vector<std::string> lines;
    return lines;
}
// Called for every log event while installed, so it filters by file name first. The text is read
// by its length and not up to a terminator.
void CaptureMovieControlOpens(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (name == nullptr || std::u16string_view(name) != u"Movie.log" || text == nullptr)
        return;
    const std::string line(static_cast<const char*>(text), length);
    // Keeps the line from the marker on, with its leading space and its line end. Whatever the log
    // writes before the marker then plays no part in the comparison.
    if (const size_t at = line.find(" Movie opened: "); at != std::string::npos)
        MovieControlOpenLog().push_back(line.substr(at));
}

TEST_F(MovieRenderTest, MovieAndMaskMovieLifetimes)
{
    // The open count is read after a tick here and below, so that closes carried out by the tick
    // are already counted. Later checks compare with this starting count instead of assuming 0.
    TickMovies();
    const uint32_t before = Movie_GetOpenCount();
    MovieControlOpenLog().clear();
    const Platform::LogEventCallback previous = EXP_GetLogEventCallback();
    EXP_SetLogEventCallback(&CaptureMovieControlOpens);
    KilnUI::MovieControl* movie = BuildMovie("Size='16,8' Movie='" + MovieFile("count60.y4m") + "' MovieMask='" +
                                             MovieFile("mask.y4m") + "' LoopMovie='true'");
    // Restored before the first ASSERT, so a failing check cannot leave the capture installed.
    // Only the opens made by BuildMovie are recorded; the later SetMovieMask and SetMovie calls
    // are not.
    EXP_SetLogEventCallback(previous);
    ASSERT_NE(movie, nullptr);
    // The movie, then its mask.
    EXPECT_EQ(MovieControlOpenLog(), (std::vector<std::string>{" Movie opened: " + MovieFile("count60.y4m") + "\r\n",
                                                               " Movie opened: " + MovieFile("mask.y4m") + "\r\n"}));
    EXPECT_EQ(movie->GetQuad()->GetDrawMode(), 5);
    EXPECT_TRUE(MovieLoops(movie->GetMovie())) << "LoopMovie applies at Initialize";

    // A second mask movie replaces the first in the layer too.
    ASSERT_TRUE(movie->SetMovieMask(MovieFile("mask.y4m").c_str()));
    TickMovies();
    // Two more than at the start: the movie and its new mask. A first mask left open would make it
    // three.
    EXPECT_EQ(Movie_GetOpenCount(), before + 2);

    ASSERT_TRUE(movie->SetMovie(MovieFile("colors.y4m").c_str()));
    EXPECT_EQ(movie->GetMaskMovie(), nullptr) << "SetMovie closes the mask movie as well";
    TickMovies();
    // Only colors.y4m is left; both count60.y4m and the mask are closed.
    EXPECT_EQ(Movie_GetOpenCount(), before + 1);

    movie->Close();
    EXPECT_FALSE(movie->IsPlaying());
    TickMovies();
    EXPECT_EQ(Movie_GetOpenCount(), before);
}

TEST_F(MovieRenderTest, SubtitleLabelFollowsTheLanguage)
{
    // Set before the controls are built: those made in the loop get a subtitle label, and the one
    // built after the option is back at 0 has none.
    m_Manager->SetSubtitlesOption(1);
    const struct
    {
        const char* language;
        int32_t size;
    } cases[] = {{"zh_CN", 32}, {"en_US", 20}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        KilnUI::KilnUI_UIManager::SetDisplayLanguageForTests(c.language);
        KilnUI::MovieControl* movie = BuildMovie("Size='16,8' Movie='" + MovieFile("count60.y4m") + "'");
        ASSERT_NE(movie, nullptr);
        ASSERT_NE(movie->GetSubtitleLabel(), nullptr);
        EXPECT_EQ(movie->GetSubtitleLabel()->GetFontSize(), c.size);
        EXPECT_EQ(movie->GetSubtitleLabel()->GetFontStyle(),
                  static_cast<uint8_t>(Font::TextRenderer::Style::DropShadow));
        EXPECT_TRUE(movie->GetSubtitleLabel()->IsHidden());
        // The label starts hidden, a text shows it and a null text hides it again. OnSubtitle is
        // static and gets the control as its first argument, so the test can call it directly
        // without playing up to a subtitle.
        KilnUI::MovieControl::OnSubtitle(movie, "Hello", nullptr, 30);
        EXPECT_FALSE(movie->GetSubtitleLabel()->IsHidden());
        EXPECT_EQ(movie->GetSubtitleLabel()->GetText(), "Hello");
        KilnUI::MovieControl::OnSubtitle(movie, nullptr, nullptr, 105);
        EXPECT_TRUE(movie->GetSubtitleLabel()->IsHidden());
    }
    m_Manager->SetSubtitlesOption(0);
    KilnUI::KilnUI_UIManager::SetDisplayLanguageForTests("en_US");
    KilnUI::MovieControl* plain = BuildMovie("Size='16,8' Movie='" + MovieFile("count60.y4m") + "'");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetSubtitleLabel(), nullptr);
}

// Without a log folder: a process keeps a bounded number of log files open.
class MovieLuaTest : public KilnUITest::ContextTest
{
protected:
    // Starts the renderer before the script context. The log root is cleared after the base SetUp,
    // so the null root is the one in force during the test.
    void SetUp() override
    {
        m_Renderer.Start();
        ContextTest::SetUp();
        Platform::SetLogRoot(nullptr);
    }
    void TearDown() override
    {
        ContextTest::TearDown();
        m_Renderer.Stop();
    }
    MovieRenderer m_Renderer;
};

// A method name and the text that tostring must give for it in Lua.
struct MovieSignature
{
    const char* method;
    const char* text;
};

// Holds one row for each entry of the type descriptor; the test compares the two counts, so a
// newly exposed method needs a row here. Rows that begin with "CFunction:" show no argument types.
// SetMovie is one of them and is called below with none, one and two arguments.
constexpr MovieSignature kMovieRows[] = {
    {"Close", "void Close( void )"},
    {"FlipX", "void FlipX( bool )"},
    {"FlipY", "void FlipY( bool )"},
    {"IsPlaying", "bool IsPlaying( void )"},
    {"Pause", "void Pause( void )"},
    {"Play", "void Play( void )"},
    {"PlayMask", "void PlayMask( void )"},
    {"Resize", "void Resize( float, float )"},
    {"Rotate", "void Rotate( float )"},
    {"Scale", "void Scale( float )"},
    {"SetMaskOffset", "void SetMaskOffset( ZhqVector2 )"},
    {"SetMaskOffsetVal", "void SetMaskOffsetVal( float, float )"},
    {"SetMaskSize", "void SetMaskSize( ZhqVector2 )"},
    {"SetMaskSizeVal", "void SetMaskSizeVal( float, float )"},
    {"SetMaskTexture", "CFunction: SetMaskTexture"},
    {"SetMovie", "CFunction: SetMovie"},
    {"SetMovieFinishedCallback", "void SetMovieFinishedCallback( function )"},
    {"SetMovieFrameCallback", "void SetMovieFrameCallback( function )"},
    {"SetSizeVal", "void SetSizeVal( float, float )"},
    {"SetTextureOffset", "void SetTextureOffset( ZhqVector2 )"},
    {"SetTextureOffsetVal", "void SetTextureOffsetVal( float, float )"},
    {"SetTextureSizeVal", "void SetTextureSizeVal( float, float )"},
    {"Stop", "void Stop( void )"},
    {"UnloadTexture", "void UnloadTexture( void )"},
};

TEST_F(MovieLuaTest, MethodTableCallbacksAndRestart)
{
    const std::string xml = R"(<Context Name="Film"><Movie ID="Clip" Size="16,8"/></Context>)";
    // The start script keeps the control and an empty string in globals, which the later scripts
    // and callbacks share.
    KilnUI::LuaContext* context = Load("Film", xml, "clip = Controls.Clip; seen = ''");
    ASSERT_NE(context, nullptr);
    const TypeExposures::TypeDescriptor& descriptor =
        TypeExposures::ExposedClass<KilnUI::MovieControl>::GetTypeDescriptor();
    ASSERT_EQ(descriptor.m_uNumEntries, std::size(kMovieRows));
    for (size_t i = 0; i < std::size(kMovieRows); ++i)
    {
        EXPECT_EQ(descriptor.m_aEntries[i].m_bConst, 0) << kMovieRows[i].method;
        ASSERT_TRUE(Run(context, std::string("r = tostring(clip.") + kMovieRows[i].method + ")"));
        EXPECT_EQ(Global(context, "r"), kMovieRows[i].text) << kMovieRows[i].method;
    }
    auto* clip = dynamic_cast<KilnUI::MovieControl*>(context->InternalLookUpControl("Clip"));
    ASSERT_NE(clip, nullptr);

    ASSERT_TRUE(Run(context, "r = tostring(clip:SetMovie('missing.y4m'))"));
    EXPECT_EQ(Global(context, "r"), "false");
    ASSERT_TRUE(Run(context, "r = tostring(clip:SetMovie({}))"));
    EXPECT_EQ(Global(context, "r"), "false") << "a non-text name fails the open";
    // select('#') counts the returned values, which tells no result at all from a returned nil.
    ASSERT_TRUE(Run(context, "r = select('#', clip:SetMovie())"));
    EXPECT_EQ(Global(context, "r"), "0") << "no name, no result";
    // Called with a dot, so nil takes the place of the control and 'x' is the movie name.
    ASSERT_TRUE(Run(context, "r = tostring(clip.SetMovie(nil, 'x'))"));
    EXPECT_EQ(Global(context, "r"), "false") << "nil self";

    // Both callbacks are set before the movie is opened, so they are in place from its first
    // frame. The frame callback adds "frame/count " to seen and the finished callback adds "end".
    ASSERT_TRUE(Run(context, "clip:SetMovieFrameCallback(function(frame, count) seen = seen .. frame .. '/' .. "
                             "count .. ' ' end); clip:SetMovieFinishedCallback(function() seen = seen .. 'end' "
                             "end); r = tostring(clip:SetMovie('" +
                                 MovieFile("count60.y4m") + "'))"))
        << Reports();
    EXPECT_EQ(Global(context, "r"), "true");
    ASSERT_TRUE(Run(context, "r = tostring(clip:IsPlaying())"));
    EXPECT_EQ(Global(context, "r"), "true");
    // Sixty-two ticks take the 60-frame movie past its end. The frame callback is expected at
    // every fifteenth frame, 15, 30, 45 and 60, and the finished callback once after them.
    for (int i = 0; i < 62; ++i)
        TickMovies();
    EXPECT_EQ(Global(context, "seen"), "15/60 30/60 45/60 60/60 end") << Reports();
    ASSERT_TRUE(Run(context, "r = tostring(clip:IsPlaying())"));
    EXPECT_EQ(Global(context, "r"), "false");

    ASSERT_TRUE(Run(context, "clip:Play(); r = tostring(clip:IsPlaying())"));
    EXPECT_EQ(Global(context, "r"), "true");
    TickMovies();
    EXPECT_EQ(MovieFrame(clip->GetMovie()), 2u) << "Play after the end restarts: frame 1 shown, 2 decoding";

    // A paused movie counts as not playing, the same answer as for one that has ended.
    ASSERT_TRUE(Run(context, "clip:Pause(); r = tostring(clip:IsPlaying())"));
    EXPECT_EQ(Global(context, "r"), "false");
    ASSERT_TRUE(Run(context, "clip:SetMovie('" + MovieFile("mask.y4m") + "', true)"));
    EXPECT_TRUE(MovieLoops(clip->GetMovie())) << "the second argument loops the movie";

    // Emptied so that the search below can only find a report made by the next call.
    m_Reports.clear();
    // A bad argument is reported and does not stop the script, so Run still succeeds and the
    // failure shows only in the reports.
    ASSERT_TRUE(Run(context, "clip:SetMovieFrameCallback(5)"));
    EXPECT_NE(Reports().find("MovieControl::SetMovieFrameCallback could not be called: received an invalid "
                             "argument."),
              std::string::npos)
        << Reports();
    m_Reports.clear();
    // The dot passes no control and there is no argument either, which makes the 0 values that the
    // message counts.
    ASSERT_TRUE(Run(context, "clip.Rotate()"));
    EXPECT_NE(Reports().find("MovieControl::Rotate could not be called: 0 values on stack.  Expected 1 parent "
                             "table and 1 argument."),
              std::string::npos)
        << Reports();
    // The fractions are dropped and not rounded: 40.7 becomes 40, where rounding would give 41.
    ASSERT_TRUE(Run(context, "clip:Resize(40.7, 30.2); clip:Close()"));
    EXPECT_EQ(clip->GetSize(), ZhqVector2(40, 30));
    EXPECT_EQ(clip->GetMovie(), nullptr);
}
} // namespace MovieControlTests
