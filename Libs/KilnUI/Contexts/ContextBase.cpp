/*
 * Creates and destroys contexts, routes their update, input and drawing, and runs their show and
 * hide callbacks. Creation needs the manager's permission, one unit of a context allowance and
 * memory from a class cache; destruction gives back the memory and the unit. Update, input,
 * rendering and hiding each wrap the ControlBase step, adding the native handlers, the choice of
 * layer stream and the context's opacity. Showing a context can also trigger its postponed load,
 * after which the signalled controls hear of the change. The default layer is shared by all
 * contexts and read once, at construction.
 */
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ControlPass.h"

#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace KilnUI
{
namespace
{
// Relaxed access is enough: the number stands alone and publishes no other data.
constinit std::atomic<uint32_t> g_defaultUILayer{0};
} // namespace

// The allowance is taken before the memory, so a failed allocation has to hand the unit back.
// POOLED records that this object holds a unit; DestroyControl reads that flag to decide whether
// to return it.
ContextBase* ContextBase::Create()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (manager && !manager->MayBuildContext())
        return nullptr;
    if (!KilnUI_UIManager::TakeContextAllowance())
        return nullptr;
    void* memory = GetClassCache(CacheId::ContextBase).Take(sizeof(ContextBase));
    if (!memory)
    {
        KilnUI_UIManager::ReturnContextAllowance();
        return nullptr;
    }
    auto* context = ::new (memory) ContextBase();
    context->SetFlags(POOLED);
    return context;
}

// The type byte decides, without RTTI. The static_cast is valid only while these three type values
// are used by classes derived from ContextBase.
ContextBase* ContextBase::Cast(ControlBase* control)
{
    if (!control)
        return nullptr;
    const uint8_t type = control->GetType();
    return (type == TYPE_CONTEXT || type == TYPE_DLL_CONTEXT || type == TYPE_LUA_CONTEXT)
               ? static_cast<ContextBase*>(control)
               : nullptr;
}

ContextBase::ContextBase()
{
    m_eType = TYPE_CONTEXT;
    m_uLayer = g_defaultUILayer.load(std::memory_order_relaxed);
    LuaSystem::LiveObjects::Register(this, "ContextBase");
}

ContextBase::~ContextBase()
{
    // Shutdown leaves the templates and the layout document in place, so they are cleared
    // separately here. A derived override of Shutdown is not reached from this destructor, because
    // the derived part is already gone.
    ContextBase::Shutdown();
    m_Instances.clear();
    m_LayoutDocument.Clear(true);
}

void ContextBase::DestroyControl()
{
    // Read before DestroyAndReturn, since the members may not be touched once the object is gone.
    const bool pooled = (m_uFlags & POOLED) != 0;
    DestroyAndReturn(GetClassCache(CacheId::ContextBase));
    if (pooled)
        KilnUI_UIManager::ReturnContextAllowance();
}

void ContextBase::ExposeSelf(Lua::Table& table)
{
    ControlBase::ExposeSelf(table);
}

void ContextBase::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<ContextBase>(state, this);
}

uint32_t ContextBase::GetMemSize()
{
    return static_cast<uint32_t>(sizeof(ContextBase)) + GetChildMemSize();
}

void ContextBase::Update(float dt)
{
    // Runs before the base update, so what the handler changes in the subtree is seen in the same
    // update.
    if (m_UpdateHandler)
        m_UpdateHandler(dt);
    ControlBase::Update(dt);
}

bool ContextBase::ProcessInput(const InputStruct& input, const ZhqVector2& position)
{
    if (ControlBase::ProcessInput(input, position))
        return true;
    // A callback of the walk destroyed this context.
    if (WasDestroyedInPass(this))
        return true;
    // Reached only by input that the base walk left unhandled. Without a handler the input counts
    // as not handled.
    return m_InputHandler ? m_InputHandler(input) : false;
}

