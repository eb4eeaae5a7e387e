/*
 * Looks a map size up in a configuration tree and keeps the one size in use in a single atomic
 * word. The lookup changes nothing: its answer takes effect only once it is handed to
 * SetSampleMapSize, and GetSampleMapSize then unpacks it for whoever asks.
 */
#include "SampleMapSize.h"

#include <atomic>

#include "DataVariant/Data_TypedVariantMap.h"
#include "GameCore/GameCore_Hash.h"
#include "GameCore/Sample/SampleStats.h"

namespace GameCoreSample
{
namespace
{
constexpr uint32_t kMapRootKey = GameCore::MakeHashConstexpr("MAP_ROOT");
constexpr uint32_t kMapSizeKey = GameCore::MakeHashConstexpr("MAP_SIZE");

// Both halves in one word, so a reader on another thread never sees half of a change.
std::atomic<uint64_t> g_Size{(uint64_t(uint32_t(kDefaultMapWidth)) << 32) | uint32_t(kDefaultMapHeight)};

// Null at either step answers null. The container's kind is tested before the cast, because a
// static_cast to the map class would not notice another kind.
const Data::TypedVariantMap* MapOf(const Data::TypedVariantMap* root)
{
    const Data::TypedVariant* cell = root ? root->Find(kMapRootKey) : nullptr;
    const Data::VariantContainer* container = cell ? cell->m_Value.GetContainer() : nullptr;
    if (!container || container->GetKind() != Data::vck_TypedVariantMap)
        return nullptr;
    return static_cast<const Data::TypedVariantMap*>(container);
}
} // namespace

SampleMapSize MapSizeOfConfiguration(const Data::TypedVariantMap* root)
{
    const Data::TypedVariantMap* map = MapOf(root);
    const Data::TypedVariant* cell = map ? map->Find(kMapSizeKey) : nullptr;
    // The set-up stores the hash unsigned, its setter signed.
    if (cell && !cell->m_Value.IsArray() && (cell->m_eType == Data::dvt_UInt32 || cell->m_eType == Data::dvt_Int32))
        for (const SampleMapSizeRow& row : kSampleMapSizes)
            if (GameCore::MakeHashConstexpr(row.name) == cell->m_Value.m_Payload.m_uiValue)
                return {row.width, row.height};
    // Reached for a null root, a missing key, an array, a value of another type and a hash no row
    // has.
    return {kDefaultMapWidth, kDefaultMapHeight};
}

SampleMapSize GetSampleMapSize()
{
    const uint64_t word = g_Size.load(std::memory_order_acquire);
    return {static_cast<int32_t>(word >> 32), static_cast<int32_t>(word & 0xFFFFFFFFu)};
}

void SetSampleMapSize(SampleMapSize size)
{
    // The height goes through uint32_t first: widened with its sign, a negative one would set
    // every bit of the width's half.
    g_Size.store((uint64_t(uint32_t(size.width)) << 32) | uint32_t(size.height), std::memory_order_release);
}
} // namespace GameCoreSample
