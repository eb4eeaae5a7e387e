// The display a run asks for: "-windowed" (or AUREVANT_DISPLAY=sdl) on a machine without a
// display says why and runs headless to the end.
#include "HostTestSupport.h"

#include "AppHost/DisplayChoice.h"
#include "Window/Display.h"
#include "Window/Tests/ScopedEnv.h"

namespace DisplayChoiceTests
{
using Variable = WindowTest::ScopedEnv;

// The display the host announced to the last run.
std::string& Announced()
{
    // The announcer passed to the host is a lambda without captures and cannot reach a test's
    // locals, so the name is kept in a static that lasts from one run to the next.
    static std::string announced;
    return announced;
}

class DisplayChoice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostTest::ResetAll();
        AppHost::SetTimeSource(&clock);
    }
    void TearDown() override
    {
        HostTest::ResetAll();
        Platform::SetLogRoot(nullptr);
    }
    // Runs the host as main() would, quitting at the first tick; the arguments the
    // application saw come back in seen, the display the host announced in Announced().
    int32_t RunWith(std::vector<std::string> arguments, std::vector<std::string>& seen)
    {
        // The pointers lead into the by-value copy of the arguments, which must stay unchanged
        // until Run returns. The list ends in a null pointer as main's does, and the count given
        // to Run leaves that entry out.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        HostTest::FakeApp app;
        // The arguments are read at the first tick, after the host has taken its own options out,
        // and copied as strings because argv ends with this call. They are appended, so seen must
        // come in empty.
        app.onUpdate = [&seen](HostTest::FakeApp& self, const AppHost::TickInfo&) {
            for (int32_t i = 0; i < self.m_machine.argumentCount; ++i)
                seen.emplace_back(self.m_machine.argumentVector[i]);
            AppHost::RequestQuit(0);
        };
        // A marker no display uses, so a run that announces nothing cannot pass on the name left
        // by the run before.
        Announced() = "(none)";
        AppHost::SetDisplayAnnouncer([](const char* display) { Announced() = display; });
        const int32_t result = AppHost::Run(static_cast<int32_t>(arguments.size()), argv.data(), &app);
        AppHost::SetDisplayAnnouncer(nullptr);
        return result;
    }
    HostTest::TempHome home;
    HostTest::FakeClock clock;
};
} // namespace DisplayChoiceTests

using namespace DisplayChoiceTests;

TEST_F(DisplayChoice, WindowedWithoutADisplaySaysWhyAndRunsHeadless)
{
    Variable x11("DISPLAY", nullptr);
    Variable wayland("WAYLAND_DISPLAY", nullptr);
    // Two ways to ask for a window: by argument with the variable unset, and by the variable
    // alone. The second case passes -LogWindowMessages, which is also a host option, so both runs
    // must leave the same three arguments.
    for (const auto& [argument, environment] :
         {std::pair<const char*, const char*>{"-windowed", nullptr}, {"-LogWindowMessages", "sdl"}})
    {
        SCOPED_TRACE(argument);
        Variable asked("AUREVANT_DISPLAY", environment);
        HostTest::LogCapture startup(u"Startup.log");
        std::vector<std::string> seen;
        // The capture has to begin before the run, as the reason is written while the host starts.
        testing::internal::CaptureStderr();
        const int32_t result = RunWith({"aurevant6", "-first", argument, "-last"}, seen);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0);
        EXPECT_NE(errors.find("Display: headless, as the window cannot open: no display"), std::string::npos) << errors;
        EXPECT_EQ(startup.Count("Display: headless, as the window cannot open: no display"), 1u);
        // What the program's banner names.
        EXPECT_EQ(Announced(), "headless");
        EXPECT_EQ(seen, (std::vector<std::string>{"aurevant6", "-first", "-last"})); // taken out
        EXPECT_EQ(Window::GetDisplayKind(), Window::DisplayKind::Headless);
        // Must be off after the run, even in the case that asked for it with -LogWindowMessages.
        EXPECT_FALSE(Window::IsMessageLogging());
    }
}

TEST_F(DisplayChoice, HeadlessRunsSayNothingAndAnUnknownDisplayIsNamed)
{
    const struct
    {
        const char* environment;
        const char* line; // null: no line at all
    } cases[] = {
        {nullptr, nullptr},
        {"headless", nullptr},
        {"vulkan", "AUREVANT_DISPLAY=vulkan is not a display (sdl or headless); running headless"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.environment ? c.environment : "(unset)");
        Variable asked("AUREVANT_DISPLAY", c.environment);
        AppHost::DisplayRequest request;
        testing::internal::CaptureStderr();
        // The returned line and the text on stderr go together: both are empty when there is
        // nothing to report, and the display is headless in each case.
        const std::string line = AppHost::StartRequestedDisplay(request);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(line, c.line ? c.line : "");
        EXPECT_EQ(errors.empty(), c.line == nullptr);
        EXPECT_EQ(Window::GetDisplayKind(), Window::DisplayKind::Headless);
        // Ends this case's display before the next one starts its own.
        AppHost::StopRequestedDisplay();
    }
    AppHost::DisplayRequest request;
    // One request goes through all three calls. The refused options return false, and accepting
    // -windowed must leave logMessages unset.
    EXPECT_FALSE(AppHost::ReadDisplayOption("-Windowed", request)); // host options are spelled exactly
    EXPECT_FALSE(AppHost::ReadDisplayOption(nullptr, request));
    EXPECT_TRUE(AppHost::ReadDisplayOption("-windowed", request));
    EXPECT_TRUE(request.windowed);
    EXPECT_FALSE(request.logMessages);
}
