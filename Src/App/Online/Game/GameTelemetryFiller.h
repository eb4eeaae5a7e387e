#pragma once
// The filler of the client object's game-telemetry face: installed by the application's
// constructor for the program's whole life, so the client object's listeners reach the game
// telemetry of this library.
namespace OnlineGame
{
void InstallGameTelemetry();
void UninstallGameTelemetry();
} // namespace OnlineGame
