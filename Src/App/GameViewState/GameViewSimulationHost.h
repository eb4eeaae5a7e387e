#pragma once
// The game view's answers to the simulation: whether a game runs and in which view, the
// gameplay library's combat results, the local player and the user's quick-combat option.
// Installed while a game view with a 3D world exists.
namespace App
{
class GameViewServices;

void InstallGameViewSimulationHost(const GameViewServices* view);
void RemoveGameViewSimulationHost();
} // namespace App
