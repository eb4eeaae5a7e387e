/*
 * Runs the handlers that apply a mod's scripts, imports, interface files, icons, ARX pages, audio
 * banks and art against a live modding framework and files written under a temporary home. A test
 * stores a mod with its listed files in the framework's database, passes the resulting row id to a
 * handler between its Begin and End calls, then checks the state the handler changed and the lines
 * it logged. The log vector, mod counter and last mod folder are shared by the helpers, so tests
 * clear the log before the step they examine and copy the folder when they store several mods. The
 * art loader tests extend the same fixture with an art provider and an event that puts the
 * collected files into effect.
 */
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"

#include "App/Modding/AppModdingFramework.h"
#include "App/Modding/ModdingScriptHandlers.h"
#include "App/Vlq6App.h"
#include "App/Modding/ModdingFileHandlers.h"
#include "App/Modding/ModdingIconsHandlers.h"
#include "App/Modding/ModdingUISettingHandler.h"
#include "App/Audio/AudioSoundbanks.h"
#include "Audio/Tests/JournalTrace.h"
#include "App/Graphics/ArtDefProvider.h"
#include "App/Graphics/ModArtLoader.h"
#include "Events/Events_Base.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "KilnUI/Managers/IconManager.h"
#include "Platform/Utf.h"
#include "Modding/Framework.h"
#include "Modding/Tests/ModFixtures.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Appends the text of each message to a vector owned by the test and drops the level. The vector
// is borrowed, so it has to stay alive as long as something can still log through this object.
struct ScriptHandlerLog final : Modding::ILogger
{
    explicit ScriptHandlerLog(std::vector<std::string>* sink) : lines(sink) {}
    void Log(const char* text, int32_t) override { lines->push_back(text); }
    std::vector<std::string>* lines;
};

// The application's modding object in the staged program folder; its framework logs into
// m_log, and each test stores its own mods (files under the temporary home).
class ScriptHandlerTest : public GameCoreTest::GameCoreFixture
{
protected:
    // The order matters: the working folder moves to the program's folder first, then the database
    // is set up, then the modding object is created. A failed ASSERT leaves SetUp at once, so
    // later steps can rely on the earlier ones.
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        // The working folder belongs to the whole process, so it is remembered here and put back
        // in TearDown. getcwd returns null when the path does not fit the buffer, which stops the
        // setup.
        ASSERT_NE(getcwd(m_savedFolder, sizeof m_savedFolder), nullptr);
        // On Linux this link names the running executable, so relative paths resolve beside it
        // whatever folder the tests were started from.
        const fs::path program = fs::read_symlink("/proc/self/exe");
        ASSERT_EQ(chdir(program.parent_path().c_str()), 0);
        ASSERT_TRUE(m_pApp->SetupDatabase());
        AppModdingFramework::CreateInstance();
        m_app = AppModdingFramework::GetInstance();
        ASSERT_NE(m_app, nullptr);
        m_framework = AppModdingFramework::GetFramework();
        ASSERT_NE(m_framework, nullptr);
        ASSERT_TRUE(m_framework->IsInitialized());
        // Attached after the framework has initialised, so m_log holds nothing from the creation
        // of the modding object.
        m_framework->SetLogger(new ScriptHandlerLog(&m_log));
    }
    // Undoes SetUp from its end: the modding object goes before the databases, and the old working
    // folder is back before the base fixture cleans up. DestroyInstance also runs here after a
    // test that has already destroyed the instance itself, as the first test does.
    void TearDown() override
    {
        AppModdingFramework::DestroyInstance();
        m_pApp->ReleaseDatabases();
        EXPECT_EQ(chdir(m_savedFolder), 0);
        GameCoreFixture::TearDown();
    }

    // One component of the type listing the files; a file with text is written into the mod's folder.
    uint32_t StoreComponent(const char* type, const std::vector<std::pair<std::string, std::string>>& files,
                            const ModdingTests::Pairs& properties = {})
    {
        // The counter is raised before use, so the first call gives folder Mod1 and id
        // "script-mod-1". m_modFolder keeps the folder of the latest mod; a caller that stores
        // another one must copy it first.
        m_modFolder = m_Home + "/ScriptMods/Mod" + std::to_string(++m_mods);
        fs::create_directories(m_modFolder);
        ModdingTests::FixtureMod mod{m_modFolder + "/Mod.modinfo", "script-mod-" + std::to_string(m_mods), 1, true};
        ModdingTests::FixturePart part{"part", type, properties, {}};
        for (const auto& [name, text] : files)
        {
            // Empty text means the file is listed but not written. Tests use this for files
            // missing from disk and for files outside the mod that they write themselves.
            if (!text.empty())
            {
                // Names may hold subfolders, such as "Audio/Mod.BNK", and an ofstream does not
                // create folders.
                fs::create_directories(fs::path(m_modFolder + "/" + name).parent_path());
                std::ofstream(m_modFolder + "/" + name) << text;
            }
            // The name goes into both lists, the mod's own and the component's, so a handler that
            // turns a file away is not doing so because the mod fails to list it.
            mod.files.push_back(name);
            part.files.push_back({name, 0});
        }
        mod.components.push_back(part);
        const ModdingTests::StoredMod stored = ModdingTests::StoreFixtureMod(m_framework->GetDatabase(), mod);
        // 0 stands for "no component was stored", so callers can tell it from a usable row.
        return stored.components.empty() ? 0 : stored.components[0];
    }

    // Begin, one apply, End.
    bool Apply(Modding::IComponentHandler* (*create)(), uint32_t row)
    {
        // A new handler is created for each call and freed on return, so nothing carries over
        // between two calls through the handler object itself.
        std::unique_ptr<Modding::IComponentHandler> handler(create());
        EXPECT_TRUE(handler->BeginApplyComponents(m_framework));
        // The result is held back until End has run, so Begin and End stay paired even when the
        // component is refused.
        const bool result = handler->ApplyComponent(row);
        EXPECT_TRUE(handler->EndApplyComponents());
        return result;
    }

    // Compares whole lines, not parts of them: the text must match a logged message exactly.
    bool Logged(const std::string& text) const { return std::find(m_log.begin(), m_log.end(), text) != m_log.end(); }

    char m_savedFolder[4096] = {};
    AppModdingFramework* m_app = nullptr;
    Modding::Framework* m_framework = nullptr;
    // Filled by the logger through a pointer to this member; tests read it directly and clear it
    // between steps.
    std::vector<std::string> m_log;
    // Folder of the mod stored last, without a trailing slash.
    std::string m_modFolder;
    // Number of mods stored so far in this test; it keeps their folders and ids apart.
    int m_mods = 0;
};

