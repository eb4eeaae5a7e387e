#pragma once
// The "Wave" art consumer: reads the "WaveSettings" collection into wave settings entries and
// hands them to the wave system, which takes them on the world view's thread at its next
// update (art is configured on job workers while the waves may be drawn).
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"

namespace AssetObjects
{
class ArtDefCollection;
}

namespace CoastalWaves
{
// One entry per element that names a "WaveMaterial"; texture handles and crest data come
// from the material's package entry (zeros while it does not resolve).
std::vector<WaveSettingsEntry> ReadWaveSettings(const AssetObjects::ArtDefCollection& collection);

class WaveSettingsConsumer final : public IArtDefConsumer
{
public:
    explicit WaveSettingsConsumer(CoastalWaveSystem& waves) : m_Waves(waves) {}
    void Configure(AssetObjects::ArtDefSet& set) override;
    bool LoadsOnlyInGame() const override { return true; }

private:
    CoastalWaveSystem& m_Waves;
};
} // namespace CoastalWaves
