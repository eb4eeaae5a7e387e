#pragma once
// 32-bit lock words that live inside the shared event blocks as plain uint32_t (0 free,
// 1 taken), reached atomically through std::atomic_ref. The registration locks and the
// publish lock words are of this kind. Waiting pauses the processor and, after a few dozen
// failed tries, yields the thread so a worker spinning on a word does not burn its time
// slice while the holder is descheduled.
#include <atomic>
#include <cstdint>

namespace Events
{

// Yields the processor to another thread (sched_yield).
void YieldThread();

inline bool TryAcquireSpinWord(uint32_t& word)
{
    uint32_t expected = 0;
    return std::atomic_ref<uint32_t>(word).compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                                                   std::memory_order_relaxed);
}

// Waits for a taken word; see AcquireSpinWord.
void AcquireSpinWordSlow(uint32_t& word);

// Never returns until the word is taken; not recursive. A free word costs one swap here,
// without a call.
inline void AcquireSpinWord(uint32_t& word)
{
    if (!TryAcquireSpinWord(word))
        AcquireSpinWordSlow(word);
}

inline void ReleaseSpinWord(uint32_t& word)
{
    std::atomic_ref<uint32_t>(word).store(0, std::memory_order_release);
}

inline bool IsSpinWordTaken(uint32_t& word)
{
    return std::atomic_ref<uint32_t>(word).load(std::memory_order_acquire) != 0;
}

class SpinWordGuard
{
public:
    explicit SpinWordGuard(uint32_t& word) : m_rWord(word) { AcquireSpinWord(word); }
    ~SpinWordGuard() { ReleaseSpinWord(m_rWord); }
    SpinWordGuard(const SpinWordGuard&) = delete;
    SpinWordGuard& operator=(const SpinWordGuard&) = delete;

private:
    uint32_t& m_rWord;
};

// The calling thread's id, never 0.
uint32_t CurrentThreadId();

} // namespace Events