// Takes each handler through three Begin calls, with no framework, with one that lacks the
// services and with the complete one, then repeats the bare call for scripts once the modding
// object is gone.
TEST_F(ScriptHandlerTest, BeginNeedsTheFrameworkTheModdingObjectAndItsServices)
{
    Modding::Framework bare; // no file or properties service
    std::vector<std::string> bareLog;
    bare.SetLogger(new ScriptHandlerLog(&bareLog));
    const struct
    {
        const char* name;
        Modding::IComponentHandler* (*create)();
        const char* missingFiles;
    } cases[] = {
        {"ImportFiles", &App::CreateImportFilesHandler,
         "ImportFile Components require the Modding File service which cannot be found."},
        {"GameplayScripts", &App::CreateGameplayScriptsHandler,
         "GameplayScript Components require the Modding File service which cannot be found."},
        {"UserInterface", &App::CreateUserInterfaceHandler,
         "UserInterface Components require the Modding File service which cannot be found."},
    };
    for (const auto& c : cases)
    {
        // Adds the case name to a failure message, since the checks in the loop are shared by the
        // three handlers.
        SCOPED_TRACE(c.name);
        std::unique_ptr<Modding::IComponentHandler> handler(c.create());
        EXPECT_FALSE(handler->BeginApplyComponents(nullptr));
        EXPECT_FALSE(handler->ApplyComponent(1)); // never begun
        // Cleared so that the comparison below sees just what the next Begin logs.
        bareLog.clear();
        EXPECT_FALSE(handler->BeginApplyComponents(&bare));
        // Comparing the whole vector also proves that the missing service is reported once and
        // that nothing else is logged.
        EXPECT_EQ(bareLog, std::vector<std::string>{c.missingFiles});
        // End answers true even after a refused Begin, so a caller may pair the two calls without
        // looking at Begin's result.
        EXPECT_TRUE(handler->EndApplyComponents());
        // The same handler object now succeeds, which shows that the two refusals left nothing
        // behind in it.
        EXPECT_TRUE(handler->BeginApplyComponents(m_framework));
        EXPECT_TRUE(handler->EndApplyComponents());
    }

    // Destroyed early on purpose. The bare framework still lacks the file service, yet the message
    // expected below is about the modding object, so that check has to come first in the handler.
    // m_app and m_framework are not used after this line.
    AppModdingFramework::DestroyInstance();
    std::unique_ptr<Modding::IComponentHandler> scripts(App::CreateGameplayScriptsHandler());
    bareLog.clear();
    EXPECT_FALSE(scripts->BeginApplyComponents(&bare));
    EXPECT_EQ(bareLog, std::vector<std::string>{
                           "GameplayScript Components require the App-side Modding framework which cannot be found."});
}

// Each case stores one component and applies it once. The expected outcome is either one new
// registration for the first listed file or none, with the log telling the reasons apart.
TEST_F(ScriptHandlerTest, GameplayScriptsRegisterTheFirstLuaFileOnly)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        bool result;
        const char* registered; // file name, or null
        const char* logged;     // or null: nothing logged
    } cases[] = {
        {"two scripts", {{"First.lua", "x = 1"}, {"Second.lua", "y = 2"}}, true, "First.lua", nullptr},
        // The file service answers for files the mod lists, on disk or not: the script's run reports it.
        {"listed, not on disk", {{"Gone.lua", ""}}, true, "Gone.lua", nullptr},
        {"not lua",
         {{"Notes.txt", "text"}},
         true,
         nullptr,
         "GameplayScript components require only .lua files to be specified."},
        {"upper-case extension", {{"Loud.LUA", "z = 3"}}, true, "Loud.LUA", nullptr},
        {"empty list", {}, false, nullptr, "No files were specified in the GameplayScript component."},
        // Warned about when the mod was loaded; here a file that does not resolve.
        {"outside the mod", {{"../outside/Escape.lua", ""}}, true, nullptr, nullptr},
    };
    // The outside file really exists. Since "Gone.lua" is registered without being on disk, the
    // escape case shows that a file is turned away for its place, not for being absent.
    fs::create_directories(m_Home + "/ScriptMods/outside");
    std::ofstream(m_Home + "/ScriptMods/outside/Escape.lua") << "e = 1";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t row = StoreComponent("GameplayScripts", c.files);
        ASSERT_NE(row, 0u);
        // Registrations pile up in the same modding object from case to case, so each case is
        // measured against the count before it. "two scripts" must add 1, not 2.
        const size_t before = m_app->GetGameplayScripts().size();
        m_log.clear();
        EXPECT_EQ(Apply(&App::CreateGameplayScriptsHandler, row), c.result);
        const auto& scripts = m_app->GetGameplayScripts();
        if (c.registered)
        {
            // An ASSERT, because back() on an empty list would be undefined.
            ASSERT_EQ(scripts.size(), before + 1);
            EXPECT_EQ(scripts.back().componentRowId, row);
            // m_modFolder still belongs to this case, as no other mod was stored since.
            const std::string path = m_modFolder + "/" + c.registered;
            // Compares the characters; a plain equality check on two char pointers would compare
            // addresses.
            EXPECT_STREQ(scripts.back().scriptPath.GetUtf8(), path.c_str());
            EXPECT_TRUE(Logged("GameplayScripts - Registering " + path));
        }
        else
        {
            // Covers refusals and silent skips alike: the list must not have grown, whatever the
            // handler returned.
            EXPECT_EQ(scripts.size(), before);
            if (c.logged)
                EXPECT_TRUE(Logged(c.logged)) << ::testing::PrintToString(m_log);
            else
                EXPECT_TRUE(m_log.empty()) << ::testing::PrintToString(m_log);
        }
    }
    m_log.clear();
    EXPECT_FALSE(Apply(&App::CreateGameplayScriptsHandler, 99999)); // no owning mod: false, silently
    EXPECT_TRUE(m_log.empty());
}

