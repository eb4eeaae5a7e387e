// Building a behaviour binding: one block sized up front, views into the description, the
// description's ranges and indices checked before anything is written.
#include "ZhqModelFramework/BehaviorBinding.h"

#include "BLP/Package/Package.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

namespace ZhqModelFramework
{
namespace
{
// Blocks beyond this are refused: counts come from package files.
constexpr uint64_t kMaxBlockBytes = uint64_t(1) << 30;

// The block's size, or false when it overflows or passes the limit.
bool AddBytes(uint64_t& total, uint64_t a, uint64_t b, uint64_t c = 1)
{
    // Both products and the sum are checked for wrap-around before the limit applies, because a
    // wrapped total could look small enough. The total may already have changed when false comes
    // back, so the caller has to drop it.
    uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_mul_overflow(product, c, &product) ||
        __builtin_add_overflow(total, product, &total))
        return false;
    return total <= kMaxBlockBytes;
}

// Whether [start, start + count) lies in an array of `size` elements.
bool InRange(uint64_t start, uint64_t count, uint64_t size)
{
    // The 16- and 32-bit values the callers pass are widened first, so the sum cannot wrap. An
    // empty range that starts exactly at the end passes: 5 + 0 in an array of 5.
    return start + count <= size;
}

// Remembers the first field of the description that failed its check.
struct FirstProblem
{
    const char* field = nullptr;
    void Note(const char* name)
    {
        // Later problems are dropped, which keeps the report to one line however many elements are
        // bad.
        if (field == nullptr)
            field = name;
    }
};

// Hands out the next array of the block and moves the cursor past it. Nothing is checked here, so
// the calls must ask for the same types and counts that were added up for the block. An empty
// array yields null and leaves the cursor in place.
template <class T> T* Carve(uint8_t*& cursor, uint64_t count)
{
    T* array = count != 0 ? reinterpret_cast<T*>(cursor) : nullptr;
    cursor += count * sizeof(T);
    return array;
}

// The index is not checked and must be below the size of m_GrannyModels. An unset package pointer
// gives null, which the callers take as a model without a skeleton or bindings.
const granny_model* KitModel(const BehaviorDesc& description, uint32_t index)
{
    const Granny::PackageModel* model = description.m_GrannyModels[index].Get();
    return model != nullptr ? &model->m_Model : nullptr;
}
} // namespace

const granny_animation* BehaviorBinding::FindPackageAnimation(const BLP::Package& package, uint32_t sourceType,
                                                              uint32_t sourceIndex)
{
    (void)sourceType;
    if (sourceIndex >= package.m_Animations.Size())
        return nullptr;
    auto* file = static_cast<granny_file*>(package.m_Animations[sourceIndex].m_pAnimationFile);
    if (file == nullptr)
        return nullptr;
    // The two kinds of file keep their info in different ways, but both getters end in a
    // granny_file_info, so the checks below serve both.
    const granny_file_info* info =
        ModelKit::IsModFile(file) ? ModelKit::GetModFileInfo(file) : ModelKit::GetFileInfo(file);
    if (info == nullptr || info->AnimationCount < 1 || info->Animations == nullptr)
        return nullptr;
    return info->Animations[0];
}

