/*
 * Maps plots to placed wonders and river sources and fades each one's model and mesh when the
 * visibility of its plots changes. Two grids of record pointers, one per kind, lead from a plot to
 * its record, and every plot of a footprint points at the same one. A visibility change sets the
 * plot's target, starts the record's fades and queues the record; Update then runs one job per
 * queued record, waits for them and drops the records whose fades have ended. Setup must size the
 * grids before anything is added, and Shutdown must wait for the jobs before it frees the records
 * they point at.
 */
#include "Graphics/WorldView/NaturalWonderContext.h"

#include "Graphics/WorldView/TerrainMaterialSet.h"
#include "Platform/Jobs/JobManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace WorldView
{
namespace
{
constexpr uint64_t kUpdateJobWord = 18;

// A plot key holds the column in its low 32 bits and the row in its high 32, both signed, so a low
// half of 0xFFFFFFFF is column -1. The 64-bit result leaves room for the wrap arithmetic.
int64_t KeyX(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }
int64_t KeyY(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key >> 32)); }

void RestAll(NaturalWonderContext::Record& record)
{
    record.modelFade.Start(0.0f, 0.0f, 0.0f, 0.0f, false);
    record.meshFade.Start(0.0f, 0.0f, 0.0f, 0.0f, false);
}
} // namespace

// Touches only its own record, so the jobs of different records can run side by side. The plots
// take their target on the first run, not at the end of the fade, so repeating the same visibility
// afterwards starts no second fade.
void NaturalWonderContext::UpdateJob::Execute(int32_t)
{
    Record& w = *record;
    for (uint32_t i = 0; i < w.plotCount; ++i)
        w.plots[i].current = w.plots[i].target;
    for (FadeValue* fade : {&w.modelFade, &w.meshFade})
    {
        if (!fade->active)
            continue;
        fade->Advance(w.dt);
        // Clearing active is what lets Update take the record off the queue.
        if (fade->finished)
            fade->active = 0;
    }
    // The models and fog-of-war meshes follow the fade values through the vis systems once
    // the model list carries the pieces' attachments.
}

NaturalWonderContext::NaturalWonderContext() = default;

NaturalWonderContext::~NaturalWonderContext() { Platform::JobManager::DestroyJobSet(&m_Jobs); }

// Pieces and footprints are matched by index, up to the shorter of the two lists, and pieces
// without an asset are skipped. Wonders go in first, so they win when a river source has the same
// name hash and are the last to be cut by the limit.
std::vector<NaturalWonderContext::ModelEntry> NaturalWonderContext::MakeModelList(const TerrainMaterialSet& materials)
{
    std::vector<ModelEntry> list;
    const auto add = [&list](const std::vector<TerrainPieceRecord>& pieces,
                             const std::vector<TerrainFootprint>& footprints) {
        for (size_t i = 0; i < pieces.size() && i < footprints.size() && list.size() < kMaxModelEntries; ++i)
            if (pieces[i].asset)
                list.push_back({pieces[i].asset, footprints[i].nameHash, 0, 0});
    };
    add(materials.GetWonderPieces(), materials.GetWonderFootprints());
    add(materials.GetRiverSources(), materials.GetRiverSourceFootprints());
    return list;
}

// Call this after Setup, which clears the list. With materials set, an art change also replaces
// what is given here.
void NaturalWonderContext::SetModelList(std::vector<ModelEntry> entries)
{
    if (entries.size() > kMaxModelEntries)
        entries.resize(kMaxModelEntries);
    m_Models = std::move(entries);
}

void NaturalWonderContext::Setup(const WorldInfo& info, const TerrainMaterialSet* materials)
{
    m_uFlags |= kCreated;
    // A negative size becomes 0, which leaves the grids empty and makes every cell lookup return
    // null.
    m_iWidth = std::max(info.mapWidth, 0);
    m_iHeight = std::max(info.mapHeight, 0);
    m_bWrap = info.wrapX;
    const size_t cells = static_cast<size_t>(m_iWidth) * static_cast<size_t>(m_iHeight);
    m_Wonders.assign(cells, nullptr);
    m_RiverSources.assign(cells, nullptr);
    std::memcpy(m_fHexToWorld, info.hexToWorld, sizeof m_fHexToWorld);
    // Only the pointer is kept, and an art change reads through it again, so the materials must
    // outlive their use here.
    m_pMaterials = materials;
    m_Models.clear();
    if (materials)
        m_Models = MakeModelList(*materials);
}

void NaturalWonderContext::Shutdown()
{
    // Running jobs hold pointers into the blocks freed below, so this wait has to come first.
    Platform::JobManager::Wait(&m_Jobs);
    m_uFlags &= static_cast<uint8_t>(~(kCreated | kActive));
    m_Active.clear();
    m_Blocks.clear();
    // TakeRecord compares this count with the number of blocks, so both must return to zero
    // together.
    m_uUsed = 0;
    m_Wonders.clear();
    m_RiverSources.clear();
    m_Models.clear();
    m_pMaterials = nullptr;
    m_iWidth = m_iHeight = 0;
}

