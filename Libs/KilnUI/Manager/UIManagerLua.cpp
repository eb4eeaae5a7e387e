// The UI manager's Lua interface: its method table and static Lua functions, the objects it
// puts into each Lua context, the libraries a new Lua context gets, and control lookup by
// path across the root contexts (also the global LookUpControl).
#include "KilnUI/Manager/UIManager.h"

#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Managers/IconManager.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "KilnUI/Managers/TutorialManager.h"
#include "KilnUI/Managers/TouchManager.h"
#include "LuaSystem/Exposure/FunctionDescribers.h"
#include "LuaSystem/Exposure/GlobalRegistry.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/LuaThread.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Platform/Time.h"
#include "Types/List.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace KilnUI
{
namespace
{
using VoidContext = void (KilnUI_UIManager::*)(ContextBase*);
using VoidBool = void (KilnUI_UIManager::*)(bool);
using BoolConst = bool (KilnUI_UIManager::*)() const;
using BoolContext = bool (KilnUI_UIManager::*)(ContextBase*);
using BoolControl = bool (KilnUI_UIManager::*)(ControlBase*);
using VoidVoid = void (KilnUI_UIManager::*)();
using VoidContextUInt = void (KilnUI_UIManager::*)(ContextBase*, uint32_t);

// The method list is expanded twice: here into one row per entry, and again in
// RegisterUIManagerLuaType, which adds the Row_ types to the descriptor. An entry added to the
// .def must therefore suit both macro pairs.
#define MANAGER_METHOD(luaName, kind, constness) KILN_TYPE_ROW(KilnUI_UIManager, luaName, luaName, kind, constness)
#define MANAGER_RAW(luaName, function) KILN_RAW_ROW(luaName, &KilnUI_UIManager::function, Plain)
#include "KilnUI/Lua/UIManager.methods.def"
#undef MANAGER_METHOD
#undef MANAGER_RAW

// Longest path segment that lookup accepts; the buffer takes one byte more for the terminator. A
// segment of 256 characters finds nothing rather than being cut and matched by its first part.
constexpr size_t kMaxSegment = 255;

// The global LookUpControl: the control at a path (the first argument's string form), as an
// instance of its own class; nothing when none is found.
int LuaLookUpControl(lua_State* state)
{
    const char* path = lua_gettop(state) >= 1 ? lua_tostring(state, 1) : nullptr;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    ControlBase* control = manager ? manager->InternalLookUpControl(path) : nullptr;
    // The argument goes only after the lookup, because the pointer from lua_tostring is sure to
    // stay valid only while its string is on the stack.
    if (lua_gettop(state) >= 1)
        lua_remove(state, 1);
    if (!control)
        return 0;
    control->PushSelf(state);
    return 1;
}

int DescribeLookUpControl(lua_State* state)
{
    return TypeExposures::PushRawSignature(state, "LookUpControl");
}

// Collects matches in pre-order, a parent before its children; a control that matches by both id
// and tag is added once. The depth test ends the recursion below level 512, counted from 0 at the
// root.
void WalkTree(ControlBase* control, uint32_t value, Types::List<ControlBase*>& list, int depth)
{
    if (!control || depth > 512)
        return;
    const char* id = control->GetID();
    // Zero is not compared with tags, so a search for 0 does not gather the controls whose tag is
    // 0.
    if ((id && Platform::HashString(id) == value) || (value != 0 && control->GetTag() == value))
        list.PushBack(control);
    for (int32_t i = 0; i < control->GetNumChildren(); ++i)
        WalkTree(control->GetChildAt(i), value, list, depth + 1);
}
} // namespace

void RegisterUIManagerLuaType()
{
    using Exposed = TypeExposures::ExposedClass<KilnUI_UIManager>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // A filled descriptor means an earlier call did the work, so a repeat adds no second set of
    // rows and skips the other managers' registration below.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("KilnUI_UIManager");
#define MANAGER_METHOD(luaName, kind, constness)                                                                       \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#define MANAGER_RAW(luaName, function)                                                                                 \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_##luaName>());
#include "KilnUI/Lua/UIManager.methods.def"
#undef MANAGER_METHOD
#undef MANAGER_RAW
    RegisterTouchManagerLuaType();
    RegisterToolTipManagerLuaType();
    RegisterTutorialManagerLuaType();
    TypeExposures::AddGlobalFunction("LookUpControl", &LuaSystem::Guarded<&LuaLookUpControl>,
                                     &LuaSystem::Guarded<&DescribeLookUpControl>);
}

// Hashes the text with ASCII letters raised to capitals, so "Ok" and "OK" give the same number.
// Entry 1 is the object of a method-style call, so the text is entry 2; a missing text is hashed
// with length 0.
int KilnUI_UIManager::lGetHash(lua_State* state)
{
    char text[260] = {};
    size_t length = 0;
    const char* value = lua_gettop(state) >= 2 ? lua_tolstring(state, 2, &length) : nullptr;
    if (!value)
        length = 0;
    // Bytes past 259 are ignored: two texts that differ only after that point share a hash.
    length = std::min<size_t>(length, 259);
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        // Bytes from 0x80 up pass unchanged, which keeps multi-byte UTF-8 characters whole.
        text[i] = static_cast<char>(c < 0x80 ? std::toupper(c) : c);
    }
    lua_pushnumber(state, Platform::HashStringN(text, length));
    return 1;
}