bool BehaviorBinding::Build(const BLP::Package* package, const BehaviorDesc& description)
{
    // The old animation bindings are found through the old counts and tables, so they have to go
    // before any member is overwritten. It also means that a refused build leaves the binding
    // cleared.
    Release();
    const BehaviorDesc& d = description;
    const uint32_t models = d.m_GrannyModels.Size();
    const uint32_t meshBindings = d.m_MeshBindings.Size();
    const uint32_t animations = d.m_Animations.Size();
    const uint32_t slots = d.m_nSlotCount;

    // The terms follow the order of the carving below. Element sizes are multiples of 8 except for
    // the floats, which come last, so no padding is needed between arrays. For 2 models, 3 mesh
    // bindings, 5 animations and 4 slots the sum is 32 + 72 + 48 + 32 + 48 + 128 + 40 + 80 + 16 =
    // 496 bytes.
    uint64_t size = 0;
    const bool sized = AddBytes(size, models, sizeof(MeshBindingView)) &&
                       AddBytes(size, meshBindings, sizeof(MeshBindingEntry)) &&
                       AddBytes(size, models, sizeof(SpecialBoneView)) &&
                       AddBytes(size, models, sizeof(BoneLabelView)) && AddBytes(size, models, sizeof(SlotTable)) &&
                       AddBytes(size, slots, models, sizeof(SlotEntry)) && AddBytes(size, animations, sizeof(void*)) &&
                       AddBytes(size, animations, models, sizeof(void*)) && AddBytes(size, slots, sizeof(float));
    if (!sized)
    {
        Platform::LogPrintf(u"ArtDef.log",
                            " Behaviour binding refused: %u models, %u animations and %u slots need too "
                            "large a block\r\n",
                            models, animations, slots);
        return false;
    }

    m_pDescription = &d;
    m_pBoneLabels = d.m_BoneLabels.Data();
    m_nBoneLabelCount = d.m_BoneLabels.Size();
    m_nModelCount = models;
    m_nMeshBindingCount = meshBindings;
    m_nAnimationCount = animations;
    m_nSpecialBoneCount = d.m_SpecialBoneIDs.Size();
    // The transition index is not part of the block, so it is built even for a description that
    // needs no block. Clear releases it again if the allocation fails.
    if (const void* graph = d.m_pDSG.m_p.Get())
        m_Transitions.Build(*static_cast<const DDT::StateGraph::Root*>(graph));
    // Without models, mesh bindings, animations and slots there is nothing to carve; the build
    // succeeds with null arrays.
    if (size == 0)
        return true;

    m_pBlock = Platform::Allocate(size_t(size));
    if (m_pBlock == nullptr)
    {
        Platform::LogPrintf(u"ArtDef.log", " Behaviour binding: out of memory for %llu bytes\r\n",
                            static_cast<unsigned long long>(size));
        Clear();
        return false;
    }
    // The loops below rely on the zeros: whatever they skip stays an empty view, a null binding or
    // a slot of zero duration, and the view counts are incremented from zero.
    Platform::MemZero(m_pBlock, size_t(size));
    uint8_t* cursor = static_cast<uint8_t*>(m_pBlock);
    m_pMeshBindingViews = Carve<MeshBindingView>(cursor, models);
    MeshBindingEntry* entries = Carve<MeshBindingEntry>(cursor, meshBindings);
    m_pSpecialBoneViews = Carve<SpecialBoneView>(cursor, models);
    m_pBoneLabelViews = Carve<BoneLabelView>(cursor, models);
    m_pSlotTables = Carve<SlotTable>(cursor, models);
    SlotEntry* slotEntries = Carve<SlotEntry>(cursor, uint64_t(slots) * models);
    m_pAnimations = Carve<const granny_animation*>(cursor, animations);
    m_pAnimationBindings = Carve<granny_animation_binding*>(cursor, uint64_t(animations) * models);
    m_pSlotDurations = Carve<float>(cursor, slots);

    FirstProblem problem;
    // Counts the entries written over all models. Each range may fit the array while their sum
    // does not: with 3 mesh bindings, ranges 0 to 2 and 1 to 2 both pass the check, but the first
    // model uses up the 3 entries and the second stops at once with an empty view.
    uint32_t usedEntries = 0;
    uint64_t transformElements = 0;
    for (uint32_t i = 0; i < models; ++i)
    {
        if (i >= d.m_ModelInfo.Size())
        {
            problem.Note("m_ModelInfo");
            continue; // a model without its record gets empty views
        }
        const BehaviorDesc::ModelInfo& info = d.m_ModelInfo[i];

        // Mesh bindings, each model's entries after the previous model's.
        MeshBindingView& view = m_pMeshBindingViews[i];
        if (!InRange(info.nMeshBindingStart, info.nMeshBindingCount, meshBindings))
        {
            problem.Note("nMeshBindingStart");
        }
        else
        {
            uint32_t running = 0;
            for (uint32_t j = 0; j < info.nMeshBindingCount; ++j)
            {
                if (usedEntries >= meshBindings)
                {
                    problem.Note("nMeshBindingCount"); // the models' ranges overlap past the array
                    break;
                }
                const BehaviorDesc::MeshBinding& binding = d.m_MeshBindings[info.nMeshBindingStart + j];
                if (!InRange(binding.nToStart, binding.nToCount, d.m_MeshBindingBoneIDs.Size()))
                {
                    problem.Note("nToStart");
                    continue;
                }
                // An entry is taken only after the bone range has passed, so a skipped binding
                // leaves no gap and the model's entries stay contiguous from pFirst on.
                MeshBindingEntry& entry = entries[usedEntries++];
                if (view.nCount++ == 0)
                    view.pFirst = &entry;
                entry.nStateMask = binding.nStateMask;
                entry.nTransformElementsPerBone = binding.nTransformElementsPerBone;
                entry.nBoneCount = binding.nToCount;
                entry.nFirstTransformElement = running;
                entry.pBones = d.m_MeshBindingBoneIDs.Data() + binding.nToStart;
                // The offset of the next entry within this model. Bindings of 4 elements for 10
                // bones and 12 elements for 5 bones start at 0 and 40, and the model adds 100 to
                // the total.
                running += uint32_t(binding.nTransformElementsPerBone) * binding.nToCount;
            }
            transformElements += running;
        }

        // IDs and offsets are parallel arrays read with the same index, so the shorter one sets
        // the limit for both.
        const uint32_t specialBones = d.m_SpecialBoneIDs.Size() < d.m_SpecialBoneOffsets.Size()
                                          ? d.m_SpecialBoneIDs.Size()
                                          : d.m_SpecialBoneOffsets.Size();
        if (InRange(info.nSpecialBoneStart, info.nSpecialBoneCount, specialBones))
        {
            // An empty range keeps the zeroed view, with null pointers instead of pointers to
            // elements that are not the model's.
            if (info.nSpecialBoneCount != 0)
                m_pSpecialBoneViews[i] = {info.nSpecialBoneCount, d.m_SpecialBoneIDs.Data() + info.nSpecialBoneStart,
                                          d.m_SpecialBoneOffsets.Data() + info.nSpecialBoneStart};
        }
        else
        {
            problem.Note("nSpecialBoneStart");
        }

        if (InRange(info.nBoneLabelStart, info.nBoneLabelCount, m_nBoneLabelCount))
        {
            if (info.nBoneLabelCount != 0)
                m_pBoneLabelViews[i] = {info.nBoneLabelCount, m_pBoneLabels + info.nBoneLabelStart};
        }
        else
        {
            problem.Note("nBoneLabelStart");
        }
    }

    for (uint32_t k = 0; k < models; ++k)
    {
        // Runs apart from the loop above so that a model without its info record still gets a slot
        // table. The entries lie model by model: with 4 slots, model 2 starts at entry 8.
        const granny_model* model = KitModel(d, k);
        m_pSlotTables[k] = {model != nullptr ? model->Skeleton : nullptr,
                            slots != 0 ? slotEntries + uint64_t(k) * slots : nullptr, slots};
    }

    for (uint32_t a = 0; a < animations; ++a)
    {
        const BehaviorDesc::AnimationDesc& source = d.m_Animations[a];
        m_pAnimations[a] =
            package != nullptr ? FindPackageAnimation(*package, source.nSourceType, source.nSourceIndex) : nullptr;
        const granny_animation* animation = m_pAnimations[a];
        if (animation == nullptr)
            continue;
        for (uint32_t k = 0; k < models; ++k)
        {
            const granny_model* model = KitModel(d, k);
            if (model == nullptr)
                continue;
            const int32_t group = ModelKit::FindTrackGroupForModel(*animation, *model);
            if (group < 0)
                continue;
            granny_animation_binding_identifier id{};
            id.Animation = animation;
            id.SourceTrackGroupIndex = group;
            id.OnModel = model;
            granny_animation_binding* binding = Granny::AcquireAnimationBinding(id);
            if (binding == nullptr)
                continue;
            // The table lies animation by animation: with 2 models, animation 3 and model 1 share
            // index 7. This is the one place that stands for the acquired binding, and Release
            // walks it to give the binding back.
            m_pAnimationBindings[uint64_t(a) * models + k] = binding;
            Granny::SetBindingLODErrorScale(binding, 1.0f);
        }
    }

    // The description's own count decides how many slot bindings take effect, and it may be
    // smaller than the array. A larger count is cut to the array's size.
    uint32_t applied = d.m_nSlotBindingCount;
    if (applied > d.m_SlotBindings.Size())
    {
        problem.Note("m_nSlotBindingCount");
        applied = d.m_SlotBindings.Size();
    }
    // Needs the animations and kit bindings resolved above. If two entries name the same slot, the
    // later one replaces duration, time step and bindings for each model.
    for (uint32_t b = 0; b < applied; ++b)
    {
        const BehaviorDesc::SlotBinding& binding = d.m_SlotBindings[b];
        if (binding.nSlotIndex >= slots)
        {
            problem.Note("nSlotIndex");
            continue;
        }
        if (binding.nItemIndex >= animations)
        {
            problem.Note("nItemIndex");
            continue;
        }
        const granny_animation* animation = m_pAnimations[binding.nItemIndex];
        const float duration = animation != nullptr ? animation->Duration : 0.0f;
        const float timeStep = animation != nullptr ? animation->TimeStep : 0.0f;
        m_pSlotDurations[binding.nSlotIndex] = duration;
        // The slot only borrows the binding pointer; nothing is acquired a second time, so Release
        // must not go through the slots.
        for (uint32_t k = 0; k < models; ++k)
            slotEntries[uint64_t(k) * slots + binding.nSlotIndex] = {
                duration, timeStep, m_pAnimationBindings[uint64_t(binding.nItemIndex) * models + k]};
    }

    // Summed in 64 bits over the models, then held at the largest 32-bit value instead of wrapping
    // to a small count.
    m_nTransformElementCount = transformElements > UINT32_MAX ? UINT32_MAX : uint32_t(transformElements);
    if (problem.field != nullptr)
        Platform::LogPrintf(u"ArtDef.log",
                            " Behaviour binding: the description's %s is out of range; the elements it names are "
                            "skipped\r\n",
                            problem.field);
    // Bad elements do not fail the build; what passed its checks is usable.
    return true;
}

