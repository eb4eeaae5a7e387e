// Layout geometry through the headless harness, and hostile layouts.
#include "KilnUI/Tests/UITestFiles.h"
#include "Platform/Log.h"
#include "UiHarness/UiHarness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
std::u16string FixtureLayout(const char* name)
{
    std::string path = __FILE__;
    path = path.substr(0, path.find_last_of('/')) + "/Fixtures/Layouts/" + name;
    return KilnUITest::ToU16(path);
}

TEST(UiHarness, AnchorsLayout)
{
    const std::string expected = R"(Container "Frame" type=0 at=(0,0) size=(200,100) state=0x23 layout=0x0
  Container "Corner" type=0 at=(141,69) size=(50,20) state=0x23 layout=0x12
  Box "Middle" type=16 at=(75,40) size=(50,20) state=0x23 layout=0x9
  Image "Odd" type=2 at=(75,40) size=(51,20) state=0x23 layout=0x9
Container "Plain" type=0 at=(0,0) size=(200,100) state=0x23 layout=0x0
  Container "Quarter" type=0 at=(50,0) size=(10,10) state=0x23 layout=0x400
  Container "LeftOut" type=0 at=(-43,0) size=(40,10) state=0x23 layout=0x4
  Container "RightOut" type=0 at=(203,0) size=(40,10) state=0x23 layout=0x6
)";
    EXPECT_EQ(UiHarness::Run(FixtureLayout("Anchors.xml").c_str(), {}), expected);
}

TEST(UiHarness, SizesFollowTheScreen)
{
    const std::string common = R"(Container "Auto" type=0 at=(0,0) size=(44,24) state=0x623 layout=0x0
  Container "" type=0 at=(-10,0) size=(20,20) state=0x23 layout=0x0
  Container "" type=0 at=(30,5) size=(10,10) state=0x23 layout=0x0
  Container "Gone" type=0 at=(0,0) size=(90,90) state=0x27 layout=0x0
)";
    const std::u16string layout = FixtureLayout("Sizes.xml");
    // A label without text keeps the size it was given; only its text sizes it.
    UiHarness::Options options;
    EXPECT_EQ(UiHarness::Run(layout.c_str(), options),
              common + R"(Container "Full" type=0 at=(0,0) size=(1280,720) state=0x23 layout=0xc0
Stack "Half" type=11 at=(320,0) size=(640,10) state=0x423 layout=0x101
  Label "Tip" type=3 at=(0,0) size=(10,10) state=0x2b layout=0x0
)");
    // 1920x1080 at 1.5 is the same UI; 1600x900 moves the screen- and parent-sized controls.
    options.resizeWidth = 1920;
    options.resizeHeight = 1080;
    options.resizeScale = 1.5f;
    EXPECT_EQ(UiHarness::Run(layout.c_str(), options), UiHarness::Run(layout.c_str(), {}));
    options.resizeWidth = 1600;
    options.resizeHeight = 900;
    options.resizeScale = 1.0f;
    EXPECT_EQ(UiHarness::Run(layout.c_str(), options),
              common + R"(Container "Full" type=0 at=(0,0) size=(1600,900) state=0x23 layout=0xc0
Stack "Half" type=11 at=(320,0) size=(960,10) state=0x423 layout=0x101
  Label "Tip" type=3 at=(0,0) size=(10,10) state=0x2b layout=0x0
)");
}

