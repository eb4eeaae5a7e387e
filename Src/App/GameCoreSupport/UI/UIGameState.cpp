// The UI table's game and loading state, the application's settings and device findings,
// held game-core events and the keyboard applet.
#include <cstring>
#include <iterator>

#include "App/Applet/ArxApplet.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameViewServices.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/Lua/LuaTypedDataVariant.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "App/GameCoreSupport/UI/UIShared.h"
#include "Lighting/Lighting.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"
#include "Platform/Utf.h"

namespace App::UIFunctions
{
namespace
{
constexpr uint32_t kVendorAMD = 0x1002;
constexpr uint32_t kVendorNVIDIA = 0x10DE;

int PushBoolean(lua_State* state, bool value)
{
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

// A strict integer: a missing or non-number argument raises the usual argument error. The
// number is clamped here (Lua 5.1's own integer reader casts out-of-range values blindly).
int32_t StrictInteger(lua_State* state, int index)
{
    return Platform::ClampToInt32(luaL_checknumber(state, index));
}

// The event id of a hold function, 0 for none.
uint32_t EventId(lua_State* state)
{
    return static_cast<uint32_t>(StrictInteger(state, 1));
}

// A strict text converted to UTF-16 into a buffer of `capacity` units with its terminator;
// false when it does not fit whole or is not valid UTF-8 (nothing is forwarded then).
bool ArxText(lua_State* state, int index, char16_t* out, size_t capacity)
{
    size_t length = 0;
    const char* text = luaL_checklstring(state, index, &length);
    size_t written = 0;
    return Platform::ConvertString(out, capacity, text, length, &written) == Platform::kConvertOk;
}

bool ArxReady()
{
    const ArxApplet* applet = ArxApplet::Get();
    return applet && applet->IsActive();
}

// Two strict texts (tag or class, content), forwarded while the applet runs.
int ForwardArxContent(lua_State* state, bool (*forward)(const char16_t*, const char16_t*))
{
    static char16_t tag[64];
    static char16_t content[8192];
    const bool fits = ArxText(state, 1, tag, std::size(tag)) && ArxText(state, 2, content, std::size(content));
    if (fits && ArxReady())
        forward(tag, content);
    return 0;
}

// Three strict texts (tag or class, property, value), forwarded while the applet runs.
int ForwardArxProperty(lua_State* state, bool (*forward)(const char16_t*, const char16_t*, const char16_t*))
{
    char16_t tag[64];
    char16_t property[64];
    char16_t value[256];
    const bool fits = ArxText(state, 1, tag, std::size(tag)) && ArxText(state, 2, property, std::size(property)) &&
                      ArxText(state, 3, value, std::size(value));
    if (fits && ArxReady())
        forward(tag, property, value);
    return 0;
}
} // namespace

int IsResyncLoadInProgress(lua_State* state)
{
    return PushBoolean(state, GameCoreSerializer::IsResyncLoadInProgress());
}

int IsGameCoreBusy(lua_State* state)
{
    const GameCoreController* controller = GameCoreController::Get();
    return PushBoolean(state, controller && controller->IsGameCoreBusy());
}

int IsInMarketingMode(lua_State* state)
{
    const GameViewServices* view = UIShared::GameView();
    return PushBoolean(state, view && view->IsMarketingModeOn());
}

int GetAppVersion(lua_State* state)
{
    char text[128] = {};
    if (const ApplicationServices* app = ApplicationServices::Get())
        app->GetVersionString(text, sizeof text);
    if (!text[0])
        lua_pushnil(state);
    else
        lua_pushstring(state, text);
    return 1;
}

// No credits data: nil, so the one value returned is one that was pushed.
int GetCredits(lua_State* state)
{
    lua_pushnil(state);
    return 1;
}

// Collects the calling scripts' positions; nothing is reported.
int DataError(lua_State* state)
{
    if (!LuaSystem::CheckArgCount(state, 1))
        return 0;
    lua_Debug frame;
    for (int level = 1; level < 32 && lua_getstack(state, level, &frame); ++level)
        lua_getinfo(state, "Sl", &frame);
    return 0;
}

int SetExitOnClose(lua_State* state)
{
    if (ApplicationServices* app = ApplicationServices::Get())
        app->SetExitOnClose(UIArgs::Truthy(state, 1));
    return 0;
}

int SetCycleAdvanceTimer(lua_State* state)
{
    GameCoreUIManager* manager = UIShared::Manager();
    if (!manager)
        return 0;
    const double seconds = UIArgs::Number(state, 1);
    if (!UIArgs::IsPresent(state, 1) || seconds < 0.0)
        manager->SetCycleAdvanceTimer(manager->GetDefaultCycleAdvanceDelay());
    else
        manager->SetCycleAdvanceTimer(Platform::NarrowToFloat(seconds));
    return 0;
}

int HasUnknownDevice(lua_State* state)
{
    const ApplicationServices* app = ApplicationServices::Get();
    return PushBoolean(state, app && app->GetDeviceFindings().unknownDevice);
}

int HasOutdatedDriver(lua_State* state)
{
    const ApplicationServices* app = ApplicationServices::Get();
    return PushBoolean(state, app && app->GetDeviceFindings().outdatedDriver);
}

int GetMaxMSAACount(lua_State* state)
{
    const ApplicationServices* app = ApplicationServices::Get();
    lua_pushnumber(state, app ? app->GetDeviceFindings().maxMsaaCount : 0);
    return 1;
}

int CanHaveMSAAQuality(lua_State* state)
{
    const ApplicationServices* app = ApplicationServices::Get();
    if (lua_gettop(state) < 2 || !app)
        return PushBoolean(state, false);
    return PushBoolean(state, app->ValidateMSAA(UIArgs::Integer(state, 1), UIArgs::Integer(state, 2)));
}

int IsVendorAMD(lua_State* state)
{
    const ApplicationServices* app = ApplicationServices::Get();
    return PushBoolean(state, app && app->GetSelectedAdapter().vendorId == kVendorAMD);
}

int IsVendorNVIDIA(lua_State* state)
{
    const ApplicationServices* app = ApplicationServices::Get();
    return PushBoolean(state, app && app->GetSelectedAdapter().vendorId == kVendorNVIDIA);
}

int ReferenceEventID(lua_State* state)
{
    const uint32_t id = EventId(state);
    if (GameCoreUIManager* manager = UIShared::Manager(); manager && id != 0)
        manager->ReferenceEvent(id);
    return 0;
}

int ReleaseEventID(lua_State* state)
{
    const uint32_t id = EventId(state);
    if (GameCoreUIManager* manager = UIShared::Manager(); manager && id != 0)
        manager->ReleaseEvent(id);
    return 0;
}

int SetPauseEventID(lua_State* state)
{
    const uint32_t id = EventId(state);
    if (GameCoreUIManager* manager = UIShared::Manager(); manager && id != 0)
        manager->SetPauseEvent(id);
    return 0;
}

int ReleasePauseEvent(lua_State*)
{
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->ReleasePauseEvent();
    return 0;
}

int HasARX(lua_State* state)
{
    const ArxApplet* applet = ArxApplet::Get();
    return PushBoolean(state, applet && applet->HasARX());
}

int IsARXDisplayPortrait(lua_State* state)
{
    const ArxApplet* applet = ArxApplet::Get();
    return PushBoolean(state, applet && applet->IsPortrait());
}

int GetARXDeviceType(lua_State* state)
{
    const ArxApplet* applet = ArxApplet::Get();
    lua_pushnumber(state, applet ? applet->GetDeviceType() : 0);
    return 1;
}

int SetARXTagContentByID(lua_State* state)
{
    return ForwardArxContent(state, &Lighting::LogiArxSetTagContentById);
}

int SetARXTagsContentByClass(lua_State* state)
{
    return ForwardArxContent(state, &Lighting::LogiArxSetTagsContentByClass);
}

int SetARXTagPropertyByID(lua_State* state)
{
    return ForwardArxProperty(state, &Lighting::LogiArxSetTagPropertyById);
}

int SetARXTagsPropertyByClass(lua_State* state)
{
    return ForwardArxProperty(state, &Lighting::LogiArxSetTagsPropertyByClass);
}
} // namespace App::UIFunctions

namespace App::UIFunctions
{
// The manager's game parameters as a "TypedDataVariantParameters" object (nil without a
// manager): the same table while a script holds it.
int GetGameParameters(lua_State* state)
{
    GameCoreUIManager* manager = UIShared::Manager();
    if (!manager)
    {
        lua_pushnil(state);
        return 1;
    }
    LuaSupport::PushTypedDataVariantParameters(state, &manager->GetGameParameters());
    return 1;
}
} // namespace App::UIFunctions

namespace App::UIFunctions
{
// Seconds the application's UI manager has been updated for; 0 without one.
int GetElapsedTime(lua_State* state)
{
    const ApplicationServices* app = ApplicationServices::Get();
    lua_pushnumber(state, app ? app->GetUITime() : 0.0);
    return 1;
}
} // namespace App::UIFunctions
