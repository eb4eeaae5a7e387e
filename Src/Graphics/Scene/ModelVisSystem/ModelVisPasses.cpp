// The model passes: per view, one state-sort record call per row of the pass, each drawing
// the items whose pass flags meet the row's filter and whose view mask has the view's bit.
#include "Graphics/CommandStreamNode.h"
#include "Graphics/RendererLog.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/StateSort.h"

namespace Graphics
{
// One record call of a pass: which pipeline draws, which items it takes, and which of the caller's
// inputs reach the descriptor. RecordPass runs the rows in array order.
struct ModelVisSystem::PassRow
{
    const char* name;
    uint16_t pipeline;
    // An item is drawn if it has at least one of these bits. The filter for mirrored items is the
    // plain one shifted left by nine: 12 (bits 2 and 3) becomes 6144 (bits 11 and 12), and 256
    // becomes 131072.
    uint32_t itemFilter;
    bool colour;        // draws into the colour target too
    bool givenViewport; // else all zero
    bool visualVariant; // variant (1, 3) and the caller's state byte, else (0, 0) and 0
};

namespace
{
using P = ModelVisPipelines;
// Bit offsets within a view's four bits of the view mask.
constexpr uint32_t kMainBit = 0, kShadowBit = 2;
// The values index kOperations and pick bits of m_uLoggedPasses. The second set of bits starts at
// 8, so a ninth pass would collide with it.
enum PassIndex : uint32_t
{
    kAODepthPass,
    kShadowPass,
    kOSMPass,
    kVisualPass,
    kBlendPass,
};
// Must keep the order of PassIndex, which indexes it.
constexpr const char* kOperations[] = {"RenderAODepth", "RenderShadow", "RenderOSM", "RenderVisual", "RenderBlend"};

constexpr ModelVisSystem::PassRow kAODepthRows[] = {{"Models AO Depth", P::kDepth, 12, false, false, false},
                                                    {"Models AO Depth", P::kDepthMirrored, 6144, false, false, false}};
constexpr ModelVisSystem::PassRow kShadowRows[] = {{"Models Shadow", P::kDepth, 12, false, false, false},
                                                   {"Models Shadow", P::kDepthMirrored, 6144, false, false, false}};
// Filter bits 8 and 17 appear in no other table, which separates these items from the shadow ones
// although both passes test the same view bit.
constexpr ModelVisSystem::PassRow kOSMRows[] = {{"Models OSM", P::kOSM, 256, true, false, false},
                                                {"Models OSM", P::kOSMMirrored, 131072, true, false, false}};
constexpr ModelVisSystem::PassRow kVisualRows[] = {{"Models Visual", P::kVisual, 3, true, true, true},
                                                   {"Models Visual", P::kVisualMirrored, 1536, true, true, true}};
// Order matters: the two rows without a colour target are recorded ahead of the colour rows,
// within each view and part.
constexpr ModelVisSystem::PassRow kBlendRows[] = {
    {"Models Blend ZPrime", P::kDepthMirrored, 16384, false, true, true},
    {"Models Blend ZPrime", P::kDepth, 32, false, false, true},
    {"Models Blend", P::kBlend, 16, true, false, false},
    {"Models Blend Mirrored", P::kBlendMirrored, 8192, true, false, false}};

} // namespace

// Records views outermost, then parts, then rows. bitOffset plus part must stay below 4, or the
// bit would fall into the next view's group.
void ModelVisSystem::RecordPass(uint32_t pass, const PassRow* rows, uint32_t rowCount, uint32_t bitOffset,
                                const ModelVisPassTargets& targets, uint32_t viewCount, const uint16_t* viewConstants,
                                const float* viewport, uint8_t stateByte)
{
    if (!m_bInitialized || viewCount == 0)
        return;
    // A headless run shows what the sort held for each pass the first time it is recorded, and
    // the first time the sort held items for it.
    constexpr uint32_t kWithItems = 8;
    // Tests only the with-items bit, so the lists are walked on each call until the sort has held
    // something for this pass. For pass 3 the bits are 3 and 11.
    if (!(m_uLoggedPasses & (1u << (pass + kWithItems))))
    {
        // Counts the whole sort, before any row filter or view bit, so the figures can exceed what
        // this pass draws.
        uint32_t lists = 0, items = 0;
        for (uint32_t s = 0; s < m_pSort->GetSlotCount(); ++s)
            for (const DrawList* list = m_pSort->GetSlot(s).head; list; list = list->m_next)
            {
                ++lists;
                items += list->GetDrawCount();
            }
        // An empty first call logs once, later empty calls stay silent, and the first call with
        // items logs a last time.
        const bool first = !(m_uLoggedPasses & (1u << pass));
        m_uLoggedPasses |= (1u << pass) | (items != 0 ? 1u << (pass + kWithItems) : 0u);
        if (first || items != 0)
            RendererLog::Info("ModelVisSystem %s \"%s\": %u views, state sort of %u slots, %u lists, %u sorted items",
                              kOperations[pass], rows[0].name, viewCount, m_pSort->GetSlotCount(), lists, items);
    }
    const uint32_t parts = m_uTwoPart ? 2 : 1;
    const uint16_t slot = kModelVisViewConstantsSlot;
    // Eight views of four bits fill the 32-bit mask, so views past the eighth are not recorded.
    for (uint32_t view = 0; view < viewCount && view < 8; ++view)
        for (uint32_t part = 0; part < parts; ++part)
            for (uint32_t r = 0; r < rowCount; ++r)
            {
                const PassRow& row = rows[r];
                StateSortPassDesc desc;
                desc.name = row.name;
                desc.pipeline = row.pipeline;
                // A colour handle of 0 means no target, even for a row that asks for one.
                desc.targetCount = row.colour && targets.colour ? 1 : 0;
                desc.targets[0] = row.colour ? targets.colour : 0;
                desc.depthTarget = targets.depth;
                for (uint32_t i = 0; i < 6 && row.givenViewport && viewport; ++i)
                    desc.viewport[i] = viewport[i];
                desc.variant[0] = row.visualVariant ? 1 : 0;
                // In a two-part build the part number, 1 or 2, replaces the row's own value in
                // every pass.
                desc.variant[1] = m_uTwoPart ? static_cast<uint8_t>(part + 1) : (row.visualVariant ? 3 : 0);
                desc.stateByte = row.visualVariant ? stateByte : 0;
                desc.itemFilter = row.itemFilter;
                // View 2 of the shadow pass, part 1, gives bit 4 * 2 + 2 + 1 = 11, a mask of 2048.
                desc.viewMask = 1u << (4 * view + bitOffset + part);
                desc.bindingCount = viewConstants ? 1 : 0;
                desc.bindingSlots = &slot;
                // The array needs one handle for each view recorded. The descriptor only points at
                // it and at slot, so both must outlive the record call.
                desc.bindingHandles = viewConstants ? &viewConstants[view] : nullptr;
                desc.flags = m_uCommandSetFlags;
                if (m_pPassStream)
                    m_pSort->WaitAndRecordIntoStream(*m_pPassStream, desc);
                else
                    m_pSort->WaitAndRecord(desc);
            }
}

void ModelVisSystem::RenderAODepth(uint32_t, const ModelVisPassTargets& targets, uint32_t viewCount,
                                   const uint16_t* viewConstants)
{
    RecordPass(kAODepthPass, kAODepthRows, 2, kMainBit, targets, viewCount, viewConstants, nullptr, 0);
}

void ModelVisSystem::RenderShadow(uint32_t, const ModelVisPassTargets& targets, uint32_t viewCount,
                                  const uint16_t* viewConstants)
{
    // Same pipelines and filters as the AO depth rows; only the view bit differs, so the view mask
    // alone decides which items appear here.
    RecordPass(kShadowPass, kShadowRows, 2, kShadowBit, targets, viewCount, viewConstants, nullptr, 0);
}

void ModelVisSystem::RenderOSM(uint32_t, const ModelVisPassTargets& targets, uint32_t viewCount,
                               const uint16_t* viewConstants)
{
    RecordPass(kOSMPass, kOSMRows, 2, kShadowBit, targets, viewCount, viewConstants, nullptr, 0);
}

void ModelVisSystem::RenderVisual(uint32_t, const ModelVisPassTargets& targets, uint32_t viewCount,
                                  const uint16_t* viewConstants, const float* viewport, uint8_t stateByte)
{
    RecordPass(kVisualPass, kVisualRows, 2, kMainBit, targets, viewCount, viewConstants, viewport, stateByte);
}

void ModelVisSystem::RenderBlend(uint32_t, const ModelVisPassTargets& targets, uint32_t viewCount,
                                 const uint16_t* viewConstants, const float* viewport, uint8_t stateByte)
{
    // Three views in two parts make 3 * 2 * 4 = 24 record calls.
    RecordPass(kBlendPass, kBlendRows, 4, kMainBit, targets, viewCount, viewConstants, viewport, stateByte);
}
} // namespace Graphics