namespace
{
// The pair of the global manager's pointer state, (0, 0) without a manager.
int PushMousePair(lua_State* state, ZhqVector2 KilnUI_UIManager::MouseState::*member)
{
    const KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // The member pointer picks the pair to read, so the three mouse functions below share this
    // null handling and differ only in the pair they name.
    const ZhqVector2 value = manager ? manager->GetMouseState().*member : ZhqVector2();
    lua_pushnumber(state, value.x);
    lua_pushnumber(state, value.y);
    return 2;
}
} // namespace

int KilnUI_UIManager::lGetMouseDelta(lua_State* state)
{
    return PushMousePair(state, &MouseState::delta);
}

int KilnUI_UIManager::lGetMousePos(lua_State* state)
{
    return PushMousePair(state, &MouseState::position);
}

int KilnUI_UIManager::lGetNormalizedMousePos(lua_State* state)
{
    return PushMousePair(state, &MouseState::normalized);
}

int KilnUI_UIManager::lGetScreenSizeVal(lua_State* state)
{
    KilnUI_UIManager* manager = GetGlobal();
    const ZhqVector2 size = manager ? manager->GetScreen().GetScreenSizeF() : ZhqVector2{0.0f, 0.0f};
    lua_pushnumber(state, size.x);
    lua_pushnumber(state, size.y);
    return 2;
}

void KilnUI_UIManager::Log(const char* text)
{
    char line[1024];
    std::snprintf(line, sizeof line, "UILua: %s\r\n", text ? text : "");
    Platform::LogWrite(u"UserInterface.log", line);
}

int KilnUI_UIManager::lLog(lua_State* state)
{
    // Exactly two entries are expected, the object and one text; with another count the call
    // writes nothing. A nil text reaches Log as null and gives an empty line.
    if (lua_gettop(state) == 2)
        Log(lua_tostring(state, 2));
    return 0;
}

int KilnUI_UIManager::lLogAllocations(lua_State*)
{
    if (KilnUI_UIManager* manager = GetGlobal())
    {
        manager->WriteReportHeader("LUA Request");
        manager->WriteAllocationReport();
        manager->WriteControlReport();
    }
    return 0;
}

int KilnUI_UIManager::lPushModal(lua_State* state)
{
    KilnUI_UIManager* manager = GetGlobal();
    ControlBase* control = TypeExposures::ToObject<ControlBase>(state, 2);
    const bool flag = lua_gettop(state) >= 3 && lua_toboolean(state, 3);
    if (manager && control)
        manager->PushModal(control, flag);
    return 0;
}

namespace
{
// The path of the texture calls: the first text argument, so both UI.Release…(path) and a
// method-style call with the table first find it.
const char* TexturePathArgument(lua_State* state)
{
    // Two entries cover both call forms: the text is entry 1 in a plain call and entry 2 after the
    // object. Testing lua_type instead of converting means a number is not taken for a path.
    const int count = lua_gettop(state) < 2 ? lua_gettop(state) : 2;
    for (int i = 1; i <= count; ++i)
        if (lua_type(state, i) == LUA_TSTRING)
            return lua_tostring(state, i);
    return nullptr;
}
} // namespace

int KilnUI_UIManager::lReleaseTextureByName(lua_State* state)
{
    KilnUI_UIManager* manager = GetGlobal();
    if (const char* path = TexturePathArgument(state); manager && path)
        manager->ReleaseTextureByName(path);
    return 0;
}

int KilnUI_UIManager::lReleaseAndUnloadTextureByName(lua_State* state)
{
    KilnUI_UIManager* manager = GetGlobal();
    if (const char* path = TexturePathArgument(state); manager && path)
        manager->ReleaseAndUnloadTextureByName(path);
    return 0;
}

// Each push leaves an instance above the table, so the table is at -2 for lua_setfield, which
// takes the instance off again; the closing lua_pop removes the table and leaves the stack
// balanced.
void KilnUI_UIManager::ExposeManagers(Lua::Table& table)
{
    LuaSystem::ScopedLock lock;
    lua_State* state = table.GetState();
    if (!state || !table.Push())
        return;
    TypeExposures::PushInstance<KilnUI_UIManager>(state, this);
    lua_setfield(state, -2, "UIManager");
    // An absent manager adds no field, so scripts must expect nil there.
    if (m_pToolTips)
    {
        TypeExposures::PushInstance<ToolTipManager>(state, m_pToolTips);
        lua_setfield(state, -2, "TTManager");
    }
    if (m_pTouch)
    {
        TypeExposures::PushInstance<TouchManager>(state, m_pTouch);
        lua_setfield(state, -2, "TouchManager");
    }
    if (IconManager* icons = IconManager::GetInstance())
    {
        TypeExposures::PushInstance<IconManager>(state, icons);
        lua_setfield(state, -2, "IconManager");
    }
    TypeExposures::PushInstance<TutorialManager>(state, &GetTutorialManager());
    lua_setfield(state, -2, "UITutorialManager");
    lua_pop(state, 1);
}

