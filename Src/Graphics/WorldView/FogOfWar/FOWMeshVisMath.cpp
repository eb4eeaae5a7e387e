/*
 * Turns an instance's batch range and matrix into one axis-aligned box, and adds small helpers for
 * affine matrices. FOWMeshInstanceBox drives the path: FOWMeshBatches clamps the range, the boxes
 * of the batches' geometries are united from an empty box, and FOWMeshTransformBox moves the union
 * by the instance's rows. The functions keep no state and write only to the arrays they are given.
 * An empty box is one whose minimum lies above its maximum, and that form passes through each
 * step.
 */
#include "Graphics/WorldView/FogOfWar/FOWMeshVisMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Graphics
{
void FOWMeshEmptyBox(float box[6])
{
    // With the bounds inverted, the first unite replaces both, and uniting an empty box into
    // another leaves that one unchanged.
    for (int i = 0; i < 3; ++i)
    {
        box[i] = FLT_MAX;
        box[i + 3] = -FLT_MAX;
    }
}

void FOWMeshUniteBox(float into[6], const float box[6])
{
    for (int i = 0; i < 3; ++i)
    {
        into[i] = std::min(into[i], box[i]);
        into[i + 3] = std::max(into[i + 3], box[i + 3]);
    }
}

void FOWMeshTransformBox(const float rows[3][4], const float box[6], float out[6])
{
    // Multiplying the FLT_MAX bounds of an empty box could give infinities or a box that looks
    // valid.
    if (box[0] > box[3] || box[1] > box[4] || box[2] > box[5])
    {
        for (int i = 0; i < 6; ++i)
            out[i] = box[i];
        return;
    }
    // Each output axis takes, per input axis, the smaller and larger of the two products.
    for (int k = 0; k < 3; ++k)
    {
        // Both bounds start at the translation. For a row {-2, 0, 0, 5} and x from 1 to 3 the
        // products are -2 and -6, giving low -1 and high 3.
        float low = rows[k][3], high = rows[k][3];
        for (int j = 0; j < 3; ++j)
        {
            const float a = rows[k][j] * box[j], b = rows[k][j] * box[j + 3];
            low += std::min(a, b);
            high += std::max(a, b);
        }
        out[k] = low;
        out[k + 3] = high;
    }
}

bool FOWMeshIsFinite(const float rows[3][4])
{
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(rows[k][j]))
                return false;
    return true;
}

FOWMeshBatchRange FOWMeshBatches(const FOWMeshVisInstance& instance)
{
    const FOWMeshDrawData* mesh = instance.mesh;
    if (!mesh || !mesh->pDrawRecords || instance.firstBatch >= mesh->nDrawRecords)
        return {0, 0};
    // The sum needs 64 bits: first 10 with count 0xFFFFFFFF would wrap to 9 in 32 bits, but here
    // it is cut to nDrawRecords.
    const uint64_t end = uint64_t(instance.firstBatch) + instance.batchCount;
    return {instance.firstBatch, static_cast<uint32_t>(std::min<uint64_t>(end, mesh->nDrawRecords))};
}

bool FOWMeshInstanceBox(const FOWMeshVisInstance& instance, float out[6])
{
    const FOWMeshDrawData* mesh = instance.mesh;
    const FOWMeshBatchRange range = FOWMeshBatches(instance);
    if (range.first == range.end || !FOWMeshIsFinite(instance.rows) || !mesh->pFirstBatch || !mesh->pGeoAABBs)
        return false;
    float box[6];
    FOWMeshEmptyBox(box);
    for (uint32_t b = range.first; b < range.end; ++b)
    {
        // A draw record names a package batch, which names a geometry. An index out of range skips
        // that batch alone, so the others still count.
        const uint32_t packageBatch = mesh->pDrawRecords[b].nBatch;
        if (packageBatch >= mesh->nBatches)
            continue;
        const uint32_t geo = mesh->pFirstBatch[packageBatch].nGeoIndex;
        if (geo >= mesh->nGeoAABBs)
            continue;
        const auto& aabb = mesh->pGeoAABBs[geo];
        const float given[6] = {aabb.BBMin.x, aabb.BBMin.y, aabb.BBMin.z, aabb.BBMax.x, aabb.BBMax.y, aabb.BBMax.z};
        FOWMeshUniteBox(box, given);
    }
    FOWMeshTransformBox(instance.rows, box, out);
    // Finite inputs can still overflow to infinity in the products and sums.
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(out[i]))
            return false;
    // If every batch was skipped the box is still empty; its FLT_MAX bounds are finite, so only
    // this comparison rejects it.
    return out[0] <= out[3];
}

void FOWMeshCompose(const float b[3][4], const float a[3][4], float out[3][4])
{
    // The missing fourth row is taken as 0, 0, 0, 1, so b's translation is added to the last
    // column only. out must not be a or b, as their elements are read after the first writes.
    for (int k = 0; k < 3; ++k)
    {
        for (int j = 0; j < 4; ++j)
            out[k][j] = b[k][0] * a[0][j] + b[k][1] * a[1][j] + b[k][2] * a[2][j];
        out[k][3] += b[k][3];
    }
}

float FOWMeshDeterminant(const float m[3][4])
{
    // Expands the left 3x3 part along its first row and ignores translation. A negative result
    // means the matrix mirrors.
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}
} // namespace Graphics
