#pragma once
// Stand-ins for the store statistics object and the store controller's input wrapper,
// replaced by the store libraries. Each call is appended to the stand-in trace.
namespace App
{
// Stand-in for the store statistics object (requests the current statistics when built).
class SteamStats
{
public:
    SteamStats();
    ~SteamStats();
};

// Stand-in for the store controller's input wrapper over the input bindings.
class SteamControllerInput
{
public:
    SteamControllerInput();
    ~SteamControllerInput();
    void Update();
};
} // namespace App
