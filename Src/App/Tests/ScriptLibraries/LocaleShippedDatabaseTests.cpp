// The "Locale" library's language lists over the shipped localization database, opened as the
// application's start-up opens it, against what the sqlite3 shell selects from the same file.
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"
#include "App/Vlq6App.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace LocaleShippedDatabaseTests
{
// The shell's rows of one query, one text per line.
std::vector<std::string> ShellRows(const std::string& database, const char* query)
{
    // The query sits in single quotes for the shell, so it must not contain any itself. The
    // separator is one space because the Lua chunk joins its two columns the same way.
    const std::string command = "sqlite3 -separator ' ' '" + database + "' '" + query + "'";
    std::vector<std::string> rows;
    FILE* shell = popen(command.c_str(), "r");
    // A shell that cannot start gives an empty list, which the test rejects before comparing
    // anything.
    if (!shell)
        return rows;
    char line[256];
    // One read takes at most 255 characters, so a longer row would arrive as two entries. Cutting
    // at the newline also works for a last line that has none.
    while (std::fgets(line, sizeof line, shell))
        rows.emplace_back(line, std::strcspn(line, "\n"));
    pclose(shell);
    return rows;
}

class LocaleShippedDatabaseTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        ASSERT_NE(getcwd(m_SavedFolder, sizeof m_SavedFolder), nullptr);
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
        // The working folder belongs to the whole process, so it is saved first and TearDown has
        // to restore it for the tests that follow.
        ASSERT_EQ(chdir(program.parent_path().c_str()), 0);
        // A program in /r/out/bin gives /r/Assets/Text/Localization.sqlite. The path is absolute,
        // so the sqlite3 shell finds the file from any folder.
        m_Database = (program.parent_path() / "../../Assets/Text/Localization.sqlite").lexically_normal().string();
        ASSERT_TRUE(m_pApp->SetupDatabase());
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
    }
    void TearDown() override
    {
        // The context goes before the system that created it, the reverse of SetUp.
        m_pContext.reset();
        App::AppLuaScriptSystem::Delete();
        m_pApp->ReleaseDatabases();
        EXPECT_EQ(chdir(m_SavedFolder), 0);
        GameCoreFixture::TearDown();
    }

    // The lines a chunk leaves in the global "rows" (a list of texts).
    std::vector<std::string> Rows(const std::string& code)
    {
        std::vector<std::string> rows;
        lua_State* thread = m_pContext->GetThread();
        // The fresh table keeps rows of an earlier call out of this one. A chunk that fails gives
        // the single text "(error)", which the comparison then shows.
        if (!LuaSystem::RunString(thread, ("rows = {} " + code).c_str()))
            return {"(error)"};
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "rows");
        // Lua lists start at 1, and the first entry that is not text, normally the nil after the
        // last one, ends the loop.
        for (int i = 1;; ++i)
        {
            lua_rawgeti(thread, -1, i);
            const char* text = lua_tostring(thread, -1);
            // The text stays valid after the pop because the table still refers to the string.
            // This holds only for string entries: a number would be converted in its stack slot
            // alone, so chunks must store strings.
            lua_pop(thread, 1);
            if (!text)
                break;
            rows.emplace_back(text);
        }
        lua_pop(thread, 1);
        return rows;
    }

    char m_SavedFolder[4096] = {};
    std::string m_Database;
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
};

TEST_F(LocaleShippedDatabaseTest, AudioLanguagesAreTheShippedRowsWithoutNullLocales)
{
    // The lists are compared position by position, so the library has to return its rows in this
    // query's order.
    const std::vector<std::string> expected =
        ShellRows(m_Database, "SELECT AudioLanguage, Locale FROM AudioLanguages WHERE AudioLanguage IS NOT "
                              "NULL AND Locale IS NOT NULL "
                              "ORDER BY AudioLanguage");
    ASSERT_FALSE(expected.empty());
    const std::vector<std::string> all = ShellRows(m_Database, "SELECT count(*) FROM AudioLanguages");
    ASSERT_EQ(all.size(), 1u);
    // The shipped table holds a row the library must skip.
    EXPECT_GT(std::stoul(all[0]), expected.size());
    EXPECT_EQ(Rows("for i, t in ipairs(Locale.GetAudioLanguages()) do rows[i] = t.AudioLanguage .. ' ' .. t.Locale "
                   "end"),
              expected);
    // Counting with pairs and comparing with the length finds holes: entries at 1, 2 and 4 count
    // as 3, while the length operator may answer only 2 or 4.
    EXPECT_EQ(Rows("local l = Locale.GetAudioLanguages() local n = 0 for _ in pairs(l) do n = n + 1 end "
                   "rows[1] = tostring(n == #l)"),
              std::vector<std::string>{"true"});
}
} // namespace LocaleShippedDatabaseTests