// Places a shipped file and a mod file under the same name and checks which path a lookup by bare
// name gives before and after the import.
TEST_F(ScriptHandlerTest, ImportedFilesWinLookupsByName)
{
    const fs::path shipped = fs::path(m_Home) / "Shipped";
    fs::create_directories(shipped);
    std::ofstream(shipped / "Units.xml") << "<Game/>\n";
    std::ofstream(shipped / "Other.xml") << "<Game/>\n";
    // The catalog is reached through static calls and so outlives a handler; the test shuts it
    // down itself at the end.
    ASSERT_NE(FileSystem::CatalogManager::CreateBaseCatalog(Platform::Utf8ToUtf16(shipped.string()).c_str()), nullptr);
    // Returns the full path as UTF-8, or an empty string when the name is not found. The buffer
    // holds 260 UTF-16 units.
    const auto found = [](const char16_t* name) {
        char16_t out[260] = {};
        return FileSystem::CatalogManager::FindFile(name, out, 260) ? Platform::Utf16ToUtf8(out) : std::string();
    };

    m_log.clear();
    // An unknown row is logged here, whereas the gameplay script handler refuses it silently.
    EXPECT_FALSE(Apply(&App::CreateImportFilesHandler, 99999));
    EXPECT_TRUE(Logged("Could not deduce mod handle from component handle."));

    m_log.clear();
    // An empty file list counts as success for imports, with a message; for gameplay scripts the
    // same case returns false.
    EXPECT_TRUE(Apply(&App::CreateImportFilesHandler, StoreComponent("ImportFiles", {})));
    EXPECT_TRUE(Logged("No files were specified in the ImportFile component."));

    // A file outside the mod's folder never resolves (its loading warned); the mod's own wins.
    fs::create_directories(m_Home + "/ScriptMods/outside");
    std::ofstream(m_Home + "/ScriptMods/outside/Other.xml") << "<Out/>\n";
    const uint32_t row = StoreComponent("ImportFiles", {{"Data/Units.xml", "<Mod/>"}, {"../outside/Other.xml", ""}});
    // Storing the mod changes no lookup: the shipped file still answers until the component is
    // applied.
    EXPECT_EQ(found(u"Units.xml"), (shipped / "Units.xml").string());
    m_log.clear();
    EXPECT_TRUE(Apply(&App::CreateImportFilesHandler, row));
    EXPECT_TRUE(m_log.empty()) << ::testing::PrintToString(m_log);
    // The mod lists "Data/Units.xml" but the lookup asks for "Units.xml", so the folder part plays
    // no role in the match.
    EXPECT_EQ(found(u"Units.xml"), m_modFolder + "/Data/Units.xml");
    // The mod's "Other.xml" lies outside its folder and was passed over without a log line, so the
    // shipped file keeps its name.
    EXPECT_EQ(found(u"Other.xml"), (shipped / "Other.xml").string());
    FileSystem::CatalogManager::Shutdown();
}

// Goes through the refusals first, checking that no entry was added, so that the mixed list at the
// end must yield exactly one entry.
TEST_F(ScriptHandlerTest, UserInterfaceAddsContextsOfItsXmlFiles)
{
    m_log.clear();
    EXPECT_FALSE(Apply(&App::CreateUserInterfaceHandler, 99999));
    EXPECT_TRUE(Logged("Could not deduce mod handle from component handle."));

    m_log.clear();
    // The component has a usable file but no "Context" property, and that alone makes the apply
    // fail.
    EXPECT_FALSE(
        Apply(&App::CreateUserInterfaceHandler, StoreComponent("UserInterface", {{"UI/Screen.xml", "<UI/>"}})));
    EXPECT_TRUE(Logged("UserInterface component requires 'Context' to be specified."));
    EXPECT_TRUE(m_app->GetUserInterfaces().empty());

    m_log.clear();
    // The reverse case: a context without files is reported but still succeeds.
    EXPECT_TRUE(Apply(&App::CreateUserInterfaceHandler, StoreComponent("UserInterface", {}, {{"Context", "InGame"}})));
    EXPECT_TRUE(Logged("No files were specified in the UserInterface component."));

    // A listed script is refused and the next file still taken; a file outside the mod adds nothing.
    fs::create_directories(m_Home + "/ScriptMods/outside");
    std::ofstream(m_Home + "/ScriptMods/outside/Panel.xml") << "<UI/>";
    m_log.clear();
    // The refused script stands before the good file, so the test would fail if the handler
    // stopped at the first bad name.
    const uint32_t row = StoreComponent(
        "UserInterface", {{"UI/Screen.lua", "x = 1"}, {"UI/Screen.xml", "<UI/>"}, {"../outside/Panel.xml", ""}},
        {{"Context", "InGame"}});
    EXPECT_TRUE(Apply(&App::CreateUserInterfaceHandler, row));
    // One line for three files: the script is named as wrong, while the accepted file and the
    // outside file leave no trace in the log.
    EXPECT_EQ(m_log,
              (std::vector<std::string>{"UserInterface components require only the .xml file to be specified."}));
    const auto& entries = m_app->GetUserInterfaces();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].componentRowId, row);
    EXPECT_EQ(entries[0].context, "InGame");
    // The two paths differ in form: filePath stays relative to the mod and keeps its extension,
    // while contextPath is the full path with ".xml" cut off.
    EXPECT_STREQ(entries[0].filePath.GetUtf8(), "UI/Screen.xml");
    EXPECT_EQ(entries[0].contextPath, m_modFolder + "/UI/Screen");
}
} // namespace

