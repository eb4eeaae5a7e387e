// The UI table's saved-game lists over save folders in a temporary HOME: queries and their
// Lua event, the entry tables, times, deleting and preview pictures.
#include "UITableTestSupport.h"

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveHeader.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveListQueries.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameCoreSupport/UI/SaveListTable.h"
#include "App/GameCoreSupport/UI/SavePreview.h"
#include "App/Tuner/Tuner2Listener.h"
#include "App/Vlq6App.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Lua/Binding.h"
#include "Platform/Utf.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace
{
namespace GS = GameCoreSerializer;
namespace fs = std::filesystem;

// The fixed time a save is stamped with, so that W.SaveTime below can be compared with an exact
// number.
constexpr int64_t kSaveListClock = 1767225600;

int64_t SaveListClock()
{
    return kSaveListClock;
}

bool NeverInTheView()
{
    return false;
}

// A file that cannot be opened yields an empty string and no error, so callers check for emptiness
// themselves.
std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Save lists arrive later than the query call, so the tests follow one pattern: Touch or
// RequestSave puts files in the save folder, a UI query returns an id, Complete publishes the
// serial events, and the Lua listener added in SetUp stores the answer under that id. Lists holds
// the names, sorted and joined with commas so that the folder's order does not matter, and Tables
// holds the entry table itself.
class UITableSaveListsTest : public UITableTesting::UITableTest
{
protected:
    void SetUp() override
    {
        UITableTest::SetUp();
        SaveHeader::SetClockForTests(&SaveListClock);
        UserConfiguration::Get()->ResetForTests();
        UserConfiguration::Get()->Initialize();
        GameCoreConfiguration::Get()->Reset();
        // With the tuner marked inactive, a save written by a test carries no TunerActive value,
        // which the entry test expects to read as nil.
        Tuner2Listener::SetTunerActive(false);
        GS::SetViewQueriesForTests(&NeverInTheView, &NeverInTheView);
        GS::Initialize();
        char16_t documents[260] = u"";
        m_pApp->GetDocumentsFolder(documents, 260);
        m_Documents = Platform::Utf16ToUtf8(documents);
        // Every completed query lands in Lists[id] as "name:field|name:field".
        ASSERT_TRUE(Run("Lists = {}; Tables = {}\n"
                        "LuaEvents.FileListQueryResults.Add(function(t, id)\n"
                        "  local names = {}\n"
                        "  for i, e in ipairs(t) do names[i] = e.Name end\n"
                        "  table.sort(names)\n"
                        "  Lists[id] = table.concat(names, ',')\n"
                        "  Tables[id] = t\n"
                        "end)"));
    }
    void TearDown() override
    {
        // Previews and queries are released while the serializer is still up; the test hooks go
        // back to null after Shutdown, and the base fixture is torn down last.
        App::SavePreview::Release();
        GS::CloseAllQueries();
        GS::Reset();
        GS::ReleaseLoadedStream();
        GS::Shutdown();
        GS::SetViewQueriesForTests(nullptr, nullptr);
        SaveHeader::SetClockForTests(nullptr);
        UserConfiguration::Get()->ResetForTests();
        GameCoreConfiguration::Get()->Reset();
        UITableTest::TearDown();
    }

    std::string Saves() const { return m_Documents + "/Saves"; }
    // The default bytes form no readable save, so such a file is listed by name but its entry
    // lacks the header values.
    void Touch(const std::string& path, const std::string& bytes = "not a save")
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Runs the queued queries (one per publication).
    void Complete()
    {
        // One publication finishes one query, so a call covers up to four; a test with more
        // pending, such as the six below, must call this again.
        for (int i = 0; i < 4; ++i)
            EventSystem_Serial::Publish();
    }

    std::string m_Documents;
};

// Query ids count from 1 for the whole run and are never reused: the case that checks the
// first one runs in a process of its own, whatever queried before it.
class UITableFirstSaveListQueryTest : public UITableSaveListsTest
{
};
AUREVANT_OWN_PROCESS_SUITE(UITableFirstSaveListQueryTest);

TEST_F(UITableFirstSaveListQueryTest, QueriesSearchTheSourcesTheirOptionsNameAndCompleteInOrder)
{
    // The three files sit in the main folder and its quick and auto subfolders, one for each
    // source that the option bits below choose.
    Touch(Saves() + "/Single/Plain.Vlq6Save");
    Touch(Saves() + "/Single/quick/QuickSave.Vlq6Save");
    Touch(Saves() + "/Single/auto/AutoSave_0001.Vlq6Save");

    // Refused queries take no id.
    for (const char* refused : {"UI.QuerySaveGameList(1, 0, 0)", "UI.QuerySaveGameList(1, 5, 0)",
                                "UI.QuerySaveGameList(1, 1, 8)", "UI.QuerySaveGameList(1, -1, 1)"})
        EXPECT_EQ(Eval(refused), "0") << refused;
    const int first = std::stoi(Eval("UI.QuerySaveGameList(1, 1, 0)"));
    EXPECT_EQ(first, 1);
    const struct
    {
        // The value 1 selects the main folder, 2 the quick saves and 4 the autosaves, so 7 returns
        // all three files, while 0 behaves like 1 + 2 and leaves the autosaves out. 0x21 is 0x20 +
        // 1, and the extra bit does not change the names found.
        const char* options;
        const char* names;
    } cases[] = {
        {"0", "Plain.Vlq6Save,QuickSave.Vlq6Save"}, // the first query's
        {"4", "AutoSave_0001.Vlq6Save"},
        {"1", "Plain.Vlq6Save"},
        {"2", "QuickSave.Vlq6Save"},
        {"7", "AutoSave_0001.Vlq6Save,Plain.Vlq6Save,QuickSave.Vlq6Save"},
        {"0x21", "Plain.Vlq6Save"}, // the bits above the four lowest travel with each source
    };
    std::vector<int> ids = {first};
    for (size_t i = 1; i < std::size(cases); ++i)
        ids.push_back(std::stoi(Eval(std::string("UI.QuerySaveGameList(0, 1, ") + cases[i].options + ")")));
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 1);
    // A pending query is not cancelled by closing its id.
    ASSERT_TRUE(Run("UI.CloseFileListQuery(" + std::to_string(ids[1]) + ")"));
    EXPECT_EQ(Eval("tostring(UI.IsFileListQueryComplete(" + std::to_string(first) + "))"), "false");
    Complete();
    Complete();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const std::string id = std::to_string(ids[i]);
        EXPECT_EQ(Eval("Lists[" + id + "]"), cases[i].names) << cases[i].options;
        EXPECT_EQ(Eval("tostring(UI.IsFileListQueryComplete(" + id + "))"), "true") << id;
    }

    // Closing frees the results but not the tables scripts hold; ids are never reused.
    const std::string id0 = std::to_string(first);
    // IsFileListQueryComplete turns false again because the results are gone, not because the
    // query is pending once more. The table in Tables belongs to Lua and keeps its two entries.
    ASSERT_TRUE(Run("UI.CloseFileListQuery(" + id0 + ")"));
    EXPECT_EQ(Eval("tostring(UI.IsFileListQueryComplete(" + id0 + "))"), "false");
    EXPECT_EQ(Eval("#Tables[" + id0 + "]"), "2");
    // With no query open the cloud counts as full; other locations never.
    EXPECT_EQ(Eval("tostring(UI.IsAtMaxSaveCount({Location = 3}))"), "false");
    // The answer for location 3 changes from false to true although no file was added, so a script
    // needs an open query before it asks.
    ASSERT_TRUE(Run("UI.CloseAllFileListQueries()"));
    EXPECT_EQ(Eval("tostring(UI.IsAtMaxSaveCount({Location = 3}))"), "true");
    EXPECT_EQ(Eval("tostring(UI.IsAtMaxSaveCount({Location = 1}))"), "false");
    EXPECT_EQ(Eval("tostring(UI.IsAtMaxSaveCount({}))"), "false");
    EXPECT_EQ(Eval("UI.QuerySaveGameList(1, 1, 0)"), std::to_string(ids.back() + 1));
}

