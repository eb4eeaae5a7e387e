#pragma once
class ArtDefManager;

// Stand-in for the in-game UI controller, replaced by the app UI layer: it counts its frame
// updates and records its game begin and end in Platform::StandInTrace.
namespace App
{
namespace InGameUIController
{
void BeginGame();
void Update(float seconds);
void EndGame();
int GetUpdateCountForTests();
// Registers the UI layer's "Lenses".
void RegisterArtDefConsumers(ArtDefManager& manager);
} // namespace InGameUIController
} // namespace App