namespace
{
// Applies icons by both routes, a component and a setting, and finds them in the manager's file
// list by path and mod priority.
TEST_F(ScriptHandlerTest, IconsJoinTheIconManagerAtTheModsPriority)
{
    auto* icons = new KilnUI::IconManager();
    icons->Initialize();
    KilnUI::IconManager::SetInstance(icons);
    const uint32_t component =
        StoreComponent("Icons", {{"Icons/Units.xml", "<Icons/>"}, {"Icons/Atlas.png", "png"}, {"Icons/Gone.xml", ""}});
    const std::string componentFolder = m_modFolder;

    m_log.clear();
    EXPECT_TRUE(Apply(&App::CreateIconsHandler, component));
    // An unknown row is no error for icons: the call succeeds and adds nothing to the log compared
    // below.
    EXPECT_TRUE(Apply(&App::CreateIconsHandler, 99999)); // no owning mod
    // Three files give four lines, because a file is announced before its extension is checked.
    // The image is thus named first and refused second.
    EXPECT_EQ(m_log, (std::vector<std::string>{"Icons - Loading Icons/Units.xml", "Icons - Loading Icons/Atlas.png",
                                               "Icons - Could not load file. Unknown extension.",
                                               "Icons - Loading Icons/Gone.xml"}));
    // Filtering by priority keeps out files the manager may hold for other reasons. The list is
    // compared in order, so the files must arrive as the component lists them.
    std::vector<std::string> added;
    for (const KilnUI::IconDatabaseFile& file : icons->GetDatabaseFiles())
        if (file.priority == App::kModIconPriority)
            added.push_back(Platform::Utf16ToUtf8(file.path));
    // A listed file missing on disk still resolves (the manager reads files when it rebuilds).
    EXPECT_EQ(added,
              (std::vector<std::string>{componentFolder + "/Icons/Units.xml", componentFolder + "/Icons/Gone.xml"}));

    // The setting reads its files by setting row.
    const std::string folder = m_Home + "/ScriptMods/IconSetting";
    fs::create_directories(folder);
    std::ofstream(folder + "/Menu.xml") << "<Icons/>";
    // Built by hand because StoreComponent fills a mod's components, while this one needs a
    // setting and no component.
    ModdingTests::FixtureMod mod{folder + "/Mod.modinfo", "icon-setting", 1, true};
    mod.files.push_back("Menu.xml");
    mod.settings.push_back({"menu", "Icons", {}, {{"Menu.xml", 0}}});
    const ModdingTests::StoredMod stored = ModdingTests::StoreFixtureMod(m_framework->GetDatabase(), mod);
    ASSERT_EQ(stored.settings.size(), 1u);
    std::unique_ptr<Modding::SettingHandler> setting(App::CreateIconsSettingHandler());
    EXPECT_TRUE(setting->BeginApplySettings(m_framework));
    EXPECT_TRUE(setting->ApplySettings(stored.settings[0]));
    EXPECT_TRUE(setting->EndApplySettings());
    const std::vector<KilnUI::IconDatabaseFile>& files = icons->GetDatabaseFiles();
    // Searches the whole list, since the files added by the component above are still in it.
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const KilnUI::IconDatabaseFile& file) {
        return Platform::Utf16ToUtf8(file.path) == folder + "/Menu.xml" && file.priority == App::kModIconPriority;
    }));
    // Mod files share one priority, so they can be taken out as a group without knowing their
    // paths.
    EXPECT_TRUE(icons->RemoveDatabaseFilesWithPriority(App::kModIconPriority));

    // Without the icon manager nothing is read.
    KilnUI::IconManager::SetInstance(nullptr);
    m_log.clear();
    // The helper still expects Begin and End to succeed; it is the apply that fails when there is
    // no manager. The row is the one that worked above, so the missing manager is the single
    // difference.
    EXPECT_FALSE(Apply(&App::CreateIconsHandler, component));
    EXPECT_TRUE(m_log.empty());
}
} // namespace

namespace
{
// Checks that pages and images can be looked up by bare name after the apply, while text files and
// files outside the mod cannot.
TEST_F(ScriptHandlerTest, ArxPagesAndImagesBecomeFindableByName)
{
    const fs::path shipped = fs::path(m_Home) / "ShippedArx";
    fs::create_directories(shipped);
    // The shipped folder is empty, so a name found later in this test can come from nowhere but
    // the mod.
    ASSERT_NE(FileSystem::CatalogManager::CreateBaseCatalog(Platform::Utf8ToUtf16(shipped.string()).c_str()), nullptr);
    const auto found = [](const char16_t* name) {
        char16_t out[260] = {};
        return FileSystem::CatalogManager::FindFile(name, out, 260) ? Platform::Utf16ToUtf8(out) : std::string();
    };
    fs::create_directories(m_Home + "/ScriptMods/outside");
    std::ofstream(m_Home + "/ScriptMods/outside/Far.png") << "png";
    const uint32_t row = StoreComponent(
        "UpdateARX",
        {{"Arx/Page.HTML", "<html/>"}, {"Img/Logo.png", "png"}, {"Arx/Notes.txt", "text"}, {"../outside/Far.png", ""}});
    const std::string folder = m_modFolder;
    // Guards the later check: the page must not be findable before the component is applied.
    EXPECT_EQ(found(u"Page.HTML"), "");
    m_log.clear();
    EXPECT_TRUE(Apply(&App::CreateUpdateARXHandler, row));
    EXPECT_TRUE(Apply(&App::CreateUpdateARXHandler, 99999)); // no owning mod
    // The upper-case ".HTML" is accepted, the text file is announced and then refused, and the
    // outside image is skipped without a line.
    EXPECT_EQ(m_log, (std::vector<std::string>{"UpdateARX - Loading Arx/Page.HTML", "UpdateARX - Loading Img/Logo.png",
                                               "UpdateARX - Loading Arx/Notes.txt",
                                               "UpdateARX - Could not load file. Unknown extension."}));
    EXPECT_EQ(found(u"Page.HTML"), folder + "/Arx/Page.HTML");
    EXPECT_EQ(found(u"Logo.png"), folder + "/Img/Logo.png");
    EXPECT_EQ(found(u"Far.png"), "");
    FileSystem::CatalogManager::Shutdown();
}
} // namespace

