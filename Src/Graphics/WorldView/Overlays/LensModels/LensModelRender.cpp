// The shown lens-model instances of the camera's ground window as draw records, and their
// submission once per map copy and pass.
#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelInstanceData.h"
#include "Types/Math/HexMath.h"
#include "Types/Math/ZhqMatrixRow.h"

namespace LensModels
{
namespace
{
// The byte size of one instance record, which all parts of an instance share and which sizes the
// room requested for its draws.
constexpr uint32_t kInstanceBytes = sizeof(LensModelInstanceData);

struct Centre
{
    float x, y;
};

// The world centre of a plot through the hex-to-world rows (q column, r row, s, origin).
Centre PlotCentre(const LensMapLayout& map, int32_t px, int32_t py)
{
    // Odd rows sit half a step over, so the axial column drops half the row: plot (5, 3) gives q =
    // 5 - 1 = 4 and r = 3. The third cube coordinate is -(q + r), here -7.
    const float q = static_cast<float>(px - (py >> 1));
    const float r = static_cast<float>(py);
    const auto& A = map.hexToWorld[0];
    const auto& B = map.hexToWorld[1];
    const auto& C = map.hexToWorld[2];
    const auto& O = map.hexToWorld[3];
    return {r * B[0] + q * A[0] - (q + r) * C[0] + O[0], r * B[1] + q * A[1] - (q + r) * C[1] + O[1]};
}

// The plot (column, row) a world point lies in, through the world-to-hex matrix.
void HexOfPoint(const LensMapLayout& map, float x, float y, int32_t& column, int32_t& row)
{
    // The point counts as a row vector at height 0, so the matrix's third row is skipped and the
    // fourth adds the origin.
    const auto& m = map.worldToHex;
    const float a = x * m[0][0] + y * m[1][0] + m[3][0];
    const float b = x * m[0][1] + y * m[1][1] + m[3][1];
    // The three cube coordinates must sum to 0, so the third follows from the other two before
    // rounding.
    ZhqVector4 cube{a, b, -a - b, 1.0f};
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    // Casting a non-finite or huge float to an integer is undefined, so NaN and infinity become 0
    // and the rest stays within a million, which leaves headroom for the window arithmetic in
    // RenderInstances.
    const auto clamp = [](float v) { return std::isfinite(v) ? std::clamp(v, -1.0e6f, 1.0e6f) : 0.0f; };
    row = static_cast<int32_t>(clamp(cube.y));
    // Undoes the shift made in PlotCentre: q = 4 in row 3 gives column 4 + 1 = 5.
    column = static_cast<int32_t>(clamp(cube.x)) + (row >> 1);
}

ZhqMatrixRow Translation(float x, float y, float z)
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow3 = {x, y, z, 1.0f};
    return m;
}

// Replaces the three axis rows and leaves row 3, so the model turns to the camera but keeps the
// position Translation gave it.
void ApplyBillboard(ZhqMatrixRow& transform, const ZhqMatrixRow& billboard)
{
    transform.mRow0 = billboard.mRow0;
    transform.mRow1 = billboard.mRow1;
    transform.mRow2 = billboard.mRow2;
}
} // namespace

// Steps one instance's clock by dt and returns its animation value; variant becomes 1 for still, 2
// for interpolating and 3 for fading. An instance without kAnimating returns 0 and its clock
// stands still.
float AdvanceAnimation(LensModelInstance& instance, float dt, uint32_t& variant)
{
    variant = 1;
    if (!(instance.flags & kAnimating))
        return 0.0f;
    const uint32_t type = instance.animType;
    if (type & (kAnimForwardOnce | kAnimBackwardOnce | kAnimLoop))
        variant = 2;
    else if (type & (kAnimFadeInOnce | kAnimFadeOutOnce | kAnimFadeLoop))
        variant = 3;
    const float e = instance.animTime;
    const float d = instance.animDuration;
    // Time is compared before the step is added, so the last step may pass 1 (or 0) slightly.
    if (type & (kAnimForwardOnce | kAnimFadeInOnce))
    {
        // Once the stored time is past the duration the value holds at 1 and the clock stops. With
        // duration 1, time 0.9 and dt 0.2, this call returns 1.1 and the next returns 1.
        if (e > d)
            return 1.0f;
        instance.animTime = e + dt;
        // A zero duration would divide by zero, so it goes straight to the end value.
        return d != 0.0f ? instance.animTime / d : 1.0f;
    }
    if (type & (kAnimBackwardOnce | kAnimFadeOutOnce))
    {
        if (e > d)
            return 0.0f;
        instance.animTime = e + dt;
        return d != 0.0f ? 1.0f - instance.animTime / d : 0.0f;
    }
    if (type & (kAnimLoop | kAnimFadeLoop))
    {
        // A loop is a triangle wave two durations long, rising to 1 and falling back to 0. With
        // duration 2, time 2.5 and dt 0.5, the clock moves to 3 and the value is 2 - 1.5 = 0.5.
        // Past twice the duration it restarts at 0 and drops the excess time.
        if (e > 2.0f * d)
        {
            instance.animTime = 0.0f;
            return 0.0f;
        }
        instance.animTime = e + dt;
        if (d == 0.0f)
            return 0.0f;
        return e > d ? 2.0f - instance.animTime / d : instance.animTime / d;
    }
    return 0.0f;
}

