/*
 * Keeps the catalogue of map lenses read from art definitions, tracks which lens and toggled
 * layers are in force, and tells the display about changes through serial lens records. A layer
 * shows when the lens or a toggle asks for it and the lens permits it; switching compares that
 * result before and after and posts the differences. Plots sent to a layer are remembered per
 * layer so that they can be cleared later. Enable must come first, since the calls that change
 * layers do nothing while the manager is disabled. Catalogues loaded off the main thread wait
 * under a lock for ApplyPendingConfigure.
 */
#include "App/GameCoreSupport/UI/LensManager.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/UI/LensEventRecords.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "Platform/TextHash.h"
#include "Platform/Thread.h"

namespace App
{
namespace
{
// Layers whose clear is one clear-all record, created with the manager in this order.
constexpr uint8_t kClearWholeLayers[] = {49, 48, 50, 41, 42, 35, 30, 31, 32, 33, 34, 39};
// Sets the low 32 bits, so under the default lens the layers from 32 up are not permitted.
constexpr uint64_t kDefaultPermittedLayers = 0x00000000FFFFFFFFull;
// Layer switching leaves layer 4's plots in place when it turns off.
constexpr uint8_t kKeepPlotsLayer = 4;
// The two bonus setters stamp these layers into their records and remember no plots. Both layers
// are therefore in kClearWholeLayers: a clear by remembered plots would miss the bonuses.
constexpr uint8_t kDistrictBonusLayer = 48;
constexpr uint8_t kAdjacencyBonusLayer = 49;

struct FixedStyle
{
    uint8_t layer;
    const char* name;
};
// StyleFor gives these layers their listed style, whatever hash the caller passes.
constexpr FixedStyle kFixedStyles[] = {
    {38, "ZOC_Hex"},
    {42, "Placement_Dark"},
    {48, "Placement_Valid"},
    {51, "AttackHexHighlight"},
    {52, "PlacementHexHighlight"},
    {53, "MovementHexHighlight"},
};
constexpr size_t kFixedStyleCount = sizeof kFixedStyles / sizeof kFixedStyles[0];

const uint32_t* FixedStyleHashes()
{
    static const struct Hashes
    {
        uint32_t values[kFixedStyleCount];
        Hashes()
        {
            for (size_t i = 0; i < kFixedStyleCount; ++i)
                values[i] = Platform::HashString(kFixedStyles[i].name);
        }
    } hashes;
    return hashes.values;
}

uint32_t NameHash(const char* name)
{
    // A null name gives 0, which is also the id of the default lens.
    return name ? Platform::HashString(name) : 0;
}

// ORs the bits of every layer a mask element names into mask.
void AddLayerMask(const AssetObjects::ArtDefElement& maskOwner, uint64_t& mask)
{
    const AssetObjects::ArtDefCollection* layers = maskOwner.FindChildCollection("LayerMask");
    if (!layers)
        return;
    layers->ForEachElement([&mask](const AssetObjects::ArtDefElement& element) {
        if (const AssetObjects::ArtDefElement* layer = element.m_Fields.GetArtDefReference("LayerRef"))
        {
            const int32_t number = layer->m_Fields.GetInt("LayerNumber", 0);
            // The modulo keeps the shift below 64, as a larger one would be undefined. Number 3
            // sets 0x8, 67 sets the same bit, and -1 sets bit 63.
            mask |= uint64_t(1) << (static_cast<uint32_t>(number) % 64);
        }
    });
}

// The catalogue the art describes; false (nothing built) without lenses or layers.
bool BuildCatalogue(const AssetObjects::ArtDefSet& art, std::vector<LensDefinition>& catalogue)
{
    const AssetObjects::ArtDefCollection* lensElements = FindRootCollection(art, "Lens");
    const AssetObjects::ArtDefCollection* layerElements = FindRootCollection(art, "LensLayers");
    // Checked before the catalogue is cleared, so art without lenses or layers changes nothing.
    if (!lensElements || lensElements->Count() == 0 || !layerElements || layerElements->Count() == 0)
        return false;
    catalogue.clear();
    lensElements->ForEachElement([&catalogue](const AssetObjects::ArtDefElement& element) {
        const uint32_t id = NameHash(element.m_Name.c_str());
        LensDefinition* entry = nullptr;
        // Elements whose names hash alike share one entry and their masks are ORed together:
        // active layer 1 from one and layer 3 from the other give 0xA.
        for (LensDefinition& existing : catalogue)
            if (existing.id == id)
                entry = &existing;
        if (!entry)
            entry = &catalogue.emplace_back(LensDefinition{id, 0, 0});
        const AssetObjects::ArtDefElement* active = element.m_Fields.GetArtDefReference("ActiveLayers");
        const AssetObjects::ArtDefElement* permitted = element.m_Fields.GetArtDefReference("PermissionMask");
        // Ends this element only. Its entry stays in the catalogue with the masks it had, which
        // are 0 for a new one.
        if (!active || !permitted)
            return;
        AddLayerMask(*active, entry->activeLayers);
        AddLayerMask(*permitted, entry->permittedLayers);
    });
    return true;
}

// The layer is written while the reservation is still held; false means that no record could be
// reserved.
bool Post(uint32_t eventId, uint8_t layer)
{
    Events::Reservation<void> reservation = LensEventRecords::Reserve(eventId);
    if (!reservation)
        return false;
    static_cast<SerialEvent::LensLayerData*>(reservation.Get())->m_uLayer = layer;
    return true;
}
} // namespace

// True on the application's main thread, and wherever there is no application (tests).
static bool IsMainThread()
{
    const ApplicationServices* app = ApplicationServices::Get();
    return !app || app->GetMainThreadId() == Platform::GetCurrentThreadId();
}

PlotKey PlotKeyOfIndex(int32_t plotIndex)
{
    PlotKey key{};
    GameCore::PlotIndexToXY(plotIndex, key.m_iX, key.m_iY);
    return key;
}

LensManager::LensManager()
{
    m_Catalogue.reserve(32);
    m_LayerStates.reserve(54);
    // Entered up front with clearWhole set, because LayerState adds any other layer with it unset.
    for (uint8_t layer : kClearWholeLayers)
        m_LayerStates.push_back(LensLayerState{layer, true, {}});
    FixedStyleHashes();
}

LensManager::~LensManager()
{
    // Both registrations hold a pointer to this object, so they must be gone before it is. The art
    // manager may no longer exist by then, hence the null test.
    Disable();
    if (m_bArtRegistered)
        if (ArtDefManager* art = ArtDefManager::Get())
            art->UnregisterConsumer(this);
}

void LensManager::RegisterArtDefConsumer(ArtDefManager& art)
{
    // Each game view registers again: one record per manager.
    art.UnregisterConsumer(this);
    static constexpr const char* kRoots[] = {"Lens", "LensLayers"};
    art.RegisterConsumer("Lenses", this, 1, kRoots);
    m_bArtRegistered = true;
}

void LensManager::ApplyPendingConfigure()
{
    // Taking the mark and clearing it is one atomic step, so a waiting catalogue is applied once.
    // On ordinary frames this returns without touching the lock.
    if (!m_bConfigurePending.exchange(false, std::memory_order_acq_rel))
        return;
    std::lock_guard<std::mutex> guard(m_PendingLock);
    // The swap leaves the replaced catalogue in the pending slot, and the clear below drops it.
    m_Catalogue.swap(m_PendingCatalogue);
    m_PendingCatalogue.clear();
}

void LensManager::Configure(AssetObjects::ArtDefSet& lenses)
{
    std::vector<LensDefinition> catalogue;
    if (!BuildCatalogue(lenses, catalogue))
        return;
    // Loads configured off the main thread apply at the next main-thread frame, so the
    // catalogue never changes under a script.
    if (!IsMainThread())
    {
        std::lock_guard<std::mutex> guard(m_PendingLock);
        m_PendingCatalogue.swap(catalogue);
        // Set after the swap and still under the lock, so whoever sees the mark finds the complete
        // catalogue behind it.
        m_bConfigurePending.store(true, std::memory_order_release);
        return;
    }
    // Cancels a catalogue still waiting from another thread, which would otherwise replace this
    // newer one at the next frame.
    m_bConfigurePending.store(false, std::memory_order_relaxed);
    m_Catalogue.swap(catalogue);
}

void LensManager::Enable()
{
    ApplyPendingConfigure();
    m_uFlags |= kEnabled;
    m_uCurrent = kDefaultLens;
    // The default lens has id 0 and no active layers of its own. It lives outside the catalogue,
    // so a reload does not touch it.
    m_DefaultLens = LensDefinition{0, 0, kDefaultPermittedLayers};
    // One listener however often the game view enables: a second one would outlive the
    // manager once Disable removed only one of them.
    if (!m_bListening)
    {
        Events::Subscribe<UIEvent::SystemUpdateUI, &LensManager::OnSystemUpdateUI>(this);
        m_bListening = true;
    }
}

void LensManager::Disable()
{
    m_uFlags &= ~kEnabled;
    if (m_bListening)
    {
        // The delegate has to name the same method and object as the subscription to match it.
        Events::Unsubscribe<UIEvent::SystemUpdateUI>(
            Events::ListenerDelegate::Bind<&LensManager::OnSystemUpdateUI>(this));
        m_bListening = false;
    }
}

void LensManager::OnSystemUpdateUI(const void*)
{
}

const LensDefinition* LensManager::CurrentLens() const
{
    if (m_uCurrent == kDefaultLens)
        return &m_DefaultLens;
    // An index past the end of the catalogue gives null. Callers treat that as a lens with nothing
    // active and nothing permitted.
    return m_uCurrent < m_Catalogue.size() ? &m_Catalogue[m_uCurrent] : nullptr;
}

void LensManager::SetActive(const char* name)
{
    if (!IsEnabled() || !name)
        return;
    const uint32_t id = Platform::HashString(name);
    size_t found = kDefaultLens;
    // kDefaultLens doubles as the mark for not found, so the loop stops at the first match. An
    // unknown name leaves the current lens in force.
    for (size_t i = 0; i < m_Catalogue.size() && found == kDefaultLens; ++i)
        if (m_Catalogue[i].id == id)
            found = i;
    if (found == kDefaultLens)
        return;
    const LensDefinition* old = CurrentLens();
    const uint64_t oldActive = old ? old->activeLayers : 0;
    const uint64_t oldPermitted = old ? old->permittedLayers : 0;
    const LensDefinition next = m_Catalogue[found];
    // Toggled layers outlast the change of lens, so they count on both sides of the comparison.
    const uint64_t toggled = Toggled();
    for (uint8_t layer = 0; layer <= kLastSwitchedLayer; ++layer)
    {
        const uint64_t bit = LayerBit(layer);
        // Example: the old lens has active 0x2 and permitted 0x6, the toggles are 0x4, and the
        // next lens has active 0x8 and permitted 0xC. Layers 1 and 2 were on and layers 2 and 3
        // will be, so layer 1 gets an off record, layer 3 an on record and layer 2 none. Choosing
        // the current lens again posts nothing.
        const bool wasOn = ((oldActive | toggled) & oldPermitted & bit) != 0;
        const bool willBeOn = ((toggled | next.activeLayers) & next.permittedLayers & bit) != 0;
        if (wasOn && !willBeOn)
        {
            // The plots are cleared ahead of the off record. The lookup spares a layer that never
            // had a state, for which ClearLayerHexes would create one.
            if (layer != kKeepPlotsLayer && FindLayerState(layer))
                ClearLayerHexes(layer);
            Post(SerialEvent::LensLayerOff::kNumber, layer);
        }
        else if (!wasOn && willBeOn)
        {
            Post(SerialEvent::LensLayerOn::kNumber, layer);
        }
    }
    m_uCurrent = found;
}

void LensManager::ToggleLayerOn(uint8_t layer)
{
    if (!IsEnabled())
        return;
    const LensDefinition* lens = CurrentLens();
    const uint64_t active = lens ? lens->activeLayers : 0;
    const uint64_t permitted = lens ? lens->permittedLayers : 0;
    // Copied before the bit is set; otherwise the test below would find the layer already on and
    // post nothing.
    const uint64_t toggled = Toggled();
    const uint64_t bit = LayerBit(layer);
    // Remembered even when the current lens does not permit the layer. No record goes out then,
    // but a later lens that permits it switches it on.
    Toggled() |= bit;
    if (((active | toggled) & permitted & bit) == 0 && (permitted & bit) != 0)
        Post(SerialEvent::LensLayerOn::kNumber, layer);
}

void LensManager::ToggleLayerOff(uint8_t layer)
{
    if (!IsEnabled())
        return;
    const LensDefinition* lens = CurrentLens();
    const uint64_t active = lens ? lens->activeLayers : 0;
    const uint64_t permitted = lens ? lens->permittedLayers : 0;
    const uint64_t toggled = Toggled();
    const uint64_t bit = LayerBit(layer);
    Toggled() &= ~bit;
    // Off is posted only if the layer was showing and the lens does not ask for it itself. With
    // active 0x4 and toggled 0x4, dropping the toggle posts nothing. Remembered plots stay, unlike
    // when SetActive turns a layer off.
    if (((active | toggled) & permitted & bit) != 0 && (active & permitted & bit) == 0)
        Post(SerialEvent::LensLayerOff::kNumber, layer);
}

bool LensManager::IsLayerOn(uint8_t layer) const
{
    const LensDefinition* lens = CurrentLens();
    if (!IsEnabled() || !lens)
        return false;
    // Permission comes from the current lens alone, even for layers that are active through the
    // default lens.
    return ((lens->activeLayers | m_DefaultLens.activeLayers) & lens->permittedLayers & LayerBit(layer)) != 0;
}

// Answers whether the current lens permits the layer, not whether it is showing.
bool LensManager::IsLayerTogglable(uint8_t layer) const
{
    const LensDefinition* lens = CurrentLens();
    return IsEnabled() && lens && (lens->permittedLayers & LayerBit(layer)) != 0;
}

bool LensManager::IsLensActive(const char* name) const
{
    const LensDefinition* lens = CurrentLens();
    return IsEnabled() && lens && lens->id == NameHash(name);
}

bool LensManager::IsPlayerLensSetToActive() const
{
    if (!IsEnabled())
        return false;
    const LensDefinition* lens = CurrentLens();
    // Compares active layers, not identity: a catalogue lens with the same mask counts too, and so
    // does having no valid lens.
    return !lens || m_DefaultLens.activeLayers == lens->activeLayers;
}

// Never creates a state, unlike LayerState. The pointer holds only until LayerState adds a layer,
// as the vector may then move its elements.
const LensLayerState* LensManager::FindLayerState(uint8_t layer) const
{
    for (const LensLayerState& state : m_LayerStates)
        if (state.layer == layer)
            return &state;
    return nullptr;
}

LensLayerState& LensManager::LayerState(uint8_t layer)
{
    for (LensLayerState& state : m_LayerStates)
        if (state.layer == layer)
            return state;
    // A layer seen for the first time is cleared plot by plot, not as a whole. The returned
    // reference is subject to the same limit as FindLayerState's pointer.
    return m_LayerStates.emplace_back(LensLayerState{layer, false, {}});
}

void LensManager::ClearHex(uint8_t layer, PlotKey plot)
{
    if (!IsEnabled())
        return;
    LensHexLists::PostClears(layer, &plot, 1, false);
    std::vector<PlotKey>& stored = LayerState(layer).storedPlots;
    for (auto it = stored.begin(); it != stored.end(); ++it)
    {
        if (it->m_iX == plot.m_iX && it->m_iY == plot.m_iY)
        {
            stored.erase(it);
            // The erase invalidates the iterator, so the loop must end here.
            break;
        }
    }
}

void LensManager::ClearHexes(uint8_t layer, const int32_t* plotIndices, size_t count)
{
    if (!IsEnabled() || !plotIndices)
        return;
    std::vector<PlotKey> plots(count);
    for (size_t i = 0; i < count; ++i)
        plots[i] = PlotKeyOfIndex(plotIndices[i]);
    // Passes keepOnFailure, so plots whose record is refused are tried again with the next one,
    // unlike in ClearHex and ClearLayerHexes.
    LensHexLists::PostClears(layer, plots.data(), plots.size(), true);
}

void LensManager::ClearLayerHexes(uint8_t layer)
{
    if (!IsEnabled())
        return;
    LensLayerState& state = LayerState(layer);
    // Whole-layer clearing needs no remembered plots. Elsewhere the remembered plots decide what
    // is sent, and an empty list posts no record.
    if (state.clearWhole)
        LensHexLists::PostClearAll(layer);
    else
        LensHexLists::PostClears(layer, state.storedPlots.data(), state.storedPlots.size(), false);
    state.storedPlots.clear();
}

// Picks the style in order: the layer's fixed style, the caller's hash, the current lens's id.
// Layer 42 always gets "Placement_Dark"; layer 5 with hash 0 gets the lens id, which is 0 under
// the default lens.
uint32_t LensManager::StyleFor(uint8_t layer, uint32_t styleHash) const
{
    const uint32_t* fixed = FixedStyleHashes();
    for (size_t i = 0; i < kFixedStyleCount; ++i)
        if (kFixedStyles[i].layer == layer)
            return fixed[i];
    if (styleHash != 0)
        return styleHash;
    const LensDefinition* lens = CurrentLens();
    return lens ? lens->id : 0;
}

void LensManager::SetLayerHexes(uint32_t eventId, uint8_t layer, int32_t owner, const int32_t* plotIndices,
                                size_t plotCount, const HexListEntry* entries, size_t entryCount, uint32_t styleHash,
                                int32_t colour)
{
    // A negative owner is refused before anything is posted.
    if (!IsEnabled() || owner < 0)
        return;
    // A null index list counts as empty whatever plotCount says, and the loop below runs on the
    // vector's size for that reason.
    std::vector<PlotKey> plots(plotIndices ? plotCount : 0);
    for (size_t i = 0; i < plots.size(); ++i)
        plots[i] = PlotKeyOfIndex(plotIndices[i]);
    const LensHexLists::HexList list{eventId, StyleFor(layer, styleHash), layer, owner, colour};
    std::vector<PlotKey> stored;
    // On failure the layer keeps the plots it remembered before.
    if (!LensHexLists::Post(list, plots.data(), plots.size(), entries, entries ? entryCount : 0, stored))
        return;
    // Replaces the remembered plots instead of adding to them, so a later clear covers the latest
    // list.
    LayerState(layer).storedPlots.swap(stored);
}

void LensManager::SetLayerHexesPath(uint8_t layer, int32_t owner, const int32_t* plotIndices, size_t plotCount,
                                    const HexListEntry* entries, size_t entryCount, uint32_t styleHash, int32_t colour)
{
    SetLayerHexes(SerialEvent::LensUpdatePath::kNumber, layer, owner, plotIndices, plotCount, entries, entryCount,
                  styleHash, colour);
}

void LensManager::SetLayerHexesArea(uint8_t layer, int32_t owner, const int32_t* plotIndices, size_t plotCount,
                                    const HexListEntry* entries, size_t entryCount, uint32_t styleHash, int32_t colour)
{
    SetLayerHexes(SerialEvent::LensUpdateArea::kNumber, layer, owner, plotIndices, plotCount, entries, entryCount,
                  styleHash, colour);
}

// Focus and unfocus share one payload layout, so the event number is all that tells them apart.
void LensManager::PostFocus(uint32_t eventId, uint8_t layer, PlotKey plot, uint32_t styleHash)
{
    if (!IsEnabled())
        return;
    Events::Reservation<void> reservation = LensEventRecords::Reserve(eventId);
    if (!reservation)
        return;
    auto* record = static_cast<SerialEvent::LensFocusHexData*>(reservation.Get());
    record->m_uLayer = layer;
    record->m_iX = plot.m_iX;
    record->m_iY = plot.m_iY;
    // The cast keeps the hash's bits; the field is merely signed.
    record->m_iValue = static_cast<int32_t>(styleHash);
}

void LensManager::FocusHex(uint8_t layer, PlotKey plot, uint32_t styleHash)
{
    PostFocus(SerialEvent::LensFocusHex::kNumber, layer, plot, styleHash);
}

void LensManager::UnFocusHex(uint8_t layer, PlotKey plot, uint32_t styleHash)
{
    PostFocus(SerialEvent::LensUnFocusHex::kNumber, layer, plot, styleHash);
}

void LensManager::SetDistrictBonus(PlotKey plot, uint32_t iconHash)
{
    if (!IsEnabled())
        return;
    // When no record can be reserved the bonus is dropped without notice to the caller.
    Events::Reservation<void> reservation = LensEventRecords::Reserve(SerialEvent::LensBonusDistict::kNumber);
    if (!reservation)
        return;
    auto* record = static_cast<SerialEvent::LensBonusData*>(reservation.Get());
    record->m_iX = plot.m_iX;
    record->m_iY = plot.m_iY;
    record->m_iValue = static_cast<int32_t>(iconHash);
    record->m_uLayer = kDistrictBonusLayer;
}

void LensManager::SetAdjacencyBonus(PlotKey plot, uint32_t iconHash, int32_t direction, uint32_t arrowKind)
{
    if (!IsEnabled())
        return;
    Events::Reservation<void> reservation = LensEventRecords::Reserve(SerialEvent::LensAdjacentBonusDistict::kNumber);
    if (!reservation)
        return;
    auto* record = static_cast<SerialEvent::LensAdjacentBonusData*>(reservation.Get());
    record->m_iX = plot.m_iX;
    record->m_iY = plot.m_iY;
    record->m_iValueA = static_cast<int32_t>(iconHash);
    // The direction is passed on as given, with no range check here.
    record->m_iValueB = direction;
    record->m_iValueC = static_cast<int32_t>(arrowKind);
    record->m_uLayer = kAdjacencyBonusLayer;
}
} // namespace App
