#pragma once
// One wonder as its construction sequence shows it. It owns the wonder's model vis, its decals
// and terrain blocker, an optional fog-of-war representation and the camera path of the
// reveal. Outside the reveal it shows the wonder at a build progress (its meshes' visibility is
// the reveal animation's at that share of the duration) in an asset state, and fades between
// the model and the fog-of-war form; during the reveal it plays the animation, samples the
// camera and sweeps the hour. Visibility is double-buffered by frame parity so that only
// changes post messages. Used by one thread at a time (the world-view update); moves hand
// every owned resource to the destination and leave the source owning nothing.
#include "Graphics/Scene/CameraAnimation.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieAsset.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieServices.h"

#include <cstdint>
#include <vector>

struct ValueCurve;

namespace WonderMovies
{
enum WonderMovieFlags : uint8_t
{
    kFinished = 0x01,
    kPlaying = 0x02,
    kModelMayShow = 0x04,
    kStateChanged = 0x08,
    kDisplayModeChanged = 0x10,
    kProgressChanged = 0x20,
    kInstanceParam = 0x40,
    kOwnerBit = 0x80, // the list's own; moves leave it where it is
};

enum WonderAssetState : uint32_t
{
    kWorked = 1,
    kConstruction = 2,
    kRuined = 4,
};

enum WonderDisplayMode : uint32_t
{
    kShowNothing = 0,
    kShowFogOfWar = 1,
    kShowModel = 2,
};

struct WonderMovieFade
{
    float value = 0.0f;
    float duration = 1.0f;
    float delay = 0.0f;
};

class WonderMovie
{
public:
    static constexpr float kNoonHour = 12.0f;
    static constexpr float kLongestFade = 10.0f;
    static constexpr uint32_t kNoTrack = 0xFFFFFFFFu;

    struct MeshRange
    {
        uint32_t first = 0;
        uint32_t count = 0; // 0: no tracks, always visible
    };
    struct Attachment
    {
        uint32_t track = kNoTrack; // the bone binding it hangs on, across all meshes
        uint32_t instance = 0;
        float transform[16];
        uint32_t model = 0;
        const void* asset = nullptr;
        WonderMovieAttachmentAsset own; // how its asset draws
    };

    WonderMovie() = default;
    ~WonderMovie();
    WonderMovie(const WonderMovie&) = delete;
    WonderMovie& operator=(const WonderMovie&) = delete;
    WonderMovie(WonderMovie&& source) noexcept;
    WonderMovie& operator=(WonderMovie&& source) noexcept;

    // Builds the sequence; nothing when the asset has no models. The caller then sets the
    // definition's tint, curves, lighting, limits and time-lapse values.
    void Init(uint32_t worker, const WonderMovieAsset* asset, uint64_t plotKey, const float placement[16],
              const WonderMovieSystems& systems, const std::vector<WonderMovieAttachment>& attachments);
    // Destroys both vises, removes the decals and blocker, and forgets everything.
    void Reset(uint32_t worker);
    // False without a model vis; otherwise plays from time 0.
    bool StartReveal(uint32_t worker);
    void EndReveal();
    void Update(uint32_t worker, float frameSeconds, float time, bool force);

    void SetDisplayMode(uint32_t mode, float fadeSeconds, float delaySeconds);
    void SetProgressLimits(int32_t minimum, int32_t maximum, int32_t unitHidden);
    void GetProgressLimits(int32_t& minimum, int32_t& maximum, int32_t& unitHidden) const;
    void SetTint(uint32_t worker, float red, float green, float blue);
    void SetGameTime(uint32_t worker, double time);
    void SetInstanceParam(uint32_t worker, bool flag);
    // Set by the world view; each marks the change for the next update.
    void SetAssetState(uint32_t state);
    void SetProgress(int32_t percent);
    void SetModelMayShow(bool show);
    void SetCurves(const ValueCurve* fov, const ValueCurve* timeOfDay)
    {
        m_pFovCurve = fov;
        m_pTimeOfDayCurve = timeOfDay;
    }
    void SetRotation(float radians) { m_fRotation = radians; }
    void SetKeys(uint64_t wonderKey, uint32_t definitionId, uint32_t timeOfDayLighting)
    {
        m_WonderKey = wonderKey;
        m_DefinitionId = definitionId;
        m_TimeOfDayLighting = timeOfDayLighting;
    }
    void SetTimeLapse(const float scales[4], float rampDown, bool useRandom);