LensModelContext::~LensModelContext()
{
    Init();
}

// Shared by the destructor and Load, so it must work on a context in any state: each handle is
// cleared after its release, which makes a second call harmless. The system is not owned here and
// is only forgotten.
void LensModelContext::Init()
{
    if (stateSort)
    {
        stateSort->Destroy();
        stateSort = nullptr;
    }
    for (uint16_t& buffer : constantBuffers)
    {
        if (buffer)
            Graphics::Renderer::ReleaseConstantSet(buffer);
        buffer = 0;
    }
    program.Release();
    system = nullptr;
}

// Releases what an earlier Load made before creating anew. Success needs the sorter and the first
// copy's buffer; RenderInstances passes over a copy whose handle is 0 when it fills the constants.
// After a failure, whatever was created stays until the next Init.
bool LensModelContext::Load(LensModelSystem* target)
{
    Init();
    system = target;
    for (uint16_t& buffer : constantBuffers)
        buffer = Graphics::Renderer::CreateConstantSet(0, kLensViewConstantBytes);
    program.Create(kLensHandleSetTag, kLensHandleSetTag);
    stateSort = Graphics::StateSort::Create({8, 4096, 114688, 1, 1, 0}, 0);
    return stateSort != nullptr && constantBuffers[0] != 0;
}

// The user pointer is stored as it is and handed back for each instance drawn, so what it points
// to must outlive the rendering.
void LensModelContext::SetDrawParts(DrawPartsOf partsOf, void* user)
{
    m_PartsOf = partsOf;
    m_PartsUser = user;
}

