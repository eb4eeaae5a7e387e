// Sandbox levels, the VM-wide hardening, shared libraries and include.
#include "LuaTestSupport.h"

#include "LuaSystem/Libraries.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/Sandbox.h"
#include "LuaSystem/ThreadEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// A script system whose listing of script files is set by the test.
class ListingSystem : public LuaSystem::LuaScriptSystem
{
public:
    ListingSystem() : LuaScriptSystem(&LuaSystem::LuaAllocator, 110, 5) {}
    // Index 0 hands over the whole list and any other index returns false with `paths` untouched,
    // so a caller counting up from 0 sees one batch.
    bool GetScriptFile(int32_t index, std::vector<std::u16string>& paths) override
    {
        if (index != 0)
            return false;
        for (const std::string& file : files)
            paths.push_back(fs::path(file).u16string());
        return true;
    }
    // Read at each GetScriptFile call, so a test can fill it after SetUp, once it has written the
    // files.
    std::vector<std::string> files;
};

// Swaps the base fixture's script system for one with a settable file list, and gives each test a
// temporary folder plus threads that live until TearDown.
class Sandbox : public LuaTest::ScriptSystemTest
{
protected:
    void SetUp() override
    {
        ScriptSystemTest::SetUp();
        // The old system is destroyed before the new one is built. Assigning make_unique alone
        // would have both alive for a moment, while LuaScriptSystem::Get() names a single current
        // system.
        m_pSystem.reset();
        m_pSystem = std::make_unique<ListingSystem>();
        std::string pattern = (fs::temp_directory_path() / "sandboxXXXXXX").string();
        // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name only
        // after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        // Destroying a LuaThread destroys its Lua thread, which needs the script system, so the
        // threads go before the base TearDown.
        m_Threads.clear();
        ScriptSystemTest::TearDown();
        std::error_code ignored;
        // The error_code overload reports failure without throwing, so a leftover file can't abort
        // the teardown.
        fs::remove_all(m_Folder, ignored);
    }

    // The downcast holds because SetUp put a ListingSystem into m_pSystem.
    ListingSystem& Listing() { return static_cast<ListingSystem&>(*m_pSystem); }

    // Creates the parent folders of `relative` as needed and gives the full path. The temporary
    // stream closes at the end of its statement, so the file is complete when the path is
    // returned.
    std::string Write(const std::string& relative, const std::string& text)
    {
        const fs::path path = m_Folder / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // m_Threads owns the context, so the returned state stays usable until TearDown clears the
    // list.
    lua_State* Thread(int level)
    {
        m_Threads.emplace_back(m_pSystem->CreateContext(0));
        m_Threads.back()->SetupEnvironment(level);
        return m_Threads.back()->GetThread();
    }

    // Runs `r = tostring(expression)` in the thread and gives r.
    std::string Eval(lua_State* thread, const std::string& expression)
    {
        // tostring makes nil and false comparable as text: a missing `io` gives "nil". When the
        // chunk fails, the collected reports come back inside "<failed: ...>" instead of a stale
        // r.
        const std::string code = "r = tostring(" + expression + ")";
        if (!Run(code.c_str(), thread))
            return "<failed: " + AllReports() + ">";
        return Global("r", thread);
    }

    fs::path m_Folder;
    std::vector<std::unique_ptr<LuaSystem::LuaThread>> m_Threads;
};

// pcall gives false and the message when the statement raises, and select picks the message. If
// the statement succeeds, pcall gives only true, select gives nothing, and tostring then fails for
// want of an argument, so a write that goes through can't pass as an error.
constexpr const char* kModify = "select(2, pcall(function() %s end))";

std::string Raises(const std::string& statement)
{
    // snprintf cuts the result to fit this buffer, so statements passed here have to stay short.
    char text[512];
    std::snprintf(text, sizeof text, kModify, statement.c_str());
    return text;
}

// A missing name reads as "nil", a library's protected metatable as "false", and next() finds no
// keys because the proxy itself is empty and its reads are forwarded.
TEST_F(Sandbox, LevelOneSeesOnlyItsListAndReadOnlyLibraries)
{
    lua_State* thread = Thread(LuaSystem::kSandboxRestricted);
    const struct
    {
        // Owning strings, since Raises returns a temporary that a plain pointer would outlive.
        std::string expression;
        std::string expected;
    } cases[] = {
        {"io", "nil"},
        {"debug", "nil"},
        {"rawset", "nil"},
        {"rawget", "nil"},
        {"setfenv", "nil"},
        {"getfenv", "nil"},
        {"loadfile", "nil"},
        {"dofile", "nil"},
        {"require", "nil"},
        {"package", "nil"},
        {"serialize", "nil"},
        {"profile", "nil"},
        {"string.dump", "nil"},
        {"os.execute", "nil"},
        {"os.remove", "nil"},
        {"string.upper('a')", "A"},
        {"math.clamp(5, 1, 3)", "3"},
        {"table.count({1, 2, x = 3})", "3"},
        {"type(include)", "function"},
        {"type(traceback)", "function"},
        {"type(where)", "function"},
        {"getmetatable(string)", "false"},
        {"getmetatable(os)", "false"},
        {"next(string)", "nil"},
        {Raises("string.upper = nil"), "Attempt to modify read-only table"},
        {Raises("math.pi = 3"), "Attempt to modify read-only table"},
        {Raises("setmetatable(string, {})"), "cannot change a protected metatable"},
    };
    // The expected text is searched for, not compared whole, because a raised message has the
    // chunk position in front of it. The second Eval runs only when the check fails.
    for (const auto& c : cases)
        EXPECT_NE(Eval(thread, c.expression).find(c.expected), std::string::npos)
            << c.expression << " gave " << Eval(thread, c.expression);
    // The library proxies of a thread are its own, their tables are shared.
    lua_State* other = Thread(LuaSystem::kSandboxRestricted);
    ASSERT_TRUE(Run("mine = string", thread));
    {
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "mine");
        lua_getglobal(other, "string");
        // lua_rawequal compares two slots of one stack, so the second proxy is moved across first.
        // The raw comparison tests identity and ignores any __eq.
        lua_xmove(other, thread, 1);
        EXPECT_FALSE(lua_rawequal(thread, -1, -2));
        lua_pop(thread, 2);
    }
}

