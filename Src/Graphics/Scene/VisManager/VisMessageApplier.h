#pragma once
// Applies a queue's messages in append order and empties it. Each message's guards are checked
// first; a corrupt one is logged to "VisManagerErrors.log" and the rest of that queue is
// dropped, since its links can no longer be trusted. A message whose target the owner no
// longer knows is logged and skipped; one whose target is being deleted is skipped quietly.
#include <atomic>
#include <cstdint>

namespace Graphics
{
class VisMessageQueue;
struct VisMessage;

enum class VisTargetState : uint8_t
{
    Live,
    Gone,
    Deleting,
};

// The owner's view of a message's target.
using VisTargetCheck = VisTargetState (*)(void* context, const void* target);

struct VisApplyCounts
{
    uint32_t applied = 0;
    uint32_t skipped = 0; // gone or being deleted
    uint32_t corrupt = 0; // 1 when the queue was cut short
    uint32_t dropped = 0; // messages after a corrupt one
};

// A null check treats every non-null target as live.
VisApplyCounts ApplyVisMessages(VisMessageQueue& queue, uint32_t worker, VisTargetCheck check, void* context);

// For owners whose messages name a handle rather than the vis: the handle's state and the vis
// the apply function gets. The word is the message's own (the poster's).
// A lock word set: the message is applied while its bit is held, so queues applied in parallel
// never change one vis at once.
struct VisTarget
{
    VisTargetState state;
    void* vis;
    std::atomic<uint32_t>* lockWord = nullptr;
    uint32_t lockBit = 0;
};
using VisTargetResolve = VisTarget (*)(void* context, void* target, uint32_t word);
VisApplyCounts ApplyVisHandleMessages(VisMessageQueue& queue, uint32_t worker, VisTargetResolve resolve, void* context);
// Checks and applies one message of the queue (size: its payload's); false when it is corrupt
// (logged) and the rest of the queue must be dropped.
bool DispatchVisMessage(const VisMessageQueue& queue, uint32_t worker, VisMessage& message, uint32_t size,
                        VisTargetResolve resolve, void* context, VisApplyCounts& counts);

inline constexpr const char16_t* kVisManagerErrorsLog = u"VisManagerErrors.log";

} // namespace Graphics
