/*
 * Keeps the visuals of the game's units and steps them once per Update, posting their models,
 * placement and tints to the model vis system. Init, Load and Create prepare a game in that order
 * and Shutdown ends it; callbacks, published through a process-wide pointer, lead back to this
 * object. Update first rebinds changed art, then moves the visited units, settles the plots they
 * touched, shows or hides them, and finally removes units and replays cached events. Units with
 * nothing pending drop out of the active list until something wakes them, so code that changes a
 * unit has to go through FindMutable, Wake or m_WakeAll.
 */
#include "Graphics/WorldView/Units/UnitContext.h"

#include "Audio/LLAudio.h"
#include "Events/Core/EventTemplate.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/Units/UnitModelMessages.h"
#include "Graphics/WorldView/Units/UnitSimulationAccess.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/NumberConversion.h"
#include "Platform/TextHash.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

namespace
{
// MemberScale multiplies every member by this modifier when the art defines it.
constexpr uint32_t kDefaultModifierHash = Platform::HashStringConstexpr("Default");
constexpr float kFadeSpeed = 2.0f; // alpha per second
// Members below this alpha count as hidden when ShowUnitForFrame picks the unit's state and parks
// its dead.
constexpr float kHiddenAlpha = 0.005f;
constexpr const char* kUnitSource = "Src/Graphics/WorldView/WorldView_UnitSystem";
constexpr uint32_t kClockLine = 2960;

} // namespace

// What the first part of a unit's frame hands the second: its simulation record, or that the
// frame is over for it (and whether it stays awake).
struct UnitFrameStep
{
    // Holds a default record when hasRecord is false.
    UnitSimulationRecord record;
    bool hasRecord = false;
    float elapsed = 0.0f;
    // Set when the first part finished the unit's frame. The second part is then skipped and wake
    // alone decides whether the unit stays active; otherwise wake is not read.
    bool done = false;
    bool wake = false;
};

namespace
{
// Raised at once: the listeners get the unit system's record, not a queued copy.
template <class Event> void RaiseAtOnce(UnitSimTriggerData& data)
{
    Events::EventDescriptor& descriptor = Events::DescriptorOf<Event>();
    // An event without a dispatch function is dropped.
    if (descriptor.m_pfnDispatch)
        descriptor.m_pfnDispatch(&data, &descriptor);
}

void ReplayAnimationEvent(void*, const UnitInstructionHeader& header)
{
    UnitTriggerRecord record;
    // The header is the start of a larger record, which is copied out whole. The caller must
    // therefore pass a header that really begins a UnitTriggerRecord.
    std::memcpy(static_cast<void*>(&record), &header, sizeof record);
    UnitSimTriggerData data;
    data.unitId = record.unitId;
    data.instanceIndex = record.instanceIndex;
    data.triggerId = record.triggerId;
    data.transform = record.transform;
    data.value = record.value;
    data.hasTarget = record.hasTarget;
    RaiseAtOnce<SerialEvent::UnitSimActionTrigger>(data);
}

void ReplayLinkedEvent(void* receiver, const UnitInstructionHeader& header)
{
    UnitLinkedEventRecord record;
    // This handler expects the linked record type, so it must not be installed for instructions
    // that carry a plain trigger.
    std::memcpy(static_cast<void*>(&record), &header, sizeof record);
    UnitSimTriggerData data;
    data.unitId = record.unitId;
    data.instanceIndex = record.instanceIndex;
    data.triggerId = record.triggerId;
    data.transform = record.transform;
    data.linkedId = record.linkedId;
    data.linkedIndex = record.linkedIndex;
    // What the transfer launches is drawn and played by the visuals' own effect system.
    if (receiver != nullptr)
        data.effects = static_cast<UnitCallbackContext*>(receiver)->effects;
    RaiseAtOnce<SerialEvent::UnitSimTransferTrigger>(data);
}

// The unit's sound object plays the trigger's sound.
void ReplaySound(void*, const UnitInstructionHeader& header)
{
    UnitTriggerRecord record;
    std::memcpy(static_cast<void*>(&record), &header, sizeof record);
    // The player sits in the low 32 bits of the id and the unit number in the high 32. Id
    // 0x0000000500000002 is unit 5 of player 2.
    const auto player = static_cast<int32_t>(record.unitId & 0xFFFFFFFFu);
    const auto number = static_cast<int32_t>(record.unitId >> 32);
    const int64_t object =
        WorldView_GetHost().GetUnitSoundObject(player, number, record.transform.mRow3.x, record.transform.mRow3.y);
    // A negative object means there is nothing to play on, and the sound is skipped.
    if (object >= 0)
        LLAudio::PostEvent(static_cast<uint32_t>(object), record.triggerId);
}

float MemberScale(const UnitArtDefinitions* art, const UnitVisual& unit, const UnitMemberVisual& member)
{
    // Three factors are multiplied, and a missing one counts as 1. A variation of 0.5, a member
    // entry of 2 and a default modifier of 1.5 give 1.5.
    float scale = member.variation != nullptr ? member.variation->scale : 1.0f;
    // As an unsigned value a negative group becomes huge, so the single bound test below rejects
    // it along with groups past the arrays.
    const auto group = static_cast<uint32_t>(member.group);
    if (unit.type != nullptr && group < kUnitMaxMemberEntries)
        scale *= unit.type->memberScales[group];
    if (art != nullptr)
        if (const UnitModifier* modifier = art->FindModifier(kDefaultModifierHash))
            scale *= modifier->scale;
    return scale;
}
} // namespace

