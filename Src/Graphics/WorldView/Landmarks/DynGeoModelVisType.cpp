/*
 * Gives walls and towers their visual type: how a record is built in the model system's storage,
 * placed, culled against the frame's views and written out as a sort node. Creation passes the
 * payload and offsets through a callback that lays them out back to back. At draw time one writer
 * picks the node layout from the draw's constants and the record. The view volumes are shared
 * through a single atomic pointer, which has to be set before the views are tested.
 */
#include "Graphics/WorldView/Landmarks/DynGeoModelVisType.h"

#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/ModelVisSystem/ModelVis.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Scene/StateSort.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace WorldView
{
namespace
{
// What CreateVis hands the construction callback: the payload and its piece offsets.
struct InitData
{
    const DynGeoVisRecord* payload;
    const float* offsets;
};

void ConstructRecord(void*, uint32_t, void* storage, const void* data, uint32_t)
{
    if (!storage || !data)
        return;
    const auto* init = static_cast<const InitData*>(data);
    auto* record = new (storage) DynGeoVisRecord(*init->payload);
    // The offsets go directly behind the record, where PieceOffsets looks for them; the storage
    // must have been sized for both.
    if (record->pieceCount > 0 && init->offsets)
        std::memcpy(record + 1, init->offsets, sizeof(float) * record->pieceCount);
}

void PlaceInstance(uint32_t, Graphics::ModelVis& vis, uint32_t, uint32_t, float world[16])
{
    const auto* record = static_cast<const DynGeoVisRecord*>(vis.record);
    if (!record)
    {
        // Elements 0, 5, 10 and 15 are the diagonal, so a vis without a record stands at the
        // identity.
        for (int i = 0; i < 16; ++i)
            world[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        return;
    }
    record->WorldMatrix(world);
}

std::atomic<const CullingVolumeSet*>& CullingVolumes()
{
    // A function-local static, so the pointer is initialised before its first use, whichever
    // thread comes first.
    static std::atomic<const CullingVolumeSet*> s_volumes{nullptr};
    return s_volumes;
}
} // namespace

namespace DynGeoNode
{
namespace
{
// Room for the node in the worker's list, or null when no list has it.
uint8_t* Allocate(const Graphics::ModelVisDrawContext& context, uint32_t bytes)
{
    if (!context.sort)
        return nullptr;
    Graphics::DrawList* list = context.sort->ListWithRoom(context.worker, 0, bytes);
    uint8_t* node = list ? list->AllocateConstantData(bytes) : nullptr;
    // Zeroed so that fields a writer skips, such as missing user data or the padding at the end,
    // hold zero and not old bytes.
    if (node)
        std::memset(node, 0, bytes);
    return node;
}

void PutDrawReference(const Graphics::ModelVisDrawContext& context, uint8_t* at)
{
    std::memcpy(at, &context.instanceId, 4);
    std::memcpy(at + 4, &context.constantWord, 4);
    if (context.userData)
        std::memcpy(at + 8, context.userData, 8);
}

// Stores the address and not the vectors themselves, so they must stay in place until the node is
// read. Widening to 64 bits keeps the field at 8 bytes.
void PutDataPointer(const Graphics::ModelVisDrawContext& context, uint8_t* at)
{
    const uint64_t pointer = reinterpret_cast<uintptr_t>(context.vectors);
    std::memcpy(at, &pointer, 8);
}

// The matrix with the instance id's bits in its last float.
void PutMatrix(const Graphics::ModelVisDrawContext& context, uint8_t* at)
{
    if (context.worldMatrix)
        std::memcpy(at, context.worldMatrix, 64);
    // Must follow the matrix copy, which covers these bytes too. The matrix's last element is
    // lost, so a reader has to take it as 1.
    std::memcpy(at + 60, &context.instanceId, 4);
}

const DynGeoVisRecord* RecordOf(const Graphics::ModelVisDrawContext& context)
{
    return context.vis ? static_cast<const DynGeoVisRecord*>(context.vis->record) : nullptr;
}
} // namespace

void WriteTower(const Graphics::ModelVisDrawContext& context)
{
    if (uint8_t* node = Allocate(context, kTowerBytes))
    {
        PutMatrix(context, node);
        PutDrawReference(context, node + kDrawReferenceAt);
        PutDataPointer(context, node + 80);
    }
}

void WritePiece(const Graphics::ModelVisDrawContext& context)
{
    uint8_t* node = Allocate(context, kPieceBytes);
    if (!node)
        return;
    PutMatrix(context, node);
    PutDrawReference(context, node + kDrawReferenceAt);
    // The instance id is the piece's index; a piece past the record's count starts at 0.
    const DynGeoVisRecord* record = RecordOf(context);
    if (record)
    {
        // Only the first of the four values differs between the pieces of a run; the others come
        // from the shared record. Without a record the slot stays zero.
        const float spline[4] = {context.instanceId < record->pieceCount ? record->PieceOffsets()[context.instanceId]
                                                                         : 0.0f,
                                 record->inverseLength, record->segmentCount, record->splineOffset};
        std::memcpy(node + kSplineAt, spline, sizeof spline);
    }
    PutDataPointer(context, node + 96);
}

void WriteWithConstants(const Graphics::ModelVisDrawContext& context)
{
    // Room for the constants is the 2,928-byte limit less the 48-byte header, so 3,000 bytes are
    // cut to 2,880. Without a source the node is the header alone.
    const uint32_t own = context.constantSource ? std::min(context.constantBytes, kMaxBytes - kHeaderBytes) : 0u;
    uint8_t* node = Allocate(context, kHeaderBytes + own);
    if (!node)
        return;
    std::memcpy(node, &context.instanceId, 4);
    PutDrawReference(context, node + 16);
    PutDataPointer(context, node + 32);
    if (own > 0)
        std::memcpy(node + kHeaderBytes, context.constantSource, own);
}

void Write(const Graphics::ModelVisDrawContext& context)
{
    const DynGeoVisRecord* record = RecordOf(context);
    // Constants are checked first, so a wall piece that brings its own gets the header layout and
    // no spline parameters.
    if (context.constantSource && context.constantBytes > 0)
        WriteWithConstants(context);
    else if (record && record->IsWallRun())
        WritePiece(context);
    else
        WriteTower(context);
}
} // namespace DynGeoNode

uint32_t DynGeoViewMask(const Graphics::ModelVis& vis, const RenderView&)
{
    const auto* record = static_cast<const DynGeoVisRecord*>(vis.record);
    // Pairs with the release store in SetDynGeoCullingVolumes: a thread that sees the new pointer
    // also sees what was written to the volumes before it was set. Only the pointer is shared, so
    // the volumes must outlive the draws that test them.
    const CullingVolumeSet* volumes = CullingVolumes().load(std::memory_order_acquire);
    if (!record || !volumes)
        return ~0u;
    return volumes->TestBox({record->boundsMin[0], record->boundsMin[1], record->boundsMin[2]},
                            {record->boundsMax[0], record->boundsMax[1], record->boundsMax[2]});
}

void SetDynGeoCullingVolumes(const CullingVolumeSet* volumes)
{
    CullingVolumes().store(volumes, std::memory_order_release);
}

void DynGeoVisRecord::WorldMatrix(float out[16]) const
{
    // Turns about z and scales evenly. With sine 1, cosine 0 and scale 2, the local point (1, 0,
    // 0) lands at the position plus (0, 2, 0). Scale 1, cosine 1, sine 0 and a zero position give
    // the identity.
    const float c = cosine * scale, s = sine * scale;
    const float m[16] = {c,    s,    0.0f,  0.0f, -s,          c,           0.0f,        0.0f,
                         0.0f, 0.0f, scale, 0.0f, position[0], position[1], position[2], 1.0f};
    std::memcpy(out, m, sizeof m);
}

const Graphics::ModelVisDefinition& DynGeoVisDefinition()
{
    // Built once, on first use, and shared by each vis created here, so its address stays the same
    // for the life of the program. Each draw setup slot gets the same writer, which does the
    // choosing itself.
    static const Graphics::ModelVisDefinition s_definition = [] {
        Graphics::ModelVisDefinition definition = Graphics::ModelVisDefinition::Default();
        definition.transform = &PlaceInstance;
        definition.viewMask = &DynGeoViewMask;
        definition.drawSetups.fill(&DynGeoNode::Write);
        return definition;
    }();
    return s_definition;
}

Graphics::VisHandle* CreateDynGeoVis(Graphics::ModelVisSystem& models, uint32_t threadSlot,
                                     const DynGeoVisRecord& payload, const float* pieceOffsets)
{
    // Room for the offsets, padded to 32 bytes.
    const uint32_t bytes = static_cast<uint32_t>(sizeof(DynGeoVisRecord)) + payload.pieceCount * 4u;
    // Rounds up to the next multiple of 32: a 64-byte record with 3 offsets needs 76 bytes and
    // gets 96. A non-null offset array must hold at least pieceCount floats.
    const uint32_t padded = (bytes + 31u) & ~31u;
    const InitData init{&payload, pieceOffsets};
    return models.CreateVis(threadSlot, padded, &init, {nullptr, &ConstructRecord}, &DynGeoVisDefinition());
}
} // namespace WorldView