namespace
{
// Group 0 as "name loaded|missing", in list order.
std::vector<std::string> GlobalBanks()
{
    std::vector<std::string> banks;
    std::u16string name;
    uint32_t bankId = 0;
    // The index runs upward until GetBank reports that there is no such entry. A listed bank
    // without an id counts as missing, so the result shows both what was listed and what was
    // loaded.
    for (uint32_t i = 0; AudioSoundbanks::GetBank(0, i, name, bankId); ++i)
        banks.push_back(Platform::Utf16ToUtf8(name) + (bankId != AudioSoundbanks::kNoId ? " loaded" : " missing"));
    return banks;
}

// A bank file the sound engine takes: no events.
std::string EmptyBank(uint32_t bankId)
{
    // The result is 16 bytes long: a four-character tag and three 32-bit words, the second of
    // which is the bank's id.
    std::string bytes = "VSB1";
    // Writes the low byte first, whatever the byte order of the machine. For a bank id of 2 the
    // shifts by 0, 8, 16 and 24 give the bytes 02 00 00 00.
    for (uint32_t word : {1u, bankId, 0u})
        for (int b = 0; b < 4; ++b)
            bytes += static_cast<char>(word >> (8 * b));
    return bytes;
}

// Follows the global bank list through two runs: shipped banks alone after Begin, the mod's banks
// in front after End, and the shipped ones alone again after the next Begin.
TEST_F(ScriptHandlerTest, AudioBanksOfModsLoadWithTheGlobalBanksUntilTheNextRun)
{
    const fs::path shipped = fs::path(m_Home) / "ShippedAudio";
    fs::create_directories(shipped);
    // The list mixes CRLF line ends, comment lines and several sections. "Lost.bnk" gets no file
    // on disk, so it must show up as missing instead of being dropped.
    std::ofstream(shipped / "Banks.ini") << "; shipped banks\r\n[Global]\r\nBase.bnk\r\n; always\r\nLost.bnk\r\n"
                                            "[Menu]\r\nMenu.bnk\r\n[Other]\r\nIgnored.bnk\r\n";
    std::ofstream(shipped / "Base.bnk", std::ios::binary) << EmptyBank(1);
    AudioJournalTrace::Start();
    ASSERT_NE(FileSystem::CatalogManager::CreateBaseCatalog(Platform::Utf8ToUtf16(shipped.string()).c_str()), nullptr);
    fs::create_directories(m_Home + "/ScriptMods/outside");
    std::ofstream(m_Home + "/ScriptMods/outside/Far.bnk") << "bank";
    // The mod's bank has id 2, so it does not clash with the shipped bank's id 1. The outside bank
    // is listed twice, by a relative and by an absolute path, and neither may get in.
    const uint32_t row = StoreComponent("UpdateAudio", {{"Audio/Mod.BNK", EmptyBank(2)},
                                                        {"Audio/ModBanks.ini", "[Global]\nMod.BNK\nNowhere.bnk\n"},
                                                        {"Audio/Readme.doc", "words"},
                                                        {"../outside/Far.bnk", ""},
                                                        {m_Home + "/ScriptMods/outside/Far.bnk", ""}});
    // Driven by hand instead of through Apply, because the bank list is examined between Begin,
    // the applies and End, and the same handler is run twice.
    std::unique_ptr<Modding::IComponentHandler> handler(App::CreateUpdateAudioHandler());
    ASSERT_TRUE(handler->BeginApplyComponents(m_framework));
    // The order is the reverse of the file: "Base.bnk" is listed first and comes out last.
    EXPECT_EQ(GlobalBanks(), (std::vector<std::string>{"Lost.bnk missing", "Base.bnk loaded"}));
    m_log.clear();
    EXPECT_TRUE(handler->ApplyComponent(row));
    EXPECT_TRUE(handler->ApplyComponent(99999)); // no owning mod
    // Neither outside path is mentioned, and the unknown row adds nothing.
    EXPECT_EQ(m_log, (std::vector<std::string>{"UpdateAudio - Loading Audio/Mod.BNK",
                                               "UpdateAudio - Loading Audio/ModBanks.ini",
                                               "UpdateAudio - Loading Audio/Readme.doc",
                                               "UpdateAudio - Could not load file. Unknown extension."}));
    char16_t out[260] = {};
    // Already checked before End: the bank file can be found by name as soon as its component has
    // been applied.
    EXPECT_TRUE(FileSystem::CatalogManager::FindFile(u"Mod.BNK", out, 260));
    EXPECT_FALSE(FileSystem::CatalogManager::FindFile(u"Far.bnk", out, 260));
    ASSERT_TRUE(handler->EndApplyComponents());
    // The mod's entries stand in front of the shipped ones and are reversed too: its list names
    // "Mod.BNK" and then "Nowhere.bnk".
    EXPECT_EQ(GlobalBanks(), (std::vector<std::string>{"Nowhere.bnk missing", "Mod.BNK loaded", "Lost.bnk missing",
                                                       "Base.bnk loaded"}));
    EXPECT_EQ(AudioSoundbanks::GetBankCount(1), 1u);

    // The next run reads the shipped list afresh: the mod's banks are gone.
    ASSERT_TRUE(handler->BeginApplyComponents(m_framework));
    EXPECT_EQ(GlobalBanks(), (std::vector<std::string>{"Lost.bnk missing", "Base.bnk loaded"}));
    EXPECT_TRUE(handler->EndApplyComponents());
    AudioJournalTrace::Stop();
    FileSystem::CatalogManager::Shutdown();
}

// Applies one setting handler to several settings in a row and counts the load passes, which must
// stay at one however often the same art is applied.
TEST_F(ScriptHandlerTest, ArtDependencySettingAddsTheArtFilesAndReloadsOnce)
{
    // The provider is shared by the whole process. The test sets one up when there is none and
    // later shuts down only what it created.
    const bool ownArt = ArtDefProvider::Get() == nullptr;
    if (ownArt)
        ArtDefManager::Setup(ArtDefProvider::Setup(u"."));
    ASSERT_NE(ArtDefManager::Get(), nullptr);
    // The counterpart of StoreComponent for settings: it files the part under the mod's settings
    // and returns the setting's row, or 0 if none was stored. It shares the mod counter, so ids
    // stay unique.
    const auto storeSetting = [this](const std::vector<std::pair<std::string, std::string>>& files) {
        m_modFolder = m_Home + "/ArtMods/Mod" + std::to_string(++m_mods);
        ModdingTests::FixtureMod mod{m_modFolder + "/Mod.modinfo", "art-mod-" + std::to_string(m_mods), 1, true};
        ModdingTests::FixturePart part{"art", "ModArt", {}, {}};
        for (const auto& [name, text] : files)
        {
            if (!text.empty())
            {
                fs::create_directories(fs::path(m_modFolder + "/" + name).parent_path());
                std::ofstream(m_modFolder + "/" + name) << text;
            }
            mod.files.push_back(name);
            part.files.push_back({name, 0});
        }
        mod.settings.push_back(part);
        const ModdingTests::StoredMod stored = ModdingTests::StoreFixtureMod(m_framework->GetDatabase(), mod);
        return stored.settings.empty() ? 0u : stored.settings[0];
    };
    const uint32_t both = storeSetting({{"Art/One/One.dep", ArtTest::DepText("ModArtOne", "1", {}, {})},
                                        {"Art/Two/Two.DEP", ArtTest::DepText("ModArtTwo", "2", {}, {})},
                                        {"Art/Notes.txt", "t"}});
    const uint32_t textOnly = storeSetting({{"Art/Only.txt", "t"}});
    // The text is not empty, so this file is really written, one level above its mod's folder. Its
    // absence from the provider later is therefore a refusal and not a missing file.
    const uint32_t outside = storeSetting({{"../Outside.dep", ArtTest::DepText("Outside", "o", {}, {})}});
    std::unique_ptr<Modding::SettingHandler> handler(App::CreateUISettingHandler());
    ASSERT_TRUE(handler->BeginApplySettings(m_framework));
    m_log.clear();
    // Collects the art system's own lines, which are separate from m_log. It starts after Begin,
    // so its counts cover the applies alone.
    ArtTest::LogCapture art;
    EXPECT_TRUE(handler->ApplySettings(both));
    EXPECT_EQ(art.Count(" Added art file 'ModArtOne: 1' to the ArtDefProvider."), 1u);
    EXPECT_EQ(art.Count(" Added art file 'ModArtTwo: 2' to the ArtDefProvider."), 1u);
    // Two files were added, but they are loaded together in a single pass.
    EXPECT_EQ(art.Count(" **** IssueAllLoads ****"), 1u);
    EXPECT_TRUE(handler->ApplySettings(both)) << "already active: no reload";
    EXPECT_TRUE(handler->ApplySettings(textOnly));
    EXPECT_TRUE(handler->ApplySettings(99999)); // no owning mod: nothing collected
    EXPECT_TRUE(handler->ApplySettings(outside));
    EXPECT_EQ(art.Count(" Added art file 'Outside: o'"), 0u);
    // Still 1 after five applies: repeated, text-only, unknown and outside settings start no
    // further pass.
    EXPECT_EQ(art.Count(" **** IssueAllLoads ****"), 1u);
    // Eleven lines in all: four for each of the two runs of the first setting, two for the
    // text-only one and one for the outside file. The second run reads the list again even though
    // nothing is reloaded.
    EXPECT_EQ(
        m_log,
        (std::vector<std::string>{
            "UISettingHandler - Loading Art/One/One.dep", "UISettingHandler - Loading Art/Two/Two.DEP",
            "UISettingHandler - Loading Art/Notes.txt", "UISettingHandler - Could not load file. Unknown extension.",
            "UISettingHandler - Loading Art/One/One.dep", "UISettingHandler - Loading Art/Two/Two.DEP",
            "UISettingHandler - Loading Art/Notes.txt", "UISettingHandler - Could not load file. Unknown extension.",
            "UISettingHandler - Loading Art/Only.txt", "UISettingHandler - Could not load file. Unknown extension.",
            "UISettingHandler - Skipped '../Outside.dep': it is not a file its "
            "mod lists, or it lies outside the mod's folder."}));
    EXPECT_TRUE(handler->EndApplySettings());
    if (ownArt)
    {
        ArtDefManager::Shutdown();
        ArtDefProvider::Shutdown();
    }
}

// Keeps the level of each line: the loader's warnings must reach the warning level.
struct LevelLog final : Modding::ILogger
{
    explicit LevelLog(std::vector<std::string>* sink) : lines(sink) {}
    // Level 1 becomes the prefix "warning: " and level 2 "error: "; other levels are stored bare.
    // A status line can therefore be matched as it stands, while a warning needs its prefix.
    void Log(const char* text, int32_t level) override
    {
        lines->push_back(std::string(level == 1 ? "warning: " : level == 2 ? "error: " : "") + text);
    }
    std::vector<std::string>* lines;
};

// The framework's own "ModArt" loader over a provider rooted in a temporary folder whose base
// art is one file, "Core"; each step applies some components, then raises the content change.
class ModArtLoaderTest : public ScriptHandlerTest
{
protected:
    void SetUp() override
    {
        ScriptHandlerTest::SetUp();
        // Takes the place of the base fixture's logger and writes to the same m_log, so lines from
        // here on carry their level.
        m_framework->SetLogger(new LevelLog(&m_log));
        m_root.Write("Base/Core.dep", ArtTest::DepText("Core", "core", {}, {}));
        // The provider has to be rooted in this test's own folder, so one left over from elsewhere
        // would spoil the counts.
        ASSERT_EQ(ArtDefProvider::Get(), nullptr);
        ArtDefManager::Setup(ArtDefProvider::Setup(m_root.WidePath().c_str()));
        // Looked up by the hash of the component type. The cast gives null if another kind of
        // handler is registered under it, which the next line catches. The pointer is borrowed and
        // not freed here.
        m_loader = dynamic_cast<ModArtLoader*>(m_framework->GetComponentHandler(GameCore::MakeHash("ModArt")));
        ASSERT_NE(m_loader, nullptr);
    }
    // The art manager and its provider go in the reverse order of their setup, before the base
    // class destroys the modding object.
    void TearDown() override
    {
        ArtDefManager::Shutdown();
        ArtDefProvider::Shutdown();
        ScriptHandlerTest::TearDown();
    }

