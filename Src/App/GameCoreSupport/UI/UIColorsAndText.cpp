// The UI table's colour and text functions.
#include <string>

#include "App/GameCoreSupport/Configuration/Colors.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/MessageBridge/GameMessage.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageKinds.h"
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "App/GameCoreSupport/UI/UIShared.h"
#include "Events/Core/EventDescriptor.h"
#include "Events/EventSystem_GameCore.h"
#include "GameCore/GameCore_Hash.h"
#include "LuaVM/LuaVM.h"

namespace App::UIFunctions
{
// Every brace comes out escaped exactly once: "\{" first becomes "{", then every "{" "\{".
int SanitizeText(lua_State* state)
{
    size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    // An empty text returns no value at all, so a script that assigns the result gets nil rather
    // than an empty string.
    if (length == 0)
        return 0;
    std::string result;
    result.reserve(length + 8);
    for (size_t i = 0; i < length; ++i)
    {
        // Dropping this backslash makes a second pass harmless: "{a" becomes "\{a", and "\{a"
        // comes out as "\{a" again. The bound on i + 1 means a backslash that ends the text is
        // copied like any other character.
        if (text[i] == '\\' && i + 1 < length && text[i + 1] == '{')
            continue; // the brace that follows is escaped below
        if (text[i] == '{')
            result += '\\';
        result += text[i];
    }
    lua_pushlstring(state, result.data(), result.size());
    return 1;
}

int GetColorValue(lua_State* state)
{
    // The exact type test turns numbers away, which lua_isstring would let through, so the name
    // read below cannot be null.
    if (!UIArgs::IsPresent(state, 1) || lua_type(state, 1) != LUA_TSTRING)
        return 0;
    const char* name = lua_tostring(state, 1);
    if (!name[0])
        return 0;
    lua_pushnumber(state, Colors::FindColor(GameCore::MakeHash(name), 0xFFFFFFFFu));
    return 1;
}

int GetPlayerColors(lua_State* state)
{
    const int32_t index = UIArgs::Integer(state, 1);
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    // The range is checked before the lookup: 63 is the last slot asked for, while -1, 64 or an
    // absent configuration leave player null and the script gets no values.
    PlayerConfiguration* player = configuration && index >= 0 && index < 64 ? configuration->GetPlayer(index) : nullptr;
    if (!player)
        return 0;
    const PlayerColors::Entry& colors = Colors::FindPlayerColor(player->GetColor());
    lua_pushnumber(state, colors.m_uPrimary);
    lua_pushnumber(state, colors.m_uSecondary);
    return 2;
}

// Floating text over a plot, as a game-core record keyed by the plot and by the unit or city
// it is attached to. The text is cut to 255 bytes at a character boundary.
int AddWorldViewText(lua_State* state)
{
    if (!UIShared::GameView())
        return 0;
    GameCoreEvent::WorldTextMessage::Data payload;
    payload.m_iValue = UIArgs::Integer(state, 1);
    // Null when the argument is absent or is neither a string nor a number.
    const char* text = UIArgs::IsPresent(state, 2) ? lua_tostring(state, 2) : nullptr;
    GameCore::CopyWorldText(text, payload.m_szText);
    payload.m_iX = UIArgs::Integer(state, 3);
    payload.m_iY = UIArgs::Integer(state, 4);
    payload.m_fValue = UIArgs::Float(state, 5);

    GameCoreEventKey key = GameCoreEventKey::Default();
    // The plot goes into the key as one index, while the payload carries it as x and y.
    key.m_iParticipantB = GameCore::PlotXYToIndex(payload.m_iX, payload.m_iY);
    if (UIArgs::IsPresent(state, 6))
    {
        const GameCore::ComponentRef unit = UIArgs::Unit(state, 6);
        // A city is looked for only when the argument is not a unit, so the key gets a unit in
        // m_aObjects[0], a city in m_Location or neither, but not both.
        const GameCore::ComponentRef city = UIArgs::IsNone(unit) ? UIArgs::City(state, 6) : UIArgs::None(0);
        if (!UIArgs::IsNone(unit))
            key.m_aObjects[0] = {unit.playerId, GameCore::kComponentTypeUnit, unit.id};
        else if (!UIArgs::IsNone(city))
            key.m_Location = {city.playerId, GameCore::kComponentTypeCity, city.id};
    }

    Events::EventDescriptor& descriptor = Events::DescriptorOf<GameCoreEvent::WorldTextMessage>();
    // The hook runs on the finished payload and before the post, so a change it makes through the
    // pointer is in place when the payload is handed on below.
    if (Events::EventCallback* hook = descriptor.m_pPrePost; hook && hook->m_pfnFunction)
        hook->m_pfnFunction(hook->m_pUserData, &payload);
    GameCoreEventQueue::Posted<GameCoreEvent::WorldTextMessage> posted(g_EventSystemGameCore.CurrentQueue(), payload,
                                                                       &key);
    return 0;
}
} // namespace App::UIFunctions