// Fills the constants of each map copy, walks the plots under the camera and adds draws for their
// shown instances, then starts the sort. SubmitInstances must follow with the same view, since it
// binds these buffers by copy index.
void LensModelContext::RenderInstances(uint32_t worker, const RenderView& view)
{
    // Reset before the early return, so SubmitInstances never takes an earlier frame's count for
    // this one.
    lastDraws = 0;
    if (!system || !stateSort)
        return;
    const uint32_t copies = std::min<uint32_t>(view.GetWrapCopyCount(), kMaxMapCopies);
    for (uint32_t i = 0; i < copies; ++i)
    {
        uint8_t* block = constantBuffers[i] ? Graphics::Renderer::MapBuffer(constantBuffers[i]) : nullptr;
        if (!block)
            continue;
        const ZhqMatrixRow copyViewProjection = view.GetCopyViewProjection(i);
        std::memcpy(block, &copyViewProjection, sizeof copyViewProjection);
        // The inverse zoom lies right behind the matrix in the buffer; a zoom of 0 writes 0
        // instead of dividing.
        const float inverseScale = view.zoom != 0.0f ? 1.0f / view.zoom : 0.0f;
        std::memcpy(block + sizeof copyViewProjection, &inverseScale, sizeof inverseScale);
    }
    stateSort->MergeThreadLists();

    const LensMapLayout& map = system->Layout();
    int32_t colA = 0, rowA = 0, colB = 0, rowB = 0;
    HexOfPoint(map, view.visibleRegion.minX, view.visibleRegion.minY, colA, rowA);
    HexOfPoint(map, view.visibleRegion.maxX, view.visibleRegion.maxY, colB, rowB);
    // The window is widened by one row at the low end, and endRow is exclusive, so rowB itself is
    // walked. Rows 3 to 7 on a taller map visit rows 2 to 7. Rows do not wrap and are cut to the
    // map.
    const int32_t firstRow = std::max(rowA - 1, 0);
    const int32_t endRow = std::min(rowB + 1, map.height);
    // Columns of a wrapping map's copies lie outside 0 .. width - 1; a window wider than a few
    // copies is bounded so hostile corners cannot run the loop for long.
    colB = std::min(colB, colA + static_cast<int32_t>(kMaxMapCopies + 1) * std::max(map.width, 1));

    // The projection cancels against its own inverse and leaves the inverse view, whose first
    // three rows are the camera's axes in world space.
    const ZhqMatrixRow billboard = ZhqMatrixRow::Multiply(view.projection, view.inverseViewProjection);
    for (int32_t y = firstRow; y < endRow; ++y)
    {
        for (int32_t c = colA; c < colB; ++c)
        {
            if (!map.wrapX && (c < 0 || c >= map.width))
                continue;
            // CellOf also returns null on a map of zero width, so the wrapping loop and the modulo
            // below run only with a positive width.
            LensModelCell* cell = system->CellOf(c, y);
            if (!cell)
                continue;
            int32_t x = c;
            if (map.wrapX)
            {
                // Adding a multiple of the width keeps the column the same while making it
                // non-negative, because % keeps the sign of a negative number. With width 80,
                // column -3 becomes 1277 and then 77.
                int64_t wrapped = c;
                while (wrapped < 0)
                    wrapped += int64_t{16} * map.width;
                x = static_cast<int32_t>(wrapped % map.width);
            }
            // Placed on the base map even for a column outside it; the view projection of each
            // copy moves the draws to where that copy appears.
            const Centre p = PlotCentre(map, x, y);
            for (size_t i = 0; i < cell->size(); ++i)
            {
                LensModelInstance& instance = (*cell)[i];
                // Instances skipped here do not reach AdvanceAnimation, so their animations pause
                // while hidden or while their layer is off.
                if (!system->IsLayerOn(instance.layer) || instance.Visibility() == 0)
                    continue;
                ZhqMatrixRow transform;
                // A target equal to the instance's own plot means it stands on that plot; a
                // different target puts it halfway between the two centres.
                if (instance.target[0] == x && instance.target[1] == y)
                {
                    transform = Translation(p.x + instance.offset[0], p.y + instance.offset[1], instance.offset[2]);
                    if (instance.flags & kBillboard)
                        ApplyBillboard(transform, billboard);
                }
                else
                {
                    // Across the wrap seam the target is the neighbour on this side.
                    Centre q = PlotCentre(map, instance.target[0], instance.target[1]);
                    // Neighbouring plots differ by at most one column, so a larger gap is read as
                    // the seam. With width 80, plot 79 and target 0 use column 80, and plot 0 with
                    // target 79 uses column -1. Targets are therefore expected to be adjacent
                    // plots.
                    if (x - instance.target[0] > 1)
                        q = PlotCentre(map, x + 1, instance.target[1]);
                    else if (x - instance.target[0] < -1)
                        q = PlotCentre(map, x - 1, instance.target[1]);
                    const Centre m{(p.x + q.x) / 2.0f, (p.y + q.y) / 2.0f};
                    transform = Translation(m.x + instance.offset[0], m.y + instance.offset[1], instance.offset[2]);
                    if (instance.flags & kBillboard)
                        ApplyBillboard(transform, billboard);
                    if (instance.flags & kRotateToAlign)
                    {
                        const float ux = q.x - m.x;
                        const float uy = q.y - m.y;
                        const float length = std::sqrt(ux * ux + uy * uy);
                        // Rounding can push the ratio just past 1, where acos gives NaN, hence the
                        // clamp. Coinciding centres give cosine 1 and so no turn.
                        const float cosine = length > 0.0f ? std::clamp(ux / length, -1.0f, 1.0f) : 1.0f;
                        // acos covers only the upper half circle, so a downward direction is
                        // mirrored: straight down has cosine 0 and becomes 6.283 - 1.571 = 4.712.
                        const float angle = uy >= 0.0f ? std::acos(cosine) : 6.2831855f - std::acos(cosine);
                        ZhqMatrixRow rotation = ZhqMatrixRow::Identity();
                        rotation.mRow0 = {std::cos(angle), std::sin(angle), 0.0f, 0.0f};
                        rotation.mRow1 = {-std::sin(angle), std::cos(angle), 0.0f, 0.0f};
                        // The rotation goes on the left, so it turns the model about its own
                        // origin before the translation; the other order would swing it around the
                        // world origin.
                        transform = ZhqMatrixRow::Multiply(rotation, transform);
                    }
                }
                // Visibility 0 was skipped above, so a merely revealed plot gets the fog-of-war
                // model.
                const LensModelEntry& model = instance.Visibility() == 2 ? instance.hexModel : instance.hexModelFOW;
                const LensModelDrawParts parts = m_PartsOf ? m_PartsOf(model, m_PartsUser) : LensModelDrawParts{};
                uint32_t variant = 1;
                // Runs before the checks that can drop the draw, so the animation keeps time even
                // when the model has no parts yet or the list has no room.
                const float animValue = AdvanceAnimation(instance, view.frameTime, variant);
                if (parts.count == 0 || parts.geometryId == 0 || program.instance == 0)
                    continue;
                Graphics::DrawList* list = stateSort->ListWithRoom(worker, parts.count, parts.count * kInstanceBytes);
                uint8_t* block = list ? list->AllocateConstantData(static_cast<uint16_t>(
                                            std::min<uint32_t>(parts.count * kInstanceBytes, 4096)))
                                      : nullptr;
                if (!block)
                    continue;
                LensModelInstanceData data{};
                std::memcpy(data.world, &transform, sizeof data.world);
                // Colour is stored on a scale where 256 maps to 1, so 128 becomes 0.5; alpha is
                // passed on unscaled.
                for (int k = 0; k < 3; ++k)
                    data.colour[k] = instance.colour[k] / 256.0f;
                data.colour[3] = instance.alpha;
                std::copy(instance.uvScale, instance.uvScale + 2, data.uvScale);
                std::copy(instance.uvOffsetStart, instance.uvOffsetStart + 2, data.uvOffsetStart);
                std::copy(instance.numTiles, instance.numTiles + 2, data.numTiles);
                data.animValue = animValue;
                data.param = instance.param;
                std::memcpy(block, &data, sizeof data);
                // Shifts the two pass flags down to 1 for the first pass, 2 for the second and 3
                // for both, the values SubmitInstances filters by. Flags 0x0A mean visible and
                // second pass only.
                const uint32_t passBits = (instance.flags & kPassMask) >> kPassShift;
                // Every part names the first part's geometry, all on the one record.
                for (uint32_t part = 0; part < parts.count; ++part)
                    if (list->AddDraw(parts.geometryId, program.instance, static_cast<uint16_t>(variant), passBits,
                                      0xFFFFFFFFu, 0))
                        ++lastDraws;
            }
        }
    }
    // Comes after the last AddDraw, so the jobs sort a complete list; SubmitInstances waits for
    // them.
    stateSort->SpawnSortJobs();
}

