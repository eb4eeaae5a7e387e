// Tuner script contexts: one context per loaded file, replaced on reload, closed together.
#include "GameCoreTestSupport.h"

#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Tuner/GameCore_TunerScripts.h"
#include "LuaSystem/ErrorReporting.h"

#include <fstream>
#include <string>
#include <vector>

namespace TunerScriptTests
{
// Every test runs with the script system created and the error sink pointed at the fixture, so
// loader errors collect in m_Reports instead of going to the previous sink.
class TunerScriptTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        ASSERT_NE(App::AppLuaScriptSystem::Create(), nullptr);
        // The sink pairs an object pointer with a captureless function, which is why the fixture
        // passes itself and casts it back. The return value is the sink that TearDown puts back.
        m_Previous = LuaSystem::SetErrorSink({this, [](void* self, const char* text) {
                                                  static_cast<TunerScriptTest*>(self)->m_Reports.emplace_back(text);
                                              }});
    }
    // Scripts are unloaded while the script system still exists, and the previous sink returns
    // before the fixture, whose address the current sink holds, is destroyed.
    void TearDown() override
    {
        GameCore::UnloadAllTunerScripts();
        LuaSystem::RestoreErrorSink(m_Previous);
        App::AppLuaScriptSystem::Delete();
        GameCoreFixture::TearDown();
    }
    std::u16string WriteFile(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_Home + "/" + name;
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before a loader opens the path.
        std::ofstream(path, std::ios::binary) << bytes;
        // Each byte becomes one UTF-16 unit, so the home folder and the name must be ASCII.
        return std::u16string(path.begin(), path.end());
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < GameCore::GetTunerScriptCount(); ++i)
            names.push_back(GameCore::GetTunerScriptName(i));
        return names;
    }

    LuaSystem::ErrorSink m_Previous;
    std::vector<std::string> m_Reports;
};

TEST_F(TunerScriptTest, OneContextPerFileAndFailedLoadsLeaveNone)
{
    const std::u16string probe = WriteFile("Probe.lua", "ProbeValue = 1\n");
    const std::u16string other = WriteFile("Other.lua", "OtherValue = 2\n");
    GameCore::LoadTunerScript(probe.c_str());
    GameCore::LoadTunerScript(other.c_str());
    GameCore::LoadTunerScript(probe.c_str());
    // Probe was loaded first but is listed last: the reload dropped its old entry and appended a
    // new one.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Other", "Probe"}));
    EXPECT_TRUE(m_Reports.empty());

    struct Case
    {
        const char* file;
        // A std::string with an explicit length, because the Compiled case holds 12 bytes with
        // zeros among them.
        std::string bytes;
    } const failures[] = {
        {"Broken.lua", "function ("},
        {"Truncated.lua", "local t = { 1, 2,"},
        {"Compiled.lua", std::string("\x1bLuaQ\0\x01\x04\x08\x04\x08\0", 12)},
        {"Missing.lua", ""},
    };
    for (const Case& c : failures)
    {
        m_Reports.clear();
        // Empty bytes mark the missing-file case: Unused.lua is written, then an x is appended,
        // and no file exists at Unused.luax.
        const std::u16string path = c.bytes.empty() ? WriteFile("Unused.lua", "") + u"x" : WriteFile(c.file, c.bytes);
        GameCore::LoadTunerScript(path.c_str());
        // The loader reports the failure, naming the file in its last line.
        ASSERT_FALSE(m_Reports.empty()) << c.file;
        EXPECT_NE(m_Reports.back().find(c.bytes.empty() ? "Unused.luax" : c.file), std::string::npos)
            << m_Reports.back();
        EXPECT_EQ(Names(), (std::vector<std::string>{"Other", "Probe"})) << c.file;
    }

    // An unlisted name, a null name and an empty path all leave the two contexts alone.
    GameCore::UnloadTunerScript(u"NotListed.lua");
    GameCore::UnloadTunerScript(nullptr);
    GameCore::LoadTunerScript(u"");
    EXPECT_EQ(Names().size(), 2u);
    // Unloading matches the bare file name without regard to folder or case, so this removes
    // Other.
    GameCore::UnloadTunerScript(u"some/folder/OTHER.lua");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Probe"}));
    GameCore::UnloadAllTunerScripts();
    EXPECT_TRUE(Names().empty());
    GameCore::LoadTunerScript(other.c_str());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Other"}));
}

TEST_F(TunerScriptTest, TheLibraryHearsOfTheTunerOnlyWithAGameContext)
{
    GameCore::NotifyTunerEnabled(); // no library: nothing happens
    GameCore::GameContext* context = LoadSample();
    ASSERT_NE(context, nullptr);
    const int32_t before = Stats(context)->tunerReadyCalls.load();
    GameCore::NotifyTunerEnabled();
    EXPECT_EQ(Stats(context)->tunerReadyCalls.load(), before + 1);
}
} // namespace TunerScriptTests
