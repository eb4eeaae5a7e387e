#pragma once
// The art consumer and listener of a game-view system that reads no art yet: each such system
// registers its own objects under its names, as it will once built; configuring and notifying
// do nothing meanwhile.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"

class StandInArtDefConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet&) override {}
    // Game-view systems load their art only while a game is loaded.
    bool LoadsOnlyInGame() const override { return true; }
};

class StandInArtDefListener final : public IArtDefListener
{
public:
    void OnArtDefsChanged(uint32_t) override {}
};
