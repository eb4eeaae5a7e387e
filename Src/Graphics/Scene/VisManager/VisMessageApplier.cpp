/*
 * Walks a queue of posted messages and hands each one to its callback after checking its guards
 * and its target. The entry points all meet in DispatchOne, which skips a message or invokes it
 * under the target's lock bit. ApplyQueue does this for a whole queue, stops at the first corrupt
 * message and then resets the queue, while DispatchVisMessage handles a single message and leaves
 * the queue to its caller.
 */
#include "Graphics/Scene/VisManager/VisMessageApplier.h"

#include "Graphics/Scene/VisManager/VisMessageQueue.h"
#include "Platform/Log.h"

#include <cstring>
#include <thread>

namespace Graphics
{
namespace
{
uint32_t VisTargetLow32(const void* target)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target));
}

const char* VisSourceFile(const VisSourceLocation& source)
{
    return source.file ? source.file : "";
}

// False when the message is corrupt (logged); the caller stops there.
bool CheckVisMessageGuards(const VisMessageQueue& queue, VisMessage* message, uint32_t size)
{
    // When even the header lies outside the queue's memory nothing of the message is read, so the
    // log line gets 0 for the vis.
    if (!queue.Holds(message, kVisMessageHeaderBytes))
    {
        Platform::LogLinePrintf(kVisManagerErrorsLog, " CORRUPT MESSAGE HEADER AND FOOTER.  Vis: 0x%x", 0u);
        return false;
    }
    const bool headerGood = message->guard == kVisMessageGuard;
    // A size that would carry the footer past the chunk is corrupt; the footer is never read there.
    bool footerGood = false;
    if (queue.Holds(message, VisMessageBytes(size)))
    {
        uint32_t footer = 0;
        std::memcpy(&footer, static_cast<char*>(message->Payload()) + VisPayloadArea(size), sizeof(footer));
        footerGood = footer == kVisMessageGuard;
    }
    // The header is judged first, so a message with both guards bad gets the combined line. The
    // source is printed only below, where the header's guard matched.
    if (!headerGood)
    {
        Platform::LogLinePrintf(kVisManagerErrorsLog,
                                footerGood ? " CORRUPT MESSAGE HEADER.  Vis: 0x%x"
                                           : " CORRUPT MESSAGE HEADER AND FOOTER.  Vis: 0x%x",
                                VisTargetLow32(message->target));
        return false;
    }
    if (!footerGood)
    {
        Platform::LogLinePrintf(kVisManagerErrorsLog,
                                " CORRUPT MESSAGE FOOTER. Vis: 0x%x Message sent from: '%s':%u\r\n.",
                                VisTargetLow32(message->target), VisSourceFile(message->source), message->source.line);
        return false;
    }
    return true;
}
} // namespace

namespace
{
// Holds the target's lock bit while its message is applied; without a lock word it holds nothing.
class VisApplyLock
{
public:
    explicit VisApplyLock(const VisTarget& target) : m_word(target.lockWord), m_bit(target.lockBit)
    {
        if (!m_word)
            return;
        // fetch_or returns the old word: a clear bit means this thread now holds it, a set one
        // that another does. The first 64 failed tries retry at once, later ones yield. The
        // acquire pairs with the release in the destructor, so this thread sees what the last
        // holder wrote to the vis.
        for (uint32_t spins = 0; m_word->fetch_or(m_bit, std::memory_order_acquire) & m_bit; ++spins)
            if (spins >= 64)
                std::this_thread::yield();
    }
    ~VisApplyLock()
    {
        // Clears the lock bit alone; other flags in the word, such as a delete posted for the vis,
        // stay as they are.
        if (m_word)
            m_word->fetch_and(~m_bit, std::memory_order_release);
    }
    VisApplyLock(const VisApplyLock&) = delete;
    VisApplyLock& operator=(const VisApplyLock&) = delete;

private:
    std::atomic<uint32_t>* m_word;
    uint32_t m_bit;
};

template <class Resolve>
bool DispatchOne(const VisMessageQueue& queue, uint32_t worker, VisMessage& message, uint32_t size, Resolve&& resolve,
                 VisApplyCounts& counts)
{
    if (!CheckVisMessageGuards(queue, &message, size))
    {
        counts.corrupt = 1;
        return false;
    }
    // A null target never reaches the resolver and counts as gone. The extra word is passed along
    // for the resolver to compare, as VisManager does with the handle's generation.
    const VisTarget target =
        !message.target ? VisTarget{VisTargetState::Gone, nullptr} : resolve(message.target, message.extra);
    if (target.state == VisTargetState::Gone)
    {
        Platform::LogLinePrintf(kVisManagerErrorsLog,
                                " Message dispatched to invalid vis handle.  Sent from: '%s':%u\r\n",
                                VisSourceFile(message.source), message.source.line);
        ++counts.skipped;
    }
    else if (target.state == VisTargetState::Deleting || !message.invoke || !message.apply)
        ++counts.skipped;
    else
    {
        const VisApplyLock lock(target);
        message.invoke(message.apply, worker, target.vis, message.Payload(), size, &message.source);
        ++counts.applied;
    }
    return true;
}

template <class Resolve> VisApplyCounts ApplyQueue(VisMessageQueue& queue, uint32_t worker, Resolve&& resolve)
{
    VisApplyCounts counts;
    VisMessage* message = queue.Head().next;
    uint32_t size = queue.Head().nextSize;
    while (message)
    {
        // The links are read only from a header inside the queue's memory; the next message is
        // fetched while this one is applied.
        const bool inside = queue.Holds(message, kVisMessageHeaderBytes);
        VisMessage* next = inside ? message->next : nullptr;
        const uint32_t nextSize = inside ? message->nextSize : 0;
        __builtin_prefetch(next);
        if (!DispatchOne(queue, worker, *message, size, resolve, counts))
        {
            // Counts the messages lost behind the corrupt one. With five messages and a bad footer
            // on the third, the first two have been dispatched, corrupt is 1 and dropped is 2. If
            // the third's header guard is bad, its link is not followed and dropped stays 0.
            for (VisMessage* rest = message->guard == kVisMessageGuard ? message->next : nullptr;
                 rest && queue.Holds(rest, kVisMessageHeaderBytes) && rest->guard == kVisMessageGuard;
                 rest = rest->next)
                ++counts.dropped;
            break;
        }
        message = next;
        size = nextSize;
    }
    // Reached after a corrupt message too, so the rest of that queue is not tried again at the
    // next update.
    queue.Reset();
    return counts;
}
} // namespace

bool DispatchVisMessage(const VisMessageQueue& queue, uint32_t worker, VisMessage& message, uint32_t size,
                        VisTargetResolve resolve, void* context, VisApplyCounts& counts)
{
    return DispatchOne(
        queue, worker, message, size, [&](void* target, uint32_t word) { return resolve(context, target, word); },
        counts);
}

VisApplyCounts ApplyVisMessages(VisMessageQueue& queue, uint32_t worker, VisTargetCheck check, void* context)
{
    // Here the target is the vis itself: the message's extra word is ignored, no lock word is
    // given, and without a check every non-null target counts as live.
    return ApplyQueue(queue, worker, [&](void* target, uint32_t) {
        return VisTarget{check ? check(context, target) : VisTargetState::Live, target};
    });
}

VisApplyCounts ApplyVisHandleMessages(VisMessageQueue& queue, uint32_t worker, VisTargetResolve resolve, void* context)
{
    return ApplyQueue(queue, worker, [&](void* target, uint32_t word) { return resolve(context, target, word); });
}

} // namespace Graphics