NaturalWonderContext::Record** NaturalWonderContext::Cell(std::vector<Record*>& grid, int64_t x, int64_t y)
{
    return const_cast<Record**>(std::as_const(*this).Cell(grid, x, y));
}

// Rows never wrap, and columns do only on a wrapping map. Adding the width before the second
// remainder handles negative columns: for width 10, column -1 gives (-1 + 10) % 10 = 9.
NaturalWonderContext::Record* const* NaturalWonderContext::Cell(const std::vector<Record*>& grid, int64_t x,
                                                               int64_t y) const
{
    if (m_iWidth <= 0 || y < 0 || y >= m_iHeight || grid.empty())
        return nullptr;
    if (m_bWrap)
        x = ((x % m_iWidth) + m_iWidth) % m_iWidth;
    if (x < 0 || x >= m_iWidth)
        return nullptr;
    return &grid[static_cast<size_t>(y) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(x)];
}

const NaturalWonderContext::Record* NaturalWonderContext::GetWonderAt(int64_t x, int64_t y, bool riverSource) const
{
    Record* const* cell = Cell(riverSource ? m_RiverSources : m_Wonders, x, y);
    return cell ? *cell : nullptr;
}

int32_t NaturalWonderContext::FindModel(uint32_t nameHash) const
{
    for (size_t i = 0; i < m_Models.size(); ++i)
        if (m_Models[i].nameHash == nameHash)
            return static_cast<int32_t>(i);
    return -1;
}

// Records live until the shutdown frees them all, so they are taken in order.
NaturalWonderContext::Record* NaturalWonderContext::TakeRecord()
{
    // With no blocks and nothing used both sides are 0, so the first call also allocates. Growing
    // the vector moves only the block pointers, so record addresses held by the grids, the queue
    // and the jobs stay valid.
    if (m_uUsed == m_Blocks.size() * kRecordsPerBlock)
        m_Blocks.push_back(std::make_unique<Record[]>(kRecordsPerBlock)); // records start free
    Record* record = &m_Blocks.back()[m_uUsed % kRecordsPerBlock];
    ++m_uUsed;
    return record;
}

NaturalWonderContext::Record* NaturalWonderContext::AddRecord(std::vector<Record*>& grid, const uint64_t* plotKeys,
                                                             uint32_t count, uint32_t rotation, uint32_t nameHash)
{
    if (!plotKeys || count == 0)
        return nullptr;
    Record** first = Cell(grid, KeyX(plotKeys[0]), KeyY(plotKeys[0]));
    // The first plot must be on the map and free. This and the model lookup come before a record
    // is taken, so a refused add uses none up.
    if (!first || *first)
        return nullptr;
    const int32_t model = FindModel(nameHash);
    if (model < 0)
        return nullptr;
    Record& record = *TakeRecord();
    record.free = false;
    record.model = model;
    record.nameHash = nameHash;
    record.rotation = static_cast<uint8_t>(rotation);
    record.flags = 0;
    record.dt = 0.0f;
    record.job.record = &record;
    record.plotCount = 0;
    const int64_t firstY = KeyY(plotKeys[0]);
    const int64_t firstX = m_bWrap ? ((KeyX(plotKeys[0]) % m_iWidth) + m_iWidth) % m_iWidth : KeyX(plotKeys[0]);
    // Offset columns become axial ones by taking off half the row: plot (5, 3) gives q = 5 - 1 = 4
    // and r = 3. The column is wrapped beforehand so that q fits the map.
    record.q = static_cast<int16_t>(firstX - (firstY >> 1));
    record.r = static_cast<int16_t>(firstY);
    for (uint32_t i = 0; i < count && record.plotCount < kMaxPlots; ++i)
    {
        Record** cell = Cell(grid, KeyX(plotKeys[i]), KeyY(plotKeys[i]));
        if (!cell)
            continue; // a footprint plot off the map's rows
        // The position is worked back from the cell, so the stored column is already wrapped: at
        // width 10, index 23 is plot (3, 2). Visit derives its position the same way, which is why
        // the two compare equal.
        const size_t index = static_cast<size_t>(cell - grid.data());
        const uint16_t x = static_cast<uint16_t>(index % static_cast<size_t>(m_iWidth));
        const uint16_t y = static_cast<uint16_t>(index / static_cast<size_t>(m_iWidth));
        record.plots[record.plotCount++] = {0, 0, x, y};
        *cell = &record;
    }
    RestAll(record);
    m_uFlags |= kActive;
    return &record;
}

void NaturalWonderContext::AddNaturalWonder(const uint64_t* plotKeys, uint32_t count, uint32_t rotation,
                                            uint32_t nameHash)
{
    AddRecord(m_Wonders, plotKeys, count, rotation, nameHash);
}

// Unlike a wonder's plots, the column is not wrapped here, so column -1 is refused even on a
// wrapping map.
void NaturalWonderContext::AddRiverSource(uint64_t plotKey, uint32_t rotation, uint32_t nameHash)
{
    const int64_t x = KeyX(plotKey), y = KeyY(plotKey);
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight)
        return;
    if (Record* record = AddRecord(m_RiverSources, &plotKey, 1, rotation, nameHash))
        record->flags |= kRiverSource;
}

