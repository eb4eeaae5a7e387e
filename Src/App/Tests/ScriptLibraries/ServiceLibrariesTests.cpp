// The application's service libraries for scripts ("Path", "Achievements", the network
// enumerations), called from a context of the script system with its whole installation.
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "App/Input/DefaultBindings.h"
#include "App/Input/InputBindings.h"
#include "App/Input/InputGesture.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/Store/SteamStats.h"
#include "App/Scripting/Store/Tests/StoreStatsFixture.h"
#include "App/Vlq6App.h"
#include "AppHost/HostEvent.h"
#include "Database/Database.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Localization/Localization.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ServiceLibrariesTests
{
// Fixture for tests that drive the libraries from Lua. SetUp builds a script system with one
// initialized context and starts the store statistics, a test passes Lua expressions to Call and
// compares the texts it returns, and TearDown takes the pieces down again. Each test gets its own
// fixture object, so Lua globals left by one test do not reach the next.
class ScriptLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The events are registered before the script system exists, and TearDown destroys the
        // event systems only after that system is deleted.
        LocalMachineEventSystem::RegisterEvents();
        m_pSystem = App::AppLuaScriptSystem::Create();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use m_pSystem
        // without checking it again.
        ASSERT_NE(m_pSystem, nullptr);
        // CreateContext hands over a raw pointer and the unique_ptr becomes its owner. A context
        // made this way is not ready yet: InitializeContext has to follow before scripts use the
        // libraries.
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
        ASSERT_TRUE(StoreStatsFixture::Start());
    }
    void TearDown() override
    {
        // The context must go before the system that made it. Left to the member's destructor it
        // would outlive the system, because gtest destroys the fixture object after TearDown.
        m_pContext.reset();
        App::AppLuaScriptSystem::Delete();
        Events::DestroySystems();
        StoreStatsFixture::Stop();
    }

    // "<number of results>:<first result>", or "error" when the call raises.
    std::string Call(const std::string& call)
    {
        // The wrapper keeps "no result" apart from "nil as a result": a function that returns
        // nothing gives n = 0 and v = nil, so "0:nil", while one that returns nil gives "1:nil".
        // With several results the count shows them but only the first value is printed, which is
        // why some tests wrap a call in table.concat. An expression such as '#f()' yields one
        // value.
        lua_State* thread = m_pContext->GetThread();
        // One call: the count of its results and the first of them.
        const std::string code = "local function first(...) return select('#', ...), (...) end "
                                 "local n, v = first(" +
                                 call + ") r = n .. ':' .. tostring(v)";
        // A false return covers a chunk that does not compile as well as a call that raises, so a
        // typing mistake in a test's Lua text also shows up as "error".
        if (!LuaSystem::RunString(thread, code.c_str()))
            return "error";
        // The lock is taken after RunString has returned and covers the direct use of the Lua
        // stack below.
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "r");
        // lua_tostring gives null for a value that is neither string nor number, and a std::string
        // must not be built from null. The text is copied before the pop, since Lua may free the
        // string once nothing refers to it.
        std::string result = lua_tostring(thread, -1) ? lua_tostring(thread, -1) : "";
        lua_pop(thread, 1);
        return result;
    }

    // Borrowed: the system is released by the static Delete in TearDown, not through this pointer.
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
};

TEST_F(ScriptLibraryTest, PathSplitsAndNormalizesUtf8Paths)
{
    // Long enough to pass the cut described below. 'd/' and 300 letters and '.txt' make 306
    // characters; the first 259 are 'd/' and 257 letters, so the extension is lost and the file
    // name has length 257.
    const std::string longName(300, 'x');
    // The rows fix these rules: a directory keeps its trailing slash but loses its drive, an
    // extension is looked for in the file name only ('old.dir/readme' has none) and starts at the
    // last dot, and NormalizePath folds repeated separators but keeps a leading pair.
    // UsesExtension ignores case and wants the dot, so '.TXT' matches 'a.txt' and 'lua' does not
    // match 'a.LUA'.
    const struct
    {
        // A std::string because two rows are built from longName. Backslashes pass through two
        // languages: four in the C++ source are two in the Lua text and one in the path.
        std::string call;
        std::string expected;
    } cases[] = {
        {"Path.GetDirectoryName('Mods/a.txt')", "1:Mods/"},
        {"Path.GetDirectoryName('C:/Games/a.txt')", "1:/Games/"},
        {"Path.GetDirectoryName('a.txt')", "1:"},
        {"Path.GetExtension('old.dir/readme')", "1:"},
        {"Path.GetExtension('a.tar.gz')", "1:.gz"},
        {"Path.GetFileName('C:file.txt')", "1:file.txt"},
        {"Path.GetFileName('plain')", "1:plain"},
        {"Path.GetFileName('M\xC3\xBCll\\\\\xC3\xA4.txt')", "1:\xC3\xA4.txt"},
        {"Path.GetFileNameWithoutExtension('x/archive.tar.gz')", "1:archive.tar"},
        {"Path.NormalizePath('a\\\\b//c')", "1:a/b/c"},
        {"Path.NormalizePath('//server//share')", "1://server/share"},
        {"Path.UsesExtension('a.txt', '.TXT')", "1:true"},
        {"Path.UsesExtension('a.LUA', 'lua')", "1:false"},
        {"Path.UsesExtension('a', '')", "1:false"},
        // Cut to 259 characters before the path function sees it: the extension is gone.
        {"Path.GetExtension('d/" + longName + ".txt')", "1:"},
        {"#Path.GetFileName('d/" + longName + ".txt')", "1:257"},
        {"Path.GetFileName()", "error"},
        {"Path.UsesExtension('a.txt')", "error"},
    };
    // EXPECT lets the loop go on after a failure, and the streamed call tells which row failed.
    for (const auto& entry : cases)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
}

