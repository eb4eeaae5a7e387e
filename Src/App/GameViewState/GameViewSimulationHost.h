#pragma once
// The game view's answers to the simulation: the player range, the local player, the user's
// quick movement and combat, whether a game runs and in which view, the gameplay library's
// combat results and type hashes. Installed from the game view's set-up until its world view
// goes.
namespace App
{
class GameViewServices;

void InstallGameViewSimulationHost(const GameViewServices* view);
void RemoveGameViewSimulationHost();
} // namespace App
