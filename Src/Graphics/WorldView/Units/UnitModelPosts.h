#pragma once
// The member-model posts of the unit system over a model vis system: a member's body becomes a
// root instance of the unit's vis (id = the member index), its attachments instances hung on
// the body or on an earlier attachment by point hash (id = member | ordinal << 16). Models are
// assets of the "Unit" library, read through a UnitModelReader, so tests give models of their
// own. Any thread; each worker posts to its own queue.
#include "Graphics/WorldView/Units/UnitModelCallbacks.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class ModelVisSystem;
struct ModelVisDrawDataModel;
struct VisHandle;
} // namespace Graphics

// One mesh of a member model as the hit locations see it: its markers (point name hash and
// bind-pose position) and its bones (name and bind-pose position).
struct UnitHitMesh
{
    struct Marker
    {
        uint32_t nameHash = 0;
        ZhqVector3 position;
    };
    struct Bone
    {
        const char* name = nullptr;
        ZhqVector3 position;
    };
    std::vector<Marker> markers;
    std::vector<Bone> bones;
};

// The hit locations of the meshes in order: per mesh, while fewer than 8 are known, the
// markers named "FX_Hitloc_01" to "FX_Hitloc_08", then the bones of those names that are no
// marker; (0, 0, 12) when none is found.
void CollectHitLocations(const std::vector<UnitHitMesh>& meshes, std::vector<ZhqVector3>& out);

// How the unit system reads its member models.
struct UnitModelReader
{
    void* user = nullptr;
    // What a model (a "Unit" asset) is drawn with; null: it draws nothing and is not posted.
    const Graphics::ModelVisDrawDataModel* (*drawn)(void* user, const void* model) = nullptr;
    // The meshes of a model's data in order, for its hit locations.
    void (*hitMeshes)(void* user, const void* modelData, std::vector<UnitHitMesh>& out) = nullptr;

    // Over the "Unit" model library's entries, converting their draw data once into `models`.
    static UnitModelReader ForLibraryEntries(class UnitModelCache& models);
};

// The converted draw data of the library's entries, with the timeline triggers of their
// behaviours (UnitModelTimelines.h). A reload retires the current set, which is dropped at the
// next one: vises that still name it are destroyed by then.
class UnitModelCache
{
public:
    UnitModelCache();
    ~UnitModelCache();
    const Graphics::ModelVisDrawDataModel* Find(const void* libraryEntry);
    void Retire();
    void Clear();

private:
    struct Set;
    struct Sets;
    Sets* m_pSets;
};

class UnitModelPosts final : public UnitMemberModelPosts
{
public:
    UnitModelPosts(Graphics::ModelVisSystem& system, const UnitModelReader& reader) : m_System(system), m_Reader(reader)
    {
    }
    ~UnitModelPosts() override { Flush(); }

    void SetInstanceModel(uint32_t worker, const void* vis, const void* model, uint32_t member, int32_t parent,
                          const char* file, int line) override;
    Attachment* AddAttachments(uint32_t worker, const void* vis, uint32_t count, const char* file, int line) override;
    // An animation event of a member starts the trigger's state on the member's attachments
    // (the model of the event's instance is their parent).
    void ForwardAnimationEvent(uint32_t worker, const void* vis, const UnitTriggerData& trigger) override;
    // Posts the records the last AddAttachments handed out (the next call posts them too).
    void Flush();

private:
    Graphics::VisHandle* Handle(const void* vis) const
    {
        return static_cast<Graphics::VisHandle*>(const_cast<void*>(vis));
    }

    Graphics::ModelVisSystem& m_System;
    UnitModelReader m_Reader;
    // The records being filled and where they go.
    std::vector<Attachment> m_Pending;
    const void* m_pPendingVis = nullptr;
    uint32_t m_PendingWorker = 0;
    const char* m_pPendingFile = nullptr;
    int m_PendingLine = 0;
    // Ids posted for the member being set up: a parent must be one of them.
    uint32_t m_Member = 0xFFFFFFFFu;
    const void* m_pMemberVis = nullptr;
    std::vector<uint32_t> m_MemberIds;
};