TEST_F(ScriptLibraryTest, AchievementsForwardToTheAchievementsObject)
{
    // Before the achievements step every function gives no value.
    for (const char* call :
         {"Achievements.IsAchievementUnlocked('ACH_QUIET_YEAR')", "Achievements.GetStat('STAT_DISTANCE')",
          "Achievements.GetAchievementHash('ACH_QUIET_YEAR')", "Achievements.GetAchievementName(1)",
          "Achievements.GetAchievementDisplayName('ACH_QUIET_YEAR')",
          "Achievements.GetAchievementDescription('ACH_QUIET_YEAR')"})
        EXPECT_EQ(Call(call), "0:nil") << call;

    // The calls above had to run before this object is set up, as they expect no values. Being a
    // local, it is destroyed at the end of the test body, while the script system still exists.
    App::Vlq6App app;
    ASSERT_TRUE(app.SetupAchievements());
    // The hashes against Python's CRC-32, complemented and read as signed 32-bit numbers.
    const char* names[] = {"ACH_FIRST_HARVEST", "ACH_RIVER_CROSSING", "ACH_QUIET_YEAR"};
    // The XOR undoes the final complement that zlib.crc32 applies. A result with the top bit set
    // is moved into the signed range by subtracting 2^32, so 0xFFFFFFFF prints as -1. The line
    // breaks are part of the program, because Python does not accept a for statement after a
    // semicolon. With -c, sys.argv[0] is '-c' and the names start at index 1.
    std::string command = "python3 -c \"import zlib,sys\nfor n in sys.argv[1:]:\n h = zlib.crc32(n.encode()) ^ "
                          "0xFFFFFFFF\n print(h - (1 << 32) if h >= 1 << 31 else h)\"";
    // The names go onto the command line in array order, and Python prints one number for each in
    // that order. The reading loop below relies on this to pair numbers with names.
    for (const char* name : names)
        command += std::string(" ") + name;
    FILE* python = popen(command.c_str(), "r");
    ASSERT_NE(python, nullptr);
    for (const char* name : names)
    {
        long long expected = 0;
        // %lld skips the line break left by the previous number, so each pass reads the next line.
        // A result other than 1 means Python printed fewer numbers than there are names.
        ASSERT_EQ(std::fscanf(python, "%lld", &expected), 1);
        // Kept as Lua text rather than as a number, so that it can be nested in the next call: the
        // hash goes from the library through a Lua number back into the library and has to find
        // its name again.
        const std::string hash = "Achievements.GetAchievementHash('" + std::string(name) + "')";
        EXPECT_EQ(Call(hash), "1:" + std::to_string(expected)) << name;
        EXPECT_EQ(Call("Achievements.GetAchievementName(" + hash + ")"), std::string("1:") + name);
    }
    // pclose waits for Python and returns its exit status, so zero also shows that the script
    // ended without an exception.
    EXPECT_EQ(pclose(python), 0);

    // The two kinds of miss differ: an unknown hash or achievement gives one empty text, "1:",
    // while an unknown statistic gives no value at all, "0:nil". A known statistic that was never
    // set reads as 0.
    const struct
    {
        const char* call;
        const char* expected;
    } cases[] = {
        {"Achievements.GetAchievementName(12345)", "1:"},
        {"Achievements.GetStat('STAT_DISTANCE')", "1:0"},
        {"Achievements.GetStat('STAT_NOSUCH')", "0:nil"},
        {"Achievements.GetAchievementDisplayName('ACH_QUIET_YEAR')", "1:Quiet Year"},
        {"Achievements.GetAchievementDescription('ACH_NOSUCH')", "1:"},
        {"Achievements.IsAchievementUnlocked('ACH_QUIET_YEAR')", "1:false"},
        {"Achievements.GetStat()", "error"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
    // This comes after the table, which still expects the achievement to be locked. The unlock
    // goes through the application's object and is read back through Lua, so both must look at the
    // same state.
    ASSERT_TRUE(app.GetAchievements()->UnlockAchievement("ACH_QUIET_YEAR"));
    EXPECT_EQ(Call("Achievements.IsAchievementUnlocked('ACH_QUIET_YEAR')"), "1:true");
}

TEST_F(ScriptLibraryTest, NetworkEnumerationsAreGlobalsOfEveryContext)
{
    // A second context, set up by its own InitializeContext call, shows that the tables are
    // installed for each context and not just for the fixture's first one.
    std::unique_ptr<LuaSystem::LuaThread> second(m_pSystem->CreateContext(0));
    m_pSystem->InitializeContext(second.get());
    const struct
    {
        const char* table;
        // The number of keys that pairs() finds, so a value added to one of these enumerations
        // needs its row here changed too.
        int entries;
        const char* sample;
        const char* value;
    } tables[] = {
        {"ServerType", 6, "SERVER_TYPE_HOTSEAT", "5"},   {"JoinGameErrorType", 2, "JOINGAME_ROOM_FULL", "1"},
        {"ChatTargetTypes", 4, "CHATTARGET_TEAM", "-3"}, {"KickReason", 9, "KICK_MOD_ERROR", "8"},
        {"TransportType", 3, "TRANSPORT_STEAM", "2"},    {"NetPlayerTypes", 1, "INVALID_PLAYERID", "-1"},
        {"NetlaceTypes", 1, "NETLACE_INVALID_ID", "-1"},
    };
    for (LuaSystem::LuaThread* context : {m_pContext.get(), second.get()})
        for (const auto& entry : tables)
        {
            // For ServerType the script counts six keys and reads SERVER_TYPE_HOTSEAT, which
            // leaves r = "6:5". Comparing one text checks the size of the table and a sample value
            // together.
            const std::string code = std::string("local n = 0 for _ in pairs(") + entry.table +
                                     ") do n = n + 1 end r = n .. ':' .. tostring(" + entry.table + "." + entry.sample +
                                     ")";
            ASSERT_TRUE(LuaSystem::RunString(context->GetThread(), code.c_str())) << entry.table;
            // Scoped to one pass of the loop, so it is released again before the next RunString.
            LuaSystem::ScopedLock lock;
            lua_getglobal(context->GetThread(), "r");
            // No null check is needed: the chunk ran without an error, so r holds the string it
            // has just built.
            EXPECT_EQ(std::string(lua_tostring(context->GetThread(), -1)),
                      std::to_string(entry.entries) + ":" + entry.value)
                << entry.table;
            lua_pop(context->GetThread(), 1);
        }
    // The matchmaking enumerations stay an empty table of the main state.
    LuaSystem::ScopedLock lock;
    // The main state is inspected directly, not through a context as in the loop above.
    lua_State* main = m_pSystem->GetMainState();
    lua_getglobal(main, "LuaMatchmakingEnumsLibrary");
    ASSERT_TRUE(lua_istable(main, -1));
    // lua_next takes the previous key from the stack, and nil asks for the first pair. On an empty
    // table it pops that key, pushes nothing and returns 0, so only the table itself is left for
    // the single pop below.
    lua_pushnil(main);
    EXPECT_EQ(lua_next(main, -2), 0);
    lua_pop(main, 1);
}

// Drops the last two parts of this source file's path and appends the fixture folder:
// '.../Tests/ScriptLibraries/ServiceLibrariesTests.cpp' becomes '.../Tests/Fixtures/<name>'. It
// depends on the path the compiler puts into __FILE__, so that path must use forward slashes and
// be reachable from the directory the test runs in.
std::string LocaleFixture(const char* name)
{
    std::string path = __FILE__;
    path = path.substr(0, path.rfind('/'));
    return path.substr(0, path.rfind('/')) + "/Fixtures/" + name;
}

TEST_F(ScriptLibraryTest, LocaleUtf8HelpersMatchPythonOnRandomTexts)
{
    // The quotes keep a path with spaces together as one argument. The number of checks expected
    // at the end belongs to these two arguments, so they have to be changed together.
    const std::string command = "python3 '" + LocaleFixture("locale_utf8_oracle.py") + "' 48 500";
    FILE* python = popen(command.c_str(), "r");
    ASSERT_NE(python, nullptr);
    std::string chunk;
    char block[4096];
    // Reads until fread returns 0. Appending exactly n bytes matters because the block is not
    // terminated and may still hold bytes of an earlier read.
    for (size_t n; (n = std::fread(block, 1, sizeof block, python)) > 0;)
        chunk.append(block, n);
    // Checked before the chunk is run, so that text from a script which failed halfway is not
    // executed as if it were complete.
    ASSERT_EQ(pclose(python), 0);
    lua_State* thread = m_pContext->GetThread();
    ASSERT_TRUE(LuaSystem::RunString(thread, chunk.c_str()));
    LuaSystem::ScopedLock lock;
    lua_getglobal(thread, "r");
    // Here r is set by the generated chunk itself, so this test reads it directly instead of going
    // through Call.
    const std::string result = lua_tostring(thread, -1) ? lua_tostring(thread, -1) : "";
    lua_pop(thread, 1);
    // An empty part before the bar means that no check failed. The count guards against a chunk
    // that passes because it checked too little.
    EXPECT_EQ(result, "|4500") << "failures before '|', then the number of checks";
}

TEST_F(ScriptLibraryTest, LocaleTextHelpersAndComposedTexts)
{
    // Lua texts are written with decimal escapes: \195\164 is U+00E4, \226\128\139 U+200B.
    const struct
    {
        // SubString counts characters, and its third argument is the last position, not a length.
        // On the three umlauts, (2, 2) gives the second alone, (2, 0) runs from the second to the
        // end, and -1 starts at the last one. A start past the end, or one after the last
        // position, gives an empty text.
        const char* call;
        // Bytes that do not form a sequence are judged singly by the whitespace test: a lone \160
        // counts as U+00A0 and a lone \133 as U+0085, both whitespace. The complete sequence for
        // U+200B is not whitespace. IsUTF8 is stricter and refuses stray continuation bytes, a cut
        // sequence and the five-byte form.
        std::string expected;
    } cases[] = {
        {"Locale.IsNilOrWhitespace('\\160')", "1:true"},
        {"Locale.IsNilOrWhitespace('\\133')", "1:true"},
        {"Locale.IsNilOrWhitespace('\\226\\128\\139')", "1:false"},
        {"Locale.IsNilOrWhitespace('\\194\\160\\227\\128\\128')", "1:true"},
        // A lead byte at the end stands for itself: nothing past the text is read.
        {"Locale.IsNilOrWhitespace('\\226\\128')", "1:false"},
        {"Locale.IsNilOrWhitespace(' \\244')", "1:false"},
        {"Locale.IsNilOrWhitespace()", "1:true"},
        {"Locale.IsNilOrWhitespace('')", "1:true"},
        {"Locale.IsNilOrWhitespace({})", "error"},
        {"Locale.IsUTF8('plain')", "1:true"},
        {"Locale.IsUTF8('ab\\195')", "1:false"},
        {"Locale.IsUTF8('a\\128')", "1:false"},
        {"Locale.IsUTF8('\\254')", "1:false"},
        {"Locale.IsUTF8('\\248\\136\\128\\128\\128')", "1:false"},
        {"Locale.IsUTF8('')", "1:true"},
        {"Locale.Length('\\195\\164\\195\\182\\195\\188')", "1:3"},
        {"Locale.Length('a\\0b')", "1:3"},
        {"Locale.SubString('\\195\\164\\195\\182\\195\\188', 2, 2)", "1:\xC3\xB6"},
        {"Locale.SubString('\\195\\164\\195\\182\\195\\188', -1)", "1:\xC3\xBC"},
        {"Locale.SubString('\\195\\164\\195\\182\\195\\188', 2, 0)", "1:\xC3\xB6\xC3\xBC"},
        {"Locale.SubString('\\195\\164\\195\\182\\195\\188', 4)", "1:"},
        {"Locale.SubString('abc', 3, 2)", "1:"},
        {"Locale.SubString()", "error"},
        {"Locale.StartsWith('abc', '')", "1:true"},
        {"Locale.StartsWith('ab', 'abc')", "1:false"},
        {"Locale.EndsWith('name.lua\\r\\n', '.lua')", "1:true"},
        {"Locale.EndsWith('.lua x', '.lua')", "1:false"},
        {"Locale.EndsWith('a', 'abc')", "1:false"},
        {"Locale.EndsWith('abc', '')", "1:true"},
        {"Locale.IsNilOrEmpty()", "1:true"},
        {"Locale.IsNilOrEmpty('')", "1:true"},
        {"Locale.IsNilOrEmpty('a')", "1:false"},
        {"Locale.IsASCII('abc')", "1:true"},
        {"Locale.IsASCII('\\195\\164')", "1:false"},
        {"Locale.IsValidKey('LOC_A')", "1:true"},
        {"Locale.IsValidKey('LOC_')", "1:false"},
        {"Locale.Compose('LOC_A', 3, 'LOC_B', 'x')", "1:{LOC_A << 3.000000 << {LOC_B} << \"x\"}"},
        {"Locale.Compose('LOC_A')", "1:{LOC_A}"},
        {"Locale.Compose('LOC_A', true, nil)", "1:{LOC_A << \"true\" << \"nil\"}"},
        {"Locale.Compose('plain')", "1:plain"},
        {"Locale.Compose('plain', 1)", "error"},
        {"Locale.Compose('LOC_A', {})", "error"},
        {"#Locale.Compose('LOC_A', 1e300)", "1:319"}, // "{LOC_A << ", 308 characters of "%f", "}"
    };
    // Compose writes numbers with "%f", puts a key in braces and quotes other texts; booleans and
    // a trailing nil become quoted words. Without a key in front, a plain text comes back
    // unchanged and takes no arguments. The length 319 is 10 characters before the number, 301
    // digits, the point, 6 decimals and the closing brace.
    for (const auto& entry : cases)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
}

TEST_F(ScriptLibraryTest, LocaleLookupArgumentsAndFormats)
{
    ASSERT_TRUE(Database::Initialize());
    // An in-memory database lasts as long as its connection. The one connection therefore serves
    // the whole test, through each change of language, and is released at the end.
    Database::IDatabaseConnection1* connection = Database::CreateConnection(":memory:", Database::kReadWrite, nullptr);
    ASSERT_NE(connection, nullptr);
    // The data is uneven on purpose of the cases below: LOC_COUNT exists in English only, LOC_TWO
    // in English and German, and Swedish is listed as a language without having a text.
    ASSERT_TRUE(
        connection->ExecuteScript("CREATE TABLE LocalizedText(Language TEXT NOT NULL, Tag TEXT NOT NULL, Text TEXT,"
                                  " PRIMARY KEY(Language, Tag));"
                                  "INSERT INTO LocalizedText VALUES ('en_US','LOC_COUNT','{Count} items'),"
                                  " ('en_US','LOC_TWO','{1} and {2}'), ('de_DE','LOC_TWO','{1} und {2}');"
                                  "CREATE TABLE Languages(Locale TEXT NOT NULL);"
                                  "INSERT INTO Languages VALUES ('en_US'), ('de_DE'), ('sv_SE');"));
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, connection, "en_US", false, nullptr));
    const struct
    {
        // Arguments fill the numbered places in order: numbers are formatted for the language,
        // true becomes 1 and false 0. A table with Value and Name fills the named place instead.
        // Unlike Compose, Lookup raises on nil. An unknown key is returned as it was given.
        const char* call;
        // ToNumber returns no value for a pattern it cannot use: 'a' and a run of 200 zeros both
        // give "0:nil", while the run of 110 '#' further down is accepted.
        const char* expected;
    } cases[] = {
        {"Locale.Lookup('LOC_COUNT', {Value = 5, Name = 'Count'})", "1:5 items"},
        {"Locale.Lookup('LOC_TWO', 'a', true)", "1:a and 1"},
        {"Locale.Lookup('LOC_TWO', 1234.5, false)", "1:1,234.5 and 0"},
        // A table without a Value adds nothing and names nothing.
        {"Locale.Lookup('LOC_TWO', {Name = 'n'}, 'x')", "1:x and {2}"},
        {"Locale.Lookup('LOC_TWO', 'a', nil)", "error"},
        {"Locale.Lookup('LOC_TWO', print)", "error"},
        {"Locale.Lookup('LOC_NONE')", "1:LOC_NONE"},
        {"Locale.Lookup()", "error"},
        {"Locale.HasTextKey('LOC_TWO')", "1:true"},
        {"Locale.HasTextKey('LOC_NONE')", "1:false"},
        {"Locale.ToNumber(1234.5)", "1:1,234.5"},
        {"Locale.ToNumber(1234.5, '#,##0.00')", "1:1,234.50"},
        {"Locale.ToNumber(1, 'a', 'b')", "0:nil"},
        {"Locale.ToNumber(1, string.rep('0', 200))", "0:nil"},
        {"Locale.ToPercent(0.25)", "1:25%"},
        {"Locale.ToRomanNumeral(14)", "1:XIV"},
        {"Locale.ToSpellout(42)", "1:forty-two"},
        {"Locale.ToOrdinal(2)", "1:2nd"},
        {"Locale.ToOrdinal('x')", "1:0th"},
        {"Locale.ToUpper('stra\\195\\159e')", "1:STRASSE"},
        {"Locale.ToLower('MiXed')", "1:mixed"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
    // The argument error names the position.
    EXPECT_EQ(Call("select(2, pcall(Locale.Lookup, 'LOC_TWO', 'a', nil))"),
              "1:bad argument #3 to '?' (Argument must be [boolean, number, or string].)");

    // The dictionary's languages, seen from German.
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, connection, "de_DE", false, nullptr));
    // The language has just been switched to German on the same connection. What follows tells the
    // current language from an explicitly named one: Lookup now answers in German, while
    // LookupLanguage and GetLanguageDisplayName follow the language they are given.
    const struct
    {
        // Bundle packs a key's texts for its languages into JSON, and LookupBundle picks one from
        // it. LOC_COUNT has no German text, so its bundle yields the English one, with the place
        // still unfilled. A bundle may also carry a key the database does not know. LookupLanguage
        // raises for a table argument, which Lookup accepts.
        const char* call;
        const char* expected;
    } languages[] = {
        {"Locale.GetLanguages()[1].Locale .. ',' .. Locale.GetLanguages()[3].Locale .. ',' .. #Locale.GetLanguages()",
         "1:en_US,sv_SE,3"},
        {"Locale.GetLanguages()[1].Name", "1:Englisch (Vereinigte Staaten)"},
        {"Locale.GetCurrentLanguage().Type .. '|' .. Locale.GetCurrentLanguage().DisplayName",
         "1:de_DE|Deutsch (Deutschland)"},
        {"Locale.GetLanguageDisplayName('de_DE', 'en_US')", "1:German (Germany)"},
        {"Locale.GetLanguageDisplayName('not a type', 'en_US')", "0:nil"},
        {"Locale.Lookup('LOC_TWO', 'a', 'b')", "1:a und b"},
        {"Locale.LookupLanguage('en_US', 'LOC_TWO', 'a', 'b')", "1:a and b"},
        {"select(2, pcall(Locale.LookupLanguage, 'xx_XX', 'LOC_TWO'))", "1:Language xx_XX not found."},
        {"Locale.LookupLanguage('en_US', 'LOC_TWO', {Value = 1})", "error"},
        {"Locale.Compare('z', '\\195\\164')", "1:1"},
        {"Locale.Bundle('LOC_TWO')", "1:{\"LOC_TWO\":[{\"locale\":\"en_US\",\"text\":\"{1} and {2}\"},"
                                     "{\"locale\":\"de_DE\",\"text\":\"{1} und {2}\"}]}"},
        {"Locale.Bundle('LOC_NONE')", "0:nil"},
        {"select(2, pcall(Locale.Bundle))", "1:Error: expected Text Key"},
        {"Locale.LookupBundle(Locale.Bundle('LOC_COUNT'))", "1:{Count} items"},
        {"Locale.LookupBundle('{\"LOC_NONE\":[{\"locale\":\"de_DE\",\"text\":\"Hallo\"}]}')", "1:Hallo"},
        {"Locale.LookupBundle('not a bundle')", "0:nil"},
        {"select(2, pcall(Locale.LookupBundle))", "1:Error: expected Bundle"},
        {"#Locale.GetAudioLanguages()", "1:0"}, // no application database here
    };
    for (const auto& entry : languages)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
    // The same two texts are compared again under Swedish rules. There the letter U+00E4 sorts
    // after z, so the result turns from 1 in German to -1.
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, connection, "sv_SE", false, nullptr));
    EXPECT_EQ(Call("Locale.Compare('z', '\\195\\164')"), "1:-1");

    // Hostile texts (texts come from mod databases) and arguments render as written.
    ASSERT_TRUE(connection->ExecuteScript(
        "INSERT INTO LocalizedText VALUES ('en_US','LOC_H1','a {1'), ('en_US','LOC_H2','{999}{1:'),"
        " ('en_US','LOC_H3','{1 : nosuch}|{Name}'), ('en_US','LOC_H4','\xC3{1}\xFF');"));
    // Initialized again after the insert and back in English, the language under which the new
    // rows were stored.
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, connection, "en_US", false, nullptr));
    const struct
    {
        // An unclosed brace, a number without an argument and an unknown name stay in the text as
        // they are, while an unknown format after a valid number is ignored and the argument still
        // goes in. Bytes that are not UTF-8 come out as U+FFFD, the three bytes EF BF BD.
        const char* call;
        // The long row: 1048576 letters, 5 characters of ' and ' and the final 'z' make 1048582.
        // With 1000 arguments just the first two have a place, so the text is '1 and 2', 7
        // characters long.
        const char* expected;
    } hostile[] = {
        {"Locale.Lookup('LOC_H1', 'x')", "1:a {1"},
        {"Locale.Lookup('LOC_H2', 'x')", "1:{999}{1:"},
        {"Locale.Lookup('LOC_H3', 'x')", "1:x|{Name}"},
        {"Locale.Lookup('LOC_H4', 'x')", "1:\xEF\xBF\xBDx\xEF\xBF\xBD"},
        {"#Locale.Lookup('LOC_TWO', string.rep('y', 1048576), 'z')", "1:1048582"},
        {"#Locale.Lookup('LOC_TWO', unpack((function() local t = {} for i = 1, 1000 do t[i] = i end return t end)()))",
         "1:7"},
        {"Locale.ToNumber(5, string.rep('#', 110))", "1:5"},
    };
    for (const auto& entry : hostile)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
    // Localization was given the connection, so it is shut down before the connection is released.
    // The two calls after it show what scripts get without a language: Compare raises, and the
    // current language is an empty table.
    Localization::Shutdown();
    EXPECT_EQ(Call("select(2, pcall(Locale.Compare, 'a', 'b'))"), "1:Could not compare strings.");
    // next() on an empty table returns a single nil, hence a count of 1 here and not 0.
    EXPECT_EQ(Call("next(Locale.GetCurrentLanguage())"), "1:nil");
    // The connection goes back before the database layer that created it is shut down.
    connection->Release();
    Database::Shutdown();
}

