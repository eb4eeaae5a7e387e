// Colour text, the colour atlas and colours read from Lua.
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Tests/UITestFiles.h"
#include "LuaVM/LuaVM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using KilnUI::ColorSet;
using KilnUI::ColorTables;

// Each entry serves a test: the second Gold shows that the first definition wins, HalfGold refers
// to a colour defined before it, Plain has only defaults, and Numbered gives both spellings of the
// primary colour at once.
constexpr const char* kAtlas = R"(<?xml version="1.0"?>
<Colors>
  <Color Name="Gold" Color="255,200,0"/>
  <Color Name="Gold" Color="1,2,3"/>
  <Color Name="HalfGold" Color="Gold,128"/>
  <ColorSet Name="Plain"/>
  <ColorSet Name="Named" Color="Gold" EffectColor="1,2,3,4" GradientColor="5,6,7"/>
  <ColorSet Name="Numbered" Color0="9" Color="1,1,1"/>
</Colors>
)";

// Every test gets a freshly loaded table, so one that loads further atlases cannot affect the
// others. The second argument of LoadColorAtlas is false for a normal load and true for a hot
// load.
class ColorAtlasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Path = KilnUITest::ToU16(m_Folder.Write("Atlas.xml", kAtlas));
        m_Colors.LoadColorAtlas(m_Path.c_str(), false);
    }
    KilnUITest::TempFolder m_Folder;
    std::u16string m_Path;
    ColorTables m_Colors;
};

TEST_F(ColorAtlasTest, ColourTextTable)
{
    struct Case
    {
        const char* text;
        uint32_t color;
        // The result is false in every row whose colour is 0, including the well-formed "0,0,0,0",
        // so a caller cannot tell that text from an unknown name by the result.
        bool result;
    };
    // A lone number is the packed colour itself, so "10" gets no alpha. From two numbers on they
    // are components, red first, with blue defaulting to 0 and alpha to 255: "10,20" is
    // 0xFF00140A. For "300,-1", 300 is 0x12C and keeps 0x2C, while -1 keeps 0xFF.
    const Case cases[] = {
        {"10", 0x0000000Au, true},
        {"10,20", 0xFF00140Au, true},
        {"10,20,30", 0xFF1E140Au, true},
        {"10,20,30,40", 0x281E140Au, true},
        {"10x20x30x40", 0x281E140Au, true},
        {"10 20|30", 0xFF1E140Au, true},
        {"Gold", 0xFF00C8FFu, true}, // the first of two definitions
        {"Gold,128", 0x8000C8FFu, true},
        {"HalfGold", 0x8000C8FFu, true},
        {"Unknown", 0u, false},
        {"", 0u, false},
        {"0,0,0,0", 0u, false},
        {"300,-1", 0xFF00FF2Cu, true},                 // low 8 bits of each value
        {"99999999999999999999,1", 0xFF0001FFu, true}, // clamped, then the low bits
        {"x,,x", 0u, false},
    };
    for (const Case& c : cases)
    {
        // Starts from a non-zero value to show that a failed lookup writes 0. The Lua reader
        // differs: it leaves the colour untouched on failure.
        uint32_t color = 0x12345678u;
        EXPECT_EQ(m_Colors.GetColor(c.text, std::strlen(c.text), color), c.result) << c.text;
        EXPECT_EQ(color, c.color) << c.text;
    }
}

TEST_F(ColorAtlasTest, ColourSetsTakeDefaultsAndAlternativeNames)
{
    ColorSet set{};
    ASSERT_TRUE(m_Colors.GetColorSetByName("Plain", set));
    // Plain names no colours, so these three are the defaults: opaque white, 0x000000FF and 0.
    EXPECT_EQ(set.primary, 0xFFFFFFFFu);
    EXPECT_EQ(set.effect, 0x000000FFu);
    EXPECT_EQ(set.gradient, 0u);
    ASSERT_TRUE(m_Colors.GetColorSetByName("Named", set));
    EXPECT_EQ(set.primary, 0xFF00C8FFu);
    // Four numbers set every byte, with the first in the lowest: 1,2,3,4 becomes 0x04030201. The
    // gradient below has three, so its alpha is 255.
    EXPECT_EQ(set.effect, 0x04030201u);
    EXPECT_EQ(set.gradient, 0xFF070605u);
    ASSERT_TRUE(m_Colors.GetColorSetByName("Numbered", set));
    EXPECT_EQ(set.primary, 9u); // "Color0" wins over "Color"
    EXPECT_FALSE(m_Colors.GetColorSetByName("Missing", set));
}

