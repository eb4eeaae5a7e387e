#pragma once
// The "WonderMovie" art: one definition per wonder (its asset, tint, placement rules, progress
// thresholds, curves, time-lapse settings and attachments), the shared field-of-view and
// time-of-day curves, the time-lapse settings and two global values. Everything is re-read by
// each configuration; definitions point into the curve and time-lapse arrays of the same one,
// so sequences built from an older configuration are rebuilt by their owner.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Libraries/ModelDrawSettings.h"
#include "Graphics/Scene/Camera/ValueCurve.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieAsset.h"
#include "Types/ChunkAllocator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AssetObjects
{
class BLPEntryResolver;
}
namespace BLP
{
struct PackageEntryRef;
}
struct AttachmentPointCookData;
class ModelLibrary;

namespace WonderMovies
{
struct WonderMovieCurve
{
    ValueCurve curve;
    uint32_t nameId = 0;
};

struct WonderMovieTimeLapse
{
    float waterScale = 0.0f;
    float waveScale = 0.0f;
    float vfxScale = 0.0f;
    float modelScale = 0.0f;
    float rampDownLength = 0.0f;
    bool useRandom = false;
    uint32_t nameId = 0;
};

struct WonderMovieDef
{
    const WonderMovieCurve* fovCurve = nullptr;
    const WonderMovieCurve* timeOfDayCurve = nullptr;
    const BLP::PackageEntryRef* asset = nullptr; // an entry of the wonder-movie library
    float tint[3] = {1.0f, 1.0f, 1.0f};
    uint32_t nameId = 0;
    uint32_t timeOfDayLighting = 0;
    int32_t minVisualProgress = 10;
    int32_t maxVisualProgress = 90;
    int32_t unitHiddenThreshold = 25;
    bool alignWithCoast = false;
    bool alignWithRiver = false;
    bool flattensTerrain = false;
    std::vector<WonderMovieAttachment> attachments;
    const WonderMovieTimeLapse* timeLapse = nullptr;
};

// Where the art's package entries are looked up.
struct WonderMovieArtSources
{
    // The library the "Asset" entries must belong to (null: any entry is taken, none has
    // attachment points); it compiles the wonders' models with the consumer's draw settings.
    ModelLibrary* library = nullptr;
    // Resolves the attachments' "Asset" entries (null: none resolves).
    AssetObjects::BLPEntryResolver* resolver = nullptr;
};

class WonderMovieArtData final : public IArtDefConsumer, public ModelDrawSettingsHolder
{
public:
    static constexpr const char* kConsumerName = "WonderMovie";

    explicit WonderMovieArtData(const WonderMovieArtSources& sources = {}) : m_Sources(sources) {}
    WonderMovieArtData(const WonderMovieArtData&) = delete;
    WonderMovieArtData& operator=(const WonderMovieArtData&) = delete;

    void SetSources(const WonderMovieArtSources& sources)
    {
        m_Sources = sources;
        ApplyDrawSettings();
    }
    void Configure(AssetObjects::ArtDefSet& set) override;
    bool LoadsOnlyInGame() const override { return true; }

    // The first definition of that name id (the element name's hash), or null.
    const WonderMovieDef* FindDef(uint32_t nameId) const;

    float GetTerrainFlattening() const { return m_fTerrainFlattening; }
    float GetTimeOfDayTransitionDuration() const { return m_fTimeOfDayTransitionDuration; }
    const std::vector<WonderMovieDef>& GetDefs() const { return m_Defs; }
    const std::vector<WonderMovieCurve>& GetFovCurves() const { return m_FovCurves; }
    const std::vector<WonderMovieCurve>& GetTimeOfDayCurves() const { return m_TimeOfDayCurves; }
    const std::vector<WonderMovieTimeLapse>& GetTimeLapses() const { return m_TimeLapses; }

private:
    void ApplyDrawSettings() override;

    float m_fTerrainFlattening = 1.0f;
    float m_fTimeOfDayTransitionDuration = 0.0f;
    Types::ChunkAllocator m_Points;
    std::vector<WonderMovieDef> m_Defs;
    std::vector<WonderMovieCurve> m_FovCurves;
    std::vector<WonderMovieCurve> m_TimeOfDayCurves;
    std::vector<WonderMovieTimeLapse> m_TimeLapses;
    WonderMovieArtSources m_Sources;
};

// The attachments of an asset's attachment points: those whose "Asset" resolves or that are
// road connections, in order.
std::vector<WonderMovieAttachment> ReadWonderMovieAttachments(const AttachmentPointCookData* points, uint32_t count,
                                                              AssetObjects::BLPEntryResolver* resolver);
} // namespace WonderMovies
