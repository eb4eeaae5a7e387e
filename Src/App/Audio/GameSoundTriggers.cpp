/*
 * Turns game events into sound-engine events, switches and states, and keeps the 2D or 3D bank
 * group and the keyboard light in step with the game. Init loads the banks of the view and
 * subscribes the rows of kListeners with the one static State as their object; Stop removes the
 * same pairs. Handlers read most records by byte offset, filter by view and often by local player,
 * and post on the camera or on the emitter of a unit or plot. The lens handlers share a saved
 * layer mask and flag, which make the lens sound play once however many layers are on.
 */
#include "App/Audio/GameSoundTriggers.h"

#include "App/Audio/AudioGameQueries.h"
#include "App/Audio/AudioMiner.h"
#include "App/Audio/AudioSoundbanks.h"
#include "App/Audio/GameAudioXref.h"
#include "App/Audio/NotificationSoundQueue.h"
#include "Audio/LLAudio.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameCore_Hash.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace GameSoundTriggers
{
namespace
{
// Bank group numbers of AudioSoundbanks, which have to stay in step with its list.
constexpr uint32_t kGroup2D = 3;
constexpr uint32_t kGroup3D = 4;
// Counted in calls of UpdateKeyboardLight, not in time.
constexpr uint32_t kKeyboardLightFrames = 60;
constexpr uint32_t kNoId = LLAudio::kInvalidId;

// Only the saved part belongs in a save; the other members describe this run of the program.
struct State
{
    SavedFields saved;
    int32_t lastSelectedUnit = -1;
    // Frames since the last refresh. Not the saved field: it depends on the frame rate, and two
    // runs of one game must write the same save.
    uint32_t keyboardLightFrames = 0;
    std::atomic<int> atWarForTests{-1}; // -1: ask the game
    // Keeps a second Init from adding the listeners again, which would play sounds twice.
    bool subscribed = false;
};

// The listeners are given this object's address, so it has to outlive them; a static does.
State& GetState()
{
    static State state;
    return state;
}

// Copies the bytes because the record is untyped and the offset need not suit T's alignment. The
// caller must pass an offset and type that match the event's layout, and T must be trivially
// copyable.
template <typename T> T Field(const void* record, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// A key takes eight bytes: two 16-bit fields and a 32-bit one. Offset 8 thus reads at 8, 10 and
// 12, and a second key can follow at 16, as in the combat records.
AudioMiner::UnitKey KeyAt(const void* record, size_t offset)
{
    return {Field<int16_t>(record, offset), Field<int16_t>(record, offset + 2), Field<int32_t>(record, offset + 4)};
}

uint32_t Id(const char* name)
{
    return LLAudio::GetIDFromString(name);
}

uint32_t Camera()
{
    return AudioMiner::GetCameraObject();
}

void PostOnCamera(const char* name)
{
    LLAudio::PostEvent(Camera(), Id(name));
}

// The test for -1 keeps a record without a player from matching if the query answers -1 too.
bool IsLocal(int32_t player)
{
    return player != -1 && player == GameAudio::QueryLocalPlayer();
}

bool InGameView()
{
    return GameAudio::QueryGameViewRunning();
}

// The same value 1 marks the strategic view in OnSetWorldRenderView.
bool Strategic()
{
    return GameAudio::QueryRenderView() == 1;
}

bool HasSwitch(const AudioMiner::UnitKey& key)
{
    return AudioMiner::GetUnitSwitchValue(key.player, key.id) != -1;
}

uint32_t Emitter(const AudioMiner::UnitKey& key)
{
    return AudioMiner::GetUnitEmitter(key.player, key.id);
}

// prefix + the unit type's name without its first five characters; kNoId without the unit.
uint32_t PerUnitId(const AudioMiner::UnitKey& key, const char* prefix)
{
    char type[256];
    if (!GameAudio::QueryUnitTypeName(key.Packed(), type, sizeof type))
        return kNoId;
    // Drops the leading "UNIT_": with the prefix "Unit_Move_2D_", "UNIT_WARRIOR" gives
    // "Unit_Move_2D_WARRIOR". The length test stops type + 5 from pointing past the terminator of
    // a shorter name; such a name leaves the bare prefix.
    const size_t length = std::strlen(type);
    char name[256];
    std::snprintf(name, sizeof name, "%s%s", prefix, length > 5 ? type + 5 : "");
    return Id(name);
}

// The generic sound when the unit has a "UNIT" switch (which picks the variant), else its own.
void PostGenericOrPerUnit(uint32_t object, const AudioMiner::UnitKey& key, const char* generic, const char* prefix)
{
    if (HasSwitch(key))
    {
        LLAudio::PostEvent(object, Id(generic));
        return;
    }
    // Without the unit nothing is posted, not even the generic sound. OnCombat and
    // OnUnitEmbarkedStateChanged do fall back to the generic one and so do not use this function.
    const uint32_t own = PerUnitId(key, prefix);
    if (own != kNoId)
        LLAudio::PostEvent(object, own);
}

void RefreshKeyboardLight()
{
    GameAudio::QuerySetKeyboardLight(IsLocalPlayerAtWar());
}

// The flag makes repeated calls harmless: the state change and the sound happen on the first
// layer, and further layers return at once.
void LensOn(State& state)
{
    if (state.saved.lensViewActive)
        return;
    LLAudio::SetState(Id("GAME_VIEWS"), Id("LENS"));
    PostOnCamera("UI_Lens_On");
    state.saved.lensViewActive = 1;
}

// Handlers, in table order.
void Nothing(void*, const void*)
{
}

void OnNaturalWonderRevealed(void*, const void*)
{
    PostOnCamera("Notification_Discover_Natural_Wonder");
}

// Plays a discovery sound once per plot for two improvement types. The plot is marked after the
// post, so a later event for the same plot returns early.
void OnImprovementVisibilityChanged(void*, const void* record)
{
    constexpr int32_t kBarbarianCamp = 0;
    constexpr int32_t kGoodyHut = 9;
    if (Field<int32_t>(record, 56) == 0)
        return;
    const uint64_t plot = AudioMiner::MakePlotKey(Field<int32_t>(record, 8), Field<int32_t>(record, 12));
    switch (Field<int32_t>(record, 24))
    {
    case kBarbarianCamp:
        if (AudioMiner::WasBarbarianCampNotified(plot))
            return;
        PostOnCamera("Notification_Discover_Barbarians");
        // Sent for the camp alone, in addition to the notification sound.
        LLAudio::PostTrigger(0, Id("BARBARIAN_UNIT_REVEALED"));
        AudioMiner::SetBarbarianCampNotified(plot);
        return;
    case kGoodyHut:
        if (AudioMiner::WasGoodyHutNotified(plot))
            return;
        PostOnCamera("Notification_Discover_Ruins");
        AudioMiner::SetGoodyHutNotified(plot);
        return;
    default:
        return;
    }
}

void OnCityAddedToMap(void*, const void* record)
{
    if (InGameView() && IsLocal(Field<int16_t>(record, 8)))
        PostOnCamera("Build_City");
}

void OnCityProductionCompleted(void*, const void* record)
{
    if (IsLocal(Field<int16_t>(record, 8)))
        NotificationSoundQueue::Enqueue(Id("Notification_New_Production"));
}

// Plays the move sound on the first step only: a move over three plots that raises three events
// gives one sound, until OnUnitMoveComplete clears the moving mark.
void OnUnitMoved(void*, const void* record)
{
    const AudioMiner::UnitKey key = KeyAt(record, 8);
    // Done before the early returns, so the unit's position is updated on each step, with or
    // without a sound.
    AudioMiner::PlaceUnitAtPlot(key, Field<int32_t>(record, 16), Field<int32_t>(record, 20));
    // Only the query's success matters here; the name itself is not used, so a tiny buffer will
    // do.
    char type[8];
    if (!GameAudio::QueryUnitTypeName(key.Packed(), type, sizeof type))
        return;
    if (AudioMiner::IsUnitMoving(key.player, key.id))
        return;
    const uint32_t emitter = Emitter(key);
    if (Strategic() && IsLocal(key.player) && emitter != kNoId)
        PostGenericOrPerUnit(emitter, key, "Unit_Move_2D", "Unit_Move_2D_");
    // Set even when no sound was posted, so switching to the strategic view in the middle of a
    // move does not start one late.
    AudioMiner::SetUnitMoving(key.player, key.id, key.Packed(), true);
}

void OnUnitMoveComplete(void*, const void* record)
{
    const AudioMiner::UnitKey key = KeyAt(record, 8);
    AudioMiner::PlaceUnitAtPlot(key, Field<int32_t>(record, 16), Field<int32_t>(record, 20));
    AudioMiner::SetUnitMoving(key.player, key.id, key.Packed(), false);
}

// All sounds come from the killed unit's emitter, whoever won. A local loss is handled first, so a
// fight with the local player on both sides sounds as a loss.
void OnUnitKilledInCombat(void*, const void* record)
{
    const AudioMiner::UnitKey killed = KeyAt(record, 8);
    const AudioMiner::UnitKey killer = KeyAt(record, 16);
    // Follows the bank group last chosen by LoadViewGroup, while the camera fallback below asks
    // for the current view.
    const bool view3D = GetState().saved.viewGroup == kViewGroup3D;
    uint32_t e = Emitter(killed);
    if (e == kNoId)
    {
        if (!Strategic())
            return;
        // A unit without an emitter is still heard in the strategic view, through the camera; in
        // the 3D view it stays silent.
        e = Camera();
    }
    if (IsLocal(killed.player))
    {
        if (view3D)
            LLAudio::PostEvent(e, Id("Unit_Combat_Lose_3D"));
        else
            PostGenericOrPerUnit(e, killed, "Unit_Combat_Lose_2D", "Unit_Combat_Lose_2D_");
        return;
    }
    if (!IsLocal(killer.player))
        return;
    if (view3D)
    {
        LLAudio::PostEvent(e, Id("Unit_Combat_Win_3D"));
        return;
    }
    // A win in 2D posts two events: the win itself and then the death sound of the beaten unit's
    // type.
    LLAudio::PostEvent(e, Id("Unit_Combat_Win_2D"));
    PostGenericOrPerUnit(e, killed, "UNIT_DEATH_2D", "Unit_Death_2D_");
}

void OnUnitCaptured(void*, const void* record)
{
    const AudioMiner::UnitKey key = KeyAt(record, 8);
    const uint32_t emitter = Emitter(key);
    if (IsLocal(key.player) && emitter != kNoId)
        LLAudio::PostEvent(emitter, Id("Player_Unit_Captured"));
}

// Tells whether a combat side can be looked up as a unit. Its player must lie between 0 and the
// configuration count minus one; the shared id 0x10000 is refused only on request, which OnCombat
// makes for the attacker alone.
bool CountsAsUnit(const AudioMiner::UnitKey& key, bool checkSharedId)
{
    constexpr int32_t kSharedId = 0x10000;
    if (key.player == -1 && key.id == -1 && key.kind == 0)
        return false;
    if (key.player < 0 || key.player >= GameAudio::QueryConfigurationCount())
        return false;
    return !(checkSharedId && key.id == kSharedId);
}

// Picks the object f to sound on: the attacker's emitter, else the defender's, else the camera.
// Then it plays either the weapon's sound or the ordinary attack sounds. Combat without the local
// player is ignored.
void OnCombat(void*, const void* record)
{
    const AudioMiner::UnitKey attacker = KeyAt(record, 8);
    const AudioMiner::UnitKey defender = KeyAt(record, 16);
    if (!IsLocal(attacker.player) && !IsLocal(defender.player))
        return;
    const bool attackerIsUnit = CountsAsUnit(attacker, true);
    uint32_t f = attackerIsUnit ? Emitter(attacker) : kNoId;
    if (f == kNoId)
    {
        // Tried when the attacker is no unit or has no emitter. The defender may carry the shared
        // id.
        f = CountsAsUnit(defender, false) ? Emitter(defender) : kNoId;
        if (f == kNoId)
            f = Camera();
        if (Strategic())
        {
            // The switch goes before the post so that the event can pick its variant by the local
            // player's era. From here on the strategic view sounds on the camera, even if the
            // defender had an emitter.
            LLAudio::SetSwitch(Camera(), Id("GAME_LOCATION"),
                               static_cast<uint32_t>(GameAudio::GetPlayerAudioEntry(GameAudio::QueryLocalPlayer())));
            PostOnCamera("CITY_ATTACK_2D");
            f = Camera();
        }
        if (f == kNoId)
            return;
    }
    int32_t weapon = 0;
    // An attack with such a weapon ends in this branch: in the 3D view it posts nothing, and in
    // neither view does it reach the combat snippets.
    if (GameAudio::QueryCombatWeapon(Field<uint32_t>(record, 40), weapon) && weapon != -1)
    {
        if (!Strategic())
            return;
        const bool thermonuclear =
            GameAudio::QueryWeaponTypeHash(weapon) == GameCore::MakeHash("WMD_THERMONUCLEAR_DEVICE");
        // The generic sound serves attackers that are no unit or have a switch to pick the
        // variant; other units use their own name.
        if (!attackerIsUnit || HasSwitch(attacker))
            LLAudio::PostEvent(f, Id(thermonuclear ? "Nuke_Attack_2D" : "Nuke_Attack_Smaller_2D"));
        else if (const uint32_t own =
                     PerUnitId(attacker, thermonuclear ? "Nuke_Attack_2D_" : "Nuke_Attack_Smaller_2D_");
                 own != kNoId)
            LLAudio::PostEvent(f, own);
        return;
    }
    if (Strategic())
    {
        // If the own name gives no id, for example because the unit is gone, the generic attack is
        // posted instead.
        const uint32_t own = attackerIsUnit && !HasSwitch(attacker) ? PerUnitId(attacker, "Unit_Attack_2D_") : kNoId;
        LLAudio::PostEvent(f, own != kNoId ? own : Id("Unit_Attack_2D"));
    }
    // Posted in both views, after the 2D attack sound where there is one.
    LLAudio::PostEvent(f, Id("Play_Combat_Snippets"));
}

void OnResearchCompleted(void*, const void* record)
{
    if (IsLocal(Field<int32_t>(record, 4)))
        NotificationSoundQueue::Enqueue(Id("Notification_New_Tech"));
}

// Matches the statement kind against two lists with no value in common. The first list counts only
// with the flag set; a kind in neither list is silent.
void OnDiplomacyStatement(void*, const void* record)
{
    static constexpr uint32_t kMeetings[] = {0x411e77e0u, 0xd69a0de2u, 0xd6b6fe21u, 0x6c01793eu, 0x6622681eu};
    static constexpr uint32_t kWarStatements[] = {0xeabd49adu, 0x91baad6du, 0xc7cc3e5au, 0x919f99e7u,
                                                  0x1b1a5925u, 0x1751f19fu, 0x88f8e160u, 0xe9c1ba7au};
    const auto& statement = static_cast<const GameCoreEvent::DiplomacyStatementPayload*>(record)->m_Statement;
    const uint32_t kind = static_cast<uint32_t>(statement.GetStatementKind());
    const int32_t aurevant = GameAudio::GetAurevantAudioId(GameAudio::QueryConfigurationAurevant(statement.m_iValueA));
    if (statement.m_bFlag && std::find(std::begin(kMeetings), std::end(kMeetings), kind) != std::end(kMeetings))
    {
        // Both switches are set before the post that they steer. The location is fixed to the
        // ancient era here, unlike in OnCombat, which takes the player's own.
        LLAudio::SetSwitch(Camera(), Id("AUREVANT"), static_cast<uint32_t>(aurevant));
        LLAudio::SetSwitch(Camera(), Id("GAME_LOCATION"), Id("ANCIENT_ERA"));
        PostOnCamera("Opponent_Vlq_Unit_Revealed");
    }
    else if (std::find(std::begin(kWarStatements), std::end(kWarStatements), kind) != std::end(kWarStatements))
    {
        PostOnCamera("Notification_War_Declared");
    }
}

void OnDiplomacyDeclareWar(void*, const void* record)
{
    if (!IsLocal(Field<int32_t>(record, 8)) && !IsLocal(Field<int32_t>(record, 12)))
        return;
    if (InGameView())
        PostOnCamera("Notification_War_Declared");
    // Set outside the game view as well, and without asking whether the player is at war, since
    // the event says so.
    GameAudio::QuerySetKeyboardLight(true);
}

void OnDiplomacyMakePeace(void*, const void* record)
{
    // Peace with one opponent leaves the light on while another war goes on.
    if ((IsLocal(Field<int32_t>(record, 8)) || IsLocal(Field<int32_t>(record, 12))) && !IsLocalPlayerAtWar())
        GameAudio::QuerySetKeyboardLight(false);
}

// Gives sounds for visible units in the game view. The strategic view covers building, repair and
// pillage on the camera; the 3D view handles pillage alone, on the unit's emitter.
void OnUnitOperationStarted(void*, const void* record)
{
    constexpr uint32_t kBuildImprovement = 0x1d60e778u;
    constexpr uint32_t kRepairImprovement = 0x8ca367fu;
    constexpr uint32_t kPillage = 0x4885d724u;
    const AudioMiner::UnitKey key = KeyAt(record, 8);
    char type[8];
    if (!InGameView() || !GameAudio::QueryUnitTypeName(key.Packed(), type, sizeof type) ||
        !GameAudio::QueryUnitVisible(key.Packed()))
        return;
    const uint32_t operation = Field<uint32_t>(record, 16);
    if (Strategic())
    {
        if (operation == kBuildImprovement)
        {
            const uint32_t terrain = static_cast<uint32_t>(AudioMiner::GetUnitTerrainValue(key.player, key.id));
            // The terrain is held as a sound-engine id and so is compared with the ids of names.
            // Ruling out kNoId first keeps a missing terrain from matching a name that has no id
            // either.
            const bool water = terrain != kNoId && (terrain == Id("Ocean") || terrain == Id("Coast"));
            PostOnCamera(water ? "BUILDER_BUILDIMPROVEMENT_WATER_2D" : "Build_Improvement_2D");
        }
        else if (operation == kRepairImprovement)
        {
            PostOnCamera("Repair_Improvement_2D");
        }
        else if (operation == kPillage)
        {
            PostOnCamera("UNIT_PILLAGE_2D");
        }
        return;
    }
    if (operation == kPillage)
        LLAudio::PostEvent(Emitter(key), Id("UNIT_PILLAGE_3D"));
}

// The sound is for the local player's own districts and needs an entry in the cross-reference
// table; an id of -1 is skipped.
void OnDistrictAddedToMap(void*, const void* record)
{
    const int32_t x = Field<int32_t>(record, 16), y = Field<int32_t>(record, 20);
    const int32_t type = Field<int32_t>(record, 24);
    const int16_t owner = Field<int16_t>(record, 8);
    if (InGameView() && IsLocal(owner))
    {
        const int32_t id = GameAudio::GetDistrictAudioId(static_cast<uint32_t>(type));
        if (id != -1)
            LLAudio::PostEvent(Camera(), static_cast<uint32_t>(id));
    }
    // Runs for every owner and outside the game view too, because the miner's map has to know all
    // districts.
    AudioMiner::SetDistrict(x, y, type, owner);
}

void OnDistrictRemovedFromMap(void*, const void* record)
{
    AudioMiner::ClearDistrict(Field<int32_t>(record, 16), Field<int32_t>(record, 20));
}

// Makes one handler per event name for records with the owner at offset 8. The name is a template
// argument because a listener is a plain function with no room for a text of its own.
template <const char* Name> void OnLocalUnitEvent(void*, const void* record)
{
    if (IsLocal(Field<int16_t>(record, 8)))
        PostOnCamera(Name);
}

// Named arrays are needed here: a string literal cannot be a template argument, while an array
// with static storage can.
constexpr char kUnitPromoted[] = "Unit_Promoted";
constexpr char kCreateFormation[] = "Create_Formation";
constexpr char kBreakFormation[] = "Break_Formation";
constexpr char kCreateCorps[] = "Create_Corps";
constexpr char kCreateArmy[] = "Create_Army";
constexpr char kPromotionAvailable[] = "UNIT_PROMOTION_AVAILABLE";
constexpr char kBarbarianRaid[] = "TRIGGER_BARBARIAN_RAID_AT_BORDERS";
constexpr char kBarbarianSpotted[] = "TRIGGER_BARBARIAN_SPOTTED_PLAYER";

constexpr auto OnUnitPromoted = &OnLocalUnitEvent<kUnitPromoted>;
constexpr auto OnUnitEnterFormation = &OnLocalUnitEvent<kCreateFormation>;
constexpr auto OnUnitExitFormation = &OnLocalUnitEvent<kBreakFormation>;
constexpr auto OnUnitFormCorps = &OnLocalUnitEvent<kCreateCorps>;
constexpr auto OnUnitFormArmy = &OnLocalUnitEvent<kCreateArmy>;
constexpr auto OnUnitPromotionAvailable = &OnLocalUnitEvent<kPromotionAvailable>;
constexpr auto OnBarbarianRaidStarted = &OnLocalUnitEvent<kBarbarianRaid>;
constexpr auto OnBarbarianSpottedCity = &OnLocalUnitEvent<kBarbarianSpotted>;

void OnWonderCompleted(void*, const void* record)
{
    // The owner is at offset 16 in this record, not at 8 as in the unit events.
    if (IsLocal(Field<int16_t>(record, 16)) && GameAudio::QueryNetworkMultiplayer())
        PostOnCamera("Notification_Player_Build_Wonder");
}

void OnBuildingPillaged(void*, const void* record)
{
    if (Field<uint8_t>(record, 40) == 0)
        return;
    // Sounds from the pillaged plot and not from a unit; a plot without an emitter stays silent.
    // The owner is not checked, so other players' buildings are heard too.
    const uint32_t emitter =
        AudioMiner::GetPlotEmitter(AudioMiner::MakePlotKey(Field<int32_t>(record, 8), Field<int32_t>(record, 12)));
    if (emitter != kNoId)
        LLAudio::PostEvent(emitter, Id(Strategic() ? "UNIT_PILLAGE_2D" : "UNIT_PILLAGE_3D"));
}

void OnKeyboardLightEvent(void*, const void*)
{
    RefreshKeyboardLight();
}

void OnUnitEmbarkedStateChanged(void*, const void* record)
{
    const AudioMiner::UnitKey key = KeyAt(record, 8);
    const uint32_t emitter = Emitter(key);
    if (!Strategic() || emitter == kNoId)
        return;
    const bool embarked = Field<uint8_t>(record, 16) != 0;
    const char* generic = embarked ? "Unit_Embark_2D" : "Unit_Disembark_2D";
    // A switch or a missing unit both give kNoId, which leads to the generic name below.
    const uint32_t own = HasSwitch(key) ? kNoId : PerUnitId(key, embarked ? "Unit_Embark_2D_" : "Unit_Disembark_2D_");
    LLAudio::PostEvent(emitter, own != kNoId ? own : Id(generic));
}

// Plays the selection sound once per newly selected unit. The object is the State that Init handed
// over with the handler.
void OnUnitSelectionChanged(void* object, const void* record)
{
    State& state = *static_cast<State*>(object);
    if (!InGameView())
        return;
    const auto& selection = *static_cast<const SerialEvent::UnitSelectionChanged::Data*>(record);
    const AudioMiner::UnitKey key = {selection.m_Unit.m_sKey, static_cast<int16_t>(selection.m_Unit.m_usClass),
                                     selection.m_Unit.m_iID};
    if (!selection.m_bSelected)
    {
        // Forgetting the unit lets its sound play again when it is selected a second time.
        state.lastSelectedUnit = -1;
        return;
    }
    if (key.id == state.lastSelectedUnit)
        return;
    const uint32_t emitter = Emitter(key);
    if (emitter != kNoId)
        PostGenericOrPerUnit(emitter, key, "Unit_Selected", "Unit_Selected_");
    // Remembered even if the unit had no emitter, so a repeated event for it stays silent.
    state.lastSelectedUnit = key.id;
}

// The layers that count are all below 64, so each has a bit of its own in the mask.
bool IsSoundLens(uint8_t layer)
{
    return (layer >= 9 && layer <= 23) || layer == 43 || layer == 45;
}

void OnLensLayerOn(void* object, const void* record)
{
    State& state = *static_cast<State*>(object);
    const uint8_t layer = Field<uint8_t>(record, 0);
    if (!IsSoundLens(layer) || !InGameView())
        return;
    // Layer 43 sets bit 43. The remainder keeps the shift below 64, as a wider one is undefined
    // for a 64-bit value.
    state.saved.lensLayerMask |= uint64_t(1) << (layer % 64);
    LensOn(state);
}

void OnLensLayerOff(void* object, const void* record)
{
    State& state = *static_cast<State*>(object);
    if (!InGameView())
        return;
    state.saved.lensLayerMask &= ~(uint64_t(1) << (Field<uint8_t>(record, 0) % 64));
    // While bits remain the lens view must stay on; LensOn returns at once unless the flag had
    // been lost.
    if (state.saved.lensLayerMask != 0)
    {
        LensOn(state);
    }
    else if (state.saved.lensViewActive)
    {
        // Reached when the last layer goes off. The flag keeps the closing sound from playing
        // without an opening one.
        LLAudio::SetState(Id("GAME_VIEWS"), Id("NORMAL_VIEW"));
        PostOnCamera("UI_Lens_Off");
        state.saved.lensViewActive = 0;
    }
}

void OnSetWorldRenderView(void*, const void* record)
{
    // Drops both groups first, so the chosen one is loaded afresh even if it was in use already.
    UnloadViewGroups();
    LoadViewGroup(Field<int32_t>(record, 0) == 1);
}

// Holds an event's subscribe and unsubscribe calls as plain function pointers, so rows for
// different event types fit in one array.
struct Subscription
{
    void (*subscribe)(Events::ListenerDelegate listener);
    void (*unsubscribe)(Events::ListenerDelegate listener);
    Events::ListenerDelegate::Function handler;
};

// The event type lives on only inside the two lambdas. They capture nothing, which lets them
// convert to function pointers.
template <typename E> constexpr Subscription Row(Events::ListenerDelegate::Function handler)
{
    return {[](Events::ListenerDelegate listener) { Events::Subscribe<E>(listener); },
            [](Events::ListenerDelegate listener) { Events::Unsubscribe<E>(listener); }, handler};
}

// The one list serves both Init and Stop, so what is subscribed is also removed. Adding a row to
// the table means changing the count below as well.
constexpr Subscription kListeners[] = {
#define GAME_SOUND_TRIGGER(event, handler) Row<event>(handler),
#include "App/Audio/GameSoundTriggerTable.def"
#undef GAME_SOUND_TRIGGER
};
static_assert(std::size(kListeners) == 36, "the 36 listeners");
} // namespace

// May be called again without a Stop: it then reloads the view's banks and clears the selection
// and lens fields but leaves the listeners as they are.
void Init(bool strategicView)
{
    State& state = GetState();
    LoadViewGroup(strategicView);
    state.lastSelectedUnit = -1;
    state.saved.lensLayerMask = 0;
    state.saved.lensViewActive = 0;
    if (state.subscribed)
        return;
    for (const Subscription& row : kListeners)
        row.subscribe(Events::ListenerDelegate(&state, row.handler));
    state.subscribed = true;
}

void Stop()
{
    State& state = GetState();
    // The listeners go first, so no later event starts a sound after the stop events below.
    if (state.subscribed)
    {
        for (const Subscription& row : kListeners)
            row.unsubscribe(Events::ListenerDelegate(&state, row.handler));
        state.subscribed = false;
    }
    // Sounds are stopped while the view groups are still loaded; unloading comes last.
    PostOnCamera("Stop_All_Units");
    PostOnCamera("STOP_ADVISOR_SPEECH_ALL");
    UnloadViewGroups();
}

// Unloads the other view's group before loading the wanted one, so the two need not share memory.
// viewGroup records the view asked for, not whether its banks loaded.
void LoadViewGroup(bool strategicView)
{
    GetState().saved.viewGroup = strategicView ? kViewGroup2D : kViewGroup3D;
    AudioSoundbanks::UnloadBankGroup(strategicView ? kGroup3D : kGroup2D);
    AudioSoundbanks::LoadTextTable(strategicView ? kGroup2D : kGroup3D);
}

// Leaves viewGroup as it was, so that field alone does not show that a group is loaded.
void UnloadViewGroups()
{
    AudioSoundbanks::UnloadBankGroup(kGroup2D);
    AudioSoundbanks::UnloadBankGroup(kGroup3D);
}

void UpdateKeyboardLight()
{
    State& state = GetState();
    // Counts outside the game view too and is not reset there. After 60 or more such frames the
    // first frame back in the view refreshes at once; within the view each 60th call does.
    ++state.keyboardLightFrames;
    if (!InGameView() || state.keyboardLightFrames < kKeyboardLightFrames)
        return;
    state.keyboardLightFrames = 0;
    RefreshKeyboardLight();
}

// Gives the live fields, so what a loader writes here takes effect with the next event.
SavedFields& Saved()
{
    return GetState().saved;
}

bool IsLocalPlayerAtWar()
{
    // Read once, so the test and the answer use the same value even if another thread changes it.
    // Here 0 forces peace, 1 forces war and a negative value asks the game.
    const int forced = GetState().atWarForTests.load();
    return forced >= 0 ? forced != 0 : GameAudio::QueryLocalPlayerAtWar();
}

namespace Test
{
void SetLocalPlayerAtWar(bool atWar)
{
    GetState().atWarForTests = atWar ? 1 : 0;
}

// Leaves subscribed alone, because the listeners remain registered; clearing it would make the
// next Init add them twice.
void Reset()
{
    GetState().saved = SavedFields{};
    GetState().lastSelectedUnit = -1;
    GetState().keyboardLightFrames = 0;
    GetState().atWarForTests = -1;
}
} // namespace Test
} // namespace GameSoundTriggers
