#include "KilnUI/Context.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Manager/UIManager.h"

#include <new>
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <mutex>

namespace KilnUI
{
namespace
{
std::mutex g_fontLock;

// Built on first use, not at load.
std::string& DefaultFont()
{
    static std::string name;
    return name;
}

void Trace(const char* who, const std::string& what)
{
    Platform::StandInTrace::Record(who, what.c_str());
}
} // namespace

TextControl::TextControl(std::string name) : m_Name(std::move(name))
{
    m_eType = TYPE_TEXT;
    LuaSystem::LiveObjects::Register(this, "TextControl");
}

TextControl::TextControl()
{
    m_eType = TYPE_TEXT;
    LuaSystem::LiveObjects::Register(this, "TextControl");
}

TextControl* TextControl::Create()
{
    void* memory = GetClassCache(CacheId::TextControl).Take(sizeof(TextControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) TextControl();
    control->SetFlags(POOLED);
    return control;
}

void TextControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::TextControl));
}

void TextControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<TextControl>(state, this);
}

void TextControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    ControlBase::BuildFromXML(element, context);
    char value[kMaxAttributeLength];
    if (ReadAttribute(element, "String", value))
    {
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        SetText(manager ? manager->Localize(value).GetText() : value);
    }
}

int TextControl::lSetText(lua_State* state)
{
    const int top = lua_gettop(state);
    if (top != 2)
    {
        TypeExposures::ReportArgumentCount("TextControl::SetText", top, 1);
        return 0;
    }
    TextControl* control = TypeExposures::ToObject<TextControl>(state, 1);
    if (!control)
    {
        TypeExposures::ReportNullObject("TextControl::SetText");
        return 0;
    }
    control->SetText(lua_tostring(state, 2));
    return 0;
}

namespace
{
using TextConst = const char* (TextControl::*)() const;
KILN_TYPE_ROW(TextControl, GetText, GetTextChars, TextConst, Const)
KILN_RAW_ROW(SetString, &TextControl::lSetText, Plain)
KILN_RAW_ROW(SetText, &TextControl::lSetText, Plain)
} // namespace

void RegisterTextControlLuaType()
{
    using Exposed = TypeExposures::ExposedClass<TextControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("TextControl");
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_GetText>());
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_SetString>());
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_SetText>());
    Exposed::SetBase<ControlBase>();
}

void TextControl::SetDefaultFont(const char* name)
{
    std::lock_guard<std::mutex> guard(g_fontLock);
    DefaultFont() = name ? name : "";
}

std::string TextControl::GetDefaultFont()
{
    std::lock_guard<std::mutex> guard(g_fontLock);
    return DefaultFont(); // a copy: another thread may set a new name meanwhile
}

void TextControl::SetText(const char* text)
{
    m_Text = text ? text : "";
    const char* id = GetID();
    Trace("TextControl", "SetText " + (m_Name.empty() && id ? std::string(id) : m_Name) + " " + m_Text);
}

void TextControl::SetFontSize(int32_t size)
{
    m_iFontSize = size;
    const char* id = GetID();
    Trace("TextControl", "SetFontSize " + (m_Name.empty() && id ? std::string(id) : m_Name) + " " + std::to_string(size));
}

void TutorialManager::SetState(int32_t state)
{
    m_iState = state;
    Trace("TutorialManager", "SetState " + std::to_string(state));
}
} // namespace KilnUI