    // One "ModArt" component of a mod of its own.
    uint32_t ArtComponent(const std::vector<std::pair<std::string, std::string>>& files)
    {
        return StoreComponent("ModArt", files);
    }
    // Collecting and activating are separate steps: the three handler calls gather the files, and
    // the event then decides what becomes active. With the default flags of 3 the files are taken
    // up; one step passes 7 and expects them to be thrown away.
    void ContentChange(const std::vector<uint32_t>& components, uint8_t flags = 3)
    {
        ASSERT_TRUE(m_loader->BeginApplyComponents(m_framework));
        // An apply must answer true even for a row that cannot be read, since one test passes such
        // a row through here.
        for (uint32_t component : components)
            EXPECT_TRUE(m_loader->ApplyComponent(component));
        ASSERT_TRUE(m_loader->EndApplyComponents());
        SerialEvent::ContentConfigureData payload{};
        payload.m_uResultFlags = flags;
        Events::Raise<SerialEvent::AfterGameplayContentChange>(payload);
        // Waits for the pass to finish, so that the counts and log lines a test checks afterwards
        // are final.
        ArtDefManager::Get()->WaitForLoads();
    }
    // The id is made from the name, so Dep("One") has the id "One-id" and another file requires it
    // with the pair {"One", "One-id"}.
    static std::string Dep(const std::string& name,
                           const std::vector<std::pair<std::string, std::string>>& required = {})
    {
        return ArtTest::DepText(name, name + "-id", required, {});
    }
    uint32_t Warnings(const std::string& text) const
    {
        // Adds the prefix that LevelLog writes, so callers pass the bare text. The whole line must
        // match.
        return uint32_t(std::count(m_log.begin(), m_log.end(), "warning: " + text));
    }