// Records the sorted draws for each map copy, first pass before second, with that copy's constants
// bound. A colour handle of 0 records with no colour target.
void LensModelContext::SubmitInstances(const RenderView& view, Graphics::CommandStream& stream, uint16_t colour,
                                       uint16_t depth)
{
    if (!stateSort)
        return;
    // A frame without a lens model records no empty sets; the sort's jobs are still waited for.
    if (lastDraws == 0)
    {
        stateSort->Wait();
        return;
    }
    const uint32_t copies = std::min<uint32_t>(view.GetWrapCopyCount(), kMaxMapCopies);
    // Static because the descriptor holds its address rather than its value.
    static constexpr uint16_t kViewSlot = 0;
    for (uint32_t i = 0; i < copies; ++i)
    {
        for (uint32_t pass : {1u, 2u})
        {
            Graphics::StateSortPassDesc desc;
            desc.pipeline = kLensModelPass;
            desc.stateByte = 1;
            desc.targetCount = colour ? 1 : 0;
            desc.targets[0] = colour;
            desc.depthTarget = depth;
            desc.variant[0] = 1;
            desc.name = "WorldView LensModels";
            desc.itemFilter = pass;
            // Each copy takes its own group of four view bits, so copy 2 uses bit 8, the mask
            // 0x100.
            desc.viewMask = 1u << (4 * i);
            desc.bindingCount = 1;
            desc.bindingSlots = &kViewSlot;
            desc.bindingHandles = &constantBuffers[i];
            stateSort->WaitAndRecordIntoStream(stream, desc);
        }
    }
}
} // namespace LensModels