// Runs the script system's own set-up first, then adds what is still missing: LookUpControl and
// the SystemUpdateUI constants. A context without a thread or state is left alone.
void KilnUI_UIManager::RegisterContextLibraries(LuaContext* context)
{
    LuaSystem::LuaThread* thread = context ? context->GetThread() : nullptr;
    lua_State* state = thread ? thread->GetThread() : nullptr;
    if (!state)
        return;
    LuaSystem::ScopedLock lock;
    if (LuaSystem::LuaScriptSystem* system = LuaSystem::LuaScriptSystem::Get())
        system->InitializeContext(thread);
    // The registry's globals live in the main state; a sandboxed thread gets its own copy.
    lua_getglobal(state, "LookUpControl");
    const bool hasLookUp = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (!hasLookUp)
    {
        LuaVM::PushNamedCClosure(state, &LuaSystem::Guarded<&LuaLookUpControl>, "kEntry.m_pfnThunk", 0);
        // The describer call has to leave the closure on top of the stack, where lua_setglobal
        // takes it.
        TypeExposures::RegisterFunctionDescriber(state, &LuaSystem::Guarded<&DescribeLookUpControl>);
        lua_setglobal(state, "LookUpControl");
    }
    lua_getglobal(state, "SystemUpdateUI");
    // An existing table is kept and extended, so other fields in it survive.
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        lua_newtable(state);
        // lua_setglobal takes one reference to the new table; the copy keeps the table on the
        // stack for the fields below.
        lua_pushvalue(state, -1);
        lua_setglobal(state, "SystemUpdateUI");
    }
    static constexpr struct
    {
        const char* name;
        // Written out for each name because the numbers skip 4: counting by position would give
        // RestoreUI 4 instead of 5.
        int value;
    } kNames[] = {{"ScreenResize", 0}, {"ReloadUI", 1},           {"PostReloadUI", 2}, {"UnloadUI", 3},
                  {"RestoreUI", 5},    {"ReprocessAnchoring", 6}, {"BulkHideUI", 7},   {"BulkShowUI", 8}};
    for (const auto& entry : kNames)
    {
        lua_pushnumber(state, entry.value);
        lua_setfield(state, -2, entry.name);
    }
    lua_pop(state, 1);
}

// Splits the path into its first segment, matched against the root ids, and the rest, which the
// matching root resolves. "/Main//Panel/Ok" gives segment "Main" and rest "Panel/Ok"; "Main/"
// leaves the rest empty and yields the root itself.
ControlBase* KilnUI_UIManager::InternalLookUpControl(const char* path)
{
    if (!path)
        return nullptr;
    while (*path == '/')
        ++path;
    size_t length = 0;
    while (path[length] && path[length] != '/')
        ++length;
    if (length == 0 || length > kMaxSegment)
        return nullptr;
    char segment[kMaxSegment + 1];
    std::memcpy(segment, path, length);
    segment[length] = 0;
    const char* rest = path + length;
    while (*rest == '/')
        ++rest;
    GetLock();
    for (size_t i = 0; i < m_roots.size(); ++i)
    {
        ContextBase* root = m_roots[i];
        const char* id = root->GetID();
        // The first root with the id decides: when the rest is not found under it, the result is
        // null and a later root of the same id is not tried. The comparison is case-sensitive.
        if (id && std::strncmp(id, segment, kMaxSegment) == 0)
        {
            // A root that the cast refuses is returned as it is, whatever remains of the path.
            if (!*rest || !ContextBase::Cast(root))
            {
                ReleaseLock();
                return root;
            }
            ReleaseLock();
            return root->InternalLookUpControl(rest);
        }
        // "*" tries the rest under the roots in order until one finds it. The lock is held through
        // these searches, since a miss goes on to the next entry of m_roots.
        if (std::strcmp(segment, "*") == 0)
        {
            if (ControlBase* found = root->InternalLookUpControl(rest))
            {
                ReleaseLock();
                return found;
            }
        }
    }
    ReleaseLock();
    return nullptr;
}

bool KilnUI_UIManager::ControlExists(const char* path, ControlBase** out)
{
    ControlBase* found = InternalLookUpControl(path);
    // Written on a miss too, so the caller's pointer becomes null instead of keeping an old value.
    if (out)
        *out = found;
    return found != nullptr;
}

// The caller owns the returned list and must delete it; it is empty, not null, when nothing
// matches. Hidden roots are searched too, and matches come in root order.
Types::List<ControlBase*>* KilnUI_UIManager::FindControlsWithIdOrTag(uint32_t value)
{
    auto* list = new Types::List<ControlBase*>();
    GetLock();
    for (size_t i = 0; i < m_roots.size(); ++i)
        WalkTree(m_roots[i], value, *list, 0);
    ReleaseLock();
    return list;
}
} // namespace KilnUI
