// The unit stage of the map miner's update against a plain walk over tables of the same shape
// that calls a no-op position query for each moving unit. Run by hand in a Release build:
// App_Bench --benchmark_filter=AudioMiner
//   AudioMiner_UnitStage (64 players x 40 units, 200 moving, every visual a little further each
//   frame) should cost at most 2x AudioMiner_PlainWalk.
#include <benchmark/benchmark.h>

#include "App/Audio/AudioMiner.h"
#include "App/Audio/AudioMinerState.h"
#include "App/Tests/Audio/AudioTestGame.h"
#include "Graphics/WorldView/WorldView.h"
#include "Platform/TextHash.h"

#include <cstring>
#include <map>

namespace
{
constexpr int32_t kPlayers = 64;
constexpr int32_t kUnitsPerPlayer = 40;
constexpr int32_t kMoving = 200;

float g_fStep = 0.0f;

bool MovingVisual(ZhqVector3& out, uint64_t componentId)
{
    out = {float(componentId & 0xFFu) + g_fStep, 10.0f, 0.0f};
    return true;
}

bool NoOpPosition(ZhqVector3& out, uint64_t)
{
    out = {0.0f, 0.0f, 0.0f};
    return true;
}

void SetUpGame()
{
    AudioTestGame::Reset(80, 50, true);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 80; ++x)
            AudioTestGame::Get().terrains[{x, y}] = GameCore::MakeHash(x % 2 ? "TERRAIN_DESERT" : "TERRAIN_GRASS");
    AudioXrefTest::Configure(AudioMiner::GetXrefConsumer(), AudioTestGame::ArtDocuments());
    AudioMiner::OnGameStart();
    int32_t moving = 0;
    for (int16_t player = 0; player < kPlayers; ++player)
        for (int32_t id = 0; id < kUnitsPerPlayer; ++id)
        {
            uint8_t record[144] = {};
            const uint64_t key = AudioTestGame::UnitKey(player, id);
            const int32_t plot[2] = {(player + id) % 80, id % 50};
            std::memcpy(record + 8, &key, 8);
            std::memcpy(record + 16, plot, 8);
            AudioMiner::AddUnit(record, static_cast<int32_t>(Platform::HashString("UNIT_WARRIOR")));
            if ((player * kUnitsPerPlayer + id) % (kPlayers * kUnitsPerPlayer / kMoving) == 0 && moving < kMoving)
            {
                AudioMiner::SetUnitMoving(player, id, key, true);
                ++moving;
            }
        }
    AudioMiner::Update(); // places the newborn units and runs the first recompute
}

void AudioMiner_UnitStage(benchmark::State& state)
{
    AudioMiner::Test::SetUnitPositionQuery(&MovingVisual);
    SetUpGame();
    for (auto _ : state)
    {
        g_fStep += 1.0f;
        AudioMiner::Update();
    }
    AudioMiner::OnGameStart();
    AudioMiner::Test::SetUnitPositionQuery(nullptr);
    GameAudio::ClearGameQueries();
}
BENCHMARK(AudioMiner_UnitStage);

// Tables of the miner's shape: one ordered map per player of records of the same size.
void AudioMiner_PlainWalk(benchmark::State& state)
{
    std::map<int32_t, AudioMiner::Detail::UnitRecord> tables[kPlayers];
    int32_t moving = 0;
    for (int32_t player = 0; player < kPlayers; ++player)
        for (int32_t id = 0; id < kUnitsPerPlayer; ++id)
        {
            AudioMiner::Detail::UnitRecord& record = tables[player][id];
            record.moving =
                (player * kUnitsPerPlayer + id) % (kPlayers * kUnitsPerPlayer / kMoving) == 0 && moving++ < kMoving;
            record.componentId = AudioTestGame::UnitKey(int16_t(player), id);
        }
    bool (*volatile query)(ZhqVector3&, uint64_t) = &NoOpPosition;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (auto& table : tables)
            for (auto& [id, record] : table)
                if (record.moving)
                {
                    ZhqVector3 position;
                    query(position, record.componentId);
                    sum += position.x;
                }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(AudioMiner_PlainWalk);
} // namespace
