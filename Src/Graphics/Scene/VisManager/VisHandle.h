#pragma once
// What a caller keeps of a vis: its handle, and the handle with the generation it had when the
// vis was made. Light enough for the records that hold vises.
#include "Platform/Jobs/Job.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Graphics
{
struct VisHandle;
struct VisRecord;

// The owning system's side of a vis handle's job.
class VisOwner
{
public:
    virtual void ExecuteVisJob(VisRecord& vis, int32_t worker) = 0;

protected:
    ~VisOwner() = default;
};

// Every vis of a system starts with this: its destructor first, its handle, and flags.
struct VisRecord
{
    static constexpr uint32_t kDeletePending = 1u; // a delete is posted for this update
    static constexpr uint32_t kApplying = 2u;      // a queue's job is applying a message to it
    virtual ~VisRecord() = default;
    VisHandle* handle = nullptr;
    std::atomic<uint32_t> flags{0};
};

// What callers keep of a vis. It is the vis's job too: Execute runs the owner's per-vis job.
// The generation changes whenever the handle is taken or freed; a message carries the value
// it had when posted, so a message to a handle freed (and maybe taken again) since is never
// applied to whatever vis the handle names now.
struct VisHandle final : Platform::Job
{
    void Execute(int32_t worker) override;
    VisRecord* vis = nullptr; // none once deleted
    // The free-list link while free, the owner while live: never needed at once.
    union
    {
        VisHandle* nextFree = nullptr;
        VisOwner* owner; // set when the per-vis job is started
    };
    uint32_t generation = 0;
};
static_assert(sizeof(VisHandle) == 64);

// A handle with the generation it had when its vis was made, as the create call hands them
// out: a post or delete through it reaches that vis only. Once the vis is deleted (and the
// handle maybe taken by another), it is dropped. Made from a bare handle, it names whatever vis
// the handle has at the time.
struct VisRef
{
    VisHandle* handle = nullptr;
    uint32_t generation = 0;

    VisRef() = default;
    VisRef(std::nullptr_t) {}
    VisRef(VisHandle* current) : handle(current), generation(current ? current->generation : 0) {}
    VisRef(VisHandle* kept, uint32_t keptGeneration) : handle(kept), generation(keptGeneration) {}
    operator VisHandle*() const { return handle; }
    VisHandle* operator->() const { return handle; }
    // The handle still names the vis this was made for.
    bool IsCurrent() const { return handle != nullptr && handle->generation == generation; }
};
} // namespace Graphics
