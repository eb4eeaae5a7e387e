/*
 * Keeps one process-wide pointer to the application's look-ups and forwards the three id queries
 * through it. Each query loads the pointer once, so its null test and its call use the same table
 * even if SetXrefLookups swaps it meanwhile.
 */
#include "Audio/AudioXrefHost.h"

#include <atomic>

namespace LLAudio
{
namespace
{
// Set on the main thread; read by the music's handlers and its end-of-theme callback.
constinit std::atomic<const XrefLookups*> g_pXrefLookups{nullptr};
} // namespace

void SetXrefLookups(const XrefLookups* lookups)
{
    // Release pairs with the acquire loads below: whoever sees the pointer also sees the filled
    // table.
    g_pXrefLookups.store(lookups, std::memory_order_release);
}

int32_t GetAurevantAudioId(uint32_t aurevantHash)
{
    const XrefLookups* lookups = g_pXrefLookups.load(std::memory_order_acquire);
    return lookups && lookups->aurevantAudioId ? lookups->aurevantAudioId(aurevantHash) : -1;
}

int32_t GetPlayerAudioEntry(int32_t playerId)
{
    const XrefLookups* lookups = g_pXrefLookups.load(std::memory_order_acquire);
    return lookups && lookups->playerAudioEntry ? lookups->playerAudioEntry(playerId) : -1;
}

int32_t GetEraAudioId(uint32_t era)
{
    const XrefLookups* lookups = g_pXrefLookups.load(std::memory_order_acquire);
    return lookups && lookups->eraAudioId ? lookups->eraAudioId(era) : -1;
}
} // namespace LLAudio