// At the full level `string` is the main state's own table, so a field written in the thread shows
// up there. Level 3 is neither of the known levels, so even `type` is missing and the chunk fails.
TEST_F(Sandbox, LevelTwoHasTheMainLibrariesAndOtherLevelsNothing)
{
    lua_State* full = Thread(LuaSystem::kSandboxFull);
    ASSERT_TRUE(Run("string.marker = 7 r = type(rawset) .. type(debug) .. type(include)", full)) << AllReports();
    EXPECT_EQ(Global("r", full), "functiontablefunction");
    // Run without a thread uses the main state, so reading 7 here shows that the write reached the
    // shared table.
    ASSERT_TRUE(Run("r = string.marker"));
    EXPECT_EQ(Global("r"), "7");
    lua_State* none = Thread(3);
    EXPECT_FALSE(Run("r = type(print)", none)); // no globals at all
}

// These rules hold for the whole VM, so they are checked from a restricted thread and, for the
// string metatable, from the main state as well.
TEST_F(Sandbox, HardeningOfTheSharedVm)
{
    // Bytecode from the real compiler.
    const std::string source = Write("chunk.lua", "return 1\n");
    const std::string compiled = (m_Folder / "chunk.out").string();
    ASSERT_EQ(std::system(("luac5.1 -o '" + compiled + "' '" + source + "'").c_str()), 0);
    std::ifstream in(compiled, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Lua bytecode starts with the escape character. Without this check a failed read would leave
    // the loadstring cases testing ordinary text; an empty file gives '\0' here and fails too.
    ASSERT_EQ(bytes[0], '\x1b');

    lua_State* thread = Thread(LuaSystem::kSandboxRestricted);
    {
        LuaSystem::ScopedLock lock;
        // The length is passed explicitly because bytecode contains zero bytes.
        lua_pushlstring(thread, bytes.data(), bytes.size());
        lua_setglobal(thread, "bytes");
    }
    const struct
    {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"select(2, loadstring(bytes))", "binary chunks are not accepted"},
        {"loadstring(bytes)", "nil"},
        {"loadstring('return 2')()", "2"},
        {"getmetatable('')", "false"},
        {"('').dump", "nil"},
        {"('x'):upper()", "X"},
        {"('%d'):format(4)", "4"},
        {"getmetatable('').__index", "nil"}, // false has no fields: raises, so r stays as it was
        {"collectgarbage('stop')", "0"},
        {"collectgarbage('setpause', 1000)", "0"},
        {"type(collectgarbage('count'))", "number"},
        {"os.tmpname()", "nil"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Run("r = '<unset>'", thread));
        const std::string result = Eval(thread, c.expression);
        // getmetatable('') gives false, so indexing it raises and Eval returns the report text.
        // The row's `expected` is not used, and the reports are cleared to keep this intended
        // error out of later messages.
        if (std::string(c.expression) == "getmetatable('').__index")
        {
            EXPECT_NE(result.find("attempt to index a boolean value"), std::string::npos) << result;
            ClearReports();
            continue;
        }
        EXPECT_NE(result.find(c.expected), std::string::npos) << c.expression << " gave " << result;
    }
    // The main state's own string metatable is closed too.
    EXPECT_EQ(Eval(Main(), "getmetatable('')"), "false");

    // The collector still runs after "stop": 100 MB of garbage in 1 KB strings.
    ASSERT_TRUE(Run("collectgarbage('stop') local k = string.rep('k', 1000) "
                    "for i = 1, 100000 do local s = k .. i end r = collectgarbage('count')",
                    thread))
        << AllReports();
    // 'count' is in kilobytes, so the bound is 20 * 1024 = 20480 KB. The loop makes about 100,000
    // KB of strings, which would far exceed it if 'stop' had taken effect.
    EXPECT_LT(std::atof(Global("r", thread).c_str()), 20.0 * 1024);

    // os.tmpname makes no file.
    const fs::path temp = m_Folder / "tmp";
    fs::create_directories(temp);
    const char* previous = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards `previous` is
    // only tested for null, which tells an unset variable from an empty one.
    const std::string saved = previous ? previous : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    ASSERT_TRUE(Run("for i = 1, 3 do r = os.tmpname() end", thread));
    if (previous)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(temp));
}

