// The UI table's saved-game lists: asynchronous queries whose results reach scripts as the
// Lua event FileListQueryResults(table, id), the header tables, deleting, modification times
// and preview pictures.
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveListQueries.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_OmbrelCloud.h"
#include "App/GameCoreSupport/UI/SaveListTable.h"
#include "App/GameCoreSupport/UI/SavePreview.h"
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"

namespace App::UIFunctions
{
namespace
{
namespace GS = GameCoreSerializer;

// The results of one query, copied: the table scripts get is written when the event's
// arguments are pushed, and closing the query later changes nothing they hold.
class SaveListResults final : public LuaPushableArgument
{
public:
    explicit SaveListResults(const std::vector<SaveListEntry>& entries) : m_Entries(entries) {}
    void Push(lua_State* state) const override { SaveListTable::Push(state, m_Entries); }

private:
    std::vector<SaveListEntry> m_Entries;
};

// Completion callback of every query queued by QuerySaveGameList. The queryId it gets is the
// number that function returned to the script, so a script running several queries can tell their
// results apart by the event's second argument.
void OnQueryComplete(void*, const std::vector<SaveListEntry>& results, uint32_t queryId)
{
    TypedDataVariantParameters* arguments = TypedDataVariantParameters::Create(2);
    if (!arguments)
        return;
    // Push order is argument order in the Lua event: the table first, then the id.
    arguments->PushObject(new SaveListResults(results));
    arguments->PushInt(static_cast<int32_t>(queryId));
    GameCoreScriptSystem::Get()->CallLuaEvent(0, "FileListQueryResults", arguments);
    // Deleted only after the event call has returned, because the call is given the arguments by
    // pointer.
    TypedDataVariantParameters::Delete(arguments);
}

// One counter for the whole run: the first query is 1 and closing never reuses an id.
uint32_t NextQueryId()
{
    // Incrementing before returning keeps 0 free, which QuerySaveGameList returns when it starts
    // no query.
    static uint32_t last = 0;
    return ++last;
}

int PushBoolean(lua_State* state, bool value)
{
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}
} // namespace

// Turns one options mask into up to three requests that share type and location, and queues them
// together as a single query with one id. The script gets that id at once and the results later
// through OnQueryComplete.
int QuerySaveGameList(lua_State* state)
{
    const int32_t location = UIArgs::Integer(state, 1);
    const int32_t type = UIArgs::Integer(state, 2);
    const uint32_t options = static_cast<uint32_t>(UIArgs::Integer(state, 3));
    // Both end values are accepted. A refused call returns before NextQueryId, so it uses up no
    // id.
    if (type < SAVE_TYPE_SINGLE_PLAYER || type > SAVE_TYPE_WORLDBUILDER_MAP)
    {
        lua_pushnumber(state, 0);
        return 1;
    }
    // Clears the low four bits and keeps the rest for every request, to which each source adds its
    // own kind: options 0x35 gives 0x30 here.
    const uint32_t high = options & ~0xFu;
    std::vector<SaveRequest> sources;
    const auto add = [&](uint32_t bits) {
        SaveRequest& source = sources.emplace_back();
        source.m_iType = type;
        source.m_iLocation = location;
        source.m_iDirectory = SAVE_DIRECTORY_DEFAULT;
        source.m_uiOptions = bits;
    };
    // Options of 0 ask for normal saves and quicksaves; autosaves are listed only when their bit
    // is set. A normal request carries just the high bits, with no kind bit added.
    if (options == 0 || (options & SAVE_OPTION_NORMAL))
        add(high);
    if (options == 0 || (options & SAVE_OPTION_QUICKSAVE))
        add(high | SAVE_OPTION_QUICKSAVE);
    if (options & SAVE_OPTION_AUTOSAVE)
        add(high | SAVE_OPTION_AUTOSAVE);
    // Reached when options is not 0 but has none of the three kind bits set.
    if (sources.empty())
    {
        lua_pushnumber(state, 0);
        return 1;
    }
    const uint32_t id = NextQueryId();
    GS::QueueSaveListQuery(sources, &OnQueryComplete, nullptr, id);
    lua_pushnumber(state, id);
    return 1;
}

int CloseFileListQuery(lua_State* state)
{
    GS::CloseQuery(static_cast<uint32_t>(UIArgs::Integer(state, 1)));
    return 0;
}

int CloseAllFileListQueries(lua_State*)
{
    GS::CloseAllQueries();
    return 0;
}

int IsFileListQueryComplete(lua_State* state)
{
    return PushBoolean(state, GS::IsQueryComplete(static_cast<uint32_t>(UIArgs::Integer(state, 1))));
}

int IsAtMaxSaveCount(lua_State* state)
{
    return GS::LuaIsAtMaxSaveCount(state);
}

// Returns the 64-bit time as two numbers, high half first, or no values at all when the table at
// argument 1 can't be read as a named request.
int GetSaveGameModificationTimeRaw(lua_State* state)
{
    char16_t name[GS::kNameCapacity] = {};
    SaveRequest request;
    if (!GS::ReadNamedRequestFromLuaTable(state, 1, name, request))
        return 0;
    const uint64_t time = GS::GetModificationTime(name, request);
    // Each half is pushed as a signed 32-bit number, so a low half of 0xFFFFFFFF reaches the
    // script as -1. A script comparing times has to allow for that.
    lua_pushnumber(state, static_cast<int32_t>(static_cast<uint32_t>(time >> 32)));
    lua_pushnumber(state, static_cast<int32_t>(static_cast<uint32_t>(time)));
    return 2;
}

// Nothing is pushed on any path, so the script can't tell from the call whether a save was
// deleted.
int DeleteSavedGame(lua_State* state)
{
    char16_t name[GS::kNameCapacity] = {};
    SaveRequest request;
    if (GS::ReadNamedRequestFromLuaTable(state, 1, name, request))
        GS::DeleteSave(name, request);
    return 0;
}

int GetSaveGameMetaData(lua_State* state)
{
    std::vector<SaveListEntry> list;
    GS::GetCurrentSaveMetaData(list);
    // Id 0 is the entry id ApplyFileQueryPreviewImage takes for the game being played. The request
    // goes back to its default state before the table is written.
    list.front().m_uiId = 0;
    list.front().m_Request = SaveRequest();
    SaveListTable::Push(state, list);
    return 1;
}

int MakeSaveGameMetaData(lua_State* state)
{
    const std::vector<SaveListEntry> list = GS::MakeSaveGameMetaData();
    SaveListTable::Push(state, list);
    return 1;
}

// Arguments are query id, entry id and image control. A missing control, an entry that isn't found
// and a header without a preview each answer false before the control is touched.
int ApplyFileQueryPreviewImage(lua_State* state)
{
    KilnUI::ImageControl* control =
        lua_type(state, 3) == LUA_TTABLE ? TypeExposures::ToObject<KilnUI::ImageControl>(state, 3) : nullptr;
    if (!control)
        return PushBoolean(state, false);
    // The entry id is tested before the query id: (5, 0) still means the game being played, (0, 3)
    // finds nothing, and (5, 3) looks for entry 3 of query 5.
    const uint32_t queryId = static_cast<uint32_t>(UIArgs::Integer(state, 1));
    const uint32_t entryId = static_cast<uint32_t>(UIArgs::Integer(state, 2));
    // Entry 0 is the game being played; query 0 is never a query.
    const SaveListEntry* entry = entryId == 0   ? GS::GetQueryEntry(0, 0)
                                 : queryId == 0 ? nullptr
                                                : GS::GetQueryEntry(queryId, entryId);
    const Data::TypedVariant* preview = entry ? entry->m_Header.Find(SavePreview::kPreviewKey) : nullptr;
    if (!preview)
        return PushBoolean(state, false);
    return PushBoolean(state, SavePreview::Apply(preview, *control));
}
} // namespace App::UIFunctions
