#pragma once
// Reads a frame's queued vis changes, before the update applies them, into plain records
// {system, vis, message kind, source file and line, key values} and writes them as JSON lines.
// Decal sets are read from their owner's pending lists (one record a set a frame, its state
// then), blocker changes from the database's change list.
// Vises are numbered in the order the journal first meets them, so two runs of one script
// give the same journal whatever the addresses. Deletes follow all the messages, queue by
// queue, as the update runs them. Only reads: the update still applies everything.
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/VisManager/VisManager.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Terrain/DecalManager.h"

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace VisJournal
{
struct Entry
{
    std::string system;
    uint32_t vis = 0;
    std::string kind;
    std::string file;
    uint32_t line = 0;
    std::vector<double> values;
};

// Kind and key values of one queued message; null: the journal names it "Message".
using Describe = const char* (*)(const Graphics::VisMessage& message, uint32_t size, std::vector<double>& values);

class Journal
{
public:
    // Every queued message of the manager, queue by queue in worker order (the shared queue
    // last), then every delete.
    void Drain(const char* system, Graphics::VisManager& manager, Describe describe = nullptr)
    {
        for (uint32_t q = 0; q < manager.GetQueueTotal(); ++q)
        {
            Graphics::VisMessageQueue& queue = manager.GetQueue(q);
            const Graphics::VisMessage* at = &queue.Head();
            for (uint32_t size = at->nextSize; at->next; size = at->nextSize)
            {
                at = at->next;
                if (!queue.Holds(at, Graphics::VisMessageBytes(size)))
                    break; // links the update would not follow either
                Entry entry{system, IdOf(at->target), "Message", FileOf(at->source), at->source.line, {}};
                if (describe)
                    if (const char* kind = describe(*at, size, entry.values))
                        entry.kind = kind;
                m_Entries.push_back(std::move(entry));
            }
        }
        for (uint32_t q = 0; q < manager.GetQueueTotal(); ++q)
            manager.GetDeletes(q).ForEach([&](const Graphics::VisDeleteEntry& deleted) {
                m_Entries.push_back(
                    {system, IdOf(deleted.handle), "Delete", FileOf(deleted.source), deleted.source.line, {}});
            });
    }
    void DrainFogMeshes(Graphics::FOWMeshVisSystem& meshes)
    {
        Drain("FOWMeshVisSystem", meshes.GetManager(), &Graphics::FOWMeshVisSystem::DescribeMessage);
    }
    void DrainModels(const char* system, Graphics::ModelVisSystem& models) { Drain(system, models.GetManager()); }
    // Before the owner's ApplyPending: each queued set as "SetDecals" {decals, layer mask,
    // decals shown} or "RemoveDecalSet".
    void DrainDecals(const char* system, const DecalManager& decals)
    {
        for (uint32_t w = 0; w < DecalManager::kWorkers; ++w)
            for (const DecalSet* set : *decals.GetPending(w))
            {
                if (!DecalManager::IsQueued(*set))
                    continue;
                const bool removed = DecalManager::StateOf(*set) == DecalManager::kRemovalRequested;
                Entry entry{system, IdOf(set), removed ? "RemoveDecalSet" : "SetDecals", "", 0, {}};
                if (!removed)
                {
                    uint32_t shown = 0;
                    for (uint32_t d = 0; d < set->used; ++d)
                        shown += set->decals[d].visible ? 1 : 0;
                    entry.values = {double(set->used), double(set->mask), double(shown)};
                }
                m_Entries.push_back(std::move(entry));
            }
    }
    // After the database's Update: every change since the last drain as "BlockerChange"
    // {kinds, min x, min y, max x, max y}.
    void DrainBlockers(const BlockerDatabase& blockers)
    {
        const uint32_t count = blockers.GetChangeCount();
        if (count < m_uBlockerChanges)
            m_uBlockerChanges = 0; // the list was cleared
        for (uint32_t i = m_uBlockerChanges; i < count; ++i)
        {
            const BlockerChange& change = blockers.GetChanges()[i];
            m_Entries.push_back({"BlockerDatabase",
                                 0,
                                 "BlockerChange",
                                 "",
                                 0,
                                 {double(change.kinds), change.bounds.minX, change.bounds.minY, change.bounds.maxX,
                                  change.bounds.maxY}});
        }
        m_uBlockerChanges = count;
    }

    const std::vector<Entry>& Entries() const { return m_Entries; }
    // One JSON object a line; source files by their last path part.
    std::string ToJsonLines() const
    {
        std::ostringstream out;
        for (const Entry& e : m_Entries)
        {
            out << "{\"system\":\"" << e.system << "\",\"vis\":" << e.vis << ",\"kind\":\"" << e.kind
                << "\",\"source\":\"" << e.file << ":" << e.line << "\",\"values\":[";
            for (size_t i = 0; i < e.values.size(); ++i)
                out << (i ? "," : "") << e.values[i];
            out << "]}\n";
        }
        return out.str();
    }
    void Clear() { m_Entries.clear(); }

private:
    uint32_t IdOf(const void* handle)
    {
        const auto found = m_Ids.find(handle);
        if (found != m_Ids.end())
            return found->second;
        const uint32_t id = static_cast<uint32_t>(m_Ids.size());
        m_Ids.emplace(handle, id);
        return id;
    }
    static std::string FileOf(const Graphics::VisSourceLocation& source)
    {
        const std::string file = source.file ? source.file : "";
        const size_t slash = file.find_last_of('/');
        return slash == std::string::npos ? file : file.substr(slash + 1);
    }

    std::map<const void*, uint32_t> m_Ids;
    std::vector<Entry> m_Entries;
    uint32_t m_uBlockerChanges = 0;
};
} // namespace VisJournal
