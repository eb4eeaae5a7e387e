// The application's UI manager: font style sheet from the localization database, the colour
// atlas's hot reload, the whole-UI shortcuts, languages, catalog redirection and the
// context pool.
#include "App/AppUIManager.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/Tests/ScriptTestSupport.h"
#include "App/UI/AppLocalizedString.h"
#include "AppHost/Config.h"
#include "Database/Database.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "KilnUI/Context.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Managers/TouchManager.h"
#include "KilnUI/Managers/TutorialManager.h"
#include "Localization/Localization.h"
#include "LuaSystem/Exposure/RegistrationCallbacks.h"
#include "LuaSystem/LuaThread.h"
#include "Platform/Utf.h"
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Render/UIQuad.h"
#include "Window/Cursors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Runs an AppUIManager against real temporary files, SQLite databases, cursor fixtures and Lua
// threads. Small helpers build the surroundings, and the tests then drive the manager through its
// public calls and read the outcome back from it or from the framework's statics. The global
// manager, the catalogs, the cursors, the localization and the working directory are shared by the
// whole process, so a test that changes one puts it back before its own objects go. Two tests take
// their expected answers from the sqlite3 and lua5.1 programs, which must be on the path.
struct UIManagerTempDir
{
    fs::path path;
    UIManagerTempDir()
    {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/appuimanagerXXXXXX";
        path = mkdtemp(pattern);
    }
    ~UIManagerTempDir()
    {
        // The overload with an error code does not throw. An exception leaving a destructor would
        // end the whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Creates the missing parent folders and replaces whatever the file held. The stream is a
// temporary that closes at the end of its statement, so the text is on disk and the file's time
// can be changed as soon as this returns.
void WriteUIManagerFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Narrow(const char16_t* text)
{
    return Platform::Utf16ToUtf8(text);
}

// A localization database built from SQL text; null SQL leaves it empty.
struct LocalizationFixture
{
    Database::IDatabaseConnection1* connection = nullptr;
    // Opens the database read-write and creates it if needed, in memory unless a file is named.
    // The checks here are EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow; hence the test for a null connection before the script runs.
    explicit LocalizationFixture(const char* sql, const char* file = ":memory:")
    {
        EXPECT_TRUE(Database::Initialize());
        connection = Database::CreateConnection(file, Database::kReadWrite | Database::kCreate, nullptr);
        EXPECT_NE(connection, nullptr);
        if (connection && sql)
        {
            EXPECT_TRUE(connection->ExecuteScript(sql));
        }
    }
    ~LocalizationFixture()
    {
        // The connection goes back before the database layer shuts down. Managers declared after
        // the fixture are destroyed before this runs.
        if (connection)
            connection->Release();
        Database::Shutdown();
    }
};

constexpr const char* kFontSheetsSql =
    "CREATE TABLE FontStyleSheets(Language TEXT PRIMARY KEY, StyleSheet TEXT, DefaultFont TEXT);"
    "INSERT INTO FontStyleSheets VALUES('fr_FR', 'Sheet_Latin.xml', 'Plain Serif.ttf');";

// Returns the address of the Config it was given, so the call can stand inside the manager's
// constructor arguments. A null language adds no option at all, which is how a test gets the case
// of a missing setting.
AppHost::Config* LanguageOptions(AppHost::Config& options, const char* display)
{
    if (display)
        options.AddString("Language", "DisplayLanguage", display, "");
    return &options;
}
} // namespace

TEST(AppUIManagerFonts, StyleSheetAndFontComeFromTheDisplayLanguagesRowOrTheBuiltInPair)
{
    struct Case
    {
        const char* name;
        const char* sql; // null: no connection
        const char* language;
        const char* sheet;
        const char* font;
    };
    // The table holds a row for fr_FR only. That language with a connection gives the row's pair;
    // an unknown language, no connection, no table or no language option each give the built-in
    // pair, and both names change together.
    const Case cases[] = {
        {"row", kFontSheetsSql, "fr_FR", "Sheet_Latin.xml", "Plain Serif.ttf"},
        {"no row", kFontSheetsSql, "xx_XX", "Vlq6_FontStyles_EFIGS.xml", "HelveticaNeue.ttf"},
        {"no connection", nullptr, "fr_FR", "Vlq6_FontStyles_EFIGS.xml", "HelveticaNeue.ttf"},
        {"no table", "CREATE TABLE Other(x);", "fr_FR", "Vlq6_FontStyles_EFIGS.xml", "HelveticaNeue.ttf"},
        {"no language option", kFontSheetsSql, nullptr, "Vlq6_FontStyles_EFIGS.xml", "HelveticaNeue.ttf"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The database is opened even for the case without a connection, where only the manager is
        // given null. The query count at the end of the loop can therefore be read in every case.
        LocalizationFixture database(test.sql ? test.sql : "");
        AppHost::Config options;
        App::AppUIManager manager(LanguageOptions(options, test.language));
        manager.SetLocalizationConnection(test.sql ? database.connection : nullptr);
        manager.LoadFontStyleSheet();
        EXPECT_EQ(Narrow(manager.GetStyleSheetName()), test.sheet);
        EXPECT_EQ(Narrow(manager.GetDefaultFontName()), test.font);
        // LoadFontStyleSheet also hands the font to TextControl, whose default is static. The
        // tests that call SelectFontStyleSheet look at the manager's two names only.
        EXPECT_EQ(KilnUI::TextControl::GetDefaultFont(), test.font);
        // The statement was finalised on every path.
        EXPECT_EQ(database.connection->GetOutstandingQueryCount(), 0);
    }
}

TEST(AppUIManagerFonts, TheRowMatchesTheSqliteShellsAnswer)
{
    // The database is a file here, not in memory, because a second process has to read it.
    UIManagerTempDir dir;
    const std::string file = (dir.path / "Localization.sqlite").string();
    std::string sheet, font;
    {
        // The inner block ends the manager and the connection before the shell opens the file. The
        // two names are copied out first, since the manager that holds them is gone by then.
        LocalizationFixture database(kFontSheetsSql, file.c_str());
        AppHost::Config options;
        App::AppUIManager manager(LanguageOptions(options, "fr_FR"));
        manager.SetLocalizationConnection(database.connection);
        manager.SelectFontStyleSheet();
        sheet = Narrow(manager.GetStyleSheetName());
        font = Narrow(manager.GetDefaultFontName());
    }
    // The separator matches the one used to join the two names below, so the shell should print
    // Sheet_Latin.xml|Plain Serif.ttf as one line.
    const std::string command = "sqlite3 -separator '|' '" + file +
                                "' \"SELECT StyleSheet, DefaultFont from FontStyleSheets where Language = 'fr_FR' "
                                "LIMIT 1\"";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    std::string expected = line;
    // fgets keeps the line end, which the joined names do not have.
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
        expected.pop_back();
    EXPECT_EQ(sheet + "|" + font, expected);
}

TEST(AppUIManagerFonts, ALongNameIsCutAtACodePoint)
{
    // 258 'a' then U+1F600 (a surrogate pair at units 258 and 259): the pair does not fit.
    std::string longName(258, 'a');
    // These four UTF-8 bytes are one code point, which becomes two UTF-16 units. The length limit
    // is counted in units after the conversion, not in bytes.
    longName += "\xF0\x9F\x98\x80";
    longName += std::string(40, 'b');
    const std::string sql = "CREATE TABLE FontStyleSheets(Language, StyleSheet, DefaultFont);"
                            "INSERT INTO FontStyleSheets VALUES('fr_FR', '" +
                            longName + "', '" + std::string(300, 'c') + "');";
    LocalizationFixture database(sql.c_str());
    AppHost::Config options;
    App::AppUIManager manager(LanguageOptions(options, "fr_FR"));
    manager.SetLocalizationConnection(database.connection);
    manager.SelectFontStyleSheet();
    // Both names hold at most 259 units, which makes 260 with the terminator. The sheet stops at
    // 258, because a 259th unit would be the first half of the surrogate pair. The font's 300
    // letters have no such boundary and fill all 259.
    EXPECT_EQ(std::u16string(manager.GetStyleSheetName()), std::u16string(258, u'a'));
    EXPECT_EQ(std::u16string(manager.GetDefaultFontName()), std::u16string(259, u'c'));
}

TEST(AppUIManagerAtlas, AnEditedAtlasReloadsAndABrokenOneKeepsTheColours)
{
    // The manager's relative asset paths resolve from two folders below the tree.
    UIManagerTempDir dir;
    const fs::path run = dir.path / "Bin" / "Linux";
    fs::create_directories(run);
    const fs::path atlas = dir.path / "Assets" / "UI" / "Vlq6_ColorAtlas.xml";
    WriteUIManagerFile(atlas, "<ColorAtlas><Color Name=\"Moss\" Color=\"10,20,30,255\"/></ColorAtlas>");
    WriteUIManagerFile(dir.path / "Assets" / "UI" / "Vlq6_TutorialOverlay.xml",
                       "<Context Name=\"TutorialOverlay\"><Container ID=\"Dim\"/></Context>");
    // The manager resolves its asset paths from the working directory, which belongs to the whole
    // process. It is remembered here and put back after the manager's block has ended.
    const fs::path previous = fs::current_path();
    fs::current_path(run);
    {
        AppHost::Config options;
        App::AppUIManager manager(&options);
        // Global, as the application's is while its styles load: the overlay layout builds
        // through it.
        KilnUI::KilnUI_UIManager::SetGlobal(&manager);
        manager.SetLocalizationConnection(nullptr);
        manager.InitializeStyles();
        uint32_t color = 0;
        // The third argument is the length of the name, four letters for Moss.
        const bool moss = manager.GetColors().GetColorByName("Moss", 4, color);
        // The tutorial overlay layout was built by the tutorial manager (and is watched too).
        KilnUI::ContextBase* overlay = manager.GetTutorialManager().GetOverlay();
        const bool dim = overlay && overlay->InternalLookUpControl("Dim");
        // The results are kept in locals and the global is cleared before the first ASSERT. A
        // failed ASSERT returns from the test, and the global would then point at a destroyed
        // manager.
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        ASSERT_TRUE(moss);
        EXPECT_TRUE(dim);
        // One watch is for the atlas and one for the overlay layout; the count after Shutdown
        // relies on this.
        EXPECT_EQ(manager.GetWatchCount(), 2u);

        // Moves the file's time five seconds past the write, so it differs clearly from that of
        // the loaded file even where the file system keeps coarse times.
        auto edit = [&](const std::string& text) {
            WriteUIManagerFile(atlas, text);
            fs::last_write_time(atlas, fs::last_write_time(atlas) + std::chrono::seconds(5));
        };
        // Polls until the colour appears, calling UpdateWatcher each round because that call is
        // what carries a change into the manager. With 10 ms between tries, 300 tries wait about
        // three seconds and 30 about a third of a second.
        auto waitFor = [&](const char* name, int tries) {
            uint32_t found = 0;
            for (int i = 0; i < tries; ++i)
            {
                manager.UpdateWatcher();
                if (manager.GetColors().GetColorByName(name, std::char_traits<char>::length(name), found))
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return false;
        };
        edit("<ColorAtlas><Color Name=\"Fern\" Color=\"1,2,3,255\"/></ColorAtlas>");
        ASSERT_TRUE(waitFor("Fern", 300));
        // A reload replaces the whole set of colours and does not merge: Moss was in the first
        // file only, so it must be gone once Fern is found.
        EXPECT_FALSE(manager.GetColors().GetColorByName("Moss", 4, color));
        EXPECT_FALSE(manager.IsHotLoad());

        // Half-written and emptied files keep the colours there are.
        for (const char* broken : {"<ColorAtlas><Color Name=\"Ri", ""})
        {
            edit(broken);
            // The handler is called directly because a rejected file leaves nothing to wait for.
            // Fern must survive, and the hot-load mark must be down again although the load
            // failed.
            manager.OnColorAtlasChanged(Platform::Utf8ToUtf16(atlas.string()).c_str());
            EXPECT_TRUE(manager.GetColors().GetColorByName("Fern", 4, color));
            EXPECT_FALSE(manager.IsHotLoad());
        }

        // After shut-down a change reaches nothing: the atlas watch is gone (the overlay
        // layout keeps its own until the tutorial manager goes with the manager).
        manager.Shutdown();
        EXPECT_EQ(manager.GetWatchCount(), 1u);
        edit("<ColorAtlas><Color Name=\"Late\" Color=\"1,2,3,255\"/></ColorAtlas>");
        // This wait is expected to run out, so it is kept short; a longer one would only slow the
        // test.
        EXPECT_FALSE(waitFor("Late", 30));
    }
    // The manager is gone by now. Going back also takes the process out of the temporary tree
    // before that tree is removed at the end of the test.
    fs::current_path(previous);
}

TEST(AppUIManagerInput, ShortcutsToggleTheWholeUIAndOtherKeysReachTheBase)
{
    AppHost::Config options;
    App::AppUIManager manager(&options);
    int reached = 0;
    struct Counter
    {
        int* count;
        // Returning false leaves the input unhandled, so counting does not change what happens to
        // the key. The count shows whether the base manager's input path was entered at all.
        bool Offer(const KilnUI::InputStruct&)
        {
            ++*count;
            return false;
        }
    } counter{&reached};
    manager.AddInputPreProcessor(KilnUI::KilnUI_UIManager::InputDelegate::Bind<&Counter::Offer>(&counter));
    using IS = KilnUI::InputStruct;
    constexpr uint8_t kDown = 0, kUp = 1;
    constexpr uint32_t kH = 8, kEscape = 103;
    struct Case
    {
        const char* name;
        bool hiddenBefore;
        uint8_t type;
        uint32_t key;
        uint8_t flags;
        bool consumed;
        bool hiddenAfter;
    };
    // Hiding toggles on the key's release with shift and alt held. Control held as well changes
    // nothing, so the two flags are looked for and not compared exactly. Escape acts only while
    // the UI is hidden; when it is shown, the key passes on so that other code can use it.
    const Case cases[] = {
        {"shift alt H hides", false, kUp, kH, IS::kShift | IS::kAlt, true, true},
        {"shift alt H shows", true, kUp, kH, IS::kShift | IS::kAlt, true, false},
        {"ctrl shift alt H", false, kUp, kH, IS::kShift | IS::kAlt | IS::kControl, true, true},
        {"shift H", false, kUp, kH, IS::kShift, false, false},
        {"alt H", false, kUp, kH, IS::kAlt, false, false},
        {"key-down shift alt H", false, kDown, kH, IS::kShift | IS::kAlt, false, false},
        {"escape shows", true, kUp, kEscape, 0, true, false},
        {"escape when shown", false, kUp, kEscape, 0, false, false},
        {"escape key-down when hidden", true, kDown, kEscape, 0, false, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // One manager serves all the rows, so the starting state is set and the count cleared for
        // each.
        manager.HideAll(test.hiddenBefore);
        reached = 0;
        const bool taken = manager.ProcessInput(IS::Key(test.type, test.key, test.flags));
        // The return value is checked for the consumed keys only. For the others it depends on the
        // base manager, and the count of one is the proof that the key got there.
        if (test.consumed)
        {
            EXPECT_TRUE(taken);
        }
        EXPECT_EQ(reached, test.consumed ? 0 : 1);
        EXPECT_EQ(manager.IsHideAll(), test.hiddenAfter);
    }
}

TEST(AppUIManagerLanguages, SubtitlesAudioLanguageAndLocalizedText)
{
    {
        AppHost::Config options;
        // Subtitles are switched off in the options, so the true answer below can only come from
        // the display language. German under the same option gives false.
        options.AddInt("Language", "EnableSubtitles", 0, "");
        App::AppUIManager manager(&options);
        // The touch manager gets the application's setting and gesture bit at construction.
        ASSERT_NE(manager.GetTouchManager(), nullptr);
        EXPECT_TRUE(manager.GetTouchManager()->GetAppSetting());
        EXPECT_EQ(manager.GetTouchManager()->GetGestureFlags(), 9u | 4u);
        // The match ignores the unusual letter case of this language code.
        KilnUI::KilnUI_UIManager::SetDisplayLanguageForTests("PT_br");
        EXPECT_TRUE(manager.SubtitlesNeeded());
        KilnUI::KilnUI_UIManager::SetDisplayLanguageForTests("de_DE");
        EXPECT_FALSE(manager.SubtitlesNeeded());
        // The display language is static and would carry over into later tests; null takes the
        // override away.
        KilnUI::KilnUI_UIManager::SetDisplayLanguageForTests(nullptr);
        EXPECT_EQ(manager.GetAudioLanguage(), nullptr);
        EXPECT_FALSE(manager.GetEnableDebugMenu());
    }
    AppHost::Config options;
    options.AddString("Language", "AudioLanguage", "French", "");
    options.AddInt("Debug", "EnableDebugMenu", 1, "");
    App::AppUIManager manager(&options);
    EXPECT_STREQ(manager.GetAudioLanguage(), "French");
    EXPECT_TRUE(manager.GetEnableDebugMenu());

    LocalizationFixture database("CREATE TABLE LocalizedText(Language TEXT, Tag TEXT, Text TEXT);"
                                 "INSERT INTO LocalizedText VALUES('en_US', 'LOC_GREETING', 'Hello {1}, {2} times');");
    // Localization reads from the fixture's connection, so it is shut down at the end of the test,
    // before the fixture releases that connection.
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, database.connection, "en_US", false, nullptr));
    {
        // The inner block makes sure that the strings are destroyed before Localization::Shutdown.
        KilnUI::LocalizedString greeting = manager.Localize("LOC_GREETING");
        EXPECT_STREQ(greeting.GetText(), "Hello {1}, {2} times");
        App::AppLocalizedString text(Localization::Lookup("LOC_GREETING"));
        // A null argument is refused and takes no place. The next one, friend, therefore fills
        // {1}, and the number 3 fills {2}.
        EXPECT_FALSE(text.AddArgument(static_cast<const char*>(nullptr)));
        EXPECT_TRUE(text.AddArgument("friend", 6));
        EXPECT_TRUE(text.AddArgument(int32_t{3}));
        EXPECT_STREQ(text.GetText(), "Hello friend, 3 times");
        // The tag exists, yet the UTF-16 overload gives an empty text; only the narrow overload
        // above looks the tag up.
        EXPECT_STREQ(manager.Localize(u"LOC_GREETING").GetText(), "");
    }
    Localization::Shutdown();
}

TEST(AppUIManagerFiles, ACatalogHitWinsUnlessItCannotKeepItsTerminator)
{
    UIManagerTempDir dir;
    WriteUIManagerFile(dir.path / "Deep" / "Panel.xml", "<Context/>");
    // The name tables are set up before the first catalog is made, and the test ends by shutting
    // the catalogs down, since they are shared by the process.
    FileSystem::CatalogManager::InitializeNameTables(0, 0, 0);
    FileSystem::CatalogManager::CreateBaseCatalog(Platform::Utf8ToUtf16(dir.path.string()).c_str());
    AppHost::Config options;
    App::AppUIManager manager(&options);
    char16_t found[260] = {};
    // The file lies in Deep and is named Panel.xml, yet the bare name in another letter case finds
    // it. The result serves as the expected path below.
    ASSERT_TRUE(FileSystem::CatalogManager::FindFile(u"panel.XML", found, 260));
    const std::u16string hit = found;

    char16_t out[260];
    // The folder in the request does not exist in the tree. The hit shows that the lookup goes by
    // the file name and drops the folder.
    ASSERT_TRUE(manager.RedirectFilePath(u"Some/panel.XML", out, 260));
    EXPECT_EQ(std::u16string(out), hit);
    // The catalog's path exactly fills the buffer: the name is kept as the framework keeps it.
    std::u16string exact(hit.size(), u'x');
    // The size passed is the path's own length, which leaves no room for the terminator. The
    // catalog's answer is given up as a whole and not cut short, and the nine letters of the
    // requested name are copied in its place.
    ASSERT_TRUE(manager.RedirectFilePath(u"panel.XML", exact.data(), hit.size()));
    EXPECT_EQ(std::u16string(exact.c_str()), u"panel.XML");
    // No catalog holds it: the framework's copy.
    ASSERT_TRUE(manager.RedirectFilePath(u"Missing.xml", out, 260));
    EXPECT_EQ(std::u16string(out), u"Missing.xml");
    FileSystem::CatalogManager::Shutdown();
}

TEST(AppUIManagerContexts, ADestroyedContextsBlockIsTakenNext)
{
    AppHost::Config options;
    App::AppUIManager manager(&options);
    KilnUI::KilnUI_UIManager::SetGlobal(&manager);
    KilnUI::UIObjectCache& cache = KilnUI::GetClassCache(KilnUI::CacheId::ContextBase);
    // The cache is shared by all contexts in the process, so the test compares with the counts it
    // found and not with zero.
    const uint32_t inUse = cache.GetNumInUse();
    KilnUI::ContextBase* first = manager.CreateContextBlock();
    ASSERT_NE(first, nullptr);
    const uint32_t created = cache.GetNumCreated();
    EXPECT_EQ(cache.GetNumInUse(), inUse + 1);
    first->DestroyControl();
    EXPECT_EQ(cache.GetNumInUse(), inUse);
    KilnUI::ContextBase* second = manager.CreateContextBlock();
    // The same address and an unchanged created count show that the block was reused and no new
    // one was made.
    EXPECT_EQ(second, first);
    EXPECT_EQ(cache.GetNumCreated(), created);
    // Destroyed so that the in-use count is back at its starting value before the refused request
    // is checked.
    second->DestroyControl();
    // Without an allowance the factory gives nothing and counts nothing.
    KilnUI::KilnUI_UIManager::SetContextBlockCapacity(0);
    EXPECT_EQ(manager.CreateContextBlock(), nullptr);
    EXPECT_EQ(cache.GetNumInUse(), inUse);
    // The capacity and the global manager are both static, so both are set back before the manager
    // is destroyed.
    KilnUI::KilnUI_UIManager::SetContextBlockCapacity(-1);
    KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
}

TEST(AppUIManagerCursors, CursorsLoadUnderIdsAndTheWindowShowsTheSelection)
{
    const std::string folder = std::string(AUREVANT_SOURCE_DIR) + "/Sdk/Window/Tests/Fixtures/Cursors/";
    auto fixture = [&](const char* name) { return Platform::Utf8ToUtf16(folder + name); };
    // Cursor state belongs to the process; it is cleared at both ends so that no test sees
    // another's cursor.
    Window::ResetCursorsForTests();
    AppHost::Config options;
    App::AppUIManager manager(&options);
    const Window::Handle window = 9;
    manager.SetWindow(window);
    constexpr uint32_t kOther = 0x1234;

    // Without a default nothing changes, but the previous id still comes back.
    EXPECT_EQ(manager.SelectUICursor(kOther), 0u);
    EXPECT_EQ(Window::GetCursor(), nullptr);

    // The default is animated and the other cursor is still, so IsAnimatedCursor is enough to tell
    // which one is on show.
    ASSERT_TRUE(manager.LoadUICursor(fixture("Valid.ani").c_str(), App::AppUIManager::kCursorNormal));
    ASSERT_TRUE(manager.LoadUICursor(fixture("Valid.cur").c_str(), kOther));
    // The answer is 0 and not kOther: the earlier call, made without a default, did not record its
    // id as the selection.
    EXPECT_EQ(manager.SelectUICursor(kOther), 0u);
    Window::CursorHandle other = Window::GetCursor();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(Window::IsAnimatedCursor(other));
    EXPECT_EQ(Window::GetClassCursor(window), other);

    // An id without a cursor shows the default, yet is remembered as the selection.
    EXPECT_EQ(manager.SelectUICursor(0x777), kOther);
    EXPECT_TRUE(Window::IsAnimatedCursor(Window::GetCursor()));
    // The return value proves that 0x777 was recorded although the default was on show. Selecting
    // kOther also brings the state back for the bad files.
    EXPECT_EQ(manager.SelectUICursor(kOther), 0x777u);

    // A bad file under an id destroys the id's cursor first.
    for (const char* hostile : {"TruncatedHeader.ani", "ChunkPastEnd.ani", "HugeFrames.ani", "EmptyFrameList.ani"})
    {
        SCOPED_TRACE(hostile);
        EXPECT_FALSE(manager.LoadUICursor(fixture(hostile).c_str(), kOther));
    }
    // The files were refused, and the cursor that had been loaded under this id is gone too, so
    // selecting it shows the animated default.
    manager.SelectUICursor(kOther);
    EXPECT_TRUE(Window::IsAnimatedCursor(Window::GetCursor()));
    Window::ResetCursorsForTests();
}

// The selected cursor's framework entry drives the world cursor's flip book: its frames side
// by side in one texture, one frame a step, at the mean of the file's frame times.
TEST(AppUIManagerCursors, TheWorldCursorsFlipBookShowsTheSelectedCursorsFrames)
{
    const std::string folder = std::string(AUREVANT_SOURCE_DIR) + "/Sdk/Window/Tests/Fixtures/Cursors/";
    auto fixture = [&](const char* name) { return Platform::Utf8ToUtf16(folder + name); };
    Window::ResetCursorsForTests();
    AppHost::Config options;
    App::AppUIManager manager(&options);
    manager.SetWindow(9);
    constexpr uint32_t kStill = 0x4321;
    ASSERT_TRUE(manager.LoadUICursor(fixture("Rated.ani").c_str(), App::AppUIManager::kCursorNormal));
    ASSERT_TRUE(manager.LoadUICursor(fixture("Valid.cur").c_str(), kStill));
    // The flag is set before StartupGame, which is the step that makes the world cursor.
    manager.flags |= KilnUI::KilnUI_UIManager::kFlagWorldCursor;
    manager.StartupGame();
    ASSERT_NE(manager.GetWorldCursor(), nullptr);
    manager.SelectUICursor(App::AppUIManager::kCursorNormal);
    auto* anim = static_cast<KilnUI::FlipAnim*>(manager.GetWorldCursorAnim());
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->GetQuad(), nullptr);
    const KilnUI::UITextureInfo* image = anim->GetQuad()->GetTexture();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 96u) << "three 32-pixel frames in a row";
    EXPECT_EQ(image->height, 32u);
    EXPECT_EQ(anim->GetSize().x, 32.0f);
    EXPECT_EQ(anim->GetOffset().x, -16.0f) << "the hot spot at the pointer";
    // Frames count from zero, so three frames end at 2.
    EXPECT_EQ(anim->GetLastFrame(), 2);
    EXPECT_EQ(anim->GetColumns(), 3);
    // Frames of 100, 500 and 133 ms: a mean of 244 ms.
    EXPECT_NEAR(anim->GetFramesPerSecond(), 3000.0f / (100 + 500 + 133), 0.01f);
    // The flip book steps through the frames in order as time passes.
    const struct
    {
        float seconds;
        int32_t frame;
    } steps[] = {{0.1f, 0}, {0.1f, 1}, {0.15f, 2}};
    for (const auto& step : steps)
    {
        anim->Update(step.seconds);
        EXPECT_EQ(anim->GetCurrentFrame(), step.frame);
    }
    // A still cursor has no flip book; a bad file under the animated id empties its entry.
    manager.SelectUICursor(kStill);
    EXPECT_EQ(manager.GetWorldCursorAnim(), nullptr);
    // The output to stderr is captured and discarded, because the load is meant to fail and its
    // message would only clutter the test log.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager.LoadUICursor(fixture("RateTableShort.ani").c_str(), App::AppUIManager::kCursorNormal));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(manager.GetCursorEntry(0)->animated);
    EXPECT_EQ(manager.GetCursorEntry(0)->texture, nullptr);
    // The game part is shut down while the manager and the cursors still exist.
    manager.ShutdownGame();
    Window::ResetCursorsForTests();
}

