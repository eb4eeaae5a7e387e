#pragma once
// Single game events as telemetry records: eight game-core events and the tutorial-level
// option, each read from its payload and the game, queued for the send path (which decides
// under the active ruleset whether and where each leaves).
namespace OnlineGame
{
enum class GameEvent
{
    BuildingComplete,
    CivicBoost,
    TechBoost,
    GovernmentChanged,
    PantheonFounded,
    ReligionFounded,
    UnitFormation,
    UnitPromoted,
};

// Reads the game-core payload of that event and queues its record; anything missing (the
// game, the player, a unit or city, a name) or a condition not met queues nothing.
void SendGameEvent(GameEvent event, const void* payload);
// The "User" record of the option "HasChosenTutorialLevel"; other options queue nothing.
void SendOptionChanged(const void* payload);
} // namespace OnlineGame
