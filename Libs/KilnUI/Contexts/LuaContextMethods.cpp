// What scripts call on a Lua context: handler setters, instance building, child contexts,
// lookups; and the registration of the contexts' Lua types.
#include "KilnUI/Contexts/LuaContext.h"

#include "KilnUI/Context.h"
#include "KilnUI/Controls/Anim/AnimControl.h"
#include "KilnUI/Controls/Bar/BarControl.h"
#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Controls/ColorBox/ColorBoxControl.h"
#include "KilnUI/Controls/Containers/StackControl.h"
#include "KilnUI/Controls/Drag/DragControl.h"
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Controls/Graph/GraphControl.h"
#include "KilnUI/Controls/Grid/GridControl.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Line/LineControl.h"
#include "KilnUI/Controls/Meter/MeterControl.h"
#include "KilnUI/Controls/Movie/MovieControl.h"
#include "KilnUI/Controls/Slider/SliderControl.h"
#include "KilnUI/Controls/PullDown/SimplePullDownControl.h"
#include "KilnUI/Controls/Tab/TabControl.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "KilnUI/Controls/WorldAnchor/WorldAnchorControl.h"
#include "KilnUI/Controls/ListBox/ListBoxControl.h"
#include "KilnUI/Controls/ListBox/MultiSelectListBoxControl.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/InstanceMap.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Lua/ControlBaseLua.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "Platform/Utf.h"

namespace KilnUI
{
namespace
{
using BuildTwo = ControlBase* (LuaContext::*)(const char*, Lua::Table);
using BuildThree = ControlBase* (LuaContext::*)(const char*, Lua::Table, ControlBase*);
using BuildFour = ControlBase* (LuaContext::*)(const char*, Lua::Table, ControlBase*, int32_t);
using VoidBool = void (LuaContext::*)(bool);
using VoidVoid = void (LuaContext::*)();
using BoolConst = bool (LuaContext::*)() const;
using VoidFunction = void (LuaContext::*)(const Lua::Function&);

// The method list is included twice with these macros defined differently. Here each line of it
// yields a Row_ type for one script method; in RegisterContextLuaTypes the same line yields the
// call that adds that type to the descriptor. A method added to the list therefore reaches both
// places.
#define CONTEXT_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(LuaContext, luaName, member, kind, constness)
#define CONTEXT_RAW(luaName, function) KILN_RAW_ROW(luaName, &LuaContext::function, Plain)
#include "KilnUI/Lua/LuaContext.methods.def"
#undef CONTEXT_METHOD
#undef CONTEXT_RAW

// Exposes every named control of a built copy into the script's table.
void ExposeInto(ControlBase* copy, Lua::Table& table)
{
    // A call without a table still builds its copy; only the exposing of names is skipped.
    if (copy && table.HasRef())
        copy->ExposeTree(table, false);
}
} // namespace

// Shared body of the three BuildInstance calls below. It hashes the name, takes the first entry of
// m_Instances with that hash, has the manager build a copy and attaches it. It returns null when
// the name or manager is missing, no entry matches or the build fails; in those cases nothing has
// been attached.
ControlBase* LuaContext::BuildInstanceInto(const char* name, Lua::Table& table, ControlBase* parent, int32_t index,
                                           bool atIndex)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (!name || !manager)
        return nullptr;
    const uint32_t hash = HashName(name);
    for (const auto& entry : m_Instances)
    {
        if (entry.first != hash)
            continue;
        ControlBase* copy = manager->BuildControl(entry.second, this);
        if (!copy)
            return nullptr;
        // A null parent means the copy goes directly under this context.
        ControlBase* target = parent ? parent : this;
        if (atIndex)
            target->AddChildAtIndex(copy, index);
        else
            target->AddChild(copy);
        // The order matters. The copy already has its parent, which an Initialize such as
        // AlphaAnim's reads for sizing, and its names are in the script's table before Initialize
        // runs.
        ExposeInto(copy, table);
        copy->Initialize();
        table.Release();
        return copy;
    }
    return nullptr;
}

// The index of 0 is only a filler here, since atIndex is false and the copy goes through AddChild.
ControlBase* LuaContext::BuildInstance(const char* name, Lua::Table table)
{
    return BuildInstanceInto(name, table, nullptr, 0, false);
}

ControlBase* LuaContext::BuildInstanceForControl(const char* name, Lua::Table table, ControlBase* parent)
{
    return BuildInstanceInto(name, table, parent, 0, false);
}

// The one variant that inserts at a position. With a null parent the index applies to this
// context's own children.
ControlBase* LuaContext::BuildInstanceForControlAtIndex(const char* name, Lua::Table table, ControlBase* parent,
                                                        int32_t index)
{
    return BuildInstanceInto(name, table, parent, index, true);
}