TEST_F(UITableSaveListsTest, EntryTablesCarryTheDescriptorAndTheHeader)
{
    SaveRequest single;
    single.m_iType = SAVE_TYPE_SINGLE_PLAYER;
    single.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
    // This save goes through the serializer and so has a real header, while the junk file beside
    // it has none. Comparing the two shows which fields come from the descriptor and which from
    // the header.
    ASSERT_TRUE(GS::RequestSave(u"Written", single, nullptr));
    Touch(Saves() + "/Single/Junk.Vlq6Save");
    const std::string id = Eval("UI.QuerySaveGameList(1, 1, 0x21)");
    Complete();
    ASSERT_EQ(Eval("Lists[" + id + "]"), "Junk.Vlq6Save,Written.Vlq6Save");
    ASSERT_TRUE(Run("for _, e in ipairs(Tables[" + id +
                    "]) do if e.Name == 'Written.Vlq6Save' then W = e "
                    "else J = e end end"));
    const struct
    {
        // For the junk file SaveTime falls back to 0 while its other fields listed here read nil,
        // so a script has to test the two in different ways. W.SaveTime is the fixture's fixed
        // clock.
        const char* expression;
        const char* value;
    } cases[] = {
        {"type(W.Id)", "number"},
        {"W.Type", "1"},
        {"W.Location", "1"},
        {"W.Slot", "-1"},
        {"tostring(W.IsAutosave)", "false"},
        {"tostring(W.IsQuicksave)", "false"},
        {"tostring(W.IsPrevious)", "false"},
        {"W.DisplayName", "Written"},
        {"type(W.SavedByVersion)", "string"},
        {"W.SaveTime", "1767225600"},
        {"type(W.DisplaySaveTime)", "string"},
        {"type(W.CurrentTurn)", "number"},
        {"tostring(W.TunerActive)", "nil"}, // written only after the tuner was used
        {"tostring(W.GameType)", "nil"},    // written as a number, read only as a text
        {"tostring(W.RequiredMods)", "nil"},
        {"J.SaveTime", "0"},
        {"tostring(J.DisplaySaveTime)", "nil"},
        {"tostring(J.DisplayName)", "nil"},
        {"tostring(J.CurrentTurn)", "nil"},
        {"tostring(J.TunerActive)", "nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;

    // The recorded header: entry 0 with an empty descriptor.
    EXPECT_EQ(Eval("(function() local e = UI.GetSaveGameMetaData()[1]; return table.concat({e.Id, '[' .. e.Name "
                   ".. ']', e.Type, e.Location, e.Slot, tostring(e.IsAutosave)}, ',') end)()"),
              "0,[],0,0,-1,false");
    EXPECT_EQ(Eval("#UI.MakeSaveGameMetaData()"), "1");
    EXPECT_EQ(Eval("type(UI.MakeSaveGameMetaData()[1].CurrentTurn)"), "number");
}

TEST_F(UITableSaveListsTest, HeaderValuesAreReadByKindAndNamesAreCutWhole)
{
    SaveListEntry entry;
    // The path mixes both separators; Name starts after the last one of either kind, which leaves
    // "Name.Vlq6Save".
    entry.m_Path = u"C:\\Saves\\Single/Deep\\Name.Vlq6Save";
    Data::TypedVariantMap& header = entry.m_Header;
    header.SetString16(SaveHeader::kOldDisplayName, u"Older \u00e9"); // read when DisplayName is absent
    header.SetString(0xF3105C2Au, "1.2.3");                           // the older SavedByVersion key
    header.SetString(SaveHeader::kHostLeader, "");                    // no text reads as nil
    header.SetString(SaveHeader::kCurrentTurn, "12");                 // a number field of another kind
    header.SetInt(SaveHeader::kTunerActive, 2);                       // a non-zero integer is true
    header.SetFloat(SaveHeader::kStartingTurn, 3.5f);
    // The colour has its top bit set, so 4278255360 shows that it reaches Lua unsigned and not as
    // a negative number.
    header.SetUInt(SaveHeader::kHostForegroundColorValue, 0xFF00FF00u);
    header.SetString(SaveHeader::kGameType, "HOTSEAT");
    header.SetInt(SaveHeader::kOldSaveTime, 77);
    std::vector<SaveListEntry> list(1);
    list[0].m_Header.CopyFrom(header);
    list[0].m_Path = entry.m_Path;
    list[0].m_Request.m_uiOptions = SAVE_OPTION_QUICKSAVE | SAVE_OPTION_PREVIOUS;
    {
        // Raw stack work is done under the Lua lock. Push leaves the table on top of the stack and
        // lua_setglobal pops it, so the stack ends as it began; the scope drops the lock before
        // Eval runs scripts.
        LuaSystem::ScopedLock lock;
        lua_State* state = m_Context->GetThread();
        App::SaveListTable::Push(state, list);
        lua_setglobal(state, "Made");
    }
    const struct
    {
        const char* expression;
        const char* value;
    } cases[] = {
        {"Made[1].Name", "Name.Vlq6Save"},
        {"Made[1].DisplayName", "Older \xC3\xA9"},
        {"Made[1].SavedByVersion", "1.2.3"},
        {"tostring(Made[1].HostLeader)", "nil"},
        {"Made[1].CurrentTurn", "0"},
        {"Made[1].StartingTurn", "0"},
        {"tostring(Made[1].TunerActive)", "true"},
        {"Made[1].HostForegroundColorValue", "4278255360"},
        {"Made[1].GameType", "HOTSEAT"},
        {"Made[1].SaveTime", "77"},
        {"tostring(Made[1].IsQuicksave) .. tostring(Made[1].IsPrevious)", "truetrue"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;

    // 259 units at most: a pair that would be split at the limit goes whole.
    const struct
    {
        // The emoji takes two UTF-16 units. After 258 letters it would end at 260, so it is
        // dropped and 258 units remain; after 257 it ends exactly at 259 and fits. With 100
        // letters nothing is cut: 100 + 2 + 10 = 112.
        size_t before;
        size_t expectedUnits;
    } cuts[] = {{258, 258}, {257, 259}, {100, 112}};
    for (const auto& cut : cuts)
    {
        SaveListEntry named;
        named.m_DisplayName = std::u16string(cut.before, u'a') + u"\U0001F600" + std::u16string(10, u'b');
        const std::string name = App::SaveListTable::EntryName(named);
        bool ok = false;
        const std::u16string back = Platform::Utf8ToUtf16(name, &ok);
        EXPECT_TRUE(ok) << cut.before;
        EXPECT_EQ(back.size(), cut.expectedUnits) << cut.before;
    }
}

TEST_F(UITableSaveListsTest, ModificationTimesAndDeletingStayInTheSaveFolders)
{
    const std::string inside = Saves() + "/Single/x.Vlq6Save";
    Touch(inside);
    // A Windows file time whose lower word has its top bit set.
    constexpr uint64_t kFileTime = 0x01DA00008000ABCDull;
    // A file time counts steps of 100 nanoseconds from an earlier epoch than Unix time. The
    // subtraction moves it to the Unix epoch and the factor 100 turns steps into nanoseconds,
    // which utimensat takes as seconds and a remainder.
    const int64_t unixNs = int64_t(kFileTime - 116444736000000000ull) * 100;
    struct timespec times[2] = {{unixNs / 1000000000, unixNs % 1000000000}, {unixNs / 1000000000, unixNs % 1000000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, inside.c_str(), times, 0), 0);
    const struct
    {
        // The two results are the upper and lower 32 bits as signed numbers: 0x01DA0000 is
        // 31064064 and 0x8000ABCD becomes -2147439667. A file that is not found gives two zeros,
        // while a request without a name returns nothing at all. Leaving Location out gives the
        // same answer as 'LOCAL_STORAGE'.
        const char* call;
        const char* result;
    } cases[] = {
        {"UI.GetSaveGameModificationTimeRaw({Name = 'x', Type = 1})", "31064064,-2147439667"},
        {"UI.GetSaveGameModificationTimeRaw({Name = 'x', Type = 1, Location = 'LOCAL_STORAGE'})",
         "31064064,-2147439667"},
        {"UI.GetSaveGameModificationTimeRaw({Name = 'x', Type = 1, Location = 2})", "0,0"},
        {"UI.GetSaveGameModificationTimeRaw({Name = 'missing', Type = 1})", "0,0"},
        {"select('#', UI.GetSaveGameModificationTimeRaw({Type = 1}))", "0"},
        {"select('#', UI.GetSaveGameModificationTimeRaw())", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval("table.concat({" + std::string(c.call) + "}, ',')"), c.result) << c.call;

    // These two decoys lie where '../../x' would lead from the Single folder, one with the save
    // extension and one without, so a path that was followed literally would show up as a missing
    // file.
    const std::string outside = m_Documents + "/x.Vlq6Save";
    Touch(outside);
    Touch(m_Documents + "/x");
    ASSERT_TRUE(Run("UI.DeleteSavedGame({Type = 1})"));
    ASSERT_TRUE(Run("UI.DeleteSavedGame({Name = 'x', Type = 1, Location = 2})"));
    EXPECT_TRUE(fs::exists(inside));
    // Folders in the name are dropped: only the save folder's own file can go.
    ASSERT_TRUE(Run("UI.DeleteSavedGame({Name = '../../x', Type = 1})"));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(m_Documents + "/x"));
    EXPECT_FALSE(fs::exists(inside));
}

TEST_F(UITableSaveListsTest, PreviewBlobsAreCheckedBeforeAnythingIsInflated)
{
    auto* control = new KilnUI::ImageControl();
    {
        LuaSystem::ScopedLock lock;
        lua_State* state = m_Context->GetThread();
        TypeExposures::PushInstance<KilnUI::ImageControl>(state, control);
        lua_setglobal(state, "Pic");
    }
    // Every blob of the test in one run of the writer.
    const std::string script = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/save_preview_blob.py";
    // An argument is kind:width:height, and the script leaves a file such as good-8x4.bin in the
    // temporary home, from which blobOf reads it.
    ASSERT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(script) + " " + GameCoreTest::Quote(m_Home) +
                                      " good:200:100 good:8:4 wrong_size:8:4 chunk_65537:8:4 truncated:8:4 "
                                      "huge:8:4 overflow:8:4 format2:8:4"),
              0);
    const auto blobOf = [&](const std::string& kind, int width, int height) {
        return ReadFileBytes(m_Home + "/" + kind + "-" + std::to_string(width) + "x" + std::to_string(height) + ".bin");
    };
    // Query 0 with entry 0 addresses the metadata made last, not a listed file. The lambda makes
    // that entry afresh, stores the blob under the preview key and asks the UI call to show it.
    const auto apply = [&](const std::string& kind, int width, int height) {
        const std::string blob = blobOf(kind, width, height);
        EXPECT_FALSE(blob.empty()) << kind;
        std::vector<SaveListEntry>& made = GS::MakeSaveGameMetaData();
        EXPECT_NE(made.front().m_Header.SetData(App::SavePreview::kPreviewKey, App::SavePreview::kBlobKind, blob.data(),
                                                1, uint32_t(blob.size()), Data::VF_Owned),
                  nullptr);
        return Eval("tostring(UI.ApplyFileQueryPreviewImage(0, 0, Pic))");
    };

    // The thumbnails are the only textures the previews make.
    const uint32_t liveBefore = Graphics::Renderer::GetLiveHandleCount();
    ASSERT_EQ(apply("good", 200, 100), "true");
    EXPECT_TRUE(control->HasTexture());
    Graphics::TextureRecord record;
    ASSERT_TRUE(
        Graphics::Renderer::GetTextureRecord(Graphics::TextureHandle(App::SavePreview::CurrentTexture()), record));
    EXPECT_EQ(record.width, 200u);
    EXPECT_EQ(record.height, 100u);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), liveBefore + 1);
    // A second picture replaces the first.
    ASSERT_EQ(apply("good", 8, 4), "true");
    // The count stays one above the start, so the first thumbnail was released when the second
    // took its place.
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), liveBefore + 1);

    for (const char* bad : {"wrong_size", "chunk_65537", "truncated", "huge", "overflow", "format2"})
    {
        // A valid picture is shown first, so an empty control and a live count back at liveBefore
        // prove that a bad blob also removes the old preview. Each bad blob leaves one line in
        // Lua.log.
        ASSERT_EQ(apply("good", 8, 4), "true");
        GameCoreTest::SinkCapture log(u"Lua.log");
        EXPECT_EQ(apply(bad, 8, 4), "false") << bad;
        EXPECT_FALSE(control->HasTexture()) << bad;
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), liveBefore) << bad;
        EXPECT_EQ(log.Lines().size(), 1u) << bad;
    }

    // No control, no such query or entry: false, and nothing happens to the control.
    ASSERT_EQ(apply("good", 8, 4), "true");
    for (const char* call : {"UI.ApplyFileQueryPreviewImage(0, 0, {})", "UI.ApplyFileQueryPreviewImage(0, 0)",
                             "UI.ApplyFileQueryPreviewImage(7, 3, Pic)", "UI.ApplyFileQueryPreviewImage(0, 3, Pic)"})
        EXPECT_EQ(Eval("tostring(" + std::string(call) + ")"), "false") << call;
    // In contrast to a bad blob, a failed lookup or a wrong control argument leaves the picture in
    // place.
    EXPECT_TRUE(control->HasTexture());
    // A closed query's entries are gone.
    Touch(Saves() + "/Single/Plain.Vlq6Save");
    const std::string id = Eval("UI.QuerySaveGameList(1, 1, 1)");
    Complete();
    const std::string entry = Eval("Tables[" + id + "][1].Id");
    // The file itself holds no preview, so the test writes one into the query's stored entry; the
    // getter's result is const, hence the cast. The pointer must not be used once the query is
    // closed.
    auto* listed = const_cast<SaveListEntry*>(GS::GetQueryEntry(uint32_t(std::stoul(id)), uint32_t(std::stoul(entry))));
    ASSERT_NE(listed, nullptr);
    const std::string blob = blobOf("good", 8, 4);
    listed->m_Header.SetData(App::SavePreview::kPreviewKey, App::SavePreview::kBlobKind, blob.data(), 1,
                             uint32_t(blob.size()), Data::VF_Owned);
    EXPECT_EQ(Eval("tostring(UI.ApplyFileQueryPreviewImage(" + id + ", " + entry + ", Pic))"), "true");
    ASSERT_TRUE(Run("UI.CloseFileListQuery(" + id + ")"));
    EXPECT_EQ(Eval("tostring(UI.ApplyFileQueryPreviewImage(" + id + ", " + entry + ", Pic))"), "false");

    // The preview texture is released first, then the Lua global is set to nil, and the control is
    // deleted last, so that no script can reach a destroyed control through Pic.
    App::SavePreview::Release();
    {
        LuaSystem::ScopedLock lock;
        lua_State* state = m_Context->GetThread();
        lua_pushnil(state);
        lua_setglobal(state, "Pic");
    }
    delete control;
}
} // namespace