TEST(UiHarness, HostileLayoutsNeverCrash)
{
    KilnUITest::TempFolder folder;
    std::string wide = "<L>";
    for (int i = 0; i < 10000; ++i)
        wide += "<Container/>";
    wide += "</L>";
    std::string deep = "<L>";
    for (int i = 0; i < 254; ++i)
        deep += "<Container Size=\"parent-1,parent-1\">";
    for (int i = 0; i < 254; ++i)
        deep += "</Container>";
    deep += "</L>";
    std::string tooDeep = "<L>";
    for (int i = 0; i < 300; ++i)
        tooDeep += "<Container>";
    const std::string longValue(300, '9');
    struct Case
    {
        const char* name;
        std::string text;
        size_t minLines; // lines printed at least (0: an error is fine)
    };
    const Case cases[] = {
        {"wide.xml", "<L><Container ID=\"w\">" + wide.substr(3, wide.size() - 7) + "</Container></L>", 10001},
        {"deep.xml", deep, 254},
        {"toodeep.xml", tooDeep, 0},
        {"values.xml",
         "<L><Container ID=\"" + std::string(10000, 'i') +
             "\" Size=\"1e999,nan\" Offset=\"-99999999999,x,,x\" "
             "Color=\"" +
             longValue + "\" d=\"#99999999999\" Alpha=\"\xC3\xA9\" Anchor=\"\" InnerPadding=\"" + longValue +
             "\"/></L>",
         1},
        {"truncated.xml", "<L><Container Size=\"10,10\"><Image", 0},
        {"empty.xml", "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::u16string path = KilnUITest::ToU16(folder.Write(c.name, c.text));
        UiHarness::Options options;
        options.resizeWidth = 640;
        options.resizeHeight = 480;
        const std::string tree = UiHarness::Run(path.c_str(), options);
        size_t lines = 0;
        for (char ch : tree)
            lines += ch == '\n';
        EXPECT_GE(lines, c.minLines);
        if (c.minLines == 0)
        {
            EXPECT_EQ(tree.rfind("error:", 0), 0u) << tree.substr(0, 200);
        }
    }
}
} // namespace

namespace
{
// The demo context of the run tree, five frames.
TEST(UiHarness, HelloContextRunsItsScript)
{
    UiHarness::ContextOptions options;
    options.contentRoot =
        (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "Data" / "Assets").string();
    const std::string out = UiHarness::RunContext(options);
    EXPECT_NE(out.find("type=10 \"Hello\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"Title\" text=\"Hello from Lua\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"Body\" text=\"frame 3\""), std::string::npos) << out;
    EXPECT_NE(out.find("Hello: loaded"), std::string::npos) << out;
    EXPECT_NE(out.find("Hello: wrote frame 3"), std::string::npos) << out;
    EXPECT_NE(out.find("START  LuaContext::Initialize() id: ''"), std::string::npos) << out;
    EXPECT_NE(out.find("END    LuaContext::Initialize() id: 'Hello'\r\n"), std::string::npos) << out;

    // An edit of the script in the middle of the run reloads the context.
    options.editFrame = 2;
    options.editLine = "print(\"edited\")";
    const std::string edited = UiHarness::RunContext(options);
    EXPECT_NE(edited.find("reloaded at frame 2"), std::string::npos) << edited;
    EXPECT_NE(edited.find("Hello: edited"), std::string::npos) << edited;
}
} // namespace

namespace
{
std::string InputFixture(const char* name)
{
    return (std::filesystem::path(__FILE__).parent_path() / "Fixtures" / "Input" / name).string();
}

TEST(UiHarness, InputReplayTracesCallbacksAndEvents)
{
    UiHarness::InputOptions options;
    options.contentRoot = InputFixture("");
    options.name = "InputProbe";
    options.eventsPath = InputFixture("InputProbe.txt");
    std::string out;
    EXPECT_EQ(UiHarness::RunInput(options, out), 0) << out;
    // The mouse-over callback runs in the walk, the enter in the mouse-over pass after it.
    // Resting on B re-sends moves that change nothing; the clicks on empty space become
    // orphans at the next frame, the click on A does not.
    EXPECT_EQ(out, "InputProbe: ready\n"
                   "> move 150 120\nInputProbe: over A 50,20\nInputProbe: enter A\nresult 1\n"
                   "> move 160 130\nInputProbe: over A 60,30\nresult 1\n"
                   "> move 450 120\nInputProbe: exit A\nInputProbe: enter B\nresult 1\n"
                   "> frame 0.3\n> frame 0.3\n> frame 0.3\n> frame 0.3\n"
                   "> move 900 600\nInputProbe: exit B\nevent 9 MouseOverWorld state=1\nresult 0\n"
                   "> move 950 600\nresult 0\n"
                   "> button 1\nresult 0\n"
                   "> button 2\nresult 0\n"
                   "> frame 0.1\n"
                   "event 15 OrphanUserInput type=12 x=900 y=600 flags=0\n"
                   "event 15 OrphanUserInput type=12 x=950 y=600 flags=0\n"
                   "event 15 OrphanUserInput type=13 x=950 y=600 flags=0\n"
                   "event 5 ForcedButtonUp type=14 x=950 y=600 flags=0\n"
                   "event 15 OrphanUserInput type=14 x=950 y=600 flags=0\n"
                   "> move 150 120\nInputProbe: over A 50,20\nInputProbe: enter A\n"
                   "event 9 MouseOverWorld state=0\nresult 1\n"
                   "> button 1\nresult 1\n"
                   "> button 2\nresult 1\n"
                   "> frame 0.1\nevent 5 ForcedButtonUp type=14 x=150 y=120 flags=0\n");

    // Malformed lines stop the replay with their number.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("uiharness-input-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"move 1 2\nmove 10", "error: line 2: move 10\n"},
        {"# comment\n\nmove 1e999 x\n", "error: line 3: move 1e999 x\n"},
        {"move 99999999999 1", "error: line 1: move 99999999999 1\n"},
        {"frame -1", "error: line 1: frame -1\n"},
        {"jump 1 2", "error: line 1: jump 1 2\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        options.eventsPath = (folder / "events.txt").string();
        std::ofstream(options.eventsPath) << c.text;
        EXPECT_EQ(UiHarness::RunInput(options, out), 1);
        EXPECT_TRUE(out.size() >= std::strlen(c.error) &&
                    out.compare(out.size() - std::strlen(c.error), std::string::npos, c.error) == 0)
            << out;
    }
    options.eventsPath = (folder / "missing.txt").string();
    EXPECT_EQ(UiHarness::RunInput(options, out), 1);
    std::filesystem::remove_all(folder);
}
} // namespace