// Tells the owning context's script about a show or hide through its combined handler; a handler
// set with SetShowHandler or SetHideHandler is not called from here.
void LuaContext::CallParentShowHideHandler(bool hidden)
{
    ContextBase* owner = GetContext();
    // The type is checked before the static_cast below, because the owner may be a context of
    // another kind that has no Lua handlers.
    if (!owner || owner->GetType() != TYPE_LUA_CONTEXT)
        return;
    auto* parent = static_cast<LuaContext*>(owner);
    if (parent->m_LuaShowHide.HasRef())
        CallHandler(parent->m_LuaShowHide, {Lua::Argument(hidden)});
}

// Drops the function reference and the flag together, mirroring SetRefreshHandler, so the flag
// never announces a handler that has been released.
void LuaContext::ClearRefreshHandler()
{
    m_LuaRefresh.Release();
    m_uFlags &= ~HAS_REFRESH;
}

void LuaContext::ClearUpdate()
{
    m_LuaUpdate.Release();
    m_uFlags &= ~HAS_UPDATE;
}

// Without a manager the answer is false.
bool LuaContext::IsHotLoad() const
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    return manager && manager->IsHotLoad();
}

// The two focus handlers have no bit in m_uFlags, unlike most setters here, so only the stored
// reference tells whether one is set.
void LuaContext::SetAppLostFocusHandler(const Lua::Function& handler)
{
    m_LuaAppLostFocus = handler;
}

void LuaContext::SetAppRegainedFocusHandler(const Lua::Function& handler)
{
    m_LuaAppRegainedFocus = handler;
}

void LuaContext::SetHideHandler(const Lua::Function& handler)
{
    m_LuaHide = handler;
    m_uFlags |= HAS_HIDE;
}

void LuaContext::SetInitHandler(const Lua::Function& handler)
{
    m_LuaInit = handler;
    m_uFlags |= HAS_INIT;
}

void LuaContext::SetPostInit(const Lua::Function& handler)
{
    m_LuaPostInit = handler;
    m_uFlags |= HAS_POST_INIT;
}

void LuaContext::SetRefreshHandler(const Lua::Function& handler)
{
    m_LuaRefresh = handler;
    m_uFlags |= HAS_REFRESH;
}

void LuaContext::SetShowHandler(const Lua::Function& handler)
{
    m_LuaShow = handler;
    m_uFlags |= HAS_SHOW;
}

// One function serves three events, so three flags are raised. A set HAS_SHOW, HAS_HIDE or
// HAS_INIT therefore does not prove that m_LuaShow, m_LuaHide or m_LuaInit holds a function;
// m_LuaShowHide may be the one.
void LuaContext::SetShowHideHandler(const Lua::Function& handler)
{
    m_LuaShowHide = handler;
    m_uFlags |= HAS_SHOW | HAS_HIDE | HAS_INIT;
}

void LuaContext::SetShutdown(const Lua::Function& handler)
{
    m_LuaShutdown = handler;
    m_uFlags |= HAS_SHUTDOWN;
}

void LuaContext::SetUpdate(const Lua::Function& handler)
{
    m_LuaUpdate = handler;
    m_uFlags |= HAS_UPDATE;
}

void LuaContext::UnifyClickAndTap(bool on)
{
    if (on)
        m_uFlags |= UNIFY_CLICK_AND_TAP;
    else
        m_uFlags &= ~UNIFY_CLICK_AND_TAP;
}

// Raw binding that reads the Lua stack itself because its last argument is optional: index 1 is
// the context, 2 the function, 3 the raw input switch. A script call context:SetInputHandler(fn,
// true) arrives with a top of 3. No path returns a value to the script.
int LuaContext::lSetInputHandler(lua_State* state)
{
    const int top = lua_gettop(state);
    if (top < 2 || top > 3)
    {
        TypeExposures::ReportArgumentCount("LuaContext::SetInputHandler", top, 1);
        return 0;
    }
    LuaContext* context = TypeExposures::ToObject<LuaContext>(state, 1);
    if (!context)
    {
        TypeExposures::ReportNullObject(state, "LuaContext::SetInputHandler");
        return 0;
    }
    // Checked before any field is written, so a bad argument leaves the earlier handler and its
    // raw setting in place.
    if (!TypeExposures::Detail::CheckFunction(state, 2))
    {
        TypeExposures::ReportInvalidArgument("LuaContext::SetInputHandler");
        return 0;
    }
    context->m_LuaInput = Lua::Function(state, 2);
    // Leaving the argument out sets false, which also undoes a true from an earlier call. Lua
    // truth applies: nil and false are off, while the number 0 is on.
    context->m_bRawInput = top >= 3 && lua_toboolean(state, 3);
    context->m_uFlags |= HAS_INPUT;
    return 0;
}

