// The UI table's leader-screen and ambient time-of-day functions: forwarded to the scene's
// leader screen and to the world view.
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "Graphics/WorldView/Minimap/Minimap.h"
#include "Graphics/Scene/LeaderScreen/LeaderScreen.h"
#include "Graphics/UnitPreview/UnitPreview.h"
#include "Graphics/WorldView/WorldView.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

namespace App::UIFunctions
{
namespace
{
constexpr int32_t kPlayerSlots = 64;
constexpr uint8_t kImageControl = 2;

int PushBoolean(lua_State* state, bool value)
{
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

// The options table's fields, read raw (a table's metamethods are not run for them).
void ReadAnimationOptions(lua_State* state, int index, LeaderAnimationOptions& options)
{
    if (!UIArgs::IsPresent(state, index) || !lua_istable(state, index))
        return;
    lua_pushstring(state, "BlendTime");
    lua_rawget(state, index);
    if (lua_type(state, -1) == LUA_TNUMBER)
    {
        options.hasBlendTime = true;
        options.blendTime = Platform::NarrowToFloat(lua_tonumber(state, -1));
        if (options.blendTime != options.blendTime)
            options.blendTime = 0.0f;
    }
    lua_pop(state, 1);
    lua_pushstring(state, "Loop");
    lua_rawget(state, index);
    if (!lua_isnil(state, -1))
    {
        options.hasLoop = true;
        options.loop = lua_toboolean(state, -1) != 0;
    }
    lua_pop(state, 1);
}

// The control argument: false when it is absent or nil (nothing happens then); otherwise the
// control, null for a value that is not one.
bool ControlArgument(lua_State* state, KilnUI::ControlBase*& control)
{
    if (!UIArgs::IsPresent(state, 1) || lua_isnil(state, 1))
        return false;
    control = TypeExposures::ToObject<KilnUI::ControlBase>(state, 1);
    return true;
}

// Image holders take null (clearing) or an image control, and ignore other kinds.
bool AcceptsImage(const KilnUI::ControlBase* control)
{
    return !control || control->GetType() == kImageControl;
}

// A unit's component id as the previewer keeps it: owner, kind and id in one 64-bit value.
uint64_t UnitComponentId(const GameCore::ComponentRef& unit)
{
    return uint64_t(uint16_t(unit.playerId)) << 48 | uint64_t(uint16_t(unit.type)) << 32 | uint32_t(unit.id);
}

bool IsText(lua_State* state, int index)
{
    return UIArgs::IsPresent(state, index) && lua_type(state, index) == LUA_TSTRING;
}
} // namespace

// (name, [variation], [options]): the leader screen does not use the variation.
int PlayLeaderAnimation(lua_State* state)
{
    if (!IsText(state, 1))
        return 0;
    const int second = UIArgs::IsPresent(state, 2) ? lua_type(state, 2) : LUA_TNONE;
    const int optionsIndex = second == LUA_TNUMBER || second == LUA_TSTRING ? 3 : 2;
    LeaderAnimationOptions options;
    ReadAnimationOptions(state, optionsIndex, options);
    LeaderScreen_PlayAnimation(lua_tostring(state, 1), 0, &options);
    return 0;
}

// Scene effects are named but not drawn.
int PlayLeaderSceneEffect(lua_State*)
{
    return 0;
}

int SetLeaderPosition(lua_State* state)
{
    if (!UIArgs::IsPresent(state, 2) || !lua_isnumber(state, 1) || !lua_isnumber(state, 2))
        return 0;
    // The leader screen scales UI units to pixels.
    LeaderScreen_SetPosition(Platform::ClampToInt32(UIArgs::Number(state, 1)),
                             Platform::ClampToInt32(UIArgs::Number(state, 2)));
    return 0;
}

int IsLeaderAnimated(lua_State* state)
{
    return PushBoolean(state, IsText(state, 1) && LeaderScreen_IsLeaderAnimated(lua_tostring(state, 1)));
}

int IsPlayersLeaderAnimated(lua_State* state)
{
    if (!UIArgs::IsPresent(state, 1))
        return PushBoolean(state, false);
    const int32_t index = UIArgs::Integer(state, 1);
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    const PlayerConfiguration* player =
        configuration && index >= 0 && index < kPlayerSlots ? configuration->GetPlayer(index) : nullptr;
    return PushBoolean(state, player && LeaderScreen_IsLeaderAnimated(player->GetLeaderTypeName()));
}

int LeaderQualityRequiresRestart(lua_State* state)
{
    return PushBoolean(state, LeaderScreen_QualityRequiresRestart(UIArgs::Integer(state, 1)));
}

int SetLeaderImageControl(lua_State* state)
{
    KilnUI::ControlBase* control = nullptr;
    if (ControlArgument(state, control) && AcceptsImage(control))
        LeaderScreen_SetImageControl(static_cast<KilnUI::ImageControl*>(control));
    return 0;
}

int SetLeaderSceneControl(lua_State* state)
{
    KilnUI::ControlBase* control = nullptr;
    if (ControlArgument(state, control) && control)
        LeaderScreen_SetSceneControl(control);
    return 0;
}

int SetMinimapImageControl(lua_State* state)
{
    KilnUI::ControlBase* control = nullptr;
    if (ControlArgument(state, control) && AcceptsImage(control))
        Minimap_SetImageControl(static_cast<KilnUI::ImageControl*>(control));
    return 0;
}

// (control, [unit]): the control's previewer slot shows the unit, or nothing when the second
// argument is not a gameplay unit. Controls without a previewer slot are left alone.
int SetRenderGameObject(lua_State* state)
{
    KilnUI::ControlBase* control = nullptr;
    if (!ControlArgument(state, control) || !control || control->GetType() != KilnUI::RenderControl::kTypeCode)
        return 0;
    const auto* render = static_cast<const KilnUI::RenderControl*>(control);
    const uint64_t view = render->GetViewHandle();
    if (render->GetRenderer() != &Graphics::UnitPreviewRenderer::Get() || view == 0)
        return 0;
    const GameCore::ComponentRef unit =
        UIArgs::IsPresent(state, 2) ? UIArgs::Unit(state, 2) : UIArgs::None(GameCore::kComponentUnit);
    if (UIArgs::IsNone(unit))
        Graphics::UnitPreview_ClearUnit(view);
    else
        Graphics::UnitPreview_SetUnit(view, UnitComponentId(unit));
    return 0;
}

int ClearRenderGameObject(lua_State*)
{
    return 0;
}

int GetAmbientTimeOfDay(lua_State* state)
{
    lua_pushnumber(state, WorldView_GetAmbientTimeOfDay());
    return 1;
}

int GetAmbientTimeOfDaySpeed(lua_State* state)
{
    lua_pushnumber(state, WorldView_GetAmbientTimeOfDaySpeed());
    return 1;
}

int IsAmbientTimeOfDayAnimating(lua_State* state)
{
    return PushBoolean(state, WorldView_IsAmbientTimeOfDayAnimating());
}

int SetAmbientTimeOfDay(lua_State* state)
{
    if (lua_gettop(state) >= 1)
        WorldView_SetAmbientTimeOfDay(UIArgs::Float(state, 1));
    return 0;
}

int SetAmbientTimeOfDaySpeed(lua_State* state)
{
    if (lua_gettop(state) >= 1)
        WorldView_SetAmbientTimeOfDaySpeed(UIArgs::Float(state, 1));
    return 0;
}

int SetAmbientTimeOfDayAnimating(lua_State* state)
{
    if (lua_gettop(state) >= 1)
        WorldView_SetAmbientTimeOfDayAnimating(UIArgs::Truthy(state, 1));
    return 0;
}
} // namespace App::UIFunctions