TEST_F(ColorAtlasTest, HotLoadRedefinesSetsButNotColours)
{
    const std::string changed = R"(<Colors><Color Name="Gold" Color="1,1,1"/>
<ColorSet Name="Plain" Color="2,2,2"/></Colors>)";
    const std::u16string path = KilnUITest::ToU16(m_Folder.Write("Atlas2.xml", changed));
    ColorSet set{};
    // In a normal load a name that already exists keeps its value, so Plain stays white although
    // this atlas gives it a colour.
    m_Colors.LoadColorAtlas(path.c_str(), false);
    ASSERT_TRUE(m_Colors.GetColorSetByName("Plain", set));
    EXPECT_EQ(set.primary, 0xFFFFFFFFu);

    m_Colors.LoadColorAtlas(path.c_str(), true);
    ASSERT_TRUE(m_Colors.GetColorSetByName("Plain", set));
    EXPECT_EQ(set.primary, 0xFF020202u);
    uint32_t gold = 0;
    // Gold keeps its first value through the hot load as well. The 4 is the length of the name.
    ASSERT_TRUE(m_Colors.GetColorByName("Gold", 4, gold));
    EXPECT_EQ(gold, 0xFF00C8FFu);
}

TEST_F(ColorAtlasTest, UnreadableAtlasesChangeNothing)
{
    const size_t colors = m_Colors.GetNumColors();
    // The text breaks off inside its first Color element; the unchanged count shows that nothing
    // of it was added.
    const std::u16string broken = KilnUITest::ToU16(m_Folder.Write("Broken.xml", "<Colors><Color Name=\"A\""));
    const std::u16string missing = KilnUITest::ToU16(m_Folder.Path() + "/Missing.xml");
    m_Colors.LoadColorAtlas(broken.c_str(), false);
    m_Colors.LoadColorAtlas(missing.c_str(), false);
    // A null path is accepted and does nothing, just like a file that is not there.
    m_Colors.LoadColorAtlas(nullptr, false);
    EXPECT_EQ(m_Colors.GetNumColors(), colors);
}

class LuaColorTest : public ::testing::Test
{
protected:
    // No standard libraries are opened in this state, so the global print is nil, and the row
    // "return print" below reads a nil and not a function.
    void SetUp() override { m_State = luaL_newstate(); }
    void TearDown() override { lua_close(m_State); }
    // Runs `chunk` (returning the values to read) and reads the colour from the results.
    bool Read(const char* chunk, uint32_t& color, bool rgba = false, int* next = nullptr)
    {
        // The stack is emptied first so that the chunk's first result sits at index 1, where
        // GetColor starts to read. LUA_MULTRET then keeps however many values the chunk returns.
        lua_settop(m_State, 0);
        EXPECT_EQ(luaL_loadstring(m_State, chunk), 0) << chunk;
        EXPECT_EQ(lua_pcall(m_State, 0, LUA_MULTRET, 0), 0) << chunk;
        return ColorTables::GetColor(m_State, color, 1, 0, next, rgba);
    }
    lua_State* m_State = nullptr;
};

