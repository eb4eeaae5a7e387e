#pragma once
// The frame round the world-view overlays: the list in mask-bit order with its "Overlay" art
// consumer, the renderer that keeps one command stream per overlay and map copy and records
// and submits them under a mask, and the resources every border overlay shares.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Overlays/Overlay.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <vector>

class OverlayTexture final : public IArtDefConsumer
{
public:
    static constexpr uint32_t kCapacity = 32;
    static constexpr const char* kTextureSourceName = "OverlayTexture";

    OverlayTexture() = default;
    // Leaves the name to the next world view's list.
    ~OverlayTexture() override;
    OverlayTexture(const OverlayTexture&) = delete;
    OverlayTexture& operator=(const OverlayTexture&) = delete;

    // At most kCapacity overlays, in bit order; the list registers itself as the texture
    // source "OverlayTexture".
    void Register(Overlay* const* overlays, uint32_t count);
    void Clear()
    {
        m_Count = 0;
        m_uTargetTexture = 0;
    }
    // Hands the "Overlays" collection of the "Overlay" art to every overlay, unless it is
    // missing or empty.
    void Configure(AssetObjects::ArtDefSet& set) override;
    void ConfigureCollection(const AssetObjects::ArtDefCollection* overlays);

    uint32_t GetCount() const { return m_Count; }
    Overlay* Get(uint32_t i) const { return i < m_Count ? m_Overlays[i] : nullptr; }

    // The texture the source serves: the overlay target the overlays draw into ("PrimaryOverlay",
    // re-created in place on a resize); the passes that sample it find it through the registry.
    void SetTargetTexture(uint16_t texture) { m_uTargetTexture = texture; }
    uint16_t GetTargetTexture() const { return m_uTargetTexture; }
    // The texture of the source registered as "OverlayTexture"; 0 without one.
    static uint16_t FindRegisteredTexture();

private:
    uint16_t m_uTargetTexture = 0;
    uint32_t m_Count = 0;
    Overlay* m_Overlays[kCapacity] = {};
};

struct OverlayTarget
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t handle = 0;
};

class OverlayRenderer
{
public:
    static constexpr uint32_t kConstantBytes = 272;
    // A wrapping map is drawn at most four times side by side.
    static constexpr uint32_t kMaxViews = 4;

    struct ViewEntry
    {
        uint16_t constants = 0;
        Graphics::CommandStream* streams[OverlayTexture::kCapacity] = {};
    };

    void Init(const OverlayTexture* list, uint32_t requestedMask, uint32_t viewCount);
    void AddViews(uint32_t count);
    void Release();
    // One pass over the views (map copies) given, each overlay of both masks in bit order.
    void Render(int32_t workerIndex, const OverlayTarget& target, const ZhqMatrixRow& hexToWorld,
                const ZhqMatrixRow& worldToHex, uint32_t viewCount, const float (*offsets)[2],
                const ZhqMatrixRow& overlayProj, const float visibleRect[4], uint32_t callerMask, float deltaTime);
    // Queues the command sets of every stream of both masks: views outside, bits inside.
    void Submit(uint32_t viewCount, uint32_t callerMask);

    uint32_t GetMask() const { return m_Mask; }
    const std::vector<ViewEntry>& GetViews() const { return m_Views; }

private:
    const OverlayTexture* m_List = nullptr;
    uint32_t m_Mask = 0;
    std::vector<ViewEntry> m_Views;
};

// The mask the world view renders with: everything but the grid unless the view shows it,
// only the effect-like overlays during a wonder movie, and what the visible mask allows.
uint32_t OverlayCallerMask(bool gridShown, bool movieActive, uint32_t visibleMask);

// The index buffer that turns a border chunk's vertex pairs into two triangles per pair
// step (the diagonal alternating), and the border handle set.
void BuildBorderLineIndices(uint16_t out[1530]);
void BuildBorderDrawResources(BorderDrawResources& resources);
void ReleaseBorderDrawResources(BorderDrawResources& resources);