    ArtTest::TempFolder m_root;
    ModArtLoader* m_loader = nullptr;
};

// The steps build on one another, because the active art left by one is the starting point of the
// next. Reordering them would change the expected passes.
TEST_F(ModArtLoaderTest, ActiveArtBecomesBasePlusExactlyTheCollectedFilesAndChangesStartOnePass)
{
    const uint32_t one = ArtComponent({{"Art/One.dep", Dep("One")}});
    const uint32_t capitals = ArtComponent({{"Art/Two.DEP", Dep("Two")}, {"Art/Notes.txt", "t"}});
    // Requires content that no file in this test provides, so it can never become active.
    const uint32_t needsAbsent = ArtComponent({{"Art/Three.dep", Dep("Three", {{"Absent", "Absent-id"}})}});
    const uint32_t needsOne = ArtComponent({{"Art/Four.dep", Dep("Four", {{"One", "One-id"}})}});
    const struct
    {
        const char* name;
        std::vector<uint32_t> components;
        uint8_t flags;
        // Over the steps this runs 1, 2, 2, 3, 2, 3, 1, 1. In the fifth, "Two" is no longer
        // collected and "Three" lacks its requirement, which leaves "Core" and "One".
        uint32_t active; // art files, "Core" included
        // Load passes started by this step alone: 1 when the active set changes, 0 when it stays
        // the same.
        uint32_t passes;
        std::vector<std::string> warnings;
    } steps[] = {
        {"nothing collected, no mod art active", {}, 3, 1, 0, {}},
        {"one file", {one}, 3, 2, 1, {}},
        {"the same set again", {one}, 3, 2, 0, {}},
        {"capital extension taken, text file refused",
         {one, capitals},
         3,
         3,
         1,
         {"ModArtLoader - Could not load file. Unknown extension."}},
        {"inactive requirement left out",
         {needsAbsent, one},
         3,
         2,
         1,
         {"Unable to load art for content 'Three'.  It has missing dependencies."}},
        {"a requirement later in the list", {needsOne, one}, 3, 3, 1, {}},
        {"no components: every mod art file goes", {}, 3, 1, 1, {}},
        {"downloads pending: the collected files are discarded",
         {one, capitals},
         7,
         1,
         0,
         {"ModArtLoader - Could not load file. Unknown extension."}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        m_log.clear();
        // Created anew in each step, so the passes counted are those of this step.
        ArtTest::LogCapture art;
        ContentChange(step.components, step.flags);
        EXPECT_EQ(ArtDefProvider::Get()->GetActiveArtFileCount(), step.active);
        EXPECT_EQ(art.Count(" **** IssueAllLoads ****"), step.passes);
        std::vector<std::string> warnings;
        for (const std::string& line : m_log)
        {
            // rfind from position 0 tests whether the line starts with the prefix, whose nine
            // characters are then cut off.
            if (line.rfind("warning: ", 0) == 0)
                warnings.push_back(line.substr(9));
        }
        EXPECT_EQ(warnings, step.warnings);
        // Holds for the last step too: files that are discarded must not wait for the next content
        // change.
        EXPECT_TRUE(m_loader->GetPending().empty());
    }
    // Every listed file is named once in the status lines.
    m_log.clear();
    // Starts from base art alone, since the last step above activated nothing.
    ContentChange({capitals});
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "ModArtLoader - Loading Art/Two.DEP"), 1);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "ModArtLoader - Loading Art/Notes.txt"), 1);
}

TEST_F(ModArtLoaderTest, UnreadableComponentsAreNamedAndTheOthersStillApply)
{
    const uint32_t one = ArtComponent({{"Art/One.dep", Dep("One")}});
    // The unreadable row comes first, so the test would fail if the loader gave up at it. The two
    // active files expected below are "Core" and "One".
    ContentChange({987654, one});
    EXPECT_EQ(Warnings("ModArtLoader - Could not read the files of component 'Unknown Component' (row 987654).  Its "
                       "art is left out."),
              1u);
    EXPECT_EQ(ArtDefProvider::Get()->GetActiveArtFileCount(), 2u);
}

