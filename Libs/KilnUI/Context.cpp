#include "KilnUI/Context.h"

#include "KilnUI/Core/ClassStatics.h"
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
    Trace("TextControl", "SetText " + m_Name + " " + m_Text);
}

void TextControl::SetFontSize(int32_t size)
{
    m_iFontSize = size;
    Trace("TextControl", "SetFontSize " + m_Name + " " + std::to_string(size));
}

ContextBase::ContextBase() = default;

ContextBase::~ContextBase() = default;

std::string ContextBase::GetName() const
{
    return Platform::Utf16ToUtf8(m_BaseName);
}

void ContextBase::SetBaseFileName(const char16_t* name)
{
    m_BaseName = name ? std::u16string(name).substr(0, kBaseNameCapacity - 1) : std::u16string();
}

bool ContextBase::Initialize()
{
    m_bInitialized = true;
    Trace("ContextBase", "Initialize " + GetName());
    return true;
}

void ContextBase::SetHide(bool hidden)
{
    if (hidden)
        flags |= kFlagHidden;
    else
        flags &= ~kFlagHidden;
    Trace("ContextBase", std::string(hidden ? "Hide " : "Show ") + GetName());
}

void ContextBase::CallShowHandler()
{
    ++m_uShowCalls;
    Trace("ContextBase", "CallShowHandler " + GetName());
}

void ContextBase::Shutdown()
{
    m_Controls.clear();
    m_bInitialized = false;
    Trace("ContextBase", "Shutdown " + GetName());
}

void ContextBase::DestroyControl()
{
    Trace("ContextBase", "DestroyControl " + GetName());
    KilnUI_UIManager::ReleaseContextBlock(this);
}

ControlBase* ContextBase::InternalLookUpControl(const char* name)
{
    if (!name)
        return nullptr;
    auto found = m_Controls.find(name);
    if (found != m_Controls.end())
        return found->second.get();
    if (!KilnUI_UIManager::IsTestControlRegistered(name))
        return nullptr;
    auto control = std::make_unique<TextControl>(name);
    TextControl* result = control.get();
    m_Controls.emplace(name, std::move(control));
    return result;
}

bool LuaContext::SetBaseFileNameAndInitialize(const char16_t* name)
{
    SetBaseFileName(name);
    return Initialize();
}

void TutorialManager::SetState(int32_t state)
{
    m_iState = state;
    Trace("TutorialManager", "SetState " + std::to_string(state));
}
} // namespace KilnUI