// Contexts made and destroyed one after another, each using every library (the leak check of
// the sanitizer build runs when the process ends).
TEST_F(ScriptLibraryTest, ContextsUsingEveryLibraryComeAndGo)
{
    App::Vlq6App app;
    ASSERT_TRUE(app.SetupAchievements());
    for (int i = 0; i < 20; ++i)
    {
        // Owned by one pass of the loop. The lock taken further down is declared later and so is
        // released first, before the context is destroyed.
        std::unique_ptr<LuaSystem::LuaThread> context(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(context.get());
        // The pieces join in order: 'b.txt', 'bc', the composed text, '2', the achievement's name,
        // then -3 for the team target, 0 languages, 0 actions, nil for the option, 0, false, 1
        // mod, false, a ping of -1 and false. The extra parentheses around GetAppOption force
        // exactly one value, since tostring() raises when it gets none.
        ASSERT_TRUE(LuaSystem::RunString(
            context->GetThread(),
            "r = Path.GetFileName('a/b.txt') .. Locale.SubString('abc', 2) .. Locale.Compose('LOC_A', 1) .. "
            "tostring(Locale.ToNumber(2)) .. Achievements.GetAchievementName(Achievements.GetAchievementHash("
            "'ACH_QUIET_YEAR')) .. ChatTargetTypes.CHATTARGET_TEAM .. #Locale.GetLanguages() .. "
            "Input.GetActionCount() .. tostring((Options.GetAppOption('Video', 'RenderWidth'))) .. "
            "Options.IsMultiNodeGPU() .. tostring(Modding.IsModInstalled('m')) .. "
            "#Modding.GetModsFromConfigurationString('{\"mods\": [{\"modid\": \"m\", \"version\": \"1\", "
            "\"title\": \"M\"}]}') .. tostring(Network.IsHost()) .. Network.GetPingTime(1) .. "
            "tostring(Matchmaking.IsRefreshingGameList())"))
            << i;
        // The handler changes the global r of its own context, so the event's effect can be read
        // at the end of the same text.
        ASSERT_TRUE(LuaSystem::RunString(context->GetThread(), "LuaEvents.Tick.Add(function(n) r = r .. n end)"));
        // The list belongs to this loop: it is created with room for one value, filled, lent to
        // the event call and deleted right after it.
        TypedDataVariantParameters* list = TypedDataVariantParameters::Create(1);
        ASSERT_NE(list, nullptr);
        list->PushInt(i);
        // The event is raised on the system, not on the context. The single number expected at the
        // end of r shows that this context's handler ran exactly once, even after earlier passes
        // registered handlers of their own.
        m_pSystem->CallLuaEvent("Tick", list);
        TypedDataVariantParameters::Delete(list);
        LuaSystem::ScopedLock lock;
        lua_getglobal(context->GetThread(), "r");
        EXPECT_EQ(std::string(lua_tostring(context->GetThread(), -1)),
                  "b.txtbc{LOC_A << 1.000000}2ACH_QUIET_YEAR-300nil0false1false-1false" + std::to_string(i));
        lua_pop(context->GetThread(), 1);
    }
}

TEST_F(ScriptLibraryTest, InputExposesTheBindingStore)
{
    // These run before an application object exists, and each then returns no value instead of
    // raising.
    const std::vector<std::string> before = {"Input.GetActionCount()", "Input.GetActiveContext()",
                                             "Input.HasGesture(1)", "Input.PopContext()"};
    for (const std::string& call : before)
        EXPECT_EQ(Call(call), "0:nil") << "no application: " << call;

    App::Vlq6App app;
    App::InputBindings& bindings = app.GetInputBindings();
    App::RegisterDefaultActions(bindings);
    // Taken from the store and not written as a number, so that a new default action does not
    // break the test. The ids below are looked up for the same reason.
    const std::string count = std::to_string(bindings.GetActionCount());
    int32_t techTree = 0;
    int32_t religion = 0;
    ASSERT_TRUE(bindings.GetActionIdByIdentifier("ToggleTechTree", techTree));
    ASSERT_TRUE(bindings.GetActionIdByIdentifier("ToggleReligion", religion));
    int32_t firstId = -1;
    ASSERT_TRUE(bindings.GetActionIdByIndex(0, firstId));
    const std::string tech = std::to_string(techTree);
    const std::string rel = std::to_string(religion);
    // A recorded T (the tech tree's default key).
    EXPECT_EQ(Call("Input.BeginRecordingGestures()"), "0:nil");
    // Recording has to be on before the key event below, otherwise the event would leave nothing
    // to bind.
    EXPECT_EQ(Call("Input.IsRecordingGestures()"), "1:true");
    // The release of T as the window reports it, through the store's key tracker.
    AppHost::HostEventKeyUp release{};
    release.type = AppHost::HostEventType::KeyUp;
    // The event carries its own size in bytes, which is filled in here along with the type and the
    // key.
    release.size = static_cast<int32_t>(sizeof release);
    release.keyCode = AppHost::KEY_T;
    // The release alone is enough to record a gesture: no key press is sent, and the table below
    // still finds one recorded gesture.
    EXPECT_TRUE(bindings.GetKeyStateTracker().HandleEvent(release));
    const struct
    {
        // The rows form one sequence and cannot be reordered: binding, clearing and the context
        // stack each build on what the rows before them left. Action indexes run from 0 to the
        // count less one, and slots from 0 to 2.
        std::string call;
        // A mask half is a signed 32-bit number: 2147483648, which is 2^31, comes back as
        // -2147483648, and 2.7 is cut to 2. SetActiveContext(16) leaves one entry on the stack, so
        // although two contexts were pushed before it, just one pop succeeds afterwards.
        std::string expected;
    } cases[] = {
        {"Input.GetActionCount()", "1:" + count},
        {"Input.GetActionId('ToggleTechTree')", "1:" + tech},
        {"Input.GetActionId(0)", "1:" + std::to_string(firstId)},
        {"Input.GetActionId(" + count + ")", "0:nil"},
        {"Input.GetActionId(-1)", "0:nil"},
        {"Input.GetActionId({})", "0:nil"},
        {"Input.GetActionName(" + tech + ")", "1:LOC_OPTIONS_HOTKEY_UI_TECH"},
        {"Input.GetActionDescription(" + tech + ")", "1:LOC_OPTIONS_HOTKEY_UI_TECH_HELP"},
        {"Input.GetActionCategory(" + tech + ")", "1:LOC_OPTIONS_HOTKEY_CATEGORY_UI"},
        {"Input.GetActionName(99999)", "1:nil"},
        {"table.concat({Input.GetActionContext(" + tech + ")}, ',')", "1:16,0"},
        {"table.concat({Input.GetActionContext(99999)}, ',')", "1:0,0"},
        {"Input.GetRecordedGestureCount()", "1:1"},
        {"Input.HasGesture(" + tech + ", 0)", "1:true"},
        // Recorded index equal to the count or negative, slot 3 or negative: nothing happens.
        {"Input.BindAction(" + rel + ", 1, 1)", "1:false"},
        {"Input.BindAction(" + rel + ", 1, -1)", "1:false"},
        {"Input.BindAction(" + rel + ", 3, 0)", "1:false"},
        {"Input.BindAction(" + rel + ", -1, 0)", "1:false"},
        {"Input.HasGesture(" + tech + ", 0)", "1:true"},
        // The same mask (16): binding T to the religion screen takes it from the tech tree.
        {"Input.BindAction(" + rel + ", 1, 0)", "1:true"},
        {"Input.HasGesture(" + tech + ", 0)", "1:false"},
        {"Input.HasGesture(" + rel + ")", "1:true"},
        {"Input.HasGesture(" + rel + ", 1)", "1:true"},
        {"Input.HasGesture(" + rel + ", -1)", "1:false"},
        {"Input.HasGesture(" + rel + ", 1, 2)", "1:false"},
        {"Input.ClearGesture(" + rel + ", -1)", "0:nil"},
        {"Input.HasGesture(" + rel + ", 1)", "1:true"},
        {"Input.ClearGestures(" + rel + ")", "0:nil"},
        {"Input.HasGesture(" + rel + ")", "1:false"},
        {"Input.BindAction(99999, 0, 0)", "1:false"},
        {"Input.BindAction()", "error"},
        // The context stack, masks as two signed halves.
        {"table.concat({Input.GetActiveContext()}, ',')", "1:0,0"},
        {"Input.PushActiveContext(1, 1)", "0:nil"},
        {"table.concat({Input.GetActiveContext()}, ',')", "1:1,1"},
        {"Input.PopContext()", "1:true"},
        {"table.concat({Input.GetActiveContext()}, ',')", "1:0,0"},
        {"Input.PopContext()", "1:false"},
        {"Input.PushActiveContext(-2147483648, 2147483648)", "0:nil"},
        {"table.concat({Input.GetActiveContext()}, ',')", "1:-2147483648,-2147483648"},
        {"Input.PushActiveContext(2147483648)", "0:nil"},
        {"table.concat({Input.GetActiveContext()}, ',')", "1:-2147483648,0"},
        {"Input.SetActiveContext(16)", "0:nil"},
        {"Input.PopContext()", "1:true"},
        {"Input.PopContext()", "1:false"},
        {"Input.SetActionContext(" + rel + ", 2.7, 1)", "0:nil"},
        {"table.concat({Input.GetActionContext(" + rel + ")}, ',')", "1:2,1"},
        {"Input.StopRecordingGestures()", "0:nil"},
        {"Input.IsRecordingGestures()", "1:false"},
        {"Input.ClearRecordedGestures()", "0:nil"},
        {"Input.GetRecordedGestureCount()", "1:0"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
}
} // namespace ServiceLibrariesTests