TEST_F(LuaColorTest, ValuesTable)
{
    struct Case
    {
        const char* chunk;
        bool result;
        uint32_t color;
    };
    // Components are fractions of 1 and are scaled by 255, and a missing alpha counts as 1: g=0.5
    // gives 127, so the first row is 0xFF007FFF. A lone number is taken as a packed colour. Two
    // numbers, or a table without b, are too few.
    const Case cases[] = {
        {"return {r=1, g=0.5, b=0}", true, 0xFF007FFFu},
        {"return {x=1, y=0, z=0, w=0.5}", true, 0x7F0000FFu},
        {"return 1, 0, 0", true, 0xFF0000FFu},
        {"return 1, 0, 0, 0", true, 0x000000FFu},
        {"return 2.0, 0, 0", true, 0xFF0000FEu},    // 510 kept to 8 bits
        {"return 0/0, 0, 0", true, 0xFF000000u},    // NaN reads as 0
        {"return 1e300, 0, 0", true, 0xFF0000FFu},  // clamped to the 64-bit maximum
        {"return -1e300, 0, 0", true, 0xFF000000u}, // clamped to the 64-bit minimum
        {"return 0x11223344", true, 0x11223344u},
        {"return 0/0", true, 0u},
        {"return {r='x', g=0, b=0}", false, 0x5A5A5A5Au},
        {"return {r=1, g=1}", false, 0x5A5A5A5Au},
        {"return nil", false, 0x5A5A5A5Au},
        {"return print", false, 0x5A5A5A5Au},
        {"return 1, 2", false, 0x5A5A5A5Au},
        {"return 1, 'a', 0", false, 0x5A5A5A5Au},
        {"return", false, 0x5A5A5A5Au},
    };
    for (const Case& c : cases)
    {
        // The failing rows expect this same value back, which shows that a failed read does not
        // write to the colour.
        uint32_t color = 0x5A5A5A5Au;
        EXPECT_EQ(Read(c.chunk, color), c.result) << c.chunk;
        EXPECT_EQ(color, c.color) << c.chunk;
    }
}

TEST_F(LuaColorTest, RgbaNumbersSwapBytesAndNextFollowsTheColour)
{
    uint32_t color = 0;
    // With rgba set, the bytes of a lone number are reversed: FF 00 00 80 becomes 80 00 00 FF.
    ASSERT_TRUE(Read("return 0xFF000080", color, true));
    EXPECT_EQ(color, 0x800000FFu);

    lua_settop(m_State, 0);
    lua_pushlightuserdata(m_State, &color);
    EXPECT_FALSE(ColorTables::GetColor(m_State, color, 1, 0, nullptr, false));

    lua_settop(m_State, 0);
    for (double v : {1.0, 0.0, 0.0, 7.0})
        lua_pushnumber(m_State, v);
    int next = 0;
    // The 1 after the start index reserves one value at the end of the stack for the caller.
    // Without it the 7 would be read as the alpha; with it the alpha defaults to 255 and next is
    // 4, the index of the 7.
    ASSERT_TRUE(ColorTables::GetColor(m_State, color, 1, 1, &next, false)); // 7 is the caller's
    EXPECT_EQ(color, 0xFF0000FFu);
    EXPECT_EQ(next, 4);
    // Five values are reserved on a stack of four, so nothing is left for a colour.
    EXPECT_FALSE(ColorTables::GetColor(m_State, color, 3, 5, nullptr, false));
    EXPECT_FALSE(ColorTables::GetColor(nullptr, color, 1, 0, nullptr, false));
}
} // namespace

namespace
{
TEST(ShippedUIFiles, ColourAtlasAndStylesLoad)
{
    std::string root = __FILE__;
    // The data folder is found from the path this source was compiled under, so that path must
    // contain "/Libs/KilnUI/" and the source tree must be present when the test runs.
    root = root.substr(0, root.find("/Libs/KilnUI/")) + "/Data/Assets/KilnUI_Assets/";
    ColorTables colors;
    const std::u16string atlas = KilnUITest::ToU16(root + "ColorAtlas.xml");
    colors.LoadColorAtlas(atlas.c_str(), false);
    uint32_t color = 0;
    ASSERT_TRUE(colors.GetColor("Shadow", color));
    EXPECT_EQ(color, 0x80000000u);
    ColorSet set{};
    ASSERT_TRUE(colors.GetColorSetByName("HeaderText", set));
    EXPECT_EQ(set.primary, 0xFF00C8FFu);
}
} // namespace

