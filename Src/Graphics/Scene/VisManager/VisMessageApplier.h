#pragma once
// Applies a queue's messages in append order and empties it. Each message's guards are checked
// first; a corrupt one is logged to "VisManagerErrors.log" and the rest of that queue is
// dropped, since its links can no longer be trusted. A message whose target the owner no
// longer knows is logged and skipped; one whose target is being deleted is skipped quietly.
#include <cstdint>

namespace Graphics
{
class VisMessageQueue;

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

inline constexpr const char16_t* kVisManagerErrorsLog = u"VisManagerErrors.log";

} // namespace Graphics
