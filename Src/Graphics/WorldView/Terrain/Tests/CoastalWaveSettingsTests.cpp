/*
 * Writes small wave settings documents as XML text, loads them through the shared art fixture and
 * checks the entries read back, field by field. The two helpers add the colour and reference-list
 * parameters, and the other element builders come from ArtFixtures. The loaded set then goes
 * through the consumer into a wave system, which shows when new settings take effect.
 */
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSettings.h"
#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>

namespace CoastalWaveSettingsTests
{
using namespace ArtFixtures;

// Channels are on a 0 to 255 scale; the reader is expected to turn them into 0 to 1 values.
std::string Rgb(const std::string& name, float r, float g, float b)
{
    return "<Element class=\"AssetObjects::RGBValue\"><m_r>" + std::to_string(r) + "</m_r><m_g>" + std::to_string(g) +
           "</m_g><m_b>" + std::to_string(b) + "</m_b><m_ParamName text=\"" + name + "\"/></Element>";
}

// The members are finished Ref elements joined end to end. The name goes into the attribute
// unescaped, so it must hold no quotes or markup characters.
std::string References(const std::string& name, const std::string& members)
{
    return "<Element class=\"AssetObjects::CollectionValue\"><m_ParamName text=\"" + name +
           "\"/><m_eValueType>ARTDEF_REF</m_eValueType><m_Values>" + members + "</m_Values></Element>";
}
} // namespace CoastalWaveSettingsTests

using namespace CoastalWaveSettingsTests;

TEST(CoastalWaveSettings, ElementsWithAMaterialBecomeEntriesInOrder)
{
    Fixture art;
    art.Blocks().AddMaterial("WaveMaterialA");
    const std::string first =
        Element("Breakers", Entry("WaveMaterial", "WaveMaterialA") + Float("WaveWidth", 12.0f) +
                                Float("WaveLength", 320.0f) + Float("RestartDelayMax", 4.0f) +
                                Float("CrashDistance", 6.0f) + Rgb("WaveColor", 255.0f, 0.0f, 128.0f) +
                                References("SplineTypes", Ref("", "Cliffs", "CliffA") + Ref("", "Cliffs", "CliffB")));
    // Sits between the two valid elements, so keeping it would give three entries and put its
    // width of 99 at index 1, where Calm is expected.
    const std::string noMaterial = Element("Unused", Float("WaveWidth", 99.0f));
    const std::string second = Element("Calm", Entry("WaveMaterial", "WaveMaterialA") + Float("MaxScale", 2.5f));
    const std::string cliffs = Collection("Cliffs", Element("CliffA", "") + Element("CliffB", ""));
    ASSERT_TRUE(art.Load({Document("WaveSettings", Collection("WaveSettings", first + noMaterial + second) + cliffs)}));

    const AssetObjects::ArtDefCollection* collection = art.Set().FindCollection("WaveSettings", "WaveSettings");
    ASSERT_NE(collection, nullptr);
    const std::vector<CoastalWaves::WaveSettingsEntry> entries = CoastalWaves::ReadWaveSettings(*collection);
    ASSERT_EQ(entries.size(), 2u);
    const CoastalWaves::WaveSettingsEntry& e = entries[0];
    EXPECT_FLOAT_EQ(e.waveWidth, 12.0f);
    EXPECT_FLOAT_EQ(e.waveLength, 320.0f);
    EXPECT_FLOAT_EQ(e.restartDelayMax, 4.0f);
    EXPECT_FLOAT_EQ(e.crashDistance, 6.0f);
    EXPECT_FLOAT_EQ(e.cycleTimeMin, 0.0f) << "missing fields are 0";
    EXPECT_FLOAT_EQ(e.color[0], 1.0f);
    EXPECT_FLOAT_EQ(e.color[1], 0.0f);
    // The 2.2 power leaves 0 and 1 unchanged, so only this middle channel proves the curve: 128 /
    // 255 is about 0.502, which becomes about 0.22.
    EXPECT_NEAR(e.color[2], std::pow(128.0f / 255.0f, 2.2f), 1e-6f);
    // Each reference is kept as the hash of its element name, in document order.
    EXPECT_EQ(e.splineTypes, (std::vector<uint32_t>{Platform::HashString("CliffA"), Platform::HashString("CliffB")}));
    // A material of another kind gives no pages or textures.
    EXPECT_EQ(e.crestPagesInUse, 0u);
    EXPECT_EQ(e.atlasTexture, 0);
    EXPECT_EQ(e.crestDelays, nullptr);
    EXPECT_FLOAT_EQ(entries[1].maxScale, 2.5f);
    EXPECT_TRUE(entries[1].splineTypes.empty());

    // The consumer hands them to the waves, which take them at their next update.
    CoastalWaves::CoastalWaveSystem waves;
    CoastalWaves::WaveSettingsConsumer consumer(waves);
    consumer.Configure(art.Set());
    EXPECT_TRUE(waves.GetSettings().empty());
    // A zero time step is enough to apply the pending settings.
    waves.Update(0.0f);
    ASSERT_EQ(waves.GetSettings().size(), 2u);
    EXPECT_FLOAT_EQ(waves.GetSettings()[0].waveWidth, 12.0f);
}
