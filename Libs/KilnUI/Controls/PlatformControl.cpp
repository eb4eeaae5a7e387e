/*
 * Picks one platform mask from the element's Type and compares it with the running mask before
 * anything is built. Objects come from the class's cache in Create and go back to the same cache
 * in DestroyControl. To Lua the control is a bare table around its pointer.
 */
#include "KilnUI/Controls/PlatformControl.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/Lua/Table.h"
#include "LuaVM/LuaVM.h"

#include <strings.h>

#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
struct PlatformKeyword
{
    const char* keyword;
    uint32_t mask;
};
// Checked in this order; the first match wins.
constexpr PlatformKeyword kKeywords[] = {
    {"windows", PlatformControl::kWin32 | PlatformControl::kWin64},
    {"win32", PlatformControl::kWin32},
    {"win64", PlatformControl::kWin64},
    {"apple", PlatformControl::kOsx | PlatformControl::kIos},
    {"osx", PlatformControl::kOsx},
    {"ios", PlatformControl::kIos},
    {"linux", PlatformControl::kLinux},
};
} // namespace

PlatformControl* PlatformControl::Create()
{
    void* memory = GetClassCache(CacheId::PlatformControl).Take(sizeof(PlatformControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) PlatformControl();
    // Set after the constructor has run, since construction initialises the object's fields.
    control->SetFlags(POOLED);
    return control;
}

PlatformControl::PlatformControl()
{
    m_eType = TYPE_CONTROL;
}

void PlatformControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::PlatformControl));
}

void PlatformControl::ExposeSelf(Lua::Table& table)
{
    ControlBase::ExposeSelf(table);
}

void PlatformControl::PushSelf(lua_State* state)
{
    // Leaves one new table on the Lua stack. The pointer in it is light userdata, so Lua neither
    // owns the control nor keeps it alive.
    lua_createtable(state, 0, 1);
    lua_pushlightuserdata(state, this);
    lua_setfield(state, -2, "CData");
}

uint32_t PlatformControl::GetMemSize()
{
    return static_cast<uint32_t>(sizeof(PlatformControl)) + GetChildMemSize();
}

uint32_t PlatformControl::MaskOfType(const char* type)
{
    UIToken token;
    if (!type || SplitUITokens(type, &token, 1) == 0)
        return 0;
    // Over the keyword's length, from where the first token starts (as the layouts expect:
    // "linux" still reads as "linux" although x splits tokens).
    for (const PlatformKeyword& entry : kKeywords)
        if (strncasecmp(token.text, entry.keyword, std::strlen(entry.keyword)) == 0)
            return entry.mask;
    return 0;
}

void PlatformControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    char type[kMaxAttributeLength];
    if (ReadAttribute(element, "Type", type))
    {
        const uint32_t mask = MaskOfType(type);
        // Returns before the mask is stored, so the member keeps its earlier value.
        if (mask == 0)
            return; // an unknown platform builds nothing of the element
        m_uPlatformMask = mask;
    }
    // "windows" gives 2 | 4 = 6, and 6 & 4 is not zero, so the element is built; "osx" gives 8,
    // and 8 & 4 = 0 skips it. Without a Type the mask stays at kNone (1), which skips it too.
    if ((m_uPlatformMask & m_uRunningPlatform) == 0)
        return;
    BuildFromStyle(element, context);
    ControlBase::BuildFromXML(element, context);
}
} // namespace KilnUI
