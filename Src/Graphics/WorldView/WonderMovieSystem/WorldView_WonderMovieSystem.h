#pragma once
// The world view's wonder movies: one sequence per wonder plot, built from the "WonderMovie"
// art and faced by its plot's coast or river sides; build progress, state and visibility pass
// on to it; one movie at a time moves into the reveal slot and back to the end of the list when
// its reveal ends; the movie clocks advance every frame (slowed while a reveal ramps down); and
// "Profile.csv" gets the visible wonder-mesh count in a frame where a movie's progress changed.
// Main thread only.
#include "Graphics/WorldView/WonderMovieSystem/WonderMovie.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieList.h"
#include "Types/Math/TinyMT.h"

#include <cstdint>
#include <memory>

namespace BLP
{
struct PackageEntryRef;
}
class AssetLibrary;

namespace WonderMovies
{
class WonderMovieArtData;
struct WonderMovieDef;

// Hex axes and origin of the map: point = q A + r B - (q + r) C + D.
struct WonderMapTransforms
{
    float a[3] = {1, 0, 0};
    float b[3] = {0, 1, 0};
    float c[3] = {0, 0, 0};
    float d[3] = {0, 0, 0};
};

// What the system reads and marks of the world view.
struct WonderMovieWorld
{
    void* context = nullptr;
    int32_t width = 0; // of the plot grid
    int32_t height = 0;
    // The plot's flag word of the terrain plot grid: coast sides in bits 12-17, river sides in
    // bits 0-5, the coast's kind in bits 24-25. Null: no plot grid.
    uint32_t (*plotFlags)(void* context, int32_t x, int32_t y) = nullptr;
    // Marks the hex (q, r) for terrain flattening. Null: no flattening grid.
    void (*markFlattened)(void* context, int32_t q, int32_t r) = nullptr;
    // The sequence's description of a wonder-movie entry; null when it has none.
    const WonderMovieAsset* (*describe)(void* context, const BLP::PackageEntryRef* entry) = nullptr;
};

class WonderMovieSystem
{
public:
    struct Clock
    {
        double total = 0.0;
        float step = 0.0f;
    };

    WonderMovieSystem() = default;
    WonderMovieSystem(const WonderMovieSystem&) = delete;
    WonderMovieSystem& operator=(const WonderMovieSystem&) = delete;

    void Load(const WonderMovieArtData* art, const WonderMovieSystems& systems, const WonderMovieWorld& world);
    // The wonder-movie model library under the asset-class name "WonderMovie", so the packages
    // the art names fill it; without it every entry of a real game's art is refused.
    void RegisterAssetClass(AssetLibrary* library);
    void UnregisterAssetClass();
    void Create(const WonderMapTransforms& map);
    // Releases every movie (reveal slot included) and forgets what Load and Create gave.
    void Shutdown(uint32_t worker);

    void AddWonder(uint32_t worker, uint64_t owner, uint64_t plotKey, uint32_t buildingHash, bool plotFlag);
    void RemoveWonder(uint32_t worker, uint64_t plotKey);
    void GetProgressSteps(uint64_t plotKey, int32_t& minimum, int32_t& maximum, int32_t& unitHidden) const;
    void SetBuildProgress(uint64_t plotKey, int32_t progress);
    void SetBuildState(uint64_t plotKey, uint32_t state);
    void SetCombatVisibility(uint64_t plotKey, bool visible);
    void SetVisibility(uint64_t plotKey, uint32_t kind, float fadeIn, float fadeOut);
    void SetAllVisibility(uint32_t kind);

    bool BeginReveal(uint32_t worker, uint64_t plotKey, int32_t revealValue);
    void EndReveal();
    // After the art was configured again: every movie re-initialised in place.
    void OnArtChanged(uint32_t worker);
    void Update(uint32_t worker, float frameSeconds, double worldTime, uint32_t turn);

    // ---- read back ----
    // The listed movie of the plot, or null.
    WonderMovie* FindMovie(uint64_t plotKey);
    const WonderMovie* GetRevealMovie() const { return m_bRevealing ? &m_Reveal.movie : nullptr; }
    int32_t GetRevealValue() const { return m_RevealValue; }
    uint32_t GetMovieCount() const { return m_Movies.Count(); }
    const WonderMovie& GetMovie(uint32_t index) const { return m_Movies[index].movie; }
    float GetAngle(uint32_t index) const { return m_Movies[index].angle; }
    const Clock& GetClock(uint32_t index) const { return m_Clocks[index]; }
    // The facing of a wonder on the plot, in radians.
    float ChooseOrientation(uint64_t plotKey, uint32_t buildingHash) const;

    static constexpr uint32_t kClockCount = 5;

private:
    // A movie with what the system keeps to rebuild it.
    struct Listed
    {
        WonderMovie movie;
        uint64_t plotKey = 0;
        uint64_t owner = 0;
        uint32_t buildingHash = 0;
        float angle = 0.0f;
        bool plotFlag = false;
        bool flattens = false; // kept: the definition goes with the next art configuration
        Listed() = default;
        Listed(Listed&&) noexcept = default;
        Listed& operator=(Listed&&) noexcept = default;
    };

    bool InitMovie(uint32_t worker, Listed& listed);
    void ReleaseMovie(uint32_t worker, Listed& listed);
    void MarkFlattened(const Listed& listed) const;
    int32_t FindIndex(uint64_t plotKey) const;
    void AdvanceClocks(float dt);

    const WonderMovieArtData* m_pArt = nullptr;
    AssetLibrary* m_pLibrary = nullptr; // registered under "WonderMovie"
    WonderMovieSystems m_Systems;
    WonderMovieWorld m_World;
    WonderMapTransforms m_Map;
    Listed m_Reveal;
    bool m_bRevealing = false;
    Types::BlockList<Listed, 7> m_Movies;
    int32_t m_RevealValue = 0;
    Clock m_Clocks[kClockCount];
    std::unique_ptr<Math::TinyMT> m_pRandom;
};
} // namespace WonderMovies
