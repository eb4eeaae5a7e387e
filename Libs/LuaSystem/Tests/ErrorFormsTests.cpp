// Every road by which a Lua failure reaches the error sink, and its fixed text form.
#include "LuaTestSupport.h"

#include "LuaSystem/LuaLock.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/Utf.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

namespace
{
using LuaTest::ScriptSystemTest;

class ErrorForms : public ScriptSystemTest
{
protected:
    void SetUp() override
    {
        ScriptSystemTest::SetUp();
        m_Folder = std::filesystem::temp_directory_path() / ("luaerrors-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        LuaSystem::ScopedLock lock;
        const struct
        {
            const char* name;
            lua_CFunction function;
        } functions[] = {
            {"callit", &CallIt},
            {"nativeboom", &LuaSystem::Guarded<NativeBoom>},
            {"nativebadalloc", &LuaSystem::Guarded<NativeBadAlloc>},
            {"nativerange", &LuaSystem::Guarded<NativeOutOfRange>},
            {"unguarded", &NativeBoom},
        };
        for (const auto& f : functions)
        {
            lua_pushcfunction(Main(), f.function);
            lua_setglobal(Main(), f.name);
        }
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_Folder);
        ScriptSystemTest::TearDown();
    }

    std::string WriteFile(const char* name, const std::string& bytes)
    {
        const std::filesystem::path path = m_Folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    bool RunFile(const std::string& path) { return m_pSystem->RunFile(Main(), Platform::Utf8ToUtf16(path).c_str()); }

    // callit(f): runs f through ProtectedCall, so the call stack holds the calling chunk.
    static int CallIt(lua_State* state)
    {
        lua_settop(state, 1);
        lua_pushboolean(state, LuaSystem::ProtectedCall(state, 0, 0));
        return 1;
    }
    static int NativeBoom(lua_State*) { throw std::runtime_error("native boom"); }
    static int NativeBadAlloc(lua_State*) { throw std::bad_alloc(); }
    static int NativeOutOfRange(lua_State*) { return int(std::vector<int>().at(3)); }

    std::filesystem::path m_Folder;
};

TEST_F(ErrorForms, EachRoadGivesItsFixedForm)
{
    const std::string empty = WriteFile("empty.lua", "");
    const std::string missing = (m_Folder / "missing.lua").string();
    const std::string source = WriteFile("compiled.lua", "x = 1\n");
    const std::string compiled = (m_Folder / "compiled.luac").string();
    const bool haveCompiler = std::system(("luac5.1 -o '" + compiled + "' '" + source + "' 2>/dev/null").c_str()) == 0;

    const struct
    {
        const char* name;
        std::function<bool()> run;
        std::vector<std::string> contains;
        const char* absent;
    } cases[] = {
        {"runtime error through ProtectedCall",
         [&] { return Run("local ok = callit(function()\n error('boom')\n end) assert(ok == false)") && false; },
         {"Runtime Error: chunk:2: boom", "\r\nLua callstack:\r\n", "chunk:1"},
         nullptr},
        {"runtime error of RunBuffer",
         [&] { return Run("\n\nerror('late')"); },
         {"Runtime Error: chunk:3: late\r\nLua callstack:\r\n"},
         nullptr},
        {"CProtectedCall error",
         [&] {
             return LuaSystem::CProtectedCall(
                 Main(), [](lua_State* state) { return luaL_error(state, "c boom"); }, nullptr);
         },
         {"Runtime Error: c boom"},
         "callstack"},
        {"syntax error of RunBuffer", [&] { return Run("x = = 1"); }, {"Syntax Error: chunk:1:"}, nullptr},
        {"syntax error of RunString",
         [&] { return LuaSystem::RunString(Main(), "x = = 1"); },
         {"Syntax Error: [string \"x = = 1\"]:1:"},
         nullptr},
        {"runtime error of RunString",
         [&] { return LuaSystem::RunString(Main(), "error('s')"); },
         {"Runtime Error: [string \"error('s')\"]:1: s"},
         nullptr},
        {"empty file",
         [&] { return RunFile(empty); },
         {"Attempt to load empty file " + empty + ". Lua files must not be empty."},
         nullptr},
        {"missing file", [&] { return RunFile(missing); }, {"Error opening/reading " + missing + "."}, nullptr},
        {"bytecode in a buffer",
         [&] { return LuaSystem::RunBuffer(Main(), "\x1bLua\x51", 5, "blob"); },
         {"Syntax Error: binary chunks are not accepted"},
         nullptr},
        {"bytecode in a string",
         [&] { return LuaSystem::RunString(Main(), "\x1bLua"); },
         {"Syntax Error: binary chunks are not accepted"},
         nullptr},
        {"memory ceiling",
         [&] {
             LuaSystem::SetMemoryCeiling(8u << 20);
             const bool ran = Run("s = string.rep('x', 2^26)");
             LuaSystem::SetMemoryCeiling(LuaSystem::kDefaultMemoryCeiling);
             return ran;
         },
         {"Memory Allocation Error: not enough memory"},
         nullptr},
        {"native exception", [&] { return Run("nativeboom()"); }, {"Runtime Error: chunk:1: native boom"}, nullptr},
        {"native bad_alloc",
         [&] { return Run("nativebadalloc()"); },
         {"Runtime Error: chunk:1: std::bad_alloc"},
         nullptr},
        {"native out_of_range",
         [&] { return Run("nativerange()"); },
         {"Runtime Error: chunk:1: vector::_M_range_check"},
         nullptr},
        // Without the guard Lua's protected call still catches it, with no message to show.
        {"unguarded native exception", [&] { return Run("unguarded()"); }, {"(error object is a"}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearReports();
        EXPECT_FALSE(c.run());
        const std::string reports = AllReports();
        for (const std::string& text : c.contains)
            EXPECT_NE(reports.find(text), std::string::npos) << reports;
        if (c.absent)
        {
            EXPECT_EQ(reports.find(c.absent), std::string::npos) << reports;
        }
        // The VM is still usable and its stack is balanced.
        EXPECT_TRUE(Run("usable = 1 + 1"));
        EXPECT_EQ(lua_gettop(Main()), 0);
    }
    if (haveCompiler)
    {
        ClearReports();
        EXPECT_FALSE(RunFile(compiled));
        EXPECT_NE(AllReports().find("Syntax Error: binary chunks are not accepted"), std::string::npos);
        EXPECT_EQ(Global("x"), "");
    }
    else
    {
        ADD_FAILURE() << "luac5.1 is missing (scripts/setup installs lua5.1)";
    }
}

TEST_F(ErrorForms, ReplacementSinkAndRestoredDefault)
{
    std::vector<std::string> captured;
    const LuaSystem::ErrorSink previous =
        LuaSystem::SetErrorSink({&captured, [](void* object, const char* text) {
                                     static_cast<std::vector<std::string>*>(object)->push_back(text);
                                 }});
    EXPECT_FALSE(Run("error('to the sink')"));
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_NE(captured[0].find("to the sink"), std::string::npos);

    LuaSystem::RestoreErrorSink(LuaSystem::DefaultErrorSink());
    {
        LuaTest::LuaLogCapture log;
        std::string printed;
        m_pSystem->SetPrintListener(
            {&printed, [](void* object, const char* text) { *static_cast<std::string*>(object) += text; }});
        EXPECT_FALSE(Run("error('to the log')"));
        EXPECT_NE(log.Text().find("Runtime Error: chunk:1: to the log\r\nLua callstack:\r\n"), std::string::npos)
            << log.Text();
        EXPECT_NE(printed.find("to the log"), std::string::npos);
        // With logging off the log stays quiet.
        m_pSystem->DisableLogging();
        EXPECT_FALSE(Run("error('quiet')"));
        EXPECT_EQ(log.Text().find("quiet"), std::string::npos);
    }
    LuaSystem::RestoreErrorSink(previous);
    EXPECT_EQ(captured.size(), 1u);
}
} // namespace