// A plain C function carries no test object, so the count is kept here and reset at the start of
// the test.
int g_iCreated = 0;
// Leaves the new library table on the stack as its single result, with value = 11 as the starting
// content.
int CreateCountedLibrary(lua_State* state)
{
    ++g_iCreated;
    lua_newtable(state);
    lua_pushinteger(state, 11);
    lua_setfield(state, -2, "value");
    return 1;
}

// The second registration finds the library already made, so the creator runs once for two
// threads.
TEST_F(Sandbox, RegisterLibraryCreatesOnceAndProxiesPerThread)
{
    g_iCreated = 0;
    lua_State* one = Thread(LuaSystem::kSandboxRestricted);
    lua_State* two = Thread(LuaSystem::kSandboxRestricted);
    ASSERT_TRUE(LuaSystem::RegisterLibrary(Main(), one, "Counted", &CreateCountedLibrary));
    ASSERT_TRUE(LuaSystem::RegisterLibrary(Main(), two, "Counted", &CreateCountedLibrary));
    EXPECT_EQ(g_iCreated, 1);
    // Changes the real table from the main state. Both threads then read 12 and not the initial
    // 11, so their proxies forward reads instead of holding copies.
    ASSERT_TRUE(Run("Counted.value = 12"));
    EXPECT_EQ(Eval(one, "Counted.value"), "12");
    EXPECT_EQ(Eval(two, "Counted.value"), "12");
    EXPECT_NE(Eval(one, Raises("Counted.value = 1")).find("Attempt to modify read-only table"), std::string::npos);
    LuaSystem::ScopedLock lock;
    lua_getglobal(one, "Counted");
    lua_getglobal(two, "Counted");
    lua_xmove(two, one, 1);
    EXPECT_FALSE(lua_rawequal(one, -1, -2));
    lua_pop(one, 2);
}

