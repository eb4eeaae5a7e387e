/*
 * Turns model library entries into drawable models and posts a unit member's body and attachments
 * to its vis. UnitModelCache converts entries on demand and adds their timeline triggers, and
 * UnitModelReader offers that conversion as plain function pointers, which UnitModelPosts calls. A
 * body is posted at once by SetInstanceModel, while AddAttachments hands out records that the
 * caller fills and a later Flush posts. The body has to come before its attachments, and the last
 * batch needs a Flush of its own, since otherwise only the next body or batch sends it.
 */
#include "Graphics/WorldView/Units/UnitModelPosts.h"

#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/Units/UnitModelTimelines.h"
#include "ModelKit/KitPose.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace
{
constexpr uint32_t kAnyHash = Platform::HashStringConstexpr("ANY");

Graphics::VisSourceLocation Source(const char* file, int line)
{
    // A negative line becomes 0 instead of wrapping to a huge unsigned number.
    return {file, static_cast<uint32_t>(line < 0 ? 0 : line), 0};
}

const ModelEntry* EntryOf(const void* model)
{
    // The const_cast only satisfies FromHeader's parameter; the entry is handed on as const. The
    // pointer must be a library model's header, which is not checked.
    return model != nullptr ? ModelEntry::FromHeader(static_cast<BLP::PackageEntryRef*>(const_cast<void*>(model)))
                            : nullptr;
}

ZhqVector3 TranslationOf(const float* m)
{
    // With row vectors the translation is in the fourth row, elements 12 to 14.
    return {m[12], m[13], m[14]};
}

// Every kit model of the entry in its rest pose: its labelled points (offset by their bone)
// and its named bones.
void LibraryHitMeshes(void*, const void* modelData, std::vector<UnitHitMesh>& out)
{
    const ModelEntry* entry = EntryOf(modelData);
    if (entry == nullptr || entry->m_pBindings == nullptr)
        return;
    for (uint32_t i = 0; i < entry->m_nModelCount; ++i)
    {
        const ModelLibrary::Model& binding = entry->m_pBindings[i];
        const auto* labels = binding.GetBoneLabelViews();
        const auto* specials = binding.GetSpecialBoneViews();
        for (uint32_t k = 0; k < binding.GetModelCount(); ++k)
        {
            const granny_skeleton* skeleton = binding.GetSkeleton(k);
            if (skeleton == nullptr || skeleton->BoneCount <= 0 || skeleton->Bones == nullptr)
                continue;
            // The pose is built inside one 16-byte aligned block whose size depends on the bone
            // count. A size of zero or less allocates nothing, and the model is then skipped
            // below.
            const int32_t size = ModelKit::GetWorldPoseSize(skeleton->BoneCount, false);
            void* memory = size > 0 ? Platform::AllocateAligned(static_cast<size_t>(size), 16) : nullptr;
            ModelKit::WorldPose* pose =
                memory != nullptr ? ModelKit::NewWorldPoseInPlace(skeleton->BoneCount, false, memory) : nullptr;
            if (pose == nullptr)
            {
                Platform::Free(memory);
                continue;
            }
            // The two null arguments supply no animated pose, so the bones stand as the skeleton
            // defines them.
            ModelKit::BuildWorldPose(*skeleton, nullptr, nullptr, pose);
            // Added before the labels are looked at, so a model without labelled points still
            // gives its bones.
            UnitHitMesh& mesh = out.emplace_back();
            // Labels and special bones are parallel arrays, both indexed by the kit model k.
            if (labels != nullptr && specials != nullptr && labels[k].pFirst != nullptr)
            {
                const auto& table = specials[k];
                for (uint32_t l = 0; l < labels[k].nCount; ++l)
                {
                    // Indices come from package data: out of range places nothing.
                    const uint32_t point = binding.GetAttachmentBone(k, l);
                    const int32_t bone = point < table.nCount && table.pBoneIDs != nullptr && table.pOffsets != nullptr
                                             ? table.pBoneIDs[point]
                                             : -1;
                    const float* world =
                        bone >= 0 && bone < skeleton->BoneCount ? ModelKit::GetWorldPose4x4(*pose, bone) : nullptr;
                    // One bad point is logged and left out; the others of the model are still
                    // placed.
                    if (world == nullptr)
                    {
                        Platform::LogLinePrintf(u"Units.log",
                                                "Unit model %s: labelled point %u names no bone of its skeleton; "
                                                "left out of its points\r\n",
                                                skeleton->Name != nullptr ? skeleton->Name : "?", l);
                        continue;
                    }
                    ZhqMatrixRow boneWorld;
                    std::memcpy(&boneWorld, world, sizeof boneWorld);
                    // The offset acts first, then the bone's placement. An offset of (1, 0, 0) on
                    // an unrotated bone at (0, 0, 5) puts the point at (1, 0, 5).
                    const ZhqMatrixRow placed = ZhqMatrixRow::Multiply(table.pOffsets[point], boneWorld);
                    mesh.markers.push_back(
                        {labels[k].pFirst[l].first, {placed.mRow3.x, placed.mRow3.y, placed.mRow3.z}});
                }
            }
            for (int32_t b = 0; b < skeleton->BoneCount; ++b)
                if (const float* world = ModelKit::GetWorldPose4x4(*pose, b))
                    mesh.bones.push_back({skeleton->Bones[b].Name, TranslationOf(world)});
            // The pose lives in this block, so it is freed only after the last bone is read; the
            // mesh keeps copies of the positions.
            Platform::Free(memory);
        }
    }
}

// A converted model that carries its entry's timeline triggers; it points into its own vectors,
// so it is made in place and never moved.
struct TimedModel
{
    Graphics::ModelVisDrawDataModel drawn;
    std::vector<Graphics::ModelTimedTrigger> triggers;
    std::vector<Graphics::ModelAnimationState> states;
};

const Graphics::ModelVisDrawDataModel* LibraryDrawn(void* user, const void* model)
{
    // The user pointer is the cache that ForLibraryEntries stored in the reader.
    return static_cast<UnitModelCache*>(user)->Find(model);
}
} // namespace