#include "KilnUI/Manager/UIManager.h"
#include "XMLSerialization/Element.h"

#include <filesystem>
#include <unistd.h>

namespace
{
TEST(ShippedUIFiles, InitializeLoadsThemFromTheExecutablesFolder)
{
    std::string source = __FILE__;
    source = source.substr(0, source.find("/Libs/KilnUI/")) + "/Data/Assets/KilnUI_Assets";
    KilnUITest::TempFolder folder;
    // The temporary tree puts the assets at ../../Assets/KilnUI_Assets as seen from this folder,
    // which becomes the working directory below.
    const std::filesystem::path bin = std::filesystem::path(folder.Path()) / "Game/Bin/Linux";
    const std::filesystem::path assets = std::filesystem::path(folder.Path()) / "Game/Assets/KilnUI_Assets";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(assets);
    for (const char* name : {"CoreStyles.xml", "ColorAtlas.xml"})
        std::filesystem::copy_file(std::filesystem::path(source) / name, assets / name);
    // The working directory belongs to the whole process, so it is saved here and put back at the
    // end for the tests that follow.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(bin);
    {
        KilnUI::KilnUI_UIManager manager;
        KilnUI::StartupDesc parameters;
        parameters.screenWidth = 1920;
        parameters.screenHeight = 1080;
        parameters.pixelScale = 1.5f;
        ASSERT_TRUE(manager.Initialize(parameters));
        // A second Initialize succeeds as well, and the single document counted below shows that
        // it added no second copy of the styles.
        ASSERT_TRUE(manager.Initialize(parameters)); // styles are loaded once
        EXPECT_EQ(manager.GetStyles().GetNumDocs(), 1u);
        uint32_t gold = 0;
        EXPECT_TRUE(manager.GetColors().GetColorByName("Gold", 4, gold));
        XML::Element style;
        EXPECT_TRUE(manager.GetStyles().GetStyleElement(style, "FullScreen"));
        // The screen size is in units after the pixel scale: 1920 / 1.5 = 1280 and 1080 / 1.5 =
        // 720.
        EXPECT_EQ(manager.GetScreen().GetScreenSize(), (TZhqInt2{1280, 720}));
    }
    std::filesystem::current_path(previous);
}
} // namespace

namespace
{
TEST(LuaColorFormat, TheGlobalManagersRgbaFlagDecidesTheByteOrderOfNumbers)
{
    lua_State* state = luaL_newstate();
    // The value is above the range of a signed 32-bit int, so it is pushed as a double, which
    // holds it exactly.
    lua_pushnumber(state, double(0xFF000080u));
    uint32_t color = 0;
    // No manager: numbers are taken as they are.
    ASSERT_TRUE(ColorTables::GetColor(state, color, 1, 0, nullptr));
    EXPECT_EQ(color, 0xFF000080u);
    {
        KilnUI::KilnUI_UIManager manager;
        KilnUI::KilnUI_UIManager::SetGlobal(&manager);
        struct Case
        {
            bool rgba;
            uint32_t color;
        };
        // The same number is read again for both flags, which works because GetColor leaves it on
        // the stack.
        for (const Case& c : {Case{true, 0x800000FFu}, Case{false, 0xFF000080u}})
        {
            manager.SetColorFormatRGBA(c.rgba);
            ASSERT_TRUE(ColorTables::GetColor(state, color, 1, 0, nullptr));
            EXPECT_EQ(color, c.color) << c.rgba;
        }
        // Tables and component lists are not numbers in either order.
        manager.SetColorFormatRGBA(true);
        lua_settop(state, 0);
        for (double v : {1.0, 0.0, 0.0})
            lua_pushnumber(state, v);
        ASSERT_TRUE(ColorTables::GetColor(state, color, 1, 0, nullptr));
        EXPECT_EQ(color, 0xFF0000FFu);
        // The manager is a local of this block, so the global pointer is cleared before the block
        // ends and destroys it.
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
    }
    lua_close(state);
}
} // namespace