// The kQueued flag keeps a record from entering the list twice, which would hand the same job to
// the job set twice in one update.
void NaturalWonderContext::Queue(Record& record)
{
    if (!(record.flags & kQueued))
    {
        record.flags |= kQueued;
        m_Active.push_back(&record);
    }
    m_uFlags |= kActive;
}

void NaturalWonderContext::Visit(std::vector<Record*>& grid, uint64_t plotKey, uint32_t visibility, float duration,
                                 float delay)
{
    Record** cell = Cell(grid, KeyX(plotKey), KeyY(plotKey));
    if (!cell || !*cell)
        return;
    Record& w = **cell;
    const size_t index = static_cast<size_t>(cell - grid.data());
    const uint16_t x = static_cast<uint16_t>(index % static_cast<size_t>(m_iWidth));
    const uint16_t y = static_cast<uint16_t>(index / static_cast<size_t>(m_iWidth));
    Plot* plot = &w.plots[0];
    for (uint32_t i = 0; i < w.plotCount; ++i)
        if (w.plots[i].x == x && w.plots[i].y == y)
            plot = &w.plots[i];
    plot->target = static_cast<uint8_t>(visibility);
    // New plots start at 0, so a first change to 0 ends here without a fade.
    if (plot->target == plot->current)
        return;
    // Visibility 2 fades the model in and the mesh out; any other value does the reverse. The
    // fades belong to the record, so a change on one plot fades the whole wonder.
    if (visibility == 2)
    {
        w.modelFade.Start(delay, duration, 0.0f, 1.0f, true);
        // A mesh whose value is 0 fades from 0 to 0, so it does not flash up when the model is
        // revealed.
        w.meshFade.Start(delay, duration, w.meshFade.value != 0.0f ? 1.0f : 0.0f, 0.0f, true);
    }
    else
    {
        w.modelFade.Start(delay, duration, 1.0f, 0.0f, true);
        w.meshFade.Start(delay, duration, 0.0f, 1.0f, true);
    }
    Queue(w);
}

void NaturalWonderContext::OnPlotVisibilityChanged(uint64_t plotKey, uint32_t visibility, float duration, float delay)
{
    Visit(m_Wonders, plotKey, visibility, duration, delay);
    Visit(m_RiverSources, plotKey, visibility, duration, delay);
}

template <class F> void NaturalWonderContext::ForEachRecord(F&& f)
{
    for (const std::unique_ptr<Record[]>& block : m_Blocks)
        for (uint32_t i = 0; i < kRecordsPerBlock; ++i)
            if (!block[i].free)
                f(block[i]);
}

// Every plot gets the same visibility at once, without a fade. The records are still queued
// because only the job copies target to current.
void NaturalWonderContext::OnLocalPlayerChanged(uint32_t visibility)
{
    ForEachRecord([&](Record& w) {
        for (uint32_t i = 0; i < w.plotCount; ++i)
            w.plots[i].target = static_cast<uint8_t>(visibility);
        RestAll(w);
        Queue(w);
    });
}

// Model indices point into the list being rebuilt, so each record looks its name up again and gets
// -1 if the new art lacks it.
void NaturalWonderContext::OnArtChanged()
{
    if (!m_pMaterials)
        return;
    m_uFlags |= kActive;
    m_Models = MakeModelList(*m_pMaterials);
    ForEachRecord([&](Record& w) {
        w.model = FindModel(w.nameHash);
        RestAll(w);
        Queue(w);
        w.flags &= static_cast<uint8_t>(~kDecalsPlaced);
    });
}

void NaturalWonderContext::Update(float dt)
{
    // The exchange takes the request and clears it in one step, so a request raised during the
    // rebuild is kept for the next update.
    if (m_bArtChanged.exchange(false, std::memory_order_acq_rel))
        OnArtChanged();
    if (!(m_uFlags & kActive))
        return;
    for (Record* w : m_Active)
    {
        w->dt = dt;
        Platform::JobManager::AddJob(&w->job, &m_Jobs, {"NaturalWonderUpdateJob", kUpdateJobWord});
    }
    // Decals go on once per wonder and art, on this thread while the jobs run; the pieces
    // carry none until the model list knows their attachments.
    for (size_t i = m_Active.size(); i-- > 0;)
        m_Active[i]->flags |= kDecalsPlaced;
    // The loop below reads fades that the jobs write.
    Platform::JobManager::Wait(&m_Jobs);
    for (size_t i = 0; i < m_Active.size();)
    {
        Record& w = *m_Active[i];
        if (w.modelFade.active || w.meshFade.active)
        {
            ++i;
            continue;
        }
        w.flags &= static_cast<uint8_t>(~kQueued);
        // The last entry fills the gap, so i stays put to check it next. Records that were queued
        // without a fade leave here after their single job.
        m_Active[i] = m_Active.back();
        m_Active.pop_back();
    }
    if (m_Active.empty())
        m_uFlags &= static_cast<uint8_t>(~kActive);
}
} // namespace WorldView