// One generation of converted models: the plain conversions, and beside them the copies that carry
// triggers or states, keyed by library entry.
struct UnitModelCache::Set
{
    Graphics::ModelVisDrawDataModels models;
    // Guards the timed map only; the plain models are reached without it.
    std::mutex lock;
    // Null for an entry whose timelines place no trigger: its plain conversion serves.
    std::unordered_map<const void*, std::unique_ptr<TimedModel>> timed;

    void Clear()
    {
        models.Clear();
        std::lock_guard<std::mutex> hold(lock);
        timed.clear();
    }
};

// Find answers from current. The retired set holds the generation before it, so that pointers
// already handed out outlive one Retire.
struct UnitModelCache::Sets
{
    std::unique_ptr<Set> current = std::make_unique<Set>();
    std::unique_ptr<Set> retired = std::make_unique<Set>();
};

UnitModelCache::UnitModelCache() : m_pSets(new Sets)
{
}

UnitModelCache::~UnitModelCache()
{
    delete m_pSets;
}

const Graphics::ModelVisDrawDataModel* UnitModelCache::Find(const void* libraryEntry)
{
    const ModelEntry* entry = EntryOf(libraryEntry);
    if (entry == nullptr)
        return nullptr;
    Set& set = *m_pSets->current;
    // Plain models are keyed by draw data but timed ones by the entry, so entries that share draw
    // data can still have different timelines.
    const Graphics::ModelVisDrawDataModel* plain = set.models.Find(entry->m_pDrawData);
    // The vis system draws an entry's first model: its behaviour's timelines go with it.
    const TimelineSet* timelines =
        entry->m_pBindings != nullptr && entry->m_nModelCount != 0 ? entry->m_pBindings[0].GetTimelineSet() : nullptr;
    if (plain == nullptr || timelines == nullptr)
        return plain;
    // Held while the model is built, so workers that ask for the same entry at once build it a
    // single time and the others wait.
    std::lock_guard<std::mutex> hold(set.lock);
    auto found = set.timed.find(libraryEntry);
    if (found == set.timed.end())
    {
        auto made = std::make_unique<TimedModel>();
        // Triggers stand at the model's labelled points, as its hit locations do.
        std::vector<UnitHitMesh> meshes;
        LibraryHitMeshes(nullptr, libraryEntry, meshes);
        std::vector<UnitModelTimelines::NamedPoint> points;
        for (const UnitHitMesh& mesh : meshes)
            for (const UnitHitMesh::Marker& marker : mesh.markers)
                points.push_back({marker.nameHash, {marker.position.x, marker.position.y, marker.position.z}});
        UnitModelTimelines::CollectTimedTriggers(*timelines, made->triggers, made->states, points);
        // The null result is stored as well, so an entry without triggers or states is not
        // collected again on the next call.
        if (made->triggers.empty() && made->states.empty())
            made.reset();
        else
        {
            made->drawn = *plain;
            // The copied struct still points into the plain model's vectors. Each pointer is
            // turned to this copy's own data, which is also why the copy must not move afterwards.
            made->drawn.model.templates = made->drawn.templates.data();
            made->drawn.model.submeshes = made->drawn.submeshes.data();
            made->drawn.model.triggers = made->triggers.data();
            made->drawn.model.triggerCount = static_cast<uint32_t>(made->triggers.size());
            made->drawn.model.states = made->states.data();
            made->drawn.model.stateCount = static_cast<uint32_t>(made->states.size());
            made->drawn.binding.model = &made->drawn.model;
        }
        // Only the unique_ptr moves into the map, so the address returned below survives a rehash
        // and lasts until the set is cleared.
        found = set.timed.emplace(libraryEntry, std::move(made)).first;
    }
    return found->second != nullptr ? &found->second->drawn : plain;
}

