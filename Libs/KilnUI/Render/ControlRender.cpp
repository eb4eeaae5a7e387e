// Passing rendering down the control tree: offsets add up, opacities multiply, hidden
// children are skipped, clipped subtrees are culled by their visibility boxes, and
// tutorial-highlighted children draw into the tutorial layer.
#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/Diagnostics.h"
#include "KilnUI/Render/RenderTypes.h"

namespace KilnUI
{
namespace
{
// Either bit makes the render passes below skip a child together with its whole subtree.
constexpr uint32_t kHiddenBits = ControlBase::HIDDEN | ControlBase::SKIPPED;

// The fraction of [start, start + length] outside [low, high]. A zero length has nothing to
// divide: it is all in (0) or all out (1).
float ClippedFraction(float start, float length, float low, float high)
{
    if (length == 0.0f)
        return (start >= low && start <= high) ? 0.0f : 1.0f;
    float visible;
    // The span starts inside or past the window, so only its far end can be cut. Start 10, length
    // 20, window 0 to 25: the end at 30 is 5 over, (20 - 5) / 20 = 0.75 is visible and 0.25 is
    // returned.
    if (low <= start)
        visible = start + length <= high ? 1.0f : (length - (start + length - high)) / length;
    else
        visible = (length - (low - start)) / length;
    // A span wholly outside gives a negative ratio: start 30, length 20, high 25 makes (20 - 25) /
    // 20 = -0.25, which becomes 0, so the result is 1.
    if (!(visible >= 0.0f)) // NaN too
        visible = 0.0f;
    // A negative length can exceed one: length -10 with low 5 above start gives -15 / -10 = 1.5.
    if (visible > 1.0f)
        visible = 1.0f;
    return 1.0f - visible;
}

// The box is min x, min y, max x, max y relative to `origin`. Edges that merely touch the clip
// rectangle count as overlapping.
bool Overlaps(const float* box, const ZhqVector2& origin, const AABB& clip)
{
    return clip.minX <= box[2] + origin.x && box[0] + origin.x <= clip.maxX && clip.minY <= box[3] + origin.y &&
           box[1] + origin.y <= clip.maxY;
}
} // namespace

// The base control draws nothing of its own beyond the debug frame; it only passes the call on to
// its children.
void ControlBase::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                         const float& scaleX, const float& scaleY)
{
    Diagnostics::DrawDebugFrame(*this, position);
    if (m_pChildren == nullptr || m_pChildren->m_uCount == 0)
        return;
    const ZhqVector2 childOrigin = position + m_AnchoredOffset;
    // Opacity builds up level by level: 0.5 inside 0.5 reaches the grandchildren as 0.25.
    const float childAlpha = alpha * m_fAlpha;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    const bool tutorial = manager != nullptr && (manager->flags & KilnUI_UIManager::kFlagTutorialMode) != 0;
    for (uint32_t i = 0; i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        if (child == nullptr || (child->m_uFlags & kHiddenBits) != 0)
            continue;
        // Chosen anew for each child, so siblings after a highlighted one return to the caller's
        // stream, while the highlighted child's subtree inherits the tutorial layer's stream.
        Graphics::CommandStream* target = stream;
        if (tutorial && (child->m_uFlags & TUTORIAL_HIGHLIGHT) != 0)
            target = manager->GetNamedLayerStream(KilnUI_UIManager::kTutorialLayer);
        child->Render(target, childOrigin, childAlpha, scaleX, scaleY);
    }
}

void ControlBase::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                             const float& scaleX, const float& scaleY, const AABB& clip)
{
    Diagnostics::DrawDebugFrame(*this, position);
    // Index 1 is the vertical share cut off, index 0 the horizontal. Both are set before the early
    // return, so controls without children get them too. A culled child is not called and keeps
    // its previous values.
    m_ClippedAmount[1] = ClippedFraction(position.y + m_AnchoredOffset.y, m_Size.y, clip.minY, clip.maxY);
    m_ClippedAmount[0] = ClippedFraction(position.x + m_AnchoredOffset.x, m_Size.x, clip.minX, clip.maxX);
    if (m_pChildren == nullptr || m_pChildren->m_uCount == 0)
        return;
    const ZhqVector2 childOrigin = position + m_AnchoredOffset;
    const float childAlpha = alpha * m_fAlpha;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    const ControlBase* dragFocus = manager != nullptr ? manager->GetDragFocus() : nullptr;
    for (uint32_t i = 0; i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        if (child == nullptr || (child->m_uFlags & kHiddenBits) != 0)
            continue;
        // Render takes no clip rectangle, so NO_CLIP frees the child's subtree from this clip as
        // well.
        if (child->m_uFlags & NO_CLIP)
            child->Render(stream, childOrigin, childAlpha, scaleX, scaleY);
        else if (child == dragFocus || Overlaps(child->m_VisibilityBox, childOrigin, clip))
            child->ClipRender(stream, childOrigin, childAlpha, scaleX, scaleY, clip);
    }
}

// Origin and opacity accumulate as in Render; `eye` and `depth` travel down unchanged.
void ControlBase::PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                    const ZhqVector3& eye, const float& depth)
{
    if (m_pChildren == nullptr || m_pChildren->m_uCount == 0)
        return;
    const ZhqVector2 childOrigin = position + m_AnchoredOffset;
    const float childAlpha = alpha * m_fAlpha;
    for (uint32_t i = 0; i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        if (child != nullptr && (child->m_uFlags & kHiddenBits) == 0)
            child->PerspectiveRender(stream, childOrigin, childAlpha, eye, depth);
    }
}
} // namespace KilnUI
