/*
 * Collects the tags a hint panel answers to and ties the panel's life to the tutorial manager.
 * BuildFromXML fills the tag list from the style and the element, Initialize registers the control
 * and settles its size, and the destructor takes it out of the manager again if
 * TUTORIAL_REGISTERED is set.
 */
#include "KilnUI/Controls/TutorialControl.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/TutorialManager.h"

#include <algorithm>
#include <new>

namespace KilnUI
{
TutorialControl* TutorialControl::Create()
{
    void* memory = GetClassCache(CacheId::TutorialControl).Take(sizeof(TutorialControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) TutorialControl();
    // DestroyAndReturn checks POOLED to know that the block goes back to the cache.
    control->SetFlags(POOLED);
    return control;
}

TutorialControl* TutorialControl::Cast(ControlBase* control)
{
    return control && control->GetType() == kTypeCode ? static_cast<TutorialControl*>(control) : nullptr;
}

TutorialControl::TutorialControl()
{
    m_eType = kTypeCode;
}

TutorialControl::~TutorialControl()
{
    // Runs before the tags and the base are torn down, so the manager still sees a complete
    // object.
    if (m_uFlags & TUTORIAL_REGISTERED)
        if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
            manager->GetTutorialManager().UnregisterTutorialControl(this);
}

void TutorialControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::TutorialControl));
}

void TutorialControl::ExposeSelf(Lua::Table& table)
{
    ControlBase::ExposeSelf(table);
}

void TutorialControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<TutorialControl>(state, this);
}

uint32_t TutorialControl::GetMemSize()
{
    return static_cast<uint32_t>(sizeof(TutorialControl)) + GetChildMemSize();
}

bool TutorialControl::HasTag(const char* name) const
{
    // An exact, case-sensitive match; a null name matches nothing.
    return name && std::find(m_Tags.begin(), m_Tags.end(), name) != m_Tags.end();
}

void TutorialControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    // The style comes first so that the element's own attributes can override it; hence a false
    // "AlwaysShow" clears the flag instead of leaving it alone.
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    if (ReadAttribute(element, "AlwaysShow", value))
    {
        if (ParseBool(value))
            SetFlags(ALWAYS_SHOW);
        else
            ClearFlags(ALWAYS_SHOW);
    }
    if (ReadAttribute(element, "TriggerBy", value))
    {
        // The layout tokenizer: "x" separates too, so no tag holds a lowercase x.
        UIToken tokens[kMaxAttributeLength / 2];
        const uint32_t count = SplitUITokens(value, tokens, kMaxAttributeLength / 2);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (tokens[i].length == 0)
                continue;
            // A token is a pointer and a length, so it is copied into a string before the lookup.
            // Repeats are dropped: "1x2x1" leaves "1" and "2".
            std::string tag(tokens[i].text, tokens[i].length);
            if (!HasTag(tag.c_str()))
                m_Tags.push_back(std::move(tag));
        }
    }
    ControlBase::BuildFromXML(element, context);
}

void TutorialControl::Initialize()
{
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        manager->GetTutorialManager().RegisterTutorialControl(this);
    // Only a control with no size at all fills its parent: 0 x 0 under a 400 x 300 parent becomes
    // 400 x 300, while 0 x 50 stays. This comes before the base initialises, so the base works
    // with the final size.
    const ZhqVector2 size = GetSize();
    if (size.x == 0.0f && size.y == 0.0f && GetParent() && !(m_uFlags & (AUTO_SIZE_X | AUTO_SIZE_Y)))
        SetSizeVal(GetParent()->GetSizeX(), GetParent()->GetSizeY());
    ControlBase::Initialize();
}
} // namespace KilnUI