TEST_F(Sandbox, IncludeRunsListedFilesByNameOrPattern)
{
    // The order matters. 'foo' matches the first two entries and the first one wins, giving trail
    // "A"; 'part%d' matches entries 2, 4 and 5, which run in list order and give "123", while
    // other.lua is passed over.
    Listing().files = {
        Write("A/Foo.lua", "trail = (trail or '') .. 'A'"),   Write("B/foo.lua", "trail = (trail or '') .. 'B'"),
        Write("C/part1.lua", "trail = (trail or '') .. '1'"), Write("C/other.lua", "trail = (trail or '') .. 'o'"),
        Write("D/part2.lua", "trail = (trail or '') .. '2'"), Write("D/part3.lua", "trail = (trail or '') .. '3'"),
    };
    const std::string foo = Listing().files[0];
    lua_State* thread = Thread(LuaSystem::kSandboxRestricted);
    const struct
    {
        const char* call;
        std::string trail;
        // The value expected in r: a path when one file ran, "0" when none did, and empty as a
        // mark for the three joined part files.
        std::string result;
    } cases[] = {
        {"include('foo')", "A", foo},         {"include('FOO')", "A", foo},
        {"include('X/y/Foo.lua')", "A", foo}, {"include('part%d', true)", "123", ""},
        {"include('nothing')", "", "0"},      {"include('../../../etc/passwd')", "", "0"},
        {"include('/etc/passwd')", "", "0"},
    };
    for (const auto& c : cases)
    {
        // The files append to `trail`, so without this reset the second case would read "AA". An
        // unset global reads as an empty string, which is what the cases without a match expect.
        ASSERT_TRUE(Run("trail = nil", thread));
        // Folds the returned table into one string: a single path as it is, three paths joined by
        // '|', and any other size as its number, so an unexpected two files would show as 2.
        std::string code = std::string("local t = ") + c.call +
                           " r = (#t == 1 and t[1]) or (#t == 3 and t[1] .. '|' .. t[2] .. '|' .. t[3]) or #t";
        ASSERT_TRUE(Run(code.c_str(), thread)) << c.call << AllReports();
        EXPECT_EQ(Global("trail", thread), c.trail) << c.call;
        const std::string expected =
            c.result.empty() ? Listing().files[2] + "|" + Listing().files[4] + "|" + Listing().files[5] : c.result;
        EXPECT_EQ(Global("r", thread), expected) << c.call;
    }
    // traceback is the main state's debug.traceback.
    LuaSystem::ScopedLock lock;
    lua_getglobal(thread, "traceback");
    lua_getglobal(Main(), "debug");
    lua_getfield(Main(), -1, "traceback");
    // The move takes the function off the main stack, which leaves only `debug` for the pop.
    lua_xmove(Main(), thread, 1);
    lua_pop(Main(), 1);
    EXPECT_TRUE(lua_rawequal(thread, -1, -2));
    lua_pop(thread, 2);
}

// Covers names of the wrong type, a very long name, a zero byte inside a name and bad patterns.
// Each may end as an empty table or as a reported error, but the VM has to keep running.
TEST_F(Sandbox, HostileIncludesEndAsErrorsOrEmptyResults)
{
    Listing().files = {Write("Self.lua", "depth = (depth or 0) + 1 include('Self') finished = (finished or 0) + 1")};
    lua_State* thread = Thread(LuaSystem::kSandboxRestricted);
    const struct
    {
        const char* code;
        const char* expected; // r, or the error
    } cases[] = {
        {"r = #include(nil)", "0"},
        {"r = #include(123)", "0"},
        {"r = #include(string.rep('x', 1e6))", "0"},
        {"r = #include('Se\\0lf')", "0"},
        {"r = #include('%', true)", "malformed pattern"},
        {"r = #include({}, true)", "string expected"},
    };
    for (const auto& c : cases)
    {
        ClearReports();
        ASSERT_TRUE(Run("r = nil", thread));
        // The row's text is compared with r when the chunk ran, and searched for in the reports
        // when it failed.
        if (Run(c.code, thread))
            EXPECT_EQ(Global("r", thread), c.expected) << c.code;
        else
            EXPECT_NE(AllReports().find(c.expected), std::string::npos) << c.code << ": " << AllReports();
    }
    // A file that includes itself ends in a reported error at the VM's C-call bound (the parser
    // or the call depth, whichever comes first), never a crash; the VM stays usable.
    ClearReports();
    // Run's result is ignored because the pcall may absorb the error; the reports show how the
    // recursion ended.
    Run("pcall(include, 'Self') r = finished", thread);
    const std::string reports = AllReports();
    EXPECT_TRUE(reports.find("C stack overflow") != std::string::npos ||
                reports.find("too many syntax levels") != std::string::npos)
        << reports.substr(0, 2000);
    EXPECT_EQ(Eval(thread, "1 + 1"), "2");
}
} // namespace