// Creates a context from a base file name, initializes it, makes it a child of the calling context
// and hands it to the script. The checks on name and depth come before Create, so their exits have
// no context to free.
int LuaContext::lLoadNewContext(lua_State* state)
{
    LuaContext* self = TypeExposures::ToObject<LuaContext>(state, 1);
    if (!self)
    {
        TypeExposures::ReportNullObject(state, "LuaContext::LoadNewContext");
        return 0;
    }
    size_t length = 0;
    // Raises a Lua error when the argument is neither a string nor a number.
    const char* name = luaL_checklstring(state, 2, &length);
    const std::u16string wide = Platform::Utf8ToUtf16(std::string_view(name, length));
    // The limit counts UTF-16 units, not the bytes Lua passed: a character of four UTF-8 bytes
    // takes two units. A name of exactly kMaxLength still passes.
    if (wide.size() > FileSystem::PathBuffer::kMaxLength)
    {
        LogUI("LoadNewContext: a file name of %zu characters is too long\r\n", wide.size());
        return 0;
    }
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // Being at the limit already refuses another level. This raises an error that stops the
    // calling code, whereas a name that is too long merely returns nothing.
    if (manager && manager->GetContextDepth() >= KilnUI_UIManager::kMaxContextDepth)
    {
        LogUI("LoadNewContext: contexts nested more than %d levels deep\r\n", KilnUI_UIManager::kMaxContextDepth);
        return luaL_error(state, "contexts nested too deeply");
    }
    LuaContext* context = Create();
    if (!context)
        return 0;
    context->SetBaseFileName(wide.c_str());
    // A name whose files lie outside the content folders loads nothing (logged).
    FileSystem::PathBuffer layout, script;
    // Needs the base name set above, as only the extensions are passed. Both files must resolve;
    // the two buffers serve just this test.
    if (!context->ResolveContentPath(u".xml", true, layout) || !context->ResolveContentPath(u".lua", true, script))
    {
        // The context has no parent yet, so it has to be destroyed here.
        context->DestroyControl();
        return 0;
    }
    // Runs before AddChild, the reverse of BuildInstanceInto, so the new context is not yet among
    // the caller's children while it initializes.
    context->Initialize();
    context->SetFlags(OWNED_BY_PARENT);
    self->AddChild(context);
    context->PushSelf(state);
    return 1;
}

// Accepts any ContextBase, not just a Lua context. A failed lookup returns no value, which a
// script assigning the result sees as nil.
int LuaContext::lLookUpControl(lua_State* state)
{
    ContextBase* context = TypeExposures::ToObject<ContextBase>(state, 1);
    if (!context)
        return 0;
    // A missing path, or one that is neither string nor number, is passed on as null.
    const char* path = lua_gettop(state) >= 2 ? lua_tostring(state, 2) : nullptr;
    ControlBase* control = context->InternalLookUpControl(path);
    if (!control)
        return 0;
    control->PushSelf(state);
    return 1;
}

// Registers base types before the types that name them: ControlBase, then ContextBase, then
// LuaContext.
void RegisterContextLuaTypes()
{
    RegisterControlBaseLuaType();
    {
        using Exposed = TypeExposures::ExposedClass<ContextBase>;
        Exposed::GetTypeDescriptor();
        Exposed::SetName("ContextBase");
        Exposed::SetBase<ControlBase>();
    }
    using Exposed = TypeExposures::ExposedClass<LuaContext>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // The entries are added only while the descriptor is empty, so a second call does not list
    // each method twice.
    if (descriptor.m_uNumEntries == 0)
    {
        Exposed::SetName("LuaContext");
#define CONTEXT_METHOD(luaName, member, kind, constness)                                                               \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#define CONTEXT_RAW(luaName, function)                                                                                 \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_##luaName>());
#include "KilnUI/Lua/LuaContext.methods.def"
#undef CONTEXT_METHOD
#undef CONTEXT_RAW
        Exposed::SetBase<ContextBase>();
    }
    // These calls stand outside the check above and run again on every call.
    RegisterUIManagerLuaType();
    RegisterInputStructLuaType();
    RegisterTextControlLuaType();
    RegisterAnimLuaTypes();
    RegisterIconManagerLuaType();
    RegisterButtonLuaTypes();
    RegisterImageControlLuaType();
    RegisterLineControlLuaType();
    RegisterMovieControlLuaType();
    RegisterColorBoxLuaTypes();
    RegisterGridLuaTypes();
    RegisterBarLuaTypes();
    RegisterSliderLuaType();
    RegisterTabLuaType();
    RegisterPullDownLuaType();
    RegisterSimplePullDownLuaType();
    RegisterMeterLuaTypes();
    RegisterDragLuaTypes();
    RegisterRenderControlLuaType();
    RegisterGraphLuaTypes();
    RegisterWorldAnchorLuaType();
    RegisterContainerLuaTypes();
    RegisterEditBoxLuaType();
    RegisterListBoxLuaType();
    RegisterMultiSelectListBoxLuaType();
}
} // namespace KilnUI
