/*
 * Takes a RenderControl's memory from its class cache, or returns null when the cache has none,
 * and on destruction hands it back.
 */
#include "KilnUI/Controls/DrawingPlaceholders.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Render/UIQuad.h"

#include <new>

namespace KilnUI
{
RenderControl* RenderControl::Create()
{
    void* memory = GetClassCache(CacheId::RenderControl).Take(sizeof(RenderControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) RenderControl();
    control->SetFlags(POOLED);
    return control;
}

RenderControl::RenderControl()
{
    m_eType = kTypeCode;
}

void RenderControl::DestroyControl()
{
    // The control leaves the manager's external rendering first, because after DestroyAndReturn
    // its memory belongs to the cache again.
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (manager)
        manager->UnregisterForExternalRendering(this);
    DestroyAndReturn(GetClassCache(CacheId::RenderControl));
}
} // namespace KilnUI
