// The application's UI manager in Lua: the "UIManager" type, derived from the framework's
// "KilnUI_UIManager", which each UI Lua context receives as its `UIManager`.
#include "App/AppUIManager.h"

#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Managers/Diagnostics.h"
#include "LuaSystem/Exposure/Reflection.h"
#include "LuaSystem/LuaLock.h"
#include "Platform/Utf.h"

#include <string>

namespace App
{
namespace
{
using BoolVoid = bool (AppUIManager::*)();
using BoolControl = bool (AppUIManager::*)(KilnUI::ControlBase*);
using VoidControl = void (AppUIManager::*)(KilnUI::ControlBase*);
using VoidVoid = void (AppUIManager::*)();
using VoidBool = void (AppUIManager::*)(bool);
using UIntUInt = uint32_t (AppUIManager::*)(uint32_t);

// The method list is expanded twice. Here each row becomes a Row_ type, and in RegisterLuaType the
// same rows turn those types into descriptor entries, so both macro pairs must keep the same
// parameters.
#define APP_MANAGER_METHOD(luaName, member, kind) KILN_TYPE_ROW(AppUIManager, luaName, member, kind, Plain)
#define APP_MANAGER_RAW(luaName, function) KILN_RAW_ROW(luaName, function, Plain)
#include "App/UI/AppUIManager.methods.def"
#undef APP_MANAGER_METHOD
#undef APP_MANAGER_RAW
} // namespace

void AppUIManager::RegisterLuaType()
{
    using Exposed = TypeExposures::ExposedClass<AppUIManager>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // Every ExposeManagers call comes through here; a descriptor that already has entries is left
    // alone, or each method would be added again.
    if (descriptor.m_uNumEntries != 0)
        return;
    KilnUI::RegisterUIManagerLuaType();
    Exposed::SetName("UIManager");
    Exposed::SetBase<KilnUI::KilnUI_UIManager>();
#define APP_MANAGER_METHOD(luaName, member, kind)                                                                      \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#define APP_MANAGER_RAW(luaName, function)                                                                             \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_##luaName>());
#include "App/UI/AppUIManager.methods.def"
#undef APP_MANAGER_METHOD
#undef APP_MANAGER_RAW
}

void AppUIManager::ExposeManagers(Lua::Table& table)
{
    KilnUI::KilnUI_UIManager::ExposeManagers(table);
    RegisterLuaType();
    // Held until the method returns, so it covers all the stack work below.
    LuaSystem::ScopedLock lock;
    lua_State* state = table.GetState();
    if (!state || !table.Push())
        return;
    // A state made before the type was described has no method table for it yet.
    using Exposed = TypeExposures::ExposedClass<AppUIManager>;
    // Looks the type's table up as a key in the exposed members table. The stack then holds the
    // type table, the members table and the result, which the pop of three removes, leaving the
    // caller's table on top.
    Exposed::PushLuaTypeTableAlt(state);
    Lua::Reflection::PushExposedMembersTable(state);
    lua_pushvalue(state, -2);
    lua_rawget(state, -2);
    const bool described = lua_istable(state, -1);
    lua_pop(state, 3);
    if (!described)
    {
        // RegisterLuaType runs with the types and members tables on the stack; both are popped
        // afterwards so that the caller's table is at the top again for the setfield.
        Lua::Reflection::PushExposedTypes(state);
        Lua::Reflection::PushExposedMembers(state);
        Exposed::RegisterLuaType(state, 0);
        lua_pop(state, 2);
    }
    TypeExposures::PushInstance<AppUIManager>(state, this);
    lua_setfield(state, -2, "UIManager");
    lua_pop(state, 1);
}

bool AppUIManager::LuaIsExtendedFont()
{
    return IsExtendedFont();
}

bool AppUIManager::LuaIsModal(KilnUI::ControlBase* control)
{
    return IsModal(control);
}

void AppUIManager::LuaPopModal(KilnUI::ControlBase* control)
{
    PopModal(control);
}

void AppUIManager::LuaPrintAllocationInfo()
{
    KilnUI::Diagnostics::PrintAllocationInfo();
}

void AppUIManager::LuaSetDrawControlBounds(bool on)
{
    SetDrawControlBounds(on);
}

// Returns the id selected before, so a script can restore it later. An id without a loaded cursor
// shows the normal one but is still remembered as the selection.
uint32_t AppUIManager::LuaSetUICursor(uint32_t id)
{
    return SelectUICursor(id);
}

int AppUIManager::lGetFilePath(lua_State* state)
{
    // The path as given when it does not fit the wide buffer with its terminator.
    size_t length = 0;
    // The path is the second argument, as in a colon call where the first is the manager itself;
    // that first value is not read, the global manager is used. A missing or non-string argument
    // becomes an empty path.
    const char* text = lua_gettop(state) >= 2 ? lua_tolstring(state, 2, &length) : nullptr;
    const std::string given = text ? std::string(text, length) : std::string();
    const std::u16string wide = Platform::Utf8ToUtf16(given);
    auto* manager = dynamic_cast<AppUIManager*>(KilnUI::KilnUI_UIManager::GetGlobal());
    // The limit counts UTF-16 units, not UTF-8 bytes, and the >= keeps one unit for the
    // terminator.
    if (!manager || wide.size() >= kFontNameChars)
    {
        lua_pushlstring(state, given.data(), given.size());
        return 1;
    }
    char16_t out[kFontNameChars] = {};
    // A failed redirection also hands back the given path, so a script receives a string in every
    // case.
    if (!manager->RedirectFilePath(wide.c_str(), out, kFontNameChars))
    {
        lua_pushlstring(state, given.data(), given.size());
        return 1;
    }
    const std::string result = Platform::Utf16ToUtf8(out);
    lua_pushlstring(state, result.data(), result.size());
    return 1;
}
} // namespace App
