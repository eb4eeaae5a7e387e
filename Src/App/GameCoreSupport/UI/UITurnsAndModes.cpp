// The UI table's turn, action, player-operation and interface-mode functions, and the
// one-time user set-up check. Requests reach the gameplay library through the controller or
// the game context; a mode change is announced as a serial event.
#include <atomic>
#include <cstring>

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreTurnTimer.h"
#include "App/GameCoreSupport/Host/Lua/LuaTableConversion.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "App/GameCoreSupport/UI/UIPost.h"
#include "App/GameCoreSupport/UI/UIShared.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "GameCore/GameContext.h"
#include "LuaSystem/Lua/Read.h"
#include "LuaVM/LuaVM.h"

namespace App::UIFunctions
{
namespace
{
// All bits set stands for "no mode"; GetInterfaceMode hands it to scripts as -1.
constexpr uint32_t kNoInterfaceMode = 0xFFFFFFFFu;

// Payload of the InterfaceModeChanged event. It is posted as raw bytes, so the order and offsets
// of the two fields are part of the event's format.
struct ModeChange
{
    uint32_t previous;
    uint32_t next;
};
static_assert(offsetof(ModeChange, previous) == 0 && offsetof(ModeChange, next) == 4);

// Player, operation and parameters of a player operation; false with fewer than three
// arguments or a player that does not resolve.
bool ReadOperation(lua_State* state, int32_t& player, int32_t& operation, Data::TypedVariantMap& parameters)
{
    // lua_gettop counts an explicit nil, so a call with nil as the third argument passes here and
    // goes on with empty parameters.
    if (lua_gettop(state) < 3)
        return false;
    // A number is used as the player id directly; any other type is resolved as a player object.
    // Either way -1 means no player and ends the read.
    player = lua_type(state, 1) == LUA_TNUMBER ? UIArgs::Integer(state, 1) : UIArgs::PlayerObject(state, 1);
    if (player == -1)
        return false;
    operation = UIArgs::Integer(state, 2);
    // A third argument that is not a table is not an error: the map stays as the caller made it,
    // and the operation is still read as valid.
    if (lua_type(state, 3) == LUA_TTABLE)
        Lua::TableToVariantMap(state, 3, parameters);
    return true;
}

// The manager must be asked for its old mode before SetInterfaceMode overwrites it, or the event
// would name the new mode twice. Posting comes last, so the manager already holds the new mode
// when the event goes out.
void SetMode(GameCoreUIManager& manager, uint32_t mode)
{
    const ModeChange change{manager.GetInterfaceMode(), mode};
    manager.SetInterfaceMode(mode);
    UIPost::Post<SerialEvent::InterfaceModeChanged>(&change, sizeof change);
}

// The text of a string value; null when the value holds no terminated text.
const char* TextOf(const Data::TypedVariant& value)
{
    // An empty text is stored as no characters at all.
    const uint32_t count = value.m_Value.GetCount();
    if (count == 0)
        return "";
    if (!value.m_Value.IsArray() || value.m_Value.m_uiElementSize != 1)
        return nullptr;
    // The count includes the terminator: "abc" takes 4 elements, and text[3] must be 0. Without
    // that check a caller could read past the end of the payload.
    const auto* text = static_cast<const char*>(value.m_Value.m_Payload.m_pData);
    if (!text || text[count - 1] != 0)
        return nullptr;
    return text;
}
} // namespace

int CanEndTurn(lua_State* state)
{
    lua_pushboolean(state, 1);
    return 1;
}

// Setter and getter in one. With an argument it sets or clears the flag and returns nothing to the
// script; without one it returns the flag, false when there is no manager.
int SkipNextAutoEndTurn(lua_State* state)
{
    GameCoreUIManager* manager = UIShared::Manager();
    if (lua_gettop(state) >= 1)
    {
        const bool skip = UIArgs::Truthy(state, 1);
        if (manager && skip)
            manager->SetFlags(GameCoreUIManager::kSkipNextAutoEndTurn);
        else if (manager)
            manager->ClearFlags(GameCoreUIManager::kSkipNextAutoEndTurn);
        return 0;
    }
    lua_pushboolean(state, manager && (manager->GetFlags() & GameCoreUIManager::kSkipNextAutoEndTurn));
    return 1;
}

int IsProcessingMessages(lua_State* state)
{
    lua_pushboolean(state, 0);
    return 1;
}

// The script passes a message hash as a number, and only the three hashes below lead to a send,
// each on behalf of the local player. Another hash, a missing controller or no local player ends
// the call silently, and the script gets no result in any case.
int RequestAction(lua_State* state)
{
    const uint32_t hash = static_cast<uint32_t>(Lua::HashFromNumber(UIArgs::Number(state, 1)));
    GameCoreController* controller = GameCoreController::Get();
    const int32_t player = GameCore::GetLocalPlayerID();
    if (!controller || player == -1)
        return 0;
    switch (hash)
    {
    case GameCoreTurnTimer::kTurnCompleteMessage:
        controller->SendTurnComplete(player);
        break;
    case GameCoreTurnTimer::kPlayerRequestAMessage:
        controller->SendPlayerRequestA(player);
        break;
    case GameCoreTurnTimer::kPlayerRequestBMessage:
        controller->SendPlayerRequestB(player);
        break;
    default:
        break;
    }
    return 0;
}

// The boolean pushed tells that the request was handed to the game context, not that the operation
// was accepted or carried out. It is false when the arguments do not read or there is no context.
int RequestPlayerOperation(lua_State* state)
{
    int32_t player = -1;
    int32_t operation = 0;
    Data::TypedVariantMap parameters;
    bool sent = false;
    if (ReadOperation(state, player, operation, parameters))
    {
        if (GameCore::GameContext* context = GameCore::GetGameContext())
        {
            context->RequestPlayerOperation(player, operation, &parameters);
            // GetGameContext gives a reference that has to be released once the call is done.
            context->Release();
            sent = true;
        }
    }
    lua_pushboolean(state, sent);
    return 1;
}

int CanStartPlayerOperation(lua_State* state)
{
    int32_t player = -1;
    int32_t operation = 0;
    Data::TypedVariantMap parameters;
    bool answer = false;
    if (ReadOperation(state, player, operation, parameters))
    {
        // The fourth argument is optional and is not looked at by ReadOperation; with three
        // arguments test is false.
        const bool test = lua_gettop(state) >= 4 && UIArgs::Truthy(state, 4);
        if (GameCore::GameContext* context = GameCore::GetGameContext())
        {
            answer = context->CanStartPlayerOperation(player, operation, &parameters, test);
            context->Release();
        }
    }
    lua_pushboolean(state, answer);
    return 1;
}

int GetInterfaceMode(lua_State* state)
{
    const GameCoreUIManager* manager = UIShared::Manager();
    const uint32_t mode = manager ? manager->GetInterfaceMode() : kNoInterfaceMode;
    // The signed cast makes 0xFFFFFFFF arrive in Lua as -1 instead of 4294967295.
    lua_pushnumber(state, static_cast<int32_t>(mode));
    return 1;
}

// A mode that differs from the current one is set and announced. Asking for the current mode
// again, or for no mode while one is set, keeps the mode and replaces only its parameters, without
// an event. If no mode is set and none is asked for, the selection mode is entered.
int SetInterfaceMode(lua_State* state)
{
    const uint32_t mode = UIArgs::Hash(state, 1);
    GameCoreUIManager* manager = UIShared::Manager();
    if (!manager)
        return 0;
    // Read straight into the manager's map: a copy would drop empty texts. The table is read
    // raw, so no script code runs in between.
    Data::TypedVariantMap& current = manager->GetInterfaceModeParameters();
    // Cleared on every path, so parameters of an earlier call never mix with the new ones; without
    // a table the map ends up empty. Filling it before SetMode means the new parameters are in
    // place when the event is posted.
    current.Clear();
    if (lua_type(state, 2) == LUA_TTABLE)
        Lua::TableToVariantMap(state, 2, current);
    if (mode != manager->GetInterfaceMode() && mode != kNoInterfaceMode)
    {
        SetMode(*manager, mode);
        return 0;
    }
    if (manager->GetInterfaceMode() != kNoInterfaceMode)
        return 0;
    // Parameters that came with a request for no mode do not belong to the selection mode, so they
    // are dropped before it is entered.
    current.Clear();
    SetMode(*manager, GameCoreUIManager::kSelectionInterfaceMode);
    return 0;
}

int GetInterfaceModeParameter(lua_State* state)
{
    const uint32_t key = UIArgs::Hash(state, 1);
    GameCoreUIManager* manager = UIShared::Manager();
    const Data::TypedVariant* value = manager ? manager->GetInterfaceModeParameters().Find(key) : nullptr;
    // Text is itself stored as an array of characters, so it is the one array type let through;
    // other arrays answer nil, like a missing key or manager.
    if (!value || (value->m_Value.IsArray() && value->m_eType != Data::dvt_char8))
    {
        lua_pushnil(state);
        return 1;
    }
    const Data::Variant::Payload& payload = value->m_Value.m_Payload;
    switch (value->m_eType)
    {
    case Data::dvt_Bool:
        lua_pushboolean(state, payload.m_aBytes[0] != 0);
        return 1;
    case Data::dvt_Int32:
    case Data::dvt_UInt32:
        lua_pushnumber(state, payload.m_iValue);
        return 1;
    case Data::dvt_Float:
        lua_pushnumber(state, payload.m_fValue);
        return 1;
    case Data::dvt_char8:
    {
        const char* text = TextOf(*value);
        // Both a count of 0 and a lone terminator give a text whose first character is 0, so they
        // end in the same "no value" branch below.
        if (text && text[0])
        {
            lua_pushstring(state, text);
            return 1;
        }
        // A string without text gives no value at all; one that is not a text, nil.
        if (text)
            return 0;
        lua_pushnil(state);
        return 1;
    }
    default:
        lua_pushnil(state);
        return 1;
    }
}

int CheckUserSetup(lua_State*)
{
    // Once per run of the program, whichever context asks first.
    static std::atomic<bool> s_bChecked{false};
    // exchange sets the flag and returns its old value in one step, so of two simultaneous callers
    // only one goes on. The check is used up even if the application is missing or no warning is
    // set; later calls do nothing.
    if (s_bChecked.exchange(true))
        return 0;
    const ApplicationServices* app = ApplicationServices::Get();
    if (!app || !app->IsUserSetupWarningSet())
        return 0;
    // Queue may give no record; the warning is then dropped, and the flag above prevents a second
    // try.
    if (auto record = Events::Queue<LocalMachineEvent::UserSetupWarning>())
        record->m_iKind = 0;
    return 0;
}
} // namespace App::UIFunctions