UnitMapTransforms UnitMapTransforms::FromGrid(const WorldGrid& grid, int32_t width, int32_t height, bool wrapsX)
{
    // The sizes are taken as given; Create is where negative ones are cut to 0.
    UnitMapTransforms map;
    map.hexToWorld = grid.hexToWorld;
    map.worldToHex = grid.worldToHex;
    map.width = width;
    map.height = height;
    map.wrapsX = wrapsX;
    return map;
}

namespace Graphics
{
UnitContext::UnitContext()
    : m_pCallbacks(std::make_unique<UnitCallbackContext>()), m_Reader(UnitModelReader::ForLibraryEntries(m_ModelCache)),
      m_pCulling(std::make_unique<CullingVolumeSet>())
{
    // The handlers are installed here, but nothing reaches them through the published pointer
    // before Create publishes the context.
    m_pCallbacks->animationEventHandler = &ReplayAnimationEvent;
    m_pCallbacks->linkedEventHandler = &ReplayLinkedEvent;
    m_pCallbacks->soundHandler = &ReplaySound;
    // The callbacks below get back to this object through owner, so the context must not change
    // address while it is published.
    m_pCallbacks->owner = this;
    // Captures nothing and finds the context through the published pointer, so with none published
    // it does nothing. The cast requires the record to be part of a UnitVisual.
    m_pCallbacks->buildHitPoints = [](UnitVisualRecord& unit, uint32_t member, const void* modelData) {
        if (UnitCallbackContext* context = UnitModelCallbacks::Published())
            static_cast<UnitContext*>(context->owner)
                ->BuildHitPoints(static_cast<UnitVisual&>(unit), member, modelData);
    };
    // Returns a fixed point when no context is published, so the caller always gets a finite
    // offset to work with.
    m_pCallbacks->pickHitPoint = [](const UnitVisualRecord& unit, uint32_t member, const ZhqVector3& target) {
        UnitCallbackContext* context = UnitModelCallbacks::Published();
        return context != nullptr ? static_cast<UnitContext*>(context->owner)
                                        ->PickHitPoint(static_cast<const UnitVisual&>(unit), member, target)
                                  : ZhqVector3{0.0f, 0.0f, 12.0f};
    };
}

UnitContext::~UnitContext()
{
    // Withdraws the pointer only if it is this object's own, so a context published by another
    // instance stays in place.
    if (UnitModelCallbacks::Published() == m_pCallbacks.get())
        UnitModelCallbacks::Publish(nullptr);
    // The volumes belong to m_pCulling, which dies with this object, so the pointer given out by
    // Update has to be taken back first.
    if (m_HasCulling)
        UnitModelMessages::SetCullingVolumes(nullptr);
}

void UnitContext::SetModelReader(const UnitModelReader& reader)
{
    m_Reader = reader;
    // The posts were built with the previous reader, so they are built again. Without a vis system
    // there is nothing to build them on, and Load does it later.
    if (m_pVis != nullptr)
        m_pPosts = std::make_unique<UnitModelPosts>(*m_pVis, m_Reader);
    // The callbacks hold a plain pointer to the posts. It must be set again after each rebuild or
    // it would point at the freed object.
    m_pCallbacks->models = m_pPosts.get();
}

void UnitContext::Init()
{
    // The units go before Publish, which then rebuilds the raw pointer list from an empty table.
    m_Units.clear();
    Publish();
    m_pArt = nullptr;
    m_pVis = nullptr;
    m_pPosts.reset();
    m_pCallbacks->models = nullptr;
    m_pCallbacks->effects = nullptr;
    // The vises that named the converted models were destroyed with the last game.
    m_ModelCache.Clear();
    for (UnitInstructionCache& cache : m_pCallbacks->caches)
        cache.Release();
}

void UnitContext::Load(UnitArtDefinitions* art, ModelVisSystem* vis, VisualEffectSystem* effects)
{
    m_pArt = art;
    m_pVis = vis;
    m_pCallbacks->effects = effects;
    // Without a vis system there are no posts, and SetupMemberModel then returns at once.
    m_pPosts = vis != nullptr ? std::make_unique<UnitModelPosts>(*vis, m_Reader) : nullptr;
    m_pCallbacks->models = m_pPosts.get();
    // One model-event buffer per job-manager worker, whatever their number.
    const int32_t threads = Platform::JobManager::GetThreadCount();
    // At least one buffer is made, even if the job manager reports no threads.
    m_pCallbacks->ResizeCaches(threads > 0 ? static_cast<uint32_t>(threads) : 1u);
}

void UnitContext::Create(const UnitMapTransforms& map, const UnitHeightSampler& heights, std::vector<uint32_t> eraOrder)
{
    m_Map = map;
    // Negative sizes become 0, which gives an empty cell table and makes every plot lookup fall
    // outside the map.
    m_Map.width = std::max(0, map.width);
    m_Map.height = std::max(0, map.height);
    m_Heights = heights;
    m_EraOrder = std::move(eraOrder);
    m_SelectedUnit = 0;
    m_CreationSerial = 0;
    m_SelectionSerial = 0;
    // One cell per plot, row by row; a map of 84 by 54 gets 4536. The product is taken in size_t
    // so that it cannot overflow an int.
    m_Cells.assign(static_cast<size_t>(m_Map.width) * static_cast<size_t>(m_Map.height), UnitPlotCell{});
    m_OutOfRange = UnitPlotCell{};
    m_StalePlots.clear();
    UnitModelCallbacks::Publish(m_pCallbacks.get());
    // The callback table is filled before it is registered. It is a member, so it has to stay in
    // place until Shutdown removes it.
    FillUnitVisualCallbacks(m_SimulationCallbacks, *this);
    GetUnitSimulationAccess().RegisterCallbacks(&m_SimulationCallbacks);
}

void UnitContext::Shutdown()
{
    // Removed first, so the simulation no longer holds the callbacks when the units behind them
    // are destroyed.
    GetUnitSimulationAccess().RemoveCallbacks(&m_SimulationCallbacks);
    m_Units.clear();
    Publish();
    if (UnitModelCallbacks::Published() == m_pCallbacks.get())
        UnitModelCallbacks::Publish(nullptr);
    m_Heights = {};
    m_Cells.clear();
    m_Cells.shrink_to_fit();
    m_StalePlots.clear();
    // With a width of 0, CellAt answers with the out-of-range cell and never indexes the emptied
    // table.
    m_Map.width = 0;
    m_EraOrder.clear();
}

void UnitContext::OnArtDefsChanged(uint32_t)
{
    // Just marks the change. The next Update rebinds the art before it steps any unit.
    m_ArtChanged = true;
}

// Each living member's body and attachments; the body's model data gives the hit locations.
void UnitContext::SetupMemberModels(uint32_t worker, UnitVisual& unit)
{
    // Dead members are passed over, so a vis made late in a fight gets no models for them.
    for (size_t m = 0; m < unit.members.size(); ++m)
        if (unit.members[m].state != kUnitDeadState)
            SetupMemberModel(worker, unit, static_cast<uint32_t>(m));
}

void UnitContext::SetupMemberModel(uint32_t worker, UnitVisual& unit, uint32_t member)
{
    // Without posts, without a vis or with a member index past the end there is nothing to set up.
    if (m_pPosts == nullptr || unit.vis == nullptr || member >= unit.members.size())
        return;
    // The attachments go in by reference from the unit's own member, so the members must not be
    // resized during this call.
    UnitModelCallbacks::SetupMemberModel(worker, unit.vis, &unit, unit.members[member].attachments, member, *m_pPosts);
    m_pPosts->Flush();
}

void UnitContext::Publish()
{
    // Must follow every change to m_Units, because visuals and m_Active hold raw pointers into it.
    m_pCallbacks->visuals.clear();
    m_Active.clear();
    // Clearing m_Active leaves some units flagged active without being listed, and Wake would
    // ignore them. Waking all makes the next Update visit every unit and reset the flags.
    m_WakeAll = true;
    for (const auto& unit : m_Units)
        m_pCallbacks->visuals.push_back(unit.get());
}

// ---- plots ----

ZhqVector2 UnitContext::PlotToWorld(int32_t x, int32_t y) const
{
    // Turns offset plot coordinates into axial ones: plot (5, 3) gives q = 5 - 1 = 4 and r = 3.
    // The subtraction is done in 64 bits so that extreme plots cannot overflow.
    const float q = static_cast<float>(static_cast<int64_t>(x) - (y >> 1));
    const float r = static_cast<float>(y);
    const ZhqMatrixRow& m = m_Map.hexToWorld;
    // The third cube coordinate is -(q + r), which is why the third matrix row is subtracted.
    return {q * m.mRow0.x + r * m.mRow1.x - (q + r) * m.mRow2.x + m.mRow3.x,
            q * m.mRow0.y + r * m.mRow1.y - (q + r) * m.mRow2.y + m.mRow3.y};
}

void UnitContext::WorldToPlot(float x, float y, int32_t& plotX, int32_t& plotY) const
{
    const ZhqMatrixRow& m = m_Map.worldToHex;
    ZhqVector4 cube{x * m.mRow0.x + y * m.mRow1.x + m.mRow3.x, x * m.mRow0.y + y * m.mRow1.y + m.mRow3.y, 0.0f, 1.0f};
    // Cube coordinates add up to 0, so the third follows from the other two.
    cube.z = -cube.x - cube.y;
    if (!std::isfinite(cube.x) || !std::isfinite(cube.y))
    {
        plotX = plotY = INT32_MIN; // off every map
        return;
    }
    // Rounds in place to the nearest hex. Rounding the axes on their own could break the zero sum
    // and pick a neighbouring plot.
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    // Saturating: NaN and huge positions give plots far off the map.
    const int64_t u = Platform::ClampToInt32(cube.x);
    const int64_t v = Platform::ClampToInt32(cube.y);
    // Undoes the shift made in PlotToWorld: u = 4 and v = 3 give x = 4 + 1 = 5 and y = 3.
    plotX = Platform::ClampToInt32(static_cast<double>(u + (v >> 1)));
    plotY = static_cast<int32_t>(v);
}

const UnitPlotCell& UnitContext::GetPlotCell(int32_t x, int32_t y) const
{
    // Plots marked as stale are settled first, so the caller sees the current top unit. CellAt
    // reads without this step.
    FlushPlotTopUnits();
    return CellAt(x, y);
}

const UnitPlotCell& UnitContext::CellAt(int32_t x, int32_t y) const
{
    if (m_Map.wrapsX && m_Map.width > 0)
        x = static_cast<int32_t>(((static_cast<int64_t>(x) % m_Map.width) + m_Map.width) % m_Map.width);
    // Tested after wrapping, so on a wrapping map it is in effect the rows that can fall outside.
    // The shared blank cell is returned for those.
    if (x < 0 || y < 0 || x >= m_Map.width || y >= m_Map.height)
        return m_OutOfRange;
    return m_Cells[static_cast<size_t>(y) * static_cast<size_t>(m_Map.width) + static_cast<size_t>(x)];
}

UnitPlotCell* UnitContext::WritableCell(uint64_t plotKey)
{
    // A plot key holds x in the low 32 bits and y in the high 32, so 0x0000000300000005 is plot
    // (5, 3).
    const UnitPlotCell& cell = CellAt(static_cast<int32_t>(plotKey & 0xFFFFFFFFu), static_cast<int32_t>(plotKey >> 32));
    // Comparing addresses recognises the shared blank cell. It becomes null here, because writing
    // to it would change what every plot off the map reads.
    return &cell == &m_OutOfRange ? nullptr : const_cast<UnitPlotCell*>(&cell);
}

void UnitContext::SetPlotDistrict(uint32_t district, uint64_t plotKey, int32_t progress, int32_t threshold)
{
    m_WakeAll = true; // the plot hides or shows its units
    if (UnitPlotCell* cell = WritableCell(plotKey))
    {
        cell->district = district;
        cell->progress = progress;
        cell->threshold = threshold;
        // Without art no district fades. Update works the flag out again when the art changes, as
        // the list may differ then.
        const bool fades = m_pArt != nullptr &&
                           std::find(m_pArt->FadingDistricts().begin(), m_pArt->FadingDistricts().end(), district) !=
                               m_pArt->FadingDistricts().end();
        cell->fading = fades ? 1 : 0;
    }
}

void UnitContext::SetPlotWonderProgress(uint64_t plotKey, int32_t progress, int32_t threshold)
{
    m_WakeAll = true; // the plot hides or shows its units
    if (UnitPlotCell* cell = WritableCell(plotKey))
    {
        // The district and its fading flag are left as they are.
        cell->progress = progress;
        cell->threshold = threshold;
    }
}

void UnitContext::SetPlotWonderFlag(uint64_t plotKey, bool on)
{
    m_WakeAll = true; // the plot hides or shows its units
    // Writes the same flag as SetPlotDistrict, so the later of the two calls decides.
    if (UnitPlotCell* cell = WritableCell(plotKey))
        cell->fading = on ? 1 : 0;
}

void UnitContext::RecomputePlotOfUnit(uint64_t id)
{
    // Uses Find, not FindMutable, because the unit itself does not change and need not wake.
    if (const UnitVisual* unit = Find(id))
        UpdatePlotTopUnit(unit->position);
}

// ---- lookups ----

const UnitVisual* UnitContext::Find(uint64_t id) const
{
    const size_t at = IndexOf(id);
    // IndexOf gives the table size for an unknown id, which this test turns into null.
    return at < m_Units.size() ? m_Units[at].get() : nullptr;
}

UnitVisual* UnitContext::FindMutable(uint64_t id)
{
    const size_t at = IndexOf(id);
    if (at >= m_Units.size())
        return nullptr;
    // The caller may change the unit, so it is woken to make sure the next Update visits it.
    Wake(*m_Units[at]);
    return m_Units[at].get();
}

void UnitContext::Wake(const UnitVisual& unit) const
{
    // The flag mirrors membership of m_Active and keeps a unit from being listed twice, which
    // would step it twice in a frame.
    if (unit.active)
        return;
    unit.active = true;
    m_Active.push_back(const_cast<UnitVisual*>(&unit));
}

size_t UnitContext::IndexOf(uint64_t id) const
{
    // A linear search; ids are expected to be unique, and the first match is taken.
    for (size_t i = 0; i < m_Units.size(); ++i)
        if (m_Units[i]->id == id)
            return i;
    return m_Units.size();
}

ZhqVector2 UnitContext::GetVisPosition(uint64_t id) const
{
    const UnitVisual* unit = Find(id);
    // An unknown id gives the origin, which is also a possible position. Use Find to tell the two
    // apart.
    return unit != nullptr ? unit->position : ZhqVector2{0.0f, 0.0f};
}

void UnitContext::TakeOff(size_t index)
{
    if (index >= m_Units.size())
        return;
    // The last unit fills the gap, so nothing is shifted but the order changes: taking index 1 out
    // of four moves index 3 there. Indices kept from before are no longer valid.
    if (index + 1 != m_Units.size())
        std::swap(m_Units[index], m_Units.back());
    // Destroys the visual. Publish then drops the raw pointers to it.
    m_Units.pop_back();
    Publish();
}

// ---- models ----

void UnitContext::CreateVis(uint32_t worker, UnitVisual& unit)
{
    if (m_pVis == nullptr)
        return;
    // Runs before the vis exists because the first update below sends the positions it lays out.
    LayoutFormation(unit);
    const Graphics::VisRef vis = UnitModelMessages::CreateUnitVis(*m_pVis, worker, unit.id);
    if (vis == nullptr)
        return;
    // The members' animations and their timed triggers run on the units' clock, which moves
    // with every update (the world's model clock does not between wonder movies).
    // All of them follow the system's shared clock: one store an update, not a message a unit.
    m_pVis->SetVisOptions(worker, vis, Graphics::ModelVis::kOwnTime | Graphics::ModelVis::kSharedClock, true,
                          {kUnitSource, kClockLine, 0});
    // Set right away, so the new vis does not wait for the next Update to get the current time.
    m_pVis->SetSharedClock(m_Clock);
    UnitInstanceUpdate first;
    first.memberCount = static_cast<uint32_t>(unit.members.size());
    first.position[0] = unit.position.x;
    first.position[1] = unit.position.y;
    first.heading = 0.0f;
    first.state = 1;
    // Without a formation the members keep the default placement of the update record.
    if (unit.formation != nullptr)
        for (size_t i = 0; i < unit.members.size(); ++i)
        {
            const UnitMemberVisual& m = unit.members[i];
            first.memberPositions[i][0] = m.position.x;
            first.memberPositions[i][1] = m.position.y;
            first.memberPositions[i][2] = m.position.z;
            first.memberScales[i] = MemberScale(m_pArt, unit, m);
            first.memberOrientations[i][0] = m.orientation.x;
            first.memberOrientations[i][1] = m.orientation.y;
            first.memberOrientations[i][2] = m.orientation.z;
        }
    UnitModelMessages::PostInstanceUpdate(*m_pVis, worker, vis, first);
    ++m_InstanceUpdates;
    for (UnitMemberVisual& member : unit.members)
    {
        // Members start fully transparent with a fade still to do.
        member.fadeAlpha[0] = member.fadeAlpha[1] = 0.0f;
        member.fadePending = 1;
    }
    unit.settledTarget = -1.0f;
    // The value -1 marks the unit as unsettled, and ShowUnitForFrame keeps such a unit awake.
    unit.settledInputs = -1;
    // Stored before the models are set up, since SetupMemberModel returns when the unit has no
    // vis.
    unit.vis = vis;
    unit.modelVis = vis;
    SetupMemberModels(worker, unit);
    // Makes MoveUnitForFrame spend the unit's next frame on setting this flag, so stepping starts
    // one visit later.
    unit.visReady = false;
    unit.visible = true;
    PostAttachmentTints(worker, unit);
    // Charges come before damage. A unit that displays charges and has some does not get its
    // damage applied here.
    if (unit.charges != 0 && unit.type != nullptr && unit.type->displayCharges)
        ApplyCharges(worker, unit, unit.charges, unit.charges);
    else if (unit.damage != 0)
        ApplyDamage(worker, unit, 0, unit.damage);
    if (unit.activity == kUnitCirclingActivity)
        unit.circling = 1;
    UpdatePlotTopUnit(unit.position);
}

void UnitContext::PostAttachmentTints(uint32_t worker, UnitVisual& unit)
{
    if (m_pVis == nullptr || unit.vis == nullptr)
        return;
    // Tints: one slot per attachment of the member with the most.
    size_t perMember = 0;
    for (const UnitMemberVisual& member : unit.members)
        perMember = std::max(perMember, member.attachments.size());
    // Three floats per slot, all starting white, so slots without an attachment or a usable tint
    // stay neutral.
    std::vector<float> colours(unit.members.size() * perMember * 3, 1.0f);
    for (size_t m = 0; m < unit.members.size(); ++m)
        for (size_t a = 0; a < unit.members[m].attachments.size(); ++a)
        {
            const UnitAttachmentInstance& attachment = unit.members[m].attachments[a];
            // The colour index may lie past the tint's list; such an attachment keeps the white
            // default.
            if (attachment.tint != nullptr && attachment.colorIndex < attachment.tint->colors.size())
            {
                const ZhqVector3& c = attachment.tint->colors[attachment.colorIndex];
                // Every member gets the same number of slots. With three per member, attachment 1
                // of member 2 starts at (2 * 3 + 1) * 3 = 21.
                float* out = &colours[(m * perMember + a) * 3];
                out[0] = c.x;
                out[1] = c.y;
                out[2] = c.z;
            }
        }
    UnitModelMessages::PostAttachmentTints(*m_pVis, worker, unit.vis, static_cast<uint32_t>(unit.members.size()),
                                           static_cast<uint32_t>(perMember), colours);
}

void UnitContext::DestroyVis(uint32_t worker, UnitVisual& unit)
{
    if (unit.vis != nullptr && m_pVis != nullptr)
        UnitModelMessages::DestroyUnitVis(*m_pVis, worker, unit.vis);
    // The handles are cleared even when there is no vis system to tell, so the unit counts as
    // having no vis in either case. The unit itself stays in the table.
    unit.vis = nullptr;
    unit.modelVis = nullptr;
    unit.visReady = false;
    // Emptied so that a later vis does not take over an animation from this one.
    for (UnitMemberVisual& member : unit.members)
        member.animation.clear();
    GetUnitSimulationAccess().DropCombatRecords(unit.id, false);
    unit.circling = 0;
    // The plot's top unit may change now that this one has no vis.
    UpdatePlotTopUnit(unit.position);
}

void UnitContext::Update(uint32_t worker, float elapsed, const RenderView* view)
{
    if (m_ArtChanged)
    {
        // The models of the old art stay converted until the vises naming them are gone.
        m_ModelCache.Retire();
        // Comes before any stepping, because the steps below read art through pointers kept in the
        // units.
        RebindArt(worker);
        // Every cell's flag from the new list: a district no longer listed stops fading.
        for (UnitPlotCell& cell : m_Cells)
            cell.fading = m_pArt != nullptr && cell.district != 0 &&
                                  std::find(m_pArt->FadingDistricts().begin(), m_pArt->FadingDistricts().end(),
                                            cell.district) != m_pArt->FadingDistricts().end()
                              ? 1
                              : 0;
        m_ArtChanged = false;
        m_WakeAll = true;
    }
    // Without a view the volumes from an earlier frame stay in use.
    if (view != nullptr)
    {
        view->BuildCullingVolumes(*m_pCulling, false, view->GetSplitScreenOverlap(), false);
        UnitModelMessages::SetCullingVolumes(m_pCulling.get());
        // Tells the destructor that it has a pointer to withdraw.
        m_HasCulling = true;
    }
    // A negative, infinite or NaN step leaves the clock alone, so it never runs backwards or
    // becomes unusable.
    if (std::isfinite(elapsed) && elapsed > 0.0f)
        m_Clock += elapsed;
    if (m_pVis != nullptr)
        m_pVis->SetSharedClock(m_Clock);
    FlushPlotTopUnits();
    // Ids are collected and handled after both loops, because removing a unit at once would leave
    // a dangling pointer in visiting.
    std::vector<uint64_t> removals;
    const UnitSimulationAccess& simulation = GetUnitSimulationAccess();
    const bool quick = WorldView_GetHost().IsQuickMovement();
    // Records may change any unit; without any, only units woken or with work pending step.
    if (quick != m_LastQuick || simulation.HoldsAnyRecord())
        m_WakeAll = true;
    m_LastQuick = quick;
    std::vector<UnitVisual*> visiting;
    if (m_WakeAll)
    {
        // Reset before the steps run, so a request made during them survives to the next frame.
        m_WakeAll = false;
        for (const auto& unit : m_Units)
            visiting.push_back(unit.get());
    }
    else
        visiting = m_Active;
    // Flags and list are reset together before the steps. A unit woken during them is thus listed
    // again for the next frame.
    for (UnitVisual* unit : visiting)
        unit->active = false;
    m_Active.clear();
    // Every unit moves before any shows or hides: the plots the moves marked settle once, so
    // each member update this frame reads its plot's new top unit.
    std::vector<UnitFrameStep>& steps = m_FrameSteps;
    // Entry i belongs to visiting[i]. The vector is a member, so its storage is reused from frame
    // to frame.
    steps.assign(visiting.size(), UnitFrameStep{});
    for (size_t i = 0; i < visiting.size(); ++i)
        MoveUnitForFrame(worker, *visiting[i], simulation, elapsed, removals, steps[i]);
    FlushPlotTopUnits();
    for (size_t i = 0; i < visiting.size(); ++i)
        if (steps[i].done ? steps[i].wake : ShowUnitForFrame(worker, *visiting[i], steps[i]))
            Wake(*visiting[i]);
    for (uint64_t id : removals)
        RemoveUnit(worker, id, false);
    // Comes last, after all units have moved, been shown and been removed.
    ReplayCaches();
}

void UnitContext::MoveUnitForFrame(uint32_t worker, UnitVisual& unit, const UnitSimulationAccess& simulation,
                                   float elapsed, std::vector<uint64_t>& removals, UnitFrameStep& step)
{
    step.elapsed = elapsed;
    // A unit without a vis has nothing to step and goes to sleep. If it is being removed this is
    // where its id is queued, one frame after ShowUnitForFrame destroyed its vis.
    if (unit.vis == nullptr)
    {
        if (unit.removing)
            removals.push_back(unit.id);
        step.done = true;
        return;
    }
    if (!unit.visReady)
    {
        unit.visReady = true;
        step.done = step.wake = true;
        return;
    }
    UnitSimulationRecord& record = step.record;
    step.hasRecord = simulation.FindRecord(unit.id, record);
    // Replaces whatever the failed lookup left, so the code below can read the record without
    // asking each time.
    if (!step.hasRecord)
        record = UnitSimulationRecord{};
    // A position that is not finite or has not changed is ignored, which spares the plot update.
    if (record.hasPosition && std::isfinite(record.x) && std::isfinite(record.y) &&
        (record.x != unit.position.x || record.y != unit.position.y))
    {
        // The old position is saved because OnUnitPlotChanged needs both, and the unit already has
        // the new one by then.
        const ZhqVector2 old = unit.position;
        unit.position = {record.x, record.y};
        OnUnitPlotChanged(unit.position, old);
    }
    // Stays at this value when StepPaths does not run, and is then what UpdateCircling receives.
    uint32_t arrived = ~0u;
    if (record.hasPosition && record.combat.present && record.combat.active)
        arrived = StepPaths(worker, unit, record, elapsed);
    if (unit.circling != 0 && UpdateCircling(worker, unit, elapsed, arrived))
        unit.dirty = true;
}

bool UnitContext::ShowUnitForFrame(uint32_t worker, UnitVisual& unit, const UnitFrameStep& step)
{
    const UnitSimulationRecord& record = step.record;
    const bool hasRecord = step.hasRecord;
    const float elapsed = step.elapsed;
    const bool moved = (record.flags & UnitSimulationRecord::kDriven) != 0;
    // Runs first because its answer decides whether the vis may go.
    const bool anyVisible = UpdateMembers(worker, unit, record, elapsed);
    // A hidden or removed unit keeps its vis for as long as a member can still be seen, so it can
    // fade out before it is destroyed.
    if ((unit.visible && !unit.removing) || anyVisible)
    {
        if (moved || unit.dirty)
        {
            UnitInstanceUpdate update;
            update.memberCount = static_cast<uint32_t>(unit.members.size());
            update.position[0] = unit.position.x;
            update.position[1] = unit.position.y;
            update.heading = unit.heading;
            const bool someVisible =
                std::any_of(unit.members.begin(), unit.members.end(),
                            [](const UnitMemberVisual& m) { return m.fadeAlpha[0] >= kHiddenAlpha; });
            // Having no visible member takes precedence over being driven: 1 is hidden, 2 driven
            // and 0 at rest.
            update.state = !someVisible ? 1u : moved ? 2u : 0u;
            for (size_t m = 0; m < unit.members.size(); ++m)
            {
                const UnitMemberVisual& member = unit.members[m];
                // A dead member that has faded out is sent at the unit's own position with height
                // 0, so its stale place no longer matters.
                const bool parked = member.state == kUnitDeadState && member.fadeAlpha[0] < kHiddenAlpha;
                update.memberPositions[m][0] = parked ? unit.position.x : member.position.x;
                update.memberPositions[m][1] = parked ? unit.position.y : member.position.y;
                update.memberPositions[m][2] = parked ? 0.0f : member.position.z;
                update.memberScales[m] = MemberScale(m_pArt, unit, member);
                update.memberOrientations[m][0] = member.orientation.x;
                update.memberOrientations[m][1] = member.orientation.y;
                update.memberOrientations[m][2] = member.orientation.z;
            }
            if (m_pVis != nullptr)
                UnitModelMessages::PostInstanceUpdate(*m_pVis, worker, unit.vis, update);
            ++m_InstanceUpdates;
        }
        // Cleared once the update has gone out, so the next one is posted when something changes
        // again.
        unit.dirty = false;
        unit.visReady = true;
    }
    else
        DestroyVis(worker, unit);
    // A unit that meets none of these conditions sleeps until it is woken. One being removed has
    // to stay awake, so that the next frame finds it without a vis and queues its removal.
    return hasRecord || moved || unit.removing || unit.circling != 0 || unit.settledInputs == -1;
}

void UnitContext::ReplayCaches()
{
    m_pCallbacks->ReplayCaches();
}

// ---- entry points ----

// ---- the previewer ----

bool UnitContext::AddUnitToPreview(uint32_t worker, ModelVisSystem& models, uint32_t& cameraNameHash, uint64_t id) const
{
    // The preview works on a vis of its own in the given system. The unit is just read and is not
    // woken.
    const UnitVisual* unit = Find(id);
    if (unit == nullptr || unit->members.empty())
        return false;
    const VisRef vis = UnitModelMessages::CreateUnitVis(models, worker, id, false);
    if (vis == nullptr)
        return false;
    UnitInstanceUpdate update;
    update.memberCount = 1;
    update.state = 0;
    // Set to 1 by hand, so the preview ignores the scales of art and modifiers.
    for (float& scale : update.memberScales)
        scale = 1.0f;
    UnitModelMessages::PostInstanceUpdate(models, worker, vis, update);
    const UnitMemberVisual& first = unit->members.front();
    // Built for the previewer's system; m_pPosts would send the models to the world's.
    UnitModelPosts posts(models, m_Reader);
    UnitModelCallbacks::SetupMemberModel(worker, vis, nullptr, first.attachments, 0, posts);
    // Done before posts goes out of scope at the end of the function.
    posts.Flush();
    // Same layout as in PostAttachmentTints with a single member, so attachment a starts at a * 3.
    std::vector<float> colours(first.attachments.size() * 3, 1.0f);
    for (size_t a = 0; a < first.attachments.size(); ++a)
        if (const UnitTintType* tint = first.attachments[a].tint;
            tint != nullptr && first.attachments[a].colorIndex < tint->colors.size())
        {
            const ZhqVector3& c = tint->colors[first.attachments[a].colorIndex];
            colours[a * 3] = c.x;
            colours[a * 3 + 1] = c.y;
            colours[a * 3 + 2] = c.z;
        }
    UnitModelMessages::PostAttachmentTints(models, worker, vis, 1, static_cast<uint32_t>(first.attachments.size()),
                                           colours);
    // Written after the early returns, so on failure the caller's value is unchanged.
    cameraNameHash = unit->typeHash;
    ZhqModelFramework::AnimationRequest idle;
    idle.Init(Platform::HashStringConstexpr("IDLE"), Platform::HashStringConstexpr("ANY"));
    models.RequestAnimationAll(worker, vis, idle, 0, {"Src/Graphics/WorldView/WorldView_UnitSystem", 3371, 0});
    return true;
}

std::vector<uint64_t> UnitContext::PreviewUnits(ModelVisSystem& models)
{
    std::vector<uint64_t> units;
    models.GetManager().ForEachHandle([&](VisHandle& handle) {
        // Handles without a record are skipped.
        if (const void* record = ModelVisSystem::FindRecord(&handle))
        {
            uint64_t id;
            // Reads the id from the first bytes of the record, so it has to remain the first field
            // there. Copying avoids relying on the record's type and alignment.
            std::memcpy(&id, record, sizeof id);
            units.push_back(id);
        }
    });
    return units;
}
} // namespace Graphics
