// Handle sets: the id a draw kind's shader object is known by, recording the shader instance
// and the constant sets bound with it. A GPU port makes its root bindings here.
#include <mutex>

#include "Graphics/Renderer.h"

namespace Graphics
{
namespace
{
constexpr uint32_t kMaxHandleSets = 64;

// Guarded by lock throughout; an entry of sets has meaning only while the same index in used is
// true.
struct HandleSetTable
{
    std::mutex lock;
    Renderer::HandleSetRecord sets[kMaxHandleSets];
    bool used[kMaxHandleSets] = {};
    int32_t refusals = 0;
};

HandleSetTable& Table()
{
    static HandleSetTable table;
    return table;
}
} // namespace

// Returns 1 to 64, or 0 on failure. The constant set handles are copied without adding a
// reference, so the record does not keep those sets alive.
uint16_t Renderer::CreateHandleSet(uint16_t kind, uint16_t instance, const uint16_t* constantSets, uint32_t count)
{
    if (instance == 0 || count > kMaxHandleSetConstants || (count > 0 && constantSets == nullptr))
        return 0;
    HandleSetTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Checked after the arguments, so a call with bad arguments does not use up a refusal.
    if (table.refusals > 0)
    {
        --table.refusals;
        return 0;
    }
    // The lowest free slot wins, so a released id is handed out again: after releasing 3 with 1
    // and 2 in use, the next set is 3 again.
    for (uint32_t slot = 0; slot < kMaxHandleSets; ++slot)
    {
        if (table.used[slot])
            continue;
        HandleSetRecord record;
        record.kind = kind;
        record.instance = instance;
        record.constantSetCount = count;
        for (uint32_t i = 0; i < count; ++i)
            record.constantSets[i] = constantSets[i];
        table.sets[slot] = record;
        table.used[slot] = true;
        // Ids are one above the slot, which keeps 0 free to mean failure.
        return static_cast<uint16_t>(slot + 1);
    }
    return 0;
}

bool Renderer::GetHandleSetInfo(uint16_t handleSet, HandleSetRecord& record)
{
    HandleSetTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // The zero test must come first, as handleSet - 1 would otherwise index before the array.
    if (handleSet == 0 || handleSet > kMaxHandleSets || !table.used[handleSet - 1])
        return false;
    record = table.sets[handleSet - 1];
    return true;
}

bool Renderer::ReleaseHandleSet(uint16_t handleSet)
{
    HandleSetTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (handleSet == 0 || handleSet > kMaxHandleSets || !table.used[handleSet - 1])
        return false;
    table.used[handleSet - 1] = false;
    table.sets[handleSet - 1] = HandleSetRecord{};
    return true;
}

// With count 2, the next two well-formed creations return 0 and the third proceeds; zero or less
// refuses none. A new count replaces what was left.
void Renderer::SetHandleSetRefusals(int32_t count)
{
    HandleSetTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.refusals = count;
}
} // namespace Graphics
