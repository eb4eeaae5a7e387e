/*
 * Holds two atomic pointers to state owned by the current UI manager, so that lower layers can
 * reach it without knowing the manager.
 */
#include "App/GameCoreSupport/Host/GameCoreUIRecord.h"

namespace GameCore
{
namespace
{
constinit std::atomic<std::atomic<uint8_t>*> s_pFlags{nullptr};
constinit std::atomic<Data::VariantParameters*> s_pGameParameters{nullptr};
} // namespace

void GameCoreUIRecord::Set(std::atomic<uint8_t>* flags, Data::VariantParameters* gameParameters)
{
    // The release store pairs with the acquire loads below: a reader that gets the pointer also
    // sees what was written to the object before it was published.
    s_pFlags.store(flags, std::memory_order_release);
    s_pGameParameters.store(gameParameters, std::memory_order_release);
}

void GameCoreUIRecord::SetFlags(uint8_t bits)
{
    if (std::atomic<uint8_t>* flags = s_pFlags.load(std::memory_order_acquire))
        flags->fetch_or(bits, std::memory_order_acq_rel);
}

void GameCoreUIRecord::ClearFlags(uint8_t bits)
{
    // ClearFlags(0x80) on 0xC0 keeps 0x40.
    if (std::atomic<uint8_t>* flags = s_pFlags.load(std::memory_order_acquire))
        flags->fetch_and(static_cast<uint8_t>(~bits), std::memory_order_acq_rel);
}

Data::VariantParameters* GameCoreUIRecord::GetGameParameters()
{
    return s_pGameParameters.load(std::memory_order_acquire);
}
} // namespace GameCore
