#include "Tamber/Startup/StaticObjects.h"

#include "Tamber/API/AnonymousDOB/AnonymousDOB.h"
#include "Tamber/API/Application/Application.h"
#include "Tamber/API/News/News.h"
#include "Tamber/API/Player/Player.h"
#include "Tamber/API/PlayerStats/PlayerStats.h"
#include "Tamber/API/Storage/StorageAPI.h"
#include "Tamber/API/Strings/Strings.h"
#include "Tamber/Auth/OAuth.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ContainerNode.h"
#include "Tamber/Framework/MapImpl.h"
#include "Tamber/Framework/ObjectPoolAllocator.h"
#include "Tamber/Framework/PoolAllocatorManager.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/TextParser.h"

namespace tamber {
namespace {

// The maps whose node types exist already: their own pools, node sizes as laid down.
using KeyToInt = map<staticstring, int64_t>;
using TextToBool = map<string, bool>;
using TextToKey = map<string, staticstring>;
using KeyToBool = map<staticstring, bool>;
using IdToText = map<int32_t, string>;
using TextToText = map<string, string>;
using TextToStatGroup = map<string, playerstats::Group>;
static_assert(sizeof(KeyToInt::node_t) == 56);
static_assert(sizeof(TextToBool::node_t) == 64);
static_assert(sizeof(TextToKey::node_t) == 80);
static_assert(sizeof(KeyToBool::node_t) == 56);
static_assert(sizeof(IdToText::node_t) == 64);
static_assert(sizeof(TextToText::node_t) == 88);
static_assert(sizeof(TextToStatGroup::node_t) == 328);
static_assert(sizeof(TextParser::TagMap::node_t) == 56);
static_assert(sizeof(TextParser::ColourMap::node_t) == 64);
static_assert(sizeof(TextParser::TokenMap::node_t) == 40);

template <typename Map> LinkedPoolAllocator& NodePoolOf()
{
    return Map::nodePool();
}

// Maps whose value types come with later APIs: a pool of the node size they will have, one
// per row, until the map type exists and its own pool takes the row.
template <int Row, size_t N> class PendingNodePool : public PoolAllocator<N, 16> {
};

template <int Row, size_t N> LinkedPoolAllocator& PendingPool()
{
    return registeredPool<PendingNodePool<Row, N>>();
}

constexpr StaticObjects::MapNodePool kMapNodePools[] = {
    {"staticstring, text-parser tag handler", 56, &NodePoolOf<TextParser::TagMap>},
    {"staticstring, text-parser style colour", 64, &NodePoolOf<TextParser::ColourMap>},
    {"text-parser token type, text-parser token handler", 40, &NodePoolOf<TextParser::TokenMap>},
    {"cachable object pointer, staticstring", 56, &PendingPool<3, 56>},
    {"staticstring, cachable object pointer", 56, &PendingPool<4, 56>},
    {"staticstring, REST token-refresh record", 88, &PendingPool<5, 88>},
    {"string, shared list of string", 168, &PendingPool<6, 168>},
    {"string, bool", 64, &NodePoolOf<TextToBool>},
    {"staticstring, 64-bit integer", 56, &NodePoolOf<KeyToInt>},
    {"string, telemetry event-information pointer", 64, &PendingPool<9, 64>},
    {"string, map of 64-bit integer to vector of priority events", 80, &PendingPool<10, 80>},
    {"string, staticstring", 80, &NodePoolOf<TextToKey>},
    {"64-bit integer, vector of priority events", 72, &PendingPool<12, 72>},
    {"staticstring, bool", 56, &NodePoolOf<KeyToBool>},
    {"32-bit integer, string", 64, &NodePoolOf<IdToText>},
    {"player-statistics group pointer, group tick result", 40, &PendingPool<15, 40>},
    {"player-statistics group pointer, container iterator", 40, &PendingPool<16, 40>},
    {"string, string", 88, &NodePoolOf<TextToText>},
    {"string, player statistic with a double value", 240, &PendingPool<18, 240>},
    {"string, player statistic with a 64-bit integer value", 240, &PendingPool<19, 240>},
    {"string, player-statistics group", 328, &NodePoolOf<TextToStatGroup>},
};

template <typename Api> CriticalSection& LockOf()
{
    return HeapSingleton<Api>::lock();
}

constexpr StaticObjects::SingletonLock kSingletonLocks[] = {
    {"PlayerStats", &LockOf<PlayerStats>}, {"AnonymousDOB", &LockOf<AnonymousDOB>}, {"OAuth", &LockOf<OAuth>},
    {"Strings", &LockOf<Strings>},         {"Application", &LockOf<Application>},   {"News", &LockOf<News>},
    {"Player", &LockOf<Player>},           {"StorageAPI", &LockOf<StorageAPI>},
};

} // namespace

const StaticObjects::MapNodePool* StaticObjects::mapNodePools(uint64_t& count)
{
    count = sizeof(kMapNodePools) / sizeof(kMapNodePools[0]);
    return kMapNodePools;
}

void StaticObjects::registerMapNodePools()
{
    for (const MapNodePool& row : kMapNodePools)
        row.pool();
}

const StaticObjects::SingletonLock* StaticObjects::singletonLocks(uint64_t& count)
{
    count = sizeof(kSingletonLocks) / sizeof(kSingletonLocks[0]);
    return kSingletonLocks;
}

ContainerNode& StaticObjects::placeholderNode()
{
    return Container::placeholder();
}

} // namespace tamber
