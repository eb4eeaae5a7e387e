#pragma once
// The map lenses: a catalogue of named layer sets read from the "Lenses" art, the current
// lens, the layers the player toggled, and per layer the plots last sent to it. It draws
// nothing: every change is a serial lens record, delivered to the views at the next publish.
// Main thread; every operation does nothing (queries answer false) while disabled.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "App/GameCoreSupport/UI/LensHexLists.h"
#include "Graphics/ArtDefs/ArtDefInterfaces.h"

class ArtDefManager;

namespace App
{
struct LensDefinition
{
    uint32_t id;
    uint64_t activeLayers;
    uint64_t permittedLayers;
};

struct LensLayerState
{
    uint8_t layer;
    bool clearWhole;
    std::vector<PlotKey> storedPlots;
};

class LensManager final : public IArtDefConsumer
{
public:
    LensManager();
    ~LensManager() override;
    LensManager(const LensManager&) = delete;
    LensManager& operator=(const LensManager&) = delete;

    // Rebuilds the catalogue from the "Lenses" art; art without lenses or layers keeps the old
    // one. Off the main thread (a load job) the new catalogue waits for ApplyPendingConfigure.
    void Configure(AssetObjects::ArtDefSet& lenses) override;
    // Becomes the art consumer "Lenses": each load of it configures this manager. The
    // destructor drops the registration, so no load reaches a replaced manager.
    void RegisterArtDefConsumer(ArtDefManager& art);
    // A load of "Lenses" issued off the main thread, applied now (main thread).
    void ApplyPendingConfigure();
    void Enable();
    void Disable();
    bool IsEnabled() const { return (m_uFlags & kEnabled) != 0; }

    void SetActive(const char* name);
    void ToggleLayerOn(uint8_t layer);
    void ToggleLayerOff(uint8_t layer);
    bool IsLayerOn(uint8_t layer) const;
    bool IsLayerTogglable(uint8_t layer) const;
    bool IsLensActive(const char* name) const;
    bool IsPlayerLensSetToActive() const;

    void ClearHex(uint8_t layer, PlotKey plot);
    void ClearHexes(uint8_t layer, const int32_t* plotIndices, size_t count);
    void ClearLayerHexes(uint8_t layer);
    void FocusHex(uint8_t layer, PlotKey plot, uint32_t styleHash);
    void UnFocusHex(uint8_t layer, PlotKey plot, uint32_t styleHash);
    void SetLayerHexesPath(uint8_t layer, int32_t owner, const int32_t* plotIndices, size_t plotCount,
                           const HexListEntry* entries, size_t entryCount, uint32_t styleHash, int32_t colour);
    void SetLayerHexesArea(uint8_t layer, int32_t owner, const int32_t* plotIndices, size_t plotCount,
                           const HexListEntry* entries, size_t entryCount, uint32_t styleHash, int32_t colour);
    void SetDistrictBonus(PlotKey plot, uint32_t iconHash);
    void SetAdjacencyBonus(PlotKey plot, uint32_t iconHash, int32_t direction, uint32_t arrowKind);

    const std::vector<LensDefinition>& GetCatalogue() const { return m_Catalogue; }
    // The layer's state, or null when the layer was never touched.
    const LensLayerState* FindLayerState(uint8_t layer) const;
    uint64_t GetToggledLayers() const { return m_DefaultLens.activeLayers; }
    bool IsListening() const { return m_bListening; }

    // Layers that lens switching looks at: 0 to 53.
    static constexpr uint8_t kLastSwitchedLayer = 53;

private:
    static constexpr uint32_t kEnabled = 1;
    static constexpr size_t kDefaultLens = SIZE_MAX;

    // The current lens, or null when its catalogue position is gone after a reconfigure.
    const LensDefinition* CurrentLens() const;
    uint64_t& Toggled() { return m_DefaultLens.activeLayers; }
    LensLayerState& LayerState(uint8_t layer);
    uint32_t StyleFor(uint8_t layer, uint32_t styleHash) const;
    void SetLayerHexes(uint32_t eventId, uint8_t layer, int32_t owner, const int32_t* plotIndices, size_t plotCount,
                       const HexListEntry* entries, size_t entryCount, uint32_t styleHash, int32_t colour);
    void PostFocus(uint32_t eventId, uint8_t layer, PlotKey plot, uint32_t styleHash);
    void OnSystemUpdateUI(const void* record);

    // The toggled layers are the default lens's active layers: one word serves as both, so
    // toggling under the default lens changes what it shows.
    LensDefinition m_DefaultLens{};
    std::vector<LensDefinition> m_Catalogue;
    std::vector<LensLayerState> m_LayerStates;
    // A catalogue position rather than a reference, so a reconfigure never leaves it dangling.
    size_t m_uCurrent = kDefaultLens;
    uint32_t m_uFlags = 0;
    bool m_bListening = false;
    bool m_bArtRegistered = false;
    std::atomic<bool> m_bConfigurePending{false};
    std::mutex m_PendingLock;
    std::vector<LensDefinition> m_PendingCatalogue;
};

// A lens record's layer as a mask bit: layer numbers wrap at 64.
constexpr uint64_t LayerBit(uint8_t layer)
{
    return uint64_t(1) << (layer % 64);
}
// Plot index to plot key through the map's width.
PlotKey PlotKeyOfIndex(int32_t plotIndex);
} // namespace App