namespace
{
// A script thread of the application with the manager exposed as its `UIManager`.
class AppUIManagerLua : public ::testing::Test
{
protected:
    // The script system comes first, since it creates the thread, and the manager is made global
    // before the context is initialized. The Lua globals come last, because pushing an instance
    // needs the types that initialization has registered.
    void SetUp() override
    {
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_pManager = std::make_unique<App::AppUIManager>(&m_Options);
        KilnUI::KilnUI_UIManager::SetGlobal(m_pManager.get());
        m_pThread.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pThread.get());
        lua_State* thread = m_pThread->GetThread();
        // Held for the rest of the function, as the calls below work directly on the thread's
        // stack.
        LuaSystem::ScopedLock lock;
        lua_newtable(thread);
        Lua::Table managers(thread, -1);
        m_pManager->ExposeManagers(managers);
        lua_getfield(thread, -1, "UIManager");
        lua_setglobal(thread, "UIManager");
        // Removes the managers table. Each lua_setglobal has already popped its own value, so the
        // stack ends as it began.
        lua_pop(thread, 1);
        // The same object is pushed twice more: once under its own type, to compare two Lua values
        // for one object, and once as the base type, to test casts that must fail although the
        // address is right.
        TypeExposures::PushInstance<App::AppUIManager>(thread, m_pManager.get());
        lua_setglobal(thread, "SecondPush");
        TypeExposures::PushInstance<KilnUI::KilnUI_UIManager>(thread, m_pManager.get());
        lua_setglobal(thread, "BaseManager");
    }
    void TearDown() override
    {
        // The thread goes before the manager, because its Lua globals refer to it, and before the
        // script system that created it. The global pointer is cleared before its target is
        // destroyed.
        m_pThread.reset();
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        m_pManager.reset();
        App::AppLuaScriptSystem::Delete();
    }
    // Eval gives the value of an expression as text, so the tables of cases can compare plain
    // strings; Run executes statements and tells whether they succeeded.
    std::string Eval(const std::string& code) { return ScriptTestSupport::EvalToString(m_pThread->GetThread(), code); }
    bool Run(const std::string& code) { return LuaSystem::RunString(m_pThread->GetThread(), code.c_str()); }