void BehaviorBinding::Release()
{
    // The bindings have to be released before the block is freed, because the table that holds
    // them lies in that block. A null animation had no binding acquired for it, so its row is
    // passed over. The row width is m_nModelCount, which must still be the value used in Build.
    if (m_pAnimations != nullptr && m_pAnimationBindings != nullptr)
    {
        for (uint32_t a = 0; a < m_nAnimationCount; ++a)
        {
            if (m_pAnimations[a] == nullptr)
                continue;
            for (uint32_t k = 0; k < m_nModelCount; ++k)
                Granny::ReleaseAnimationBinding(m_pAnimationBindings[uint64_t(a) * m_nModelCount + k]);
        }
    }
    Platform::Free(m_pBlock);
    Clear();
}

// Only forgets the block and the bindings without giving them back, so it may run after Release
// has done that or, as in Build, before anything was acquired. The transition index is the
// exception and is released here.
void BehaviorBinding::Clear()
{
    m_pDescription = nullptr;
    m_pBoneLabels = nullptr;
    m_pUnused16 = nullptr;
    m_nBoneLabelCount = m_nModelCount = m_nMeshBindingCount = m_nAnimationCount = 0;
    m_nSpecialBoneCount = m_nTransformElementCount = 0;
    m_pBoneLabelViews = nullptr;
    m_pSpecialBoneViews = nullptr;
    m_pMeshBindingViews = nullptr;
    m_pUnused72 = nullptr;
    m_pSlotDurations = nullptr;
    m_pAnimations = nullptr;
    m_pAnimationBindings = nullptr;
    m_pSlotTables = nullptr;
    m_pBlock = nullptr;
    m_Transitions.Release();
}

bool BehaviorBinding::FindBoneByLabel(uint32_t key, uint32_t& bone) const
{
    // The labels are read in the description, not in the block. With duplicate keys the lowest
    // index wins, and a cleared binding has a count of 0 and finds nothing.
    for (uint32_t i = 0; i < m_nBoneLabelCount; ++i)
    {
        if (m_pBoneLabels[i].first == key)
        {
            bone = m_pBoneLabels[i].second;
            return true;
        }
    }
    return false;
}
} // namespace ZhqModelFramework
