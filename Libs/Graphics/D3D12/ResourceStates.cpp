// Resource states of tracked lists: RequireState within a list, the snapshot that frees the
// per-list entries, and the resolve that turns each list's first states into pre-barriers
// against the node's state, in execution order.
#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/Residency.h"

#include <cstring>

namespace Graphics
{
void TrackedResource::Init(TrackedResource& record)
{
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        record.residentObject[node] = nullptr;
        record.resource[node] = nullptr;
        record.nodeState[node] = 0;
        for (ListState& entry : record.listStates[node])
            entry = {kStateUnused, kStateUnused};
    }
    record.flags &= uint8_t(~(kSharedByAllNodes | kResourcePerNode));
}

D3D12_RESOURCE_BARRIER MakeTransition(ID3D12Resource* resource, uint32_t before, uint32_t after)
{
    D3D12_RESOURCE_BARRIER barrier;
    std::memset(&barrier, 0, sizeof(barrier));
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Flags = D3D12_RESOURCE_BARRIER_FLAG_NONE;
    barrier.Transition.pResource = resource;
    barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    barrier.Transition.StateBefore = D3D12_RESOURCE_STATES(before);
    barrier.Transition.StateAfter = D3D12_RESOURCE_STATES(after);
    return barrier;
}

D3D12_RESOURCE_BARRIER MakeUAVBarrier(ID3D12Resource* resource)
{
    D3D12_RESOURCE_BARRIER barrier;
    std::memset(&barrier, 0, sizeof(barrier));
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
    barrier.UAV.pResource = resource;
    return barrier;
}

void CmdList::RequireState(TrackedResource& record, uint32_t wanted)
{
    // Without an open segment (a refused one) the command is dropped, and so is its state.
    if (!openList || slot >= kListSlots)
        return;
    if (touched.empty())
        sharedStates = false;
    if (!sharedStates)
    {
        // A list of few resources keeps their states in its own entries (first, and final as
        // the current state): lists recorded at once on other threads use the same resources,
        // and writing the records' slots would pass their cache lines from core to core.
        for (TouchedResource& entry : touched)
        {
            if (entry.record == &record)
            {
                uint32_t current = entry.final;
                AddBarriers(record, current, wanted);
                entry.final = uint16_t(current);
                return;
            }
        }
        if (touched.size() < kLocalStates)
        {
            if (record.residentObject[node] && openSet)
                openSet->Insert(record.residentObject[node]);
            touched.push_back({&record, uint16_t(wanted), uint16_t(wanted)});
            return;
        }
        // Past a few resources the records' slots take over: constant-time lookups.
        for (const TouchedResource& entry : touched)
            entry.record->listStates[node][slot] = {entry.first, entry.final};
        sharedStates = true;
    }
    ListState& entry = record.listStates[node][slot];
    if (entry.first == kStateUnused)
    {
        if (record.residentObject[node] && openSet)
            openSet->Insert(record.residentObject[node]);
        entry.first = uint16_t(wanted);
        entry.current = uint16_t(wanted);
        touched.push_back({&record, uint16_t(wanted), uint16_t(wanted)});
        return;
    }
    uint32_t current = entry.current;
    AddBarriers(record, current, wanted);
    entry.current = uint16_t(current);
}

void CmdList::AddBarriers(TrackedResource& record, uint32_t& current, uint32_t wanted)
{
    if (NeedsTransition(current, wanted))
    {
        pendingBarriers.push_back(MakeTransition(record.resource[node], current, wanted));
        current = wanted;
    }
    else if (current & D3D12_RESOURCE_STATE_UNORDERED_ACCESS)
        pendingBarriers.push_back(MakeUAVBarrier(record.resource[node]));
}

uint32_t CmdList::FirstState(const TrackedResource& record) const
{
    if (slot < kListSlots && record.listStates[node][slot].first != kStateUnused)
        return record.listStates[node][slot].first;
    if (!sharedStates)
        for (const TouchedResource& entry : touched)
            if (entry.record == &record)
                return entry.first;
    return kStateUnused;
}

void CmdList::FlushBarriers()
{
    if (pendingBarriers.empty())
        return;
    if (openList)
        openList->ResourceBarrier(UINT(pendingBarriers.size()), pendingBarriers.data());
    barrierCount += uint32_t(pendingBarriers.size());
    pendingBarriers.clear();
}

void CmdList::SnapshotStates()
{
    // Lists of few resources hold their states in their entries already.
    if (sharedStates && slot < kListSlots)
    {
        for (TouchedResource& entry : touched)
        {
            ListState& listState = entry.record->listStates[node][slot];
            entry.first = listState.first;
            entry.final = listState.current;
            listState = {kStateUnused, kStateUnused};
        }
    }
    state = kSnapshotted;
}

void CmdList::ResolveStates()
{
    for (TouchedResource& entry : touched)
    {
        uint32_t nodeState = entry.record->nodeState[node];
        // A read state that already holds the list's first one needs no transition, unless the
        // list moves on from it: its own barriers start from exactly its first state.
        if (NeedsTransition(nodeState, entry.first) || (nodeState != entry.first && entry.final != entry.first))
            preBarriers.push_back(MakeTransition(entry.record->resource[node], nodeState, entry.first));
        else
        {
            if (nodeState & D3D12_RESOURCE_STATE_UNORDERED_ACCESS)
                preBarriers.push_back(MakeUAVBarrier(entry.record->resource[node]));
            // A list that never moved on leaves the resource in the wider state it was in.
            if (entry.final == entry.first)
                entry.final = uint16_t(nodeState);
        }
    }
    for (const TouchedResource& entry : touched)
        entry.record->nodeState[node] = entry.final;
    state = kResolved;
}
} // namespace Graphics
