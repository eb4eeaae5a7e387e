// Animations of the marked records become kit files: bytes already in memory are parsed in one
// job each while the records without bytes are read and parsed by the staged reader.
#include <new>

#include "BLP/Loader/PackageLibrary.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/ArtDefs/PackageResourceItems.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Platform/Allocator.h"
#include "Platform/Jobs/JobManager.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace
{
constexpr const char* kJobText = "Deserialize animation";
constexpr uint32_t kAnimationKind = 3;

// Carries one animation to a worker. It refers to the entry without owning it, so the package has
// to stay in place until LoadAnimations has waited for the set.
struct AnimationLoadJob final : Platform::Job
{
    explicit AnimationLoadJob(BLP::AnimationEntry& animation) : record(animation)
    {
        m_descriptor.name = "<Null Job Name>";
    }
    void Execute(int32_t) override { ReadAnimationResource(record, nullptr); }

    BLP::AnimationEntry& record;
};
static_assert(sizeof(AnimationLoadJob) == 48, "a job and its record");
} // namespace

// Walks the packages twice, first to count and then to sort the marked, unshared animations. One
// without storage goes to the item block, one with storage but no parsed file becomes a job, and
// one that has both is left alone. Both kinds of work are finished on return.
void LoadAnimations(Platform::Allocator& allocator, BLP::PackageLibrary& library)
{
    uint32_t marked = 0;
    const auto& packages = library.GetPackages();
    for (uint32_t i = 0; i < packages.Size(); ++i)
        marked += packages[i] != nullptr ? CountMarked(*packages[i], kAnimationKind) : 0;
    if (marked == 0)
        return;

    // The item block and the job array are each sized for the full marked count, because how the
    // animations split between them is known only after the second walk.
    PackageResourceItems::ItemBlock items(allocator, marked);
    // Raw memory for the jobs, constructed one by one below. A null result is allowed for: the
    // last branch of the walk then parses on this thread.
    auto* jobs = static_cast<AnimationLoadJob*>(allocator.Allocate(sizeof(AnimationLoadJob) * size_t(marked), 16));
    uint32_t jobCount = 0;
    Platform::JobSet set;
    for (uint32_t i = 0; i < packages.Size(); ++i)
    {
        BLP::PackageRecord* record = packages[i];
        const BLP::Package* package = record != nullptr ? record->m_pHeaderObject : nullptr;
        if (package == nullptr)
            continue;
        const uint32_t count = package->GetBigDataCount(BLP::BigDataType::ANIMATION);
        for (uint32_t index = 0; index < count; ++index)
        {
            auto* animation =
                static_cast<BLP::AnimationEntry*>(package->GetBigDataEntry(BLP::BigDataType::ANIMATION, index));
            // Shared animations come from the shared-resource store.
            if (animation == nullptr || !PackageResourceItems::TestMarked(*record, kAnimationKind, index) ||
                (animation->m_mFlags & kResourceShared) != 0)
                continue;
            if (animation->GetStorage() == nullptr)
                items.Append(&ReadAnimationResource, *animation, record);
            else if (animation->m_pAnimationFile == nullptr && jobs != nullptr && jobCount < marked)
            {
                // The test against marked keeps this inside the block. The job manager is given
                // the job's address, so the block can be neither moved nor freed before the wait.
                AnimationLoadJob* job = ::new (&jobs[jobCount++]) AnimationLoadJob(*animation);
                Platform::JobManager::AddJob(job, &set, Platform::JobDescriptor{kJobText, 0});
            }
            else if (animation->m_pAnimationFile == nullptr)
                ReadAnimationResource(*animation, record); // no job records: parsed here
        }
    }
    items.Run(allocator);
    // The order from here on matters: a running job still uses its own record, so the wait comes
    // before the destructors. Those are called by hand because the jobs were built with placement
    // new, and only then is the block freed.
    Platform::JobManager::Wait(&set);
    for (uint32_t i = 0; i < jobCount; ++i)
        jobs[i].~AnimationLoadJob();
    if (jobs != nullptr)
        allocator.Free(jobs);
    Platform::JobManager::DestroyJobSet(&set);
}

// Passes over shared animations just as LoadAnimations does, so only files that belong to this
// package are freed.
void FreeAnimationFiles(BLP::Package& package)
{
    const uint32_t count = package.GetBigDataCount(BLP::BigDataType::ANIMATION);
    for (uint32_t index = 0; index < count; ++index)
    {
        BLP::BigDataEntry* animation = package.GetBigDataEntry(BLP::BigDataType::ANIMATION, index);
        if (animation != nullptr && (animation->m_mFlags & kResourceShared) == 0)
            FreeAnimationResource(nullptr, animation);
    }
}