void UnitModelCache::Retire()
{
    // The older generation is cleared before the swap; the other order would free the models just
    // in use. A pointer from Find thus survives the first Retire and dies at the second. The swap
    // takes no lock, so no Find may run beside it.
    m_pSets->retired->Clear();
    std::swap(m_pSets->current, m_pSets->retired);
}

void UnitModelCache::Clear()
{
    // Drops both generations, so no pointer that Find returned earlier may be used after this.
    m_pSets->current->Clear();
    m_pSets->retired->Clear();
}

UnitModelReader UnitModelReader::ForLibraryEntries(UnitModelCache& models)
{
    UnitModelReader reader;
    // The reader keeps a plain pointer, so the cache must outlive it and its copies.
    reader.user = &models;
    reader.drawn = &LibraryDrawn;
    reader.hitMeshes = &LibraryHitMeshes;
    return reader;
}

void UnitModelPosts::SetInstanceModel(uint32_t worker, const void* vis, const void* model, uint32_t member, int32_t,
                                      const char* file, int line)
{
    // Waiting attachments belong to the body set before. They go out first, while m_MemberIds
    // still lists the parents they may hang on.
    Flush();
    m_Member = member;
    m_pMemberVis = vis;
    m_MemberIds.clear();
    const Graphics::ModelVisDrawDataModel* drawn =
        m_Reader.drawn != nullptr ? m_Reader.drawn(m_Reader.user, model) : nullptr;
    if (drawn == nullptr)
        return; // the vis would refuse it; its attachments then hang on nothing either
    Graphics::ModelVisInstanceInput input{};
    input.model = &drawn->model;
    input.binding = &drawn->binding;
    // The body's id is the bare member index, which the placement callback takes from the id's low
    // half.
    input.id = member;
    input.meshMask = ~0u;
    m_System.AddInstance(worker, Handle(vis), input, Source(file, line));
    // The body is the first id that attachments may name as parent.
    m_MemberIds.push_back(member);
}