void ContextBase::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                         const float& scaleX, const float& scaleY)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    Graphics::CommandStream* target = stream;
    // The tutorial layer wins over the context's own layer and over the given stream. Otherwise
    // the layer stream is used when no stream was passed or OWN_LAYER is set. Without a manager
    // the given stream goes on unchanged, even when null.
    if (manager && (manager->flags & KilnUI_UIManager::kFlagTutorialMode) && (m_uFlags & TUTORIAL_HIGHLIGHT))
        target = manager->GetNamedLayerStream(KilnUI_UIManager::kTutorialLayer);
    else if (manager && (!stream || (m_uFlags & OWN_LAYER)))
        target = manager->GetLayerStream(m_uLayer);
    // With an own opacity of 0.5 and a given 1.0, the base receives 0.5 and applies the own 0.5
    // again, so the subtree is drawn at 0.25.
    const float inherited = m_fAlpha * alpha;
    ControlBase::Render(target, position, inherited, scaleX, scaleY);
}

void ContextBase::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                             const float& scaleX, const float& scaleY, const AABB& clip)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    Graphics::CommandStream* target = stream;
    if (manager && (!stream || (m_uFlags & OWN_LAYER)))
        target = manager->GetLayerStream(m_uLayer);
    const float inherited = m_fAlpha * alpha;
    ControlBase::ClipRender(target, position, inherited, scaleX, scaleY, clip);
}

void ContextBase::CallShowHandler()
{
    if (m_ShowHandler)
        m_ShowHandler(this);
}

void ContextBase::CallHideHandler()
{
    if (m_HideHandler)
        m_HideHandler(this);
}

void ContextBase::SetHide(bool hide)
{
    ControlBase::SetHide(hide);
    if (hide)
        CallHideHandler();
    else
    {
        // The first showing of a deferred context loads it. DEFERRED must be cleared first,
        // because Initialize returns at once while it is set; the show handler then runs after the
        // load attempt.
        if (!(m_uFlags & INITIALIZED) && (m_uFlags & DEFERRED))
        {
            m_uFlags &= ~DEFERRED;
            Initialize();
        }
        CallShowHandler();
    }
    // By index and re-checked: a signalled control may change the list.
    for (size_t i = 0; i < m_SignaledControls.size(); ++i)
        m_SignaledControls[i]->OnContextSignal(0, 4, hide);
}

void ContextBase::AddChildControlToBeSignaled(ControlBase* control)
{
    // Duplicates are kept: a control added twice is signalled twice for each change.
    if (control)
        m_SignaledControls.push_back(control);
}

void ContextBase::RemoveChildControlToBeSignaled(ControlBase* control)
{
    m_SignaledControls.erase(std::remove(m_SignaledControls.begin(), m_SignaledControls.end(), control),
                             m_SignaledControls.end());
}

void ContextBase::SetBaseFileName(const char* name)
{
    // A null name becomes an empty one, and Initialize then skips the layout file.
    const std::u16string wide = Platform::Utf8ToUtf16(name ? name : "");
    SetBaseFileName(wide.c_str());
}

void ContextBase::SetBaseFileName(const char16_t* name)
{
    // Clearing after a failed Assign gives a name that does not fit one definite result, the empty
    // name.
    if (!m_BaseFileName.Assign(name))
        m_BaseFileName.Clear();
}

std::string ContextBase::GetName() const
{
    return Platform::Utf16ToUtf8(std::u16string_view(m_BaseFileName.c_str(), m_BaseFileName.Length()));
}

uint32_t ContextBase::GetDefaultUILayer()
{
    return g_defaultUILayer.load(std::memory_order_relaxed);
}

void ContextBase::SetDefaultUILayer(uint32_t layer)
{
    // Layers 0 to 7 are accepted and anything higher falls back to 0: 7 stays 7, 8 becomes 0.
    // Contexts that already exist keep their layer.
    g_defaultUILayer.store(layer < 8 ? layer : 0, std::memory_order_relaxed);
}

} // namespace KilnUI