// Each case adds one troublesome mod to base art and then removes it again. The base file must
// stay active, and both content changes must run to their end.
TEST_F(ModArtLoaderTest, HostileModsLeaveBaseArtActiveAndThePassCompletes)
{
    std::vector<std::pair<std::string, std::string>> many;
    // The texts are empty, so 5,000 names are listed and no file is written.
    for (int i = 0; i < 5000; ++i)
        many.push_back({"Art/Many" + std::to_string(i) + ".dep", ""});
    // Written out in full to carry an art definition path that climbs two folders up.
    const std::string escape =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AssetObjects::GameDependencyData><ID><name "
        "text=\"Escape\"/><id text=\"e\"/></ID><SystemDependencies><Element><ConsumerName "
        "text=\"Units\"/><ArtDefDependencyPaths><Element text=\"../../x.artdef\"/>"
        "</ArtDefDependencyPaths></Element></SystemDependencies></AssetObjects::GameDependencyData>\n";
    // Keeps the first 60 characters, which ends the XML in the middle of the document.
    const std::string truncated = Dep("Cut").substr(0, 60);
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        // Counts "Core" as well: 1 means the mod's file was left out. The case with the outside
        // path expects 2, so the file itself is still accepted.
        uint32_t active;
        std::string warning;
    } cases[] = {
        {"5,000 listed files that do not exist", many, 1, ""},
        {"requires itself",
         {{"Art/Self.dep", Dep("Self", {{"Self", "Self-id"}})}},
         1,
         "Unable to load art for content 'Self'.  It has missing dependencies."},
        {"truncated", {{"Art/Cut.dep", truncated}}, 1, ""},
        {"names an art definition outside its folder", {{"Art/Escape.dep", escape}}, 2, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t component = ArtComponent(c.files);
        m_log.clear();
        ArtTest::LogCapture art;
        ContentChange({component});
        EXPECT_EQ(ArtDefProvider::Get()->GetActiveArtFileCount(), c.active);
        // An empty text means that the case makes no demand on the warnings.
        if (!c.warning.empty())
        {
            EXPECT_EQ(Warnings(c.warning), 1u);
        }
        EXPECT_EQ(art.Count(" Failed to configure"), 0u);
        // Leaves the provider as the next case expects to find it, with "Core" alone.
        ContentChange({}); // back to base art
        EXPECT_EQ(ArtDefProvider::Get()->GetActiveArtFileCount(), 1u);
    }
}
// Broken mod art gets one line that names the file and why: the art files are still taken or
// left out as before.
TEST_F(ModArtLoaderTest, BrokenModArtIsNamedInTheLogs)
{
    // Entity b refers to a ten times and a is ten characters long, so b would be 100 characters if
    // expanded. The document's usual body follows from its root element on, without its own XML
    // declaration, which must not appear twice.
    const std::string entities = "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                                 "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n" +
                                 Dep("Lol").substr(Dep("Lol").find("<AssetObjects"));
    using Component = std::vector<std::pair<std::string, std::string>>;
    const struct
    {
        const char* name;
        std::vector<Component> components;
        // Includes "Core". In the case with two equal ids it is 2, because the first mod's file
        // stays and the second is left out.
        uint32_t active;
        // "{N}" stands for the folder of the N-th component's mod.
        std::vector<std::string> artLines;
        // Each entry is one complete log line. In the loop case the three sentences arrive as a
        // single message with nothing between them, so they are a single entry.
        std::vector<std::string> warnings;
    } cases[] = {
        {"requires itself",
         {{{"Art/Self.dep", Dep("Self", {{"Self", "Self-id"}})}}},
         1,
         {" Art file '{0}/Art/Self.dep' (content 'Self: Self-id') is left out: it requires 'Self: Self-id' (the "
          "file itself).\r\n"},
         {"Unable to load art for content 'Self'.  It has missing dependencies."}},
        {"two files in a loop, and one that needs a content nobody has",
         {{{"Art/A.dep", Dep("A", {{"B", "B-id"}})},
           {"Art/B.dep", Dep("B", {{"A", "A-id"}})},
           {"Art/C.dep", Dep("C", {{"Gone", "Gone-id"}})}}},
         1,
         {" Art file '{0}/Art/A.dep' (content 'A: A-id') is left out: it requires 'B: B-id' (left out too: its "
          "requirements are missing or loop back).\r\n",
          " Art file '{0}/Art/B.dep' (content 'B: B-id') is left out: it requires 'A: A-id' (left out too: its "
          "requirements are missing or loop back).\r\n",
          " Art file '{0}/Art/C.dep' (content 'C: C-id') is left out: it requires 'Gone: Gone-id' (not active).\r\n"},
         {"Unable to load art for content 'A'.  It has missing dependencies.Unable to load art for content 'B'.  It "
          "has missing dependencies.Unable to load art for content 'C'.  It has missing dependencies."}},
        {"two mods with one art id",
         {{{"Art/Twin.dep", Dep("Twin")}}, {{"Art/Twin.dep", Dep("Twin")}}},
         2,
         {" Art file '{1}/Art/Twin.dep' is left out: content 'Twin: Twin-id' is already active from "
          "'{0}/Art/Twin.dep'.\r\n"},
         {}},
        {"a file outside its mod's folder",
         {{{"../Outside.dep", Dep("Outside")}, {"Art/Real.dep", Dep("Real")}}},
         2,
         {},
         {"ModArtLoader - Skipped '../Outside.dep': it is not a file its mod lists, or it lies outside the mod's "
          "folder."}},
        {"a document type with entities",
         {{{"Art/Lol.dep", entities}}},
         2,
         {" Art file '{0}/Art/Lol.dep' has a document type declaration; its entities are not expanded.\r\n"},
         {}},
        {"cut short",
         {{{"Art/Cut.dep", Dep("Cut").substr(0, 60)}}},
         1,
         {" Art file '{0}/Art/Cut.dep' is not well-formed XML; it is skipped.\r\n"},
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> rows;
        std::vector<std::string> folders;
        for (const Component& component : c.components)
        {
            rows.push_back(StoreComponent("ModArt", component));
            // Copied at once, because the next StoreComponent overwrites m_modFolder. folders[i]
            // thus belongs to component i.
            folders.push_back(m_modFolder);
        }
        m_log.clear();
        ArtTest::LogCapture art;
        ContentChange(rows);
        EXPECT_EQ(ArtDefProvider::Get()->GetActiveArtFileCount(), c.active);
        // Taken by value, as the placeholders are replaced in the copy and the table stays as it
        // is.
        for (std::string line : c.artLines)
        {
            for (size_t i = 0; i < folders.size(); ++i)
            {
                // For i = 1 the mark is "{1}" and is replaced by the folder of the second
                // component's mod. The search repeats until the mark no longer occurs in the line.
                const std::string mark = "{" + std::to_string(i) + "}";
                for (size_t at = line.find(mark); at != std::string::npos; at = line.find(mark))
                    line.replace(at, mark.size(), folders[i]);
            }
            const std::vector<std::string> lines = art.Lines();
            // The whole line must occur once, including its leading space and the closing CRLF.
            // Further art lines do not fail the case.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
        }
        for (const std::string& warning : c.warnings)
            EXPECT_EQ(Warnings(warning), 1u) << warning;
        // Takes the mod art out again, so the next case counts from base art.
        ContentChange({}); // back to base art
    }
}
} // namespace