    // ---- read back ----
    bool IsPlaying() const { return (m_Flags & kPlaying) != 0; }
    bool IsFinished() const { return (m_Flags & kFinished) != 0; }
    uint8_t GetFlags() const { return m_Flags; }
    float GetHour() const { return m_fHour; }
    float GetTime() const { return m_fTime; }
    float GetDuration() const { return m_fDuration; }
    uint32_t GetVisibleMeshCount() const { return m_VisibleMeshCount; }
    uint32_t GetAssetState() const { return m_AssetState; }
    uint32_t GetDisplayMode() const { return m_DisplayMode; }
    int32_t GetProgress() const { return m_Progress; }
    uint64_t GetPlotKey() const { return m_PlotKey; }
    uint64_t GetWonderKey() const { return m_WonderKey; }
    uint32_t GetDefinitionId() const { return m_DefinitionId; }
    uint32_t GetTimeOfDayLighting() const { return m_TimeOfDayLighting; }
    WonderVisId GetModelVis() const { return m_ModelVis; }
    WonderVisId GetFogVis() const { return m_FogVis; }
    uint32_t GetDecalHandle() const { return m_DecalHandle; }
    uint64_t GetBlockerHandle() const { return m_BlockerHandle; }
    bool HoldsRoadPoints() const { return m_bRoadPoints; }
    const Graphics::CameraAnimation& GetCamera() const { return m_Camera; }
    const WonderMovieFade& GetModelFade() const { return m_ModelFade; }
    const WonderMovieFade& GetFogFade() const { return m_FogFade; }
    const std::vector<MeshRange>& GetMeshRanges() const { return m_MeshRanges; }
    const std::vector<Attachment>& GetAttachments() const { return m_Attachments; }
    size_t GetTrackCount() const { return m_Tracks.size(); }
    const float* GetPosition() const { return m_Position; }
    const float* GetTimeLapseScales() const { return m_TimeLapseScales; } // water, wave, effects, model
    float GetTimeLapseRampDown() const { return m_fTimeLapseRampDown; }
    bool GetTimeLapseRandom() const { return m_bTimeLapseRandom; }
    bool ModelMayShow() const { return (m_Flags & kModelMayShow) != 0; }

private:
    void Clear(uint8_t keptFlags);
    void BuildTracks();
    void EvaluateVisibility(float time);
    void PushVisibility(uint32_t worker, bool force);
    void PushDecals(uint32_t worker, bool force); // the decal service takes no worker
    void ApplyPending(uint32_t worker);
    void ApplyAnimationState(uint32_t worker, uint32_t stateHash);
    void StepFades(uint32_t worker, float dt);
    void CreateFogRepresentation(uint32_t worker);
    void OffsetMatrix(float out[16]) const;
    bool Bit(uint32_t track, uint32_t parity) const;
    // Visible and changed of some of a mesh range's bindings (all of them when `bindings` is null).
    void SubmeshState(const MeshRange& range, const uint32_t* bindings, size_t count, bool& visible,
                      bool& changed) const;
    uint32_t Parity() const { return m_FrameCounter & 1u; }

    WonderVisId m_ModelVis = 0;
    WonderVisId m_FogVis = 0;
    Graphics::CameraAnimation m_Camera;
    std::vector<MeshRange> m_MeshRanges; // the models' meshes, then the decal models'
    std::vector<const ModelKit::CurveTrack*> m_Tracks;
    std::vector<uint32_t> m_Bits; // bit 2i + parity: track i in frames of that parity
    WonderMovieSystems m_Systems;
    const WonderMovieAsset* m_pAsset = nullptr;
    const ValueCurve* m_pFovCurve = nullptr;
    const ValueCurve* m_pTimeOfDayCurve = nullptr;
    uint32_t m_DecalHandle = 0;
    uint64_t m_BlockerHandle = 0;
    bool m_bRoadPoints = false; // its plot holds its road connection points
    std::vector<Attachment> m_Attachments;
    float m_Placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m_Position[3] = {0, 0, 0};
    uint64_t m_PlotKey = 0;
    uint64_t m_WonderKey = 0;
    MeshRange m_ModelMeshes;
    MeshRange m_DecalMeshes;
    uint32_t m_FrameCounter = 0;
    uint32_t m_DefinitionId = 0;
    uint32_t m_ModelCount = 0;
    uint32_t m_DecalModelCount = 0;
    uint32_t m_TimeOfDayLighting = 0;
    int32_t m_MinVisualProgress = 0;
    int32_t m_MaxVisualProgress = 0;
    int32_t m_UnitHiddenThreshold = 0;
    uint32_t m_VisibleMeshCount = 0;
    uint32_t m_AssetState = kConstruction;
    uint32_t m_DisplayMode = kShowNothing;
    int32_t m_Progress = 0;
    float m_fTime = 0.0f;
    float m_fDuration = 0.0f;
    float m_fHour = kNoonHour;
    float m_fRotation = 0.0f;
    float m_TimeLapseScales[4] = {0, 0, 0, 0};
    float m_fTimeLapseRampDown = 0.0f;
    bool m_bTimeLapseRandom = false;
    WonderMovieFade m_ModelFade;
    WonderMovieFade m_FogFade;
    uint8_t m_Flags = kFinished;
};
} // namespace WonderMovies