UnitMemberModelPosts::Attachment* UnitModelPosts::AddAttachments(uint32_t worker, const void* vis, uint32_t count,
                                                                 const char* file, int line)
{
    Flush();
    // A refused count gives null, and nothing is left pending.
    if (count == 0 || count > Graphics::ModelVisSystem::kMaxInputInstances)
        return nullptr;
    // Every record starts from the defaults, so none carries data over from an earlier batch.
    m_Pending.assign(count, Attachment{});
    // The post happens only in Flush, so the vis, worker and source location are kept until then.
    m_pPendingVis = vis;
    m_PendingWorker = worker;
    m_pPendingFile = file;
    m_PendingLine = line;
    // The pointer leads into m_Pending, so the caller must fill the records before the next
    // SetInstanceModel, AddAttachments or Flush.
    return m_Pending.data();
}

void UnitModelPosts::Flush()
{
    if (m_Pending.empty())
        return;
    std::vector<Graphics::ModelVisAttachedInput> inputs;
    inputs.reserve(m_Pending.size());
    for (const Attachment& record : m_Pending)
    {
        // The low half of an attachment's id names its member: 0x00010003 belongs to member 3.
        const uint32_t member = record.id & 0xFFFFu;
        if (m_pPendingVis != m_pMemberVis || member != m_Member)
        {
            // Another member's attachments: only its own ids may be parents.
            m_pMemberVis = m_pPendingVis;
            m_Member = member;
            m_MemberIds.clear();
        }
        const Graphics::ModelVisDrawDataModel* drawn =
            m_Reader.drawn != nullptr ? m_Reader.drawn(m_Reader.user, record.model) : nullptr;
        const auto known = [this](uint32_t id) {
            return std::find(m_MemberIds.begin(), m_MemberIds.end(), id) != m_MemberIds.end();
        };
        // A parent that drew nothing leaves its children on the body.
        const uint32_t parent = known(record.parentGroup) ? record.parentGroup : member;
        // If attachment 0x00010003 had no model, a child that names it hangs on body 3 instead.
        // When body 3 is not known either, the child is skipped, for there is nothing to hold it.
        if (drawn == nullptr || !known(parent))
            continue;
        Graphics::ModelVisAttachedInput input{};
        input.model = &drawn->model;
        input.binding = &drawn->binding;
        input.id = record.id;
        input.meshMask = ~0u;
        input.parentId = parent;
        input.boneHash = record.pointHash;
        inputs.push_back(input);
        // Noted at once, so a later record of this batch can hang on it. A parent must therefore
        // come before its children.
        m_MemberIds.push_back(record.id);
    }
    const void* vis = m_pPendingVis;
    // Emptied before the early return, so records that were skipped are not looked at again by the
    // next Flush.
    m_Pending.clear();
    if (inputs.empty())
        return;
    Graphics::ModelVisAttachedInput* out = m_System.AddAttachedInstances(
        m_PendingWorker, Handle(vis), static_cast<uint32_t>(inputs.size()), Source(m_pPendingFile, m_PendingLine));
    // A null result means the vis system refused the batch; its attachments are then not posted.
    if (out != nullptr)
        std::memcpy(static_cast<void*>(out), inputs.data(), inputs.size() * sizeof(inputs[0]));
}

void UnitModelPosts::ForwardAnimationEvent(uint32_t worker, const void* vis, const UnitTriggerData& trigger)
{
    if (trigger.triggers == nullptr || trigger.triggerIndex >= trigger.triggerCount)
        return;
    const Graphics::ModelVis* model = Graphics::ModelVisSystem::FindVis(Handle(vis));
    if (model == nullptr)
        return;
    ZhqModelFramework::AnimationRequest request;
    // The trigger's id, a name hash, becomes the state that the attachments are asked to enter.
    request.Init(trigger.triggers[trigger.triggerIndex].id, kAnyHash);
    // Only instances hung directly on the one that raised the event are asked; those further down
    // the chain are not. Roots are left out even if their parentId happens to equal the index.
    for (const Graphics::ModelVisInstance& instance : model->instances)
        if (instance.parentId == trigger.instanceIndex && !instance.IsRoot())
            m_System.RequestAnimation(worker, Handle(vis), instance.id, request, 0,
                                      {"Src/Graphics/WorldView/WorldView_UnitSystem", 3090, 0});
}