    AppHost::Config m_Options;
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<App::AppUIManager> m_pManager;
    std::unique_ptr<LuaSystem::LuaThread> m_pThread;
};
} // namespace

TEST_F(AppUIManagerLua, MethodsTheirSignaturesAndTheirArgumentChecks)
{
    ScriptTestSupport::ErrorCapture reports;
    struct Case
    {
        const char* expression;
        const char* expected;
    };
    // Reading a method without calling it gives a value that prints its signature, or just its
    // name behind CFunction for functions that work on the Lua stack themselves.
    const Case cases[] = {
        {"UIManager.IsModal", "bool IsModal( ControlBase* )"},
        {"UIManager.PushModal", "CFunction: PushModal"},
        {"UIManager.GetFilePath", "CFunction: GetFilePath"},
        {"UIManager.SetUICursor", "uint SetUICursor( uint )"},
        {"UIManager.IsExtendedFont", "bool IsExtendedFont( void )"},
        {"UIManager:IsHideAll()", "false"},
        {"UIManager:IsExtendedFont()", "false"},
        {"UIManager == SecondPush", "true"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Eval(test.expression), test.expected) << test.expression << reports.All();
    EXPECT_TRUE(reports.lines.empty()) << reports.All();

    // SetUICursor cuts the fraction and answers the id selected before.
    EXPECT_EQ(Eval("UIManager:SetUICursor(2.9)"), "0");
    EXPECT_EQ(m_pManager->GetUICursorId(), 0u) << "no cursor loaded: nothing selected";

    // The count checks report and give nothing.
    EXPECT_EQ(Eval("select('#', UIManager.SetUICursor(3))"), "0");
    EXPECT_EQ(Eval("select('#', UIManager:SetUICursor())"), "0");
    ASSERT_EQ(reports.lines.size(), 2u) << reports.All();
    EXPECT_NE(reports.lines[0].find("AppUIManager::SetUICursor could not be called: 1 values on stack.  Expected 1 "
                                    "parent table and 1 argument."),
              std::string::npos)
        << reports.All();

    // Another type as self: the cast message, then the null message.
    reports.lines.clear();
    // BaseManager holds the very same object, but it was pushed as the base type. The cast goes by
    // that recorded type and does not look at the object itself.
    EXPECT_EQ(Eval("select('#', UIManager.IsExtendedFont(BaseManager))"), "0");
    ASSERT_EQ(reports.lines.size(), 2u) << reports.All();
    EXPECT_NE(reports.lines[0].find("Cannot cast from KilnUI_UIManager to UIManager.  Using NULL instead."),
              std::string::npos)
        << reports.All();
    EXPECT_NE(reports.lines[1].find("AppUIManager::IsExtendedFont could not be called: Call cannot be made on NULL"),
              std::string::npos)
        << reports.All();

    // Lua truth: 0 is true, nil false.
    ASSERT_TRUE(Run("UIManager:SetDrawControlBounds(0)"));
    EXPECT_TRUE(m_pManager->flags & KilnUI::KilnUI_UIManager::kFlagDrawControlBounds);
    ASSERT_TRUE(Run("UIManager:SetDrawControlBounds(nil)"));
    EXPECT_FALSE(m_pManager->flags & KilnUI::KilnUI_UIManager::kFlagDrawControlBounds);
}

TEST_F(AppUIManagerLua, GetFilePathAsksTheCatalogs)
{
    UIManagerTempDir dir;
    WriteUIManagerFile(dir.path / "Deep" / "Screen.lua", "x = 1");
    FileSystem::CatalogManager::InitializeNameTables(0, 0, 0);
    FileSystem::CatalogManager::CreateBaseCatalog(Platform::Utf8ToUtf16(dir.path.string()).c_str());
    // The catalog answers with the full path in the letter case on disk. A name that no catalog
    // holds comes back unchanged, folder included.
    EXPECT_EQ(Eval("UIManager:GetFilePath('SCREEN.lua')"), (dir.path / "Deep" / "Screen.lua").string());
    EXPECT_EQ(Eval("UIManager:GetFilePath('Other/Missing.lua')"), "Other/Missing.lua");
    // 300 letters are more than a 260-unit path buffer holds; the name must still come back whole.
    const std::string tooLong(300, 'q');
    EXPECT_EQ(Eval("UIManager:GetFilePath('" + tooLong + "')"), tooLong);
    FileSystem::CatalogManager::Shutdown();
}

TEST_F(AppUIManagerLua, ReflectionCastsComparesAndDescribesObjects)
{
    // Lua gets only the address of this local, so it has to outlive the cases that use Sibling.
    KilnUI::InputStruct input = KilnUI::InputStruct::Key(1, 8);
    {
        lua_State* thread = m_pThread->GetThread();
        LuaSystem::ScopedLock lock;
        TypeExposures::PushInstance<KilnUI::InputStruct>(thread, &input);
        lua_setglobal(thread, "Sibling");
        // The manager's own address, but as a bare pointer without a type; the argument check must
        // refuse it all the same.
        lua_pushlightuserdata(thread, m_pManager.get());
        lua_setglobal(thread, "Bare");
        // These tables carry the class's type table but no object. They pass the type check and
        // fail only at the null check, so they report one line where the others report two.
        for (const char* name : {"NoData", "NoData2"})
        {
            lua_newtable(thread);
            TypeExposures::ExposedClass<App::AppUIManager>::PushLuaTypeTableAlt(thread);
            lua_setmetatable(thread, -2);
            lua_setglobal(thread, name);
        }
    }
    constexpr const char* kNull = "AppUIManager::IsExtendedFont could not be called: Call cannot be made on NULL";
    constexpr const char* kIncorrect = "Incorrect type for pointer argument.  Using NULL instead.";
    struct Case
    {
        const char* expression;
        const char* result;
        std::vector<std::string> reports; // each found in its line, in order
    };
    // Inherited methods accept BaseManager, while a method of the derived class refuses it. Two
    // tables without an object are unequal, but one compared with itself is equal, because Lua
    // finds the same table before it asks __eq.
    const std::vector<Case> cases = {
        {"UIManager:IsHideAll()", "false", {}},
        {"BaseManager:IsHideAll()", "false", {}},
        {"UIManager.IsExtendedFont(Sibling)",
         "nil",
         {"Cannot cast from InputStruct to UIManager.  Using NULL instead.", kNull}},
        {"UIManager.IsExtendedFont(BaseManager)",
         "nil",
         {"Cannot cast from KilnUI_UIManager to UIManager.  Using NULL instead.", kNull}},
        {"UIManager.IsExtendedFont(Bare)", "nil", {kIncorrect, kNull}},
        {"UIManager.IsExtendedFont(5)", "nil", {kIncorrect, kNull}},
        {"UIManager.IsExtendedFont('text')", "nil", {kIncorrect, kNull}},
        {"UIManager.IsExtendedFont(nil)", "nil", {kIncorrect, kNull}},
        {"UIManager.IsExtendedFont(NoData)", "nil", {kNull}},
        {"UIManager == SecondPush", "true", {}},
        {"NoData == NoData2", "false", {}},
        {"NoData == NoData", "true", {}},
        {"UIManager.NoSuchMember", "nil", {}},
        {"tostring(ExposedTypes.UIManager)", "Metatable for type: UIManager", {}},
        {"tostring(UIManager):sub(1, 11)", "UIManager: ", {}},
        {"next(ExposedMembers[ExposedTypes['const UIManager']])", "nil", {}},
        {"ExposedMembers[ExposedTypes.UIManager].SetUICursor ~= nil", "true", {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.expression);
        // Made anew for each case, so lines reported by one cannot count towards the next.
        ScriptTestSupport::ErrorCapture reports;
        // In parentheses: a call that returns nothing reads as nil.
        EXPECT_EQ(Eval(std::string("(") + test.expression + ")"), test.result) << reports.All();
        // An ASSERT, because the loop below indexes the reported lines by the expected ones.
        ASSERT_EQ(reports.lines.size(), test.reports.size()) << reports.All();
        for (size_t i = 0; i < test.reports.size(); ++i)
            EXPECT_NE(reports.lines[i].find(test.reports[i]), std::string::npos) << reports.All();
    }
    // The address is formatted with %p here as well, so the comparison does not depend on how the
    // platform writes pointers.
    EXPECT_EQ(Eval("tostring(UIManager)"), "UIManager: " + std::string([&] {
                                               char text[32];
                                               std::snprintf(text, sizeof text, "%p",
                                                             static_cast<void*>(m_pManager.get()));
                                               return std::string(text);
                                           }()));

    // Tables plain Lua can build the same way (a shared type table with an address-comparing
    // __eq, a sibling type, a hidden metatable): getmetatable and == answer as the stock
    // interpreter does.
    constexpr const char* kPlainTables =
        "local function same(a, b) return a.CData == b.CData end\n"
        "local Type = {__eq = same}\nType.__index = Type\n"
        "local Sibling = {__eq = same}\n"
        "Pa = setmetatable({CData = 1}, Type)\nPb = setmetatable({CData = 1}, Type)\n"
        "Pc = setmetatable({CData = 2}, Type)\nPs = setmetatable({CData = 1}, Sibling)\n"
        "Po = setmetatable({CData = 1}, {__eq = function() return true end})\n"
        "Ph = setmetatable({}, {__metatable = 'hidden'})\nPt = Type\n";
    // Lua 5.1 calls __eq only when both tables have the same function for it. Pa and Ps have
    // different metatables but share the function, and their CData is 1 in both, so they are
    // equal. Po has a function of its own that returns true, yet Pa == Po is false because the two
    // functions differ. A number on one side never reaches __eq.
    const std::vector<std::string> expressions = {
        "Pa == Pb",
        "Pa == Pc",
        "Pa == Ps",
        "Pa == Po",
        "Pa ~= Pb",
        "getmetatable(Pa) == Pt",
        "getmetatable(Pa) == getmetatable(Ps)",
        "getmetatable(Ph)",
        "getmetatable(1)",
        "Pa == 1",
    };
    ASSERT_TRUE(Run(kPlainTables));
    UIManagerTempDir oracleDir;
    const fs::path script = oracleDir.path / "oracle.lua";
    std::string body = kPlainTables;
    // Each expression prints one line, in list order, so the loop below can pair them by reading
    // one line at a time.
    for (const std::string& expression : expressions)
        body += "print(tostring(" + expression + "))\n";
    WriteUIManagerFile(script, body);
    FILE* pipe = popen(("lua5.1 '" + script.string() + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    for (const std::string& expression : expressions)
    {
        SCOPED_TRACE(expression);
        char line[128] = {};
        ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
        std::string expected = line;
        while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
            expected.pop_back();
        EXPECT_EQ(Eval("tostring(" + expression + ")"), expected);
    }
    // pclose waits for the interpreter and gives its exit status; zero means that the script ran
    // to its end without an error.
    EXPECT_EQ(pclose(pipe), 0);
}

TEST(AppUIManagerReflection, ACallbackPastTheListsCapacityIsDroppedAndLogged)
{
    TypeExposures::RegistrationCallbacks& list = TypeExposures::GetRegistrationCallbacks();
    // The list is shared by the process and already holds the real registrations, so the test
    // fills only the room that is left.
    const uint64_t kept = list.m_uCount;
    // Captures nothing, so it converts to a plain function pointer.
    auto callback = [](lua_State*, int) {};
    while (list.m_uCount < TypeExposures::RegistrationCallbacks::kCapacity)
        ASSERT_TRUE(TypeExposures::AddRegistrationCallback(callback));
    EXPECT_FALSE(TypeExposures::AddRegistrationCallback(callback));
    EXPECT_EQ(list.m_uCount, TypeExposures::RegistrationCallbacks::kCapacity);
    // Putting the count back drops the fillers from the end and frees their places; the entries
    // registered earlier were not touched.
    list.m_uCount = kept;
}
