// Input routing of the UI manager: the keyboard focus, the pointer state and the walk that
// offers a translated record to the UI. Modal controls, popups, the tutorial and the
// mouse-over pass join the walk as they are built; today it offers the record to the root
// contexts, oldest first.
#include "KilnUI/Manager/UIManager.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/PlaceholderControls.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Manager/InputStruct.h"

namespace KilnUI
{
bool KilnUI_UIManager::ProcessInput(const InputStruct& input)
{
    ScopedUILock lock;
    // Oldest first (the list keeps the newest at the front). By index and re-checked after
    // every call: a handler may add or remove roots.
    for (size_t i = m_roots.size(); i > 0; --i)
    {
        if (i > m_roots.size())
        {
            i = m_roots.size() + 1;
            continue;
        }
        ContextBase* root = m_roots[i - 1];
        if (root && root->ProcessInput(input, ZhqVector2(0.0f, 0.0f)))
            return true;
    }
    return false;
}

void KilnUI_UIManager::SetKeyboardFocus(EditBoxControl* control)
{
    EditBoxControl* old = m_pKeyboardFocus;
    if (old == control)
        return;
    m_pKeyboardFocus = control;
    if (old)
        old->LostFocus();
}

void KilnUI_UIManager::SetMousePos(float x, float y)
{
    m_Mouse.position = ZhqVector2(x, y);
}

void KilnUI_UIManager::MoveMouseTo(const ZhqVector2& position)
{
    const ZhqVector2 old = m_Mouse.position;
    const ZhqVector2 oldNormalized = m_Mouse.normalized;
    m_Mouse.delta = old - position;
    m_Mouse.lastPosition = old;
    m_Mouse.position = position;
    // Before the first screen size there is no UI size to divide by.
    const ZhqVector2 size = m_Screen.GetScreenSizeF();
    m_Mouse.normalized =
        ZhqVector2(size.x != 0.0f ? position.x / size.x : 0.0f, size.y != 0.0f ? position.y / size.y : 0.0f);
    m_Mouse.normalizedDelta = m_Mouse.normalized - oldNormalized;
}
} // namespace KilnUI