namespace
{
TEST(UiHarness, AnimationsPlayOverFrames)
{
    // Two seconds at 60 frames: the fade ends at 1 s and takes its child along (the child's own
    // alpha stays 1; drawing multiplies them); the slide eases out towards (60,-30).
    UiHarness::Options options;
    options.frames = 120;
    const std::string out = UiHarness::Run(FixtureLayout("Animations.xml").c_str(), options);
    const std::string frames = out.substr(std::min(out.find("frame "), out.size()));
    std::string expected;
    const char* const rows[][3] = {
        {"30", "0.5", "(26,-13)"}, {"60", "1", "(44,-22)"}, {"90", "1", "(56,-28)"}, {"120", "1", "(60,-30)"}};
    for (const auto& row : rows)
    {
        const std::string frame = std::string("frame ") + row[0];
        expected += frame + " \"Fade\" at=(0,0) alpha=" + row[1] + "\n";
        expected += frame + " \"Faded\" at=(0,0) alpha=1\n";
        expected += frame + " \"Slide\" at=" + row[2] + " alpha=1\n";
        expected += frame + " \"Flip\" at=(0,0) alpha=1\n";
        expected += frame + " \"Scroll\" at=(0,0) alpha=1\n";
    }
    EXPECT_EQ(frames, expected);
}

TEST(UiHarness, ButtonsLayout)
{
    // The harness sets no font: the text button has no text to size it.
    const std::string expected = R"(Container "Panel" type=0 at=(0,0) size=(400,200) state=0x23 layout=0x0
  Button "Go" type=1 at=(336,0) size=(64,32) state=0x23 layout=0x2 vis=0
  Button "Off" type=1 at=(0,40) size=(40,20) state=0xa3 layout=0x0 vis=3
  TextButton "Words" type=19 at=(0,80) size=(0,0) state=0x23 layout=0x0 vis=0
  CheckBox "Tick" type=13 at=(0,120) size=(24,24) state=0x23 layout=0x0 vis=0 checked
  RadioButton "One" type=21 at=(100,120) size=(32,32) state=0x23 layout=0x0 vis=0 unchecked
)";
    EXPECT_EQ(UiHarness::Run(FixtureLayout("Buttons.xml").c_str(), {}), expected);
}

TEST(UiHarness, GridsAndBoxesLayout)
{
    // One of each: a grid filling its parent, a disabled grid button (state 3), a colour box and
    // a colour-box button anchored right-bottom.
    const std::string expected = R"(Container "Frame" type=0 at=(0,0) size=(300,200) state=0x23 layout=0x0
  Grid "Back" type=12 at=(0,0) size=(300,200) state=0x23 layout=0x300
  GridButton "Pick" type=23 at=(10,10) size=(120,30) state=0xa3 layout=0x0 vis=3
  Box "Swatch" type=16 at=(0,60) size=(20,20) state=0x23 layout=0x0
  BoxButton "Tint" type=17 at=(260,160) size=(40,40) state=0x23 layout=0x12 vis=0
)";
    EXPECT_EQ(UiHarness::Run(FixtureLayout("Grids.xml").c_str(), {}), expected);
}
} // namespace

