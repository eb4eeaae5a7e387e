#pragma once
// What stands on the sample's map besides its cities and revealed plots: the units where they
// stand and the standing messages the game sent (routes, resources, buildings, the units'
// visibility). A game saves them after its cities as one record; a loaded game takes them back
// and tells the host of them itself instead of playing the message fixture again, so nothing is
// founded, laid or moved twice. A save without the record (an older one) still loads.
#include <cstdint>
#include <mutex>
#include <vector>

#include "MessagePlayer.h"

namespace GameCore
{
class IHostServices;
class IStateInput;
class IStateOutput;
} // namespace GameCore

namespace GameCoreSample
{
struct SavedWorld
{
    std::vector<UnitPlotNote> units;
    std::vector<StandingMessage> messages;
};

class SampleWorld
{
public:
    // Larger records are refused as damaged.
    static constexpr uint32_t kMaxUnits = 1024;
    static constexpr uint32_t kMaxMessages = 1u << 16;

    void Clear();
    // The message player's standing observer.
    static void OnStanding(void* world, const StandingMessage& message);

    // The record of the units given (those on the map) and the kept messages; a unit's
    // visibility is kept only while the unit stands.
    bool WriteRecord(GameCore::IStateOutput* output, const std::vector<UnitPlotNote>& units) const;
    // 1: a record was read into saved (the world is unchanged); 0: no record; -1: damaged.
    static int32_t ReadRecord(GameCore::IStateInput* input, SavedWorld& saved);
    // Keeps the saved messages, as if sent.
    void Restore(const SavedWorld& saved);
    // Tells the host what was saved: the routes, resources and buildings (each route laid for
    // the plots' queries first), then each unit at its plot, then the units' visibility (the
    // local player's own units visible to it where no visibility was kept).
    static void Report(GameCore::IHostServices* host, const SavedWorld& saved, int32_t localPlayer);

private:
    mutable std::mutex m_Lock;
    std::vector<StandingMessage> m_Messages;
};
} // namespace GameCoreSample