// The console mode: a posted "help" line runs in the framework's console with the shipped
// layout and prints the command list into its log; without a layout the console stays inactive
// and says so in "UserInterface.log".
TEST(UiHarness, ConsoleHelpPrintsTheCommandListIntoTheLog)
{
    std::string assets = __FILE__;
    assets = assets.substr(0, assets.rfind("/Libs/KilnUI/Tests/")) + "/Data/Assets";
    UiHarness::ConsoleOptions options;
    options.contentRoot = assets;
    options.commands = {"help", "log"};
    const std::string out = UiHarness::RunConsole(options);
    const std::string expected = "log: > help\n"
                                 "log: ----------------------------------------------------------------------\n"
                                 "log:  KilnUI CONSOLE COMMANDS\n"
                                 "log: ----------------------------------------------------------------------\n"
                                 "log: run <filename> - !DISABLED! Run the commands from the script <filename>\n"
                                 "log: log            - Toggle the console output log.\n"
                                 "log: panel          - Toggle the sub-panels.\n"
                                 "log: stats          - Output UI statistics.\n"
                                 "log: > log\n"
                                 "-- UserInterface.log\n";
    EXPECT_EQ(out.substr(0, expected.size()), expected) << out;

    KilnUITest::TempFolder empty;
    options.contentRoot = empty.Path();
    const std::string inactive = UiHarness::RunConsole(options);
    EXPECT_EQ(inactive.rfind("console: inactive\n-- UserInterface.log\n", 0), 0u) << inactive;
    EXPECT_NE(inactive.find("the console stays inactive"), std::string::npos) << inactive;
    EXPECT_EQ(UiHarness::RunConsole({"/nonexistent-folder", "x", {}}).rfind("error:", 0), 0u);
}

namespace
{
// Styles that name themselves, each other or a longer ring: the harness builds what it can,
// reports the loop with its error and logs it once with the style names and the file.
TEST(UiHarness, StyleLoopsAreCutAndReported)
{
    struct Case
    {
        const char* styles;
        const char* layout;
        const char* logged;
        bool loops;
    };
    const Case cases[] = {
        {"<S><A Style='A' Size='10,20'/></S>", "<Context><Image ID='I' Style='A'/></Context>", "A -> A", true},
        {"<S><A Style='B' Size='10,20'/><B Style='A' Offset='3,4'/></S>",
         "<Context><Image ID='I' Style='A'/><Image ID='J' Style='A'/></Context>", "A -> B -> A", true},
        {"<S><A Style='B'/><B Style='C'/><C Style='B'/></S>", "<Context><Image ID='L' Style='A'/></Context>",
         "B -> C -> B", true},
        // One style reached through two branches is no loop.
        {"<S><A Size='1,1'/><B Style='A'/><C Style='A'/></S>",
         "<Context Style='B'><Image Style='A'/><Image Style='B'/><Image Style='C'/></Context>", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.styles);
        KilnUITest::TempFolder folder;
        const std::string logs = folder.Path() + "/logs/";
        std::filesystem::create_directories(logs);
        Platform::SetLogRoot(KilnUITest::ToU16(logs).c_str());
        UiHarness::Options options;
        options.stylesPath = KilnUITest::ToU16(folder.Write("Styles.xml", c.styles));
        options.frames = 2;
        const std::string result =
            UiHarness::Run(KilnUITest::ToU16(folder.Write("Layout.xml", c.layout)).c_str(), options);
        EXPECT_EQ(result.rfind("error: the layout's styles loop", 0) == 0, c.loops) << result;
        std::ifstream file(logs + "UserInterface.log");
        const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Platform::SetLogRoot(nullptr);
        if (!c.loops)
        {
            EXPECT_EQ(log.find("Style loop"), std::string::npos) << log;
            continue;
        }
        const std::string line = std::string("Style loop in ") + folder.Path() + "/Styles.xml: " + c.logged;
        const size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find("Style loop", at + 1), std::string::npos) << "once\n" << log;
    }
}
} // namespace
