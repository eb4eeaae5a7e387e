/*
 * Stages one combat as up to five sides that work through lists of phases in step. Accept reads
 * the combat result, decides whether to show it, holds the game core event, builds the sides in
 * m_Sides with their phase plans, and posts the begin record. The first tick after the delay
 * starts the sides, and Tick moves m_nStep on only when every side has finished the current step.
 * Triggers reach participants through m_Triggers, which does not own them. End undoes temporary
 * changes, posts the end record and releases the event, so it has to follow each successful
 * Accept.
 */
#include "App/Simulation/Simulation_PhasedCombat.h"

#include "App/Simulation/CombatNames.h"
#include "App/Simulation/CombatPhases.h"
#include "App/Simulation/CombatResultValues.h"
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationHost.h"
#include "App/Simulation/SimulationMath.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/GameCorePayloads.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Simulation
{
namespace
{
namespace Sim = AppSimulation::SimUnitSystem;
using namespace CombatResultKeys;

constexpr uint32_t kDefaultCulture = Platform::HashStringConstexpr("DEFAULT");
constexpr uint32_t kSlingerProxy = Platform::HashStringConstexpr("UNIT_SLINGER");
constexpr uint32_t kWarriorProxy = Platform::HashStringConstexpr("UNIT_WARRIOR");
// The least number of frames revealed units are drawn before the fight starts.
constexpr uint32_t kRevealDelayFrames = 5;

GameCore::ComponentRef ToComponent(const GameCoreObjectRef& ref)
{
    return {ref.m_sKey, static_cast<int16_t>(ref.m_usClass), ref.m_iID};
}

GameCoreObjectRef ToObjectRef(const GameCore::ComponentRef& id)
{
    return {id.playerId, static_cast<uint16_t>(id.type), id.id};
}

// A combatant the scene may stage: present, and of a player the configuration has. Ids beyond
// the player table (the gameplay library's own or a bad record) give no side.
bool IsStageable(const GameCore::ComponentRef& id)
{
    return IsPresent(id) && id.playerId >= 0 && id.playerId < AppSimulation::GetSimulationHost().GetMaxPlayers();
}

bool IsUnit(const GameCore::ComponentRef& id)
{
    return IsPresent(id) && id.type == kComponentUnit;
}

bool IsCityOrDistrict(const GameCore::ComponentRef& id)
{
    return IsPresent(id) && (id.type == kComponentCity || id.type == kComponentDistrict);
}

ZhqVector3 PlotPosition(const CombatPlot& plot)
{
    ZhqVector3 position = Sim::PlotToWorld(Sim::MakePlotKey(plot.x, plot.y));
    position.z = 0.0f;
    return position;
}
} // namespace

PhasedCombatScene::PhasedCombatScene()
{
    m_Sides.resize(kSideSlots);
}

// The slots are emptied in the body, while m_Triggers and the other members still exist, so a
// participant that unregisters as it goes still finds the list.
PhasedCombatScene::~PhasedCombatScene()
{
    // Sides first: their phases and participants may still look at the others.
    for (auto& side : m_Sides)
        side.reset();
}

CombatSide* PhasedCombatScene::FindSide(int32_t slot) const
{
    if (slot < 0 || slot >= kSideSlots)
        return nullptr;
    return m_Sides[static_cast<size_t>(slot)].get();
}

CombatSide* PhasedCombatScene::FindSideOf(const ParticipantRef& ref) const
{
    return FindSide(ref.side);
}

CombatSide* PhasedCombatScene::OpposingSide(int32_t slot) const
{
    return FindSide(OpposingSlot(slot));
}

CombatParticipant* PhasedCombatScene::FindParticipant(const ParticipantRef& ref)
{
    const CombatSide* side = FindSide(ref.side);
    if (!side || ref.index < 0)
        return nullptr;
    return side->GetParticipant(static_cast<size_t>(ref.index));
}

// combatant is who fights in the game and simUnit is the unit that gets drawn; they differ when a
// proxy is spawned, for example for a city. A slot already filled keeps its side and the new
// arguments are ignored. The returned pointer stays owned by m_Sides.
CombatSide* PhasedCombatScene::CreateSide(const GameCore::ComponentRef& combatant,
                                          const GameCore::ComponentRef& simUnit, int32_t slot)
{
    if (slot < 0 || slot >= kSideSlots)
        return nullptr;
    auto& entry = m_Sides[static_cast<size_t>(slot)];
    if (entry)
        return entry.get();
    if (!IsStageable(simUnit) || !IsStageable(combatant))
        return nullptr;
    entry = std::make_unique<CombatSide>(this, combatant, simUnit, slot);
    return entry.get();
}

// Keeps one entry per unit id, member and trigger: a second registration is dropped and the first
// participant keeps the trigger. The entry copies the ids but only points at the participant, so
// the participant has to outlive it or unregister first.
void PhasedCombatScene::RegisterTrigger(CombatParticipant* participant, uint32_t triggerHash)
{
    if (!participant)
        return;
    const int32_t unit = participant->m_Ref.unit.id;
    const int32_t member = participant->m_Ref.member;
    for (const TriggerRegistration& entry : m_Triggers)
        if (entry.simUnitId == unit && entry.member == member && entry.triggerHash == triggerHash)
            return;
    m_Triggers.push_back({participant, unit, member, triggerHash});
}

void PhasedCombatScene::UnregisterTrigger(CombatParticipant* participant, uint32_t triggerHash)
{
    if (!participant)
        return;
    const auto found = std::find_if(m_Triggers.begin(), m_Triggers.end(), [&](const TriggerRegistration& entry) {
        return entry.simUnitId == participant->m_Ref.unit.id && entry.member == participant->m_Ref.member &&
               entry.triggerHash == triggerHash;
    });
    if (found != m_Triggers.end())
        m_Triggers.erase(found);
}

void PhasedCombatScene::OnActionTrigger(const void* record)
{
    if (!record)
        return;
    const auto& trigger = *static_cast<const ::UnitSimTriggerData*>(record);
    const int32_t unitId = FromUnitKey(trigger.unitId).id;
    for (const TriggerRegistration& entry : m_Triggers)
        if (entry.simUnitId == unitId && entry.member == static_cast<int32_t>(trigger.instanceIndex) &&
            entry.triggerHash == trigger.triggerId)
        {
            // Returning straight after the call keeps the loop valid even when the handler
            // registers or unregisters triggers.
            entry.participant->OnTrigger(record);
            return;
        }
}

void PhasedCombatScene::OnTransferTrigger(const void* record)
{
    if (!record)
        return;
    const auto& trigger = *static_cast<const ::UnitSimTriggerData*>(record);
    const int32_t unitId = FromUnitKey(trigger.unitId).id;
    // Only fire registrations are asked, and a participant that refuses the transfer lets the
    // search go on to the next match. When one takes it, the plain effect below is not posted.
    for (const TriggerRegistration& entry : m_Triggers)
        if (entry.simUnitId == unitId && entry.member == static_cast<int32_t>(trigger.instanceIndex) &&
            entry.triggerHash == CombatNames::kTriggerFire && entry.participant->TakeTransfer(record))
            return;
    // Nobody shoots with it: the effect plays where the unit visuals asked (when they named one).
    if (!trigger.effects || !trigger.effect)
        return;
    Graphics::VFXRequest request;
    request.asset = trigger.effect;
    request.parameterA = trigger.effectA;
    request.parameterB = trigger.effectB;
    request.scale = trigger.effectScale;
    request.flags = Graphics::VFXRequestFlags::kEffect | Graphics::VFXRequestFlags::kAnonymous;
    trigger.effects->Post(request);
}

void PhasedCombatScene::ReadResult(const Data::TypedVariantMap& result)
{
    ReadResultPlot(&result, kDefenderPlot, m_DefenderPlot);
    ReadResultPlot(&result, kAttackerPlot, m_AttackerPlot);
    if (!m_DefenderPlot.IsKnown())
        m_DefenderPlot = CombatPlot{};
    if (!m_AttackerPlot.IsKnown())
        m_AttackerPlot = CombatPlot{};
    m_nCombatType = static_cast<uint32_t>(ReadResultInt(&result, kCombatType));
    m_bAttackerAdvances = ReadResultBool(&result, kAttackerAdvances);
    m_bCloseCombat = ReadResultBool(&result, kCloseCombat);
    m_bResultFlag = ReadResultBool(&result, kResultFlag);
    m_bTargetHit = ReadResultBool(&result, kTargetHit);
    m_nWMDType = result.Find(kWMDType) ? ReadResultInt(&result, kWMDType) : -1;
    m_bVisualize = ReadResultBool(&result, kVisualize);
    m_nResultValue = ReadResultInt(&result, kResultValue);
}

bool PhasedCombatScene::IsSeen(const GameCoreEvent::CombatPayload& record) const
{
    const uint32_t worker = CombatWorker();
    const AppSimulation::SimulationHost& host = AppSimulation::GetSimulationHost();
    const int32_t local = host.GetLocalPlayerId();
    // The local player's own combatants count as seen without a position test; anyone else's needs
    // a sim unit standing at a visible position.
    auto seen = [&](const GameCore::ComponentRef& id) {
        if (!IsStageable(id))
            return false;
        if (local >= 0 && id.playerId == local)
            return true;
        const AppSimulation::SimUnit* unit = Sim::FindUnit(ToUnitKey(id));
        return unit && Sim::IsPositionVisible(worker, {unit->X, unit->Y, unit->Z});
    };
    for (const GameCoreObjectRef& combatant : record.m_aCombatants)
        if (seen(ToComponent(combatant)))
            return true;
    // With no combatant seen, a known defender plot decides alone: if it is hidden, the attacker
    // plot is not tried. The attacker plot counts only when the defender plot is unknown.
    if (m_DefenderPlot.IsKnown())
        return Sim::IsPositionVisible(worker, PlotPosition(m_DefenderPlot));
    return m_AttackerPlot.IsKnown() && Sim::IsPositionVisible(worker, PlotPosition(m_AttackerPlot));
}

bool PhasedCombatScene::Accept(const GameCoreEvent::CombatPayload& record)
{
    m_Globals = AppSimulation::UnitCombatArt::Get().Globals();
    const AppSimulation::SimulationHost& host = AppSimulation::GetSimulationHost();
    const Data::TypedVariantMap* result = host.FindCombatResult(record.m_uSharedID);
    if (!result)
        return false;
    ReadResult(*result);
    m_Attacker = ToComponent(record.m_aCombatants[0]);
    m_Defender = ToComponent(record.m_aCombatants[1]);
    const uint32_t worker = CombatWorker();

    // A strike counts as ranged too, and the close combat flag turns all three types into a fight
    // that is not ranged. The value is fixed here, before that flag may be cleared below for want
    // of a defender.
    m_bRanged = (m_nCombatType == CombatTypes::kRanged || m_nCombatType == CombatTypes::kBombard ||
                 m_nCombatType == CombatTypes::kStrike) &&
                !m_bCloseCombat;
    if (IsPresent(m_Attacker) && !m_bRanged)
    {
        // An attacker in kEmbarkedState is switched to kLandState for the fight, but only against
        // a defender whose sim unit is in kSimSpawnedState. m_bRestoreEmbarked makes End switch it
        // back unless the attacker advances.
        const AppSimulation::SimUnit* attacker = Sim::FindUnit(ToUnitKey(m_Attacker));
        const AppSimulation::SimUnit* defender = Sim::FindUnit(ToUnitKey(m_Defender));
        if (attacker && attacker->StateHash == kEmbarkedState && defender &&
            defender->StateHash == AppSimulation::kSimSpawnedState)
        {
            Sim::SetUnitState(worker, ToUnitKey(m_Attacker), kLandState);
            m_bRestoreEmbarked = true;
        }
    }
    AppSimulation::MapGridLayout layout;
    Sim::GetMapLayout(layout);
    if (layout.WrapMode == 1 && m_DefenderPlot.IsKnown())
    {
        // Marks a fight far from x = 0 on a wrapping map, on either side of it. With Width 80 and
        // PlotSpacing 2.0 the limit is 40, so an x of -55 sets m_bWrapped and 30 does not.
        const float x = Sim::PlotToWorld(Sim::MakePlotKey(m_DefenderPlot.x, m_DefenderPlot.y)).x;
        m_bWrapped = std::fabs(x) > static_cast<float>(layout.Width) * layout.PlotSpacing * 0.25f;
    }
    const bool defenderPresent = IsUnit(m_Defender) || IsCityOrDistrict(m_Defender);
    if (!defenderPresent)
        m_bCloseCombat = false;

    // kStrike is named on its own because m_bRanged is false for a strike with the close combat
    // flag. kRanged with that flag matches none of these terms, so the scene declines it.
    const bool knownType = m_nCombatType == CombatTypes::kMelee || m_nCombatType == CombatTypes::kCloseSpecial ||
                           m_nCombatType == CombatTypes::kAir || m_nCombatType == CombatTypes::kStrike || m_bRanged;
    const bool strike = IsPresent(m_Attacker) && m_nCombatType == CombatTypes::kStrike;
    const bool stagedAttacker = IsUnit(m_Attacker) || IsCityOrDistrict(m_Attacker) || strike;
    if (!knownType || !m_bVisualize || !stagedAttacker || !IsSeen(record))
        return false;

    // Quick combat never hurries a strike.
    m_bFast = host.IsQuickCombat() && m_nCombatType != CombatTypes::kStrike && m_nWMDType == -1;
    m_nEventSeq = record.m_uSequence;
    if (m_nEventSeq == 0)
        return false;
    // The hold comes after the last test that can decline: End is what releases it, and
    // CreateScene drops a declined scene without calling End. A new reason to decline belongs
    // above this line.
    Events::HoldGameCoreEvent(m_nEventSeq);

    BuildSides(*result);

    // Proxies face the side they fight.
    for (int32_t slot = 0; slot < kSideSlots; ++slot)
    {
        CombatSide* side = FindSide(slot);
        CombatSide* other = OpposingSide(slot);
        if (!side || !side->ShowsProxy())
            continue;
        float heading = 0.0f;
        if (other && m_nCombatType != CombatTypes::kStrike)
            heading =
                Math::HeadingOf({other->m_Position.x - side->m_Position.x, other->m_Position.y - side->m_Position.y,
                                 other->m_Position.z - side->m_Position.z});
        Sim::SetHexHeading(worker, ToUnitKey(side->m_SimUnit), heading);
    }

    const bool ac = IsCityOrDistrict(m_Attacker);
    const bool au = IsUnit(m_Attacker);
    // The attacker's plot is faded for a city, a district or a ranged unit, but not for a strike
    // or for a unit that closes in. Tick looks at the flag before it fades the plot back in, so
    // flag and post belong together.
    if (CombatSide* attacker = FindSide(0); attacker && (ac || (au && m_bRanged)) && !strike)
    {
        if (!m_AttackerPlot.IsKnown())
            m_AttackerPlot = attacker->m_Result.m_Plot;
        m_bAttackerPlotFaded = true;
        Sim::PostCombatVisibilityChanged(m_AttackerPlot.x, m_AttackerPlot.y, 0.0f);
    }
    if (defenderPresent && FindSide(1))
    {
        m_bDefenderPlotFaded = true;
        Sim::PostCombatVisibilityChanged(m_DefenderPlot.x, m_DefenderPlot.y, 0.0f);
    }

    // Comes after BuildSides, because the reveal flags and m_bAttackerAdvances are settled there.
    // The record goes out when begin leaves its scope; with a full queue the scene runs on without
    // the announcement.
    if (auto begin = CombatVis::PostCombatVisBegin())
        FillRecord(*begin, true);
    if (RevealFlags(false) != 0)
        m_nDelayFrames = std::max(m_nDelayFrames, kRevealDelayFrames);
    return true;
}

CombatSide* PhasedCombatScene::SpawnSide(const GameCore::ComponentRef& combatant, int32_t slot,
                                         const Data::TypedVariantMap* sideResult, const CombatPlot& plot,
                                         uint32_t unitType)
{
    // Tested before the spawn because CreateSide refuses the same combatant, and End destroys only
    // proxies that belong to a side.
    if (!IsStageable(combatant))
        return nullptr;
    const SideResult result = ReadSideResult(sideResult);
    const CombatPlot at = plot.IsKnown() ? plot : result.m_Plot;
    // Temporary ids are negative: -2 for slot 0, -3 for slot 1, and -4 shared by the support slots
    // 2 and 3. SpawnUnit answers with the key to use from then on; getting the requested key back
    // counts as a failed spawn.
    const int32_t id = slot == 0 ? -2 : (slot == 1 ? -3 : -4);
    const GameCore::ComponentRef temporary{combatant.playerId, kComponentUnit, id};
    const uint64_t requested = ToUnitKey(temporary);
    const uint64_t spawned = Sim::SpawnUnit(CombatWorker(), requested, Sim::MakePlotKey(at.x, at.y), unitType,
                                            static_cast<uint32_t>(result.m_nDamageDealt), kDefaultCulture, 0, 0);
    if (spawned == requested)
        return nullptr;
    return CreateSide(combatant, FromUnitKey(spawned), slot);
}

bool PhasedCombatScene::InitSide(CombatSide* side, const Data::TypedVariantMap* sideResult, const CombatPlot& plot,
                                 bool dead)
{
    if (!side)
        return false;
    // m_Sides tells that a side exists, m_bInitialised that its Init succeeded. A side that failed
    // stays in its slot, gets no phases from BuildPlans and is still restored by End.
    const bool built = side->Init(sideResult, plot, dead);
    m_bInitialised[static_cast<size_t>(side->m_nSlot)] = built;
    return built;
}

void PhasedCombatScene::BuildSides(const Data::TypedVariantMap& result)
{
    const AppSimulation::SimulationHost& host = AppSimulation::GetSimulationHost();
    const Data::TypedVariantMap* attackerResult = ReadResultMap(&result, kAttackerSide);
    const Data::TypedVariantMap* defenderResult = ReadResultMap(&result, kDefenderSide);
    const Data::TypedVariantMap* thirdResult = ReadResultMap(&result, kThirdSide);
    const Data::TypedVariantMap* fourthResult = ReadResultMap(&result, kFourthSide);
    const bool au = IsUnit(m_Attacker);
    const bool ac = IsCityOrDistrict(m_Attacker);
    const bool du = IsUnit(m_Defender);
    const bool dc = IsCityOrDistrict(m_Defender);
    const bool strike = IsPresent(m_Attacker) && m_nCombatType == CombatTypes::kStrike;
    // Looks for the era of the side's result among the configured proxies. attack selects the
    // attacking or the defending garrison unit, and an era without an entry gives the fallback.
    auto eraProxy = [&](const Data::TypedVariantMap* sideResult, bool attack, uint32_t fallback) {
        const uint32_t era = host.GetEraHash(ReadResultInt(sideResult, SideResultKeys::kEra));
        for (const AppSimulation::EraProxy& entry : m_Globals.EraProxies)
            if (entry.EraHash == era)
                return attack ? entry.GarrisonAttackUnit : entry.GarrisonDefenseUnit;
        return fallback;
    };

    // Slot 0: the attacker, or the proxy that shows a city or district attacking.
    CombatSide* attacker = nullptr;
    if (ac)
        attacker = SpawnSide(m_Attacker, 0, attackerResult, m_AttackerPlot,
                             strike ? m_Globals.ICBMAttackUnit : eraProxy(attackerResult, true, kSlingerProxy));
    else
        attacker = CreateSide(m_Attacker, m_Attacker, 0);
    InitSide(attacker, attackerResult, m_AttackerPlot, false);

    const bool closeType = m_nCombatType == CombatTypes::kMelee || m_nCombatType == CombatTypes::kCloseSpecial;
    // True for a naval unit attacking a city or district in one of the two close types. The
    // participants have to exist first, so slot 0 is initialised above; testing its flag first
    // also guards the pointer, since InitSide sets it only for a side that was made.
    const bool cityCounter =
        m_bInitialised[0] && closeType && dc && au && attacker->HasParticipantOfKind(ParticipantKind::kNaval);

    if (m_bInitialised[0] && attacker->m_nSupportUnit != 0)
        InitSide(SpawnSide(m_Attacker, 2, attackerResult, m_AttackerPlot, attacker->m_nSupportUnit), attackerResult,
                 m_AttackerPlot, false);

    // Slot 1: the defender, its era proxy, or the marker of a strike on an empty plot.
    CombatSide* defender = nullptr;
    if (!du && !dc)
    {
        // Without a defender the marker has no owner of its own, so it is spawned for the
        // attacker's player and initialised as dead. Its art tells a hit from a miss, unless a WMD
        // type is given: then that type's own marker is used, or the default if the type has no
        // entry.
        uint32_t marker = m_bTargetHit ? m_Globals.TargetPlotUnit : m_Globals.TargetPlotFailedUnit;
        if (m_nWMDType != -1)
        {
            marker = CombatNames::kDefaultTargetArt;
            const uint32_t wmd = host.GetWMDHash(m_nWMDType);
            for (const AppSimulation::WMDTargetPlotProxy& entry : m_Globals.WMDTargetPlots)
                if (entry.WMDHash == wmd)
                {
                    marker = entry.ProxyNameHash;
                    break;
                }
        }
        defender = SpawnSide(m_Attacker, 1, defenderResult, m_DefenderPlot, marker);
        InitSide(defender, defenderResult, m_DefenderPlot, true);
    }
    else
    {
        if (dc)
            defender = SpawnSide(m_Defender, 1, defenderResult, m_DefenderPlot,
                                 cityCounter ? eraProxy(defenderResult, true, kWarriorProxy)
                                             : eraProxy(defenderResult, false, kWarriorProxy));
        else
            defender = CreateSide(m_Defender, m_Defender, 1);
        InitSide(defender, defenderResult, m_DefenderPlot, false);
    }

    // Slot 3: the defender's support unit, or else the record's third combatant.
    if (m_bInitialised[1] && !m_bRanged && defender->m_nSupportUnit != 0)
        InitSide(SpawnSide(m_Defender, 3, defenderResult, m_DefenderPlot, defender->m_nSupportUnit), defenderResult,
                 m_DefenderPlot, false);
    // The third combatant gets the slot only when no support unit was initialised there. The
    // defender itself is skipped, since slot 1 already stages it.
    if (!m_bInitialised[3])
    {
        GameCore::ComponentRef third = kNoComponent;
        ReadResultComponent(thirdResult, SideResultKeys::kCombatant, third);
        if (IsUnit(third) && !SameComponent(third, m_Defender))
            InitSide(CreateSide(third, third, 3), thirdResult, m_DefenderPlot, false);
    }
    GameCore::ComponentRef fourth = kNoComponent;
    ReadResultComponent(fourthResult, SideResultKeys::kCombatant, fourth);
    if (IsUnit(fourth) && !SameComponent(fourth, m_Defender))
        InitSide(CreateSide(fourth, fourth, 4), fourthResult, m_DefenderPlot, false);

    // Can be worked out only now that slots 3 and 4 are settled. One initialised helper there, a
    // ranged fight or the cityCounter case turns it false for all sides at once.
    const bool whole = !m_bInitialised[3] && !m_bInitialised[4] && !m_bRanged && !cityCounter;
    for (auto& side : m_Sides)
        if (side)
            side->TruncateDamage(whole);

    BuildPlans(strike, ac, cityCounter);
}

void PhasedCombatScene::BuildPlans(bool strike, bool ac, bool cityCounter)
{
    CombatSide* defender = FindSide(1);
    // The wish to advance counts only if the defender ends at 100 damage or more; at 99 the
    // attacker regroups instead. The member is cleared at once, so the early return and the city
    // strike branch leave it false for the records and for End.
    const bool advance = m_bAttackerAdvances && defender && defender->m_Result.m_nDamageAfter >= 100;
    m_bAttackerAdvances = false;
    auto plan = [&](int32_t slot, std::initializer_list<int32_t> types, bool atRange) {
        CombatSide* side = FindSide(slot);
        if (!side || !m_bInitialised[static_cast<size_t>(slot)])
            return;
        for (int32_t type : types)
            side->AddPhase(type);
        side->m_bAtRange = atRange;
    };
    // Without both main sides there is nothing to play: with 0 steps the scene ends as soon as all
    // its sides report step 0 done, and End still cleans up.
    if (!m_bInitialised[0] || !m_bInitialised[1])
    {
        m_nStepCount = 0;
        return;
    }
    if (strike && ac)
    {
        plan(0, {kPhaseVolley}, m_bRanged);
        plan(1, {kPhaseWait}, m_bRanged);
        plan(4, {kPhaseSupportVolley}, false);
        if (m_AttackerPlot.IsKnown() && m_nCombatType == CombatTypes::kStrike)
        {
            Sim::PostImprovementChanged(m_AttackerPlot.x, m_AttackerPlot.y, 1);
            m_bImprovementChanged = true;
        }
    }
    else
    {
        m_bAttackerAdvances = advance;
        const CombatSide* attacker = FindSide(0);
        // Decides who shoots first in the cityCounter case. With 40 damage to take of 100 the
        // attacker waits through the defender's volley and then fires; with 100 of 100 it fires
        // first and the defender's volley follows.
        const bool survives = attacker->m_nDamageToTake < attacker->m_nMaxDamage;
        const bool held = m_bInitialised[3];
        if (cityCounter)
        {
            plan(0,
                 {kPhaseApproach, survives ? kPhaseWait : kPhaseVolley, survives ? kPhaseVolley : kPhaseWait,
                  advance ? kPhaseAdvance : kPhaseRegroup},
                 true);
            plan(1,
                 {kPhaseFaceOff, survives ? kPhaseVolley : kPhaseWait, survives ? kPhaseWait : kPhaseVolley,
                  kPhaseRegroup},
                 true);
        }
        else if (m_bInitialised[2])
        {
            // The support unit in slot 2 does the shooting here while slot 0 waits and at most
            // advances. When slot 3 is filled (held), that side answers and the defender only
            // waits; otherwise the defender approaches and volleys itself.
            plan(0, {kPhaseWait, kPhaseWait, advance ? kPhaseAdvance : kPhaseWait}, m_bRanged);
            plan(1,
                 {held ? kPhaseWait : kPhaseApproach, held ? kPhaseWait : kPhaseVolley,
                  held ? kPhaseWait : kPhaseRegroup},
                 true);
            plan(2, {kPhaseApproach, kPhaseVolley, kPhaseRegroup}, true);
            plan(3, {kPhaseFaceOff, kPhaseInterceptVolley, kPhaseRegroup}, false);
            plan(4, {kPhaseApproach, kPhaseSupportVolley, kPhaseRegroup}, false);
        }
        else
        {
            plan(0, {kPhaseApproach, m_bRanged ? kPhaseVolley : kPhaseMelee, advance ? kPhaseAdvance : kPhaseRegroup},
                 m_bRanged);
            plan(1, {kPhaseFaceOff, m_bRanged ? kPhaseWait : kPhaseMeleeWait, kPhaseRegroup}, m_bRanged);
            plan(3, {kPhaseFaceOff, kPhaseInterceptVolley, kPhaseRegroup}, false);
            plan(4, {kPhaseApproach, kPhaseSupportVolley, kPhaseRegroup}, false);
        }
    }
    // Slot 0's list sets the length for the whole scene, so the plans within a branch have equal
    // numbers of phases: one for a city's strike, four in the cityCounter case, three otherwise.
    // Keep them equal when changing one.
    m_nStepCount = static_cast<uint32_t>(FindSide(0)->m_PhaseTypes.size());
}

uint32_t PhasedCombatScene::RevealFlags(bool end) const
{
    uint32_t flags = 0;
    // Bits follow this list, not the slot numbers, and slot 2 has no bit. Slots 0 and 3 revealed
    // give 1 + 4 = 5; in the end record an advancing attacker loses bit 0, which leaves 4.
    const int32_t slots[] = {0, 1, 3, 4};
    for (uint32_t bit = 0; bit < 4; ++bit)
    {
        const CombatSide* side = FindSide(slots[bit]);
        if (!side || !side->m_bRevealed)
            continue;
        if (end && bit == 0 && m_bAttackerAdvances)
            continue;
        flags |= 1u << bit;
    }
    return flags;
}

void PhasedCombatScene::FillRecord(SerialEvent::CombatVisData& record, bool begin) const
{
    // A missing side leaves the unset reference that the reservation came with. Slots 0 and 1
    // report the real combatants even when a proxy is drawn, while slots 3 and 4 report the sim
    // unit.
    if (FindSide(0))
        record.m_aCombatants[0] = ToObjectRef(m_Attacker);
    if (FindSide(1))
        record.m_aCombatants[1] = ToObjectRef(m_Defender);
    if (const CombatSide* third = FindSide(3))
        record.m_aCombatants[2] = ToObjectRef(third->m_SimUnit);
    if (const CombatSide* fourth = FindSide(4))
        record.m_aCombatants[3] = ToObjectRef(fourth->m_SimUnit);
    record.m_iX = m_DefenderPlot.x;
    record.m_iY = m_DefenderPlot.y;
    if (begin)
    {
        record.m_iCombatType = static_cast<int32_t>(m_nCombatType);
        record.m_iDefenseType = m_nResultValue;
        record.m_iWmdType = m_nWMDType;
        record.m_bAttackerAdvances = m_bAttackerAdvances ? 1 : 0;
        record.m_bDefenderRetaliates = m_bCloseCombat ? 1 : 0;
        record.m_bDefenderCaptured = m_bResultFlag ? 1 : 0;
        record.m_bLocationPillaged = m_bTargetHit ? 1 : 0;
        record.m_bQuickCombat = m_bFast ? 1 : 0;
    }
    CombatVis::SetRevealFlags(&record, RevealFlags(!begin));
}

void PhasedCombatScene::Begin()
{
    for (auto& side : m_Sides)
        if (side)
            side->Begin();
}

bool PhasedCombatScene::Tick(const CombatFrameClock& clock)
{
    if (!CombatScene::Tick(clock))
        return false;
    // Step is called before done is tested, so one unfinished side does not keep the others from
    // being stepped in this tick.
    bool done = true;
    for (auto& side : m_Sides)
        if (side)
            done = side->Step(m_nStep) && done;
    if (!done)
        return false;
    // With 3 steps the index goes 0, 1, 2, 3. Reaching 2 starts the last phase; 3 lies past the
    // plans, and the scene finishes once every side answers true for it.
    if (m_nStep < m_nStepCount)
    {
        ++m_nStep;
        if (m_nStep + 1 == m_nStepCount)
        {
            // The last phase begins: the plots' art fades back in.
            if (m_bAttackerPlotFaded)
                Sim::PostCombatVisibilityChanged(m_AttackerPlot.x, m_AttackerPlot.y, 1.0f);
            if (m_bDefenderPlotFaded)
                Sim::PostCombatVisibilityChanged(m_DefenderPlot.x, m_DefenderPlot.y, 1.0f);
        }
        return false;
    }
    return true;
}

void PhasedCombatScene::LogPlayed() const
{
    // Just the headings use the fixed buffer; the text per side is built in a string that grows
    // with the number of sides.
    char head[64];
    std::snprintf(head, sizeof head, " Combat %u played for %.2f s:", m_nId, static_cast<double>(m_fElapsed));
    std::string line = head;
    bool any = false;
    for (const auto& side : m_Sides)
    {
        if (!side)
            continue;
        size_t attacked = 0, fell = 0;
        for (const auto& participant : side->m_Participants)
        {
            attacked += participant->m_bHasAttacked ? 1 : 0;
            fell += participant->IsAlive() ? 0 : 1;
        }
        line += std::string(any ? ";" : "") + " side " + std::to_string(side->m_nSlot) + ": " +
                std::to_string(side->m_Participants.size()) + " participants, " + std::to_string(attacked) +
                " attacked, " + std::to_string(fell) + " fell, damage " + std::to_string(side->TotalDamage()) + " of " +
                std::to_string(side->m_nDamageToTake);
        any = true;
    }
    if (!any)
        line += " no sides";
    Platform::LogLinePrintf(u"Combat.log", "%s\r\n", line.c_str());
    // The shots each side launched and how many of them landed.
    std::snprintf(head, sizeof head, " Combat %u shots:", m_nId);
    std::string shots = head;
    any = false;
    for (const auto& side : m_Sides)
    {
        if (!side)
            continue;
        shots += std::string(any ? ";" : "") + " side " + std::to_string(side->m_nSlot) + ": " +
                 std::to_string(side->m_nShotsLaunched) + " launched, " + std::to_string(side->m_nShotsLanded) +
                 " landed";
        any = true;
    }
    if (any)
        Platform::LogLinePrintf(u"Combat.log", "%s\r\n", shots.c_str());
}

void PhasedCombatScene::End()
{
    // The log and the end record read the sides, so both come before the sides are restored and
    // their proxies destroyed.
    const uint32_t worker = CombatWorker();
    // What the participants did, as the run's log shows it.
    LogPlayed();
    if (m_bImprovementChanged)
        Sim::PostImprovementChanged(m_AttackerPlot.x, m_AttackerPlot.y, 0);
    if (m_bRestoreEmbarked && !m_bAttackerAdvances)
        Sim::SetUnitState(worker, ToUnitKey(m_Attacker), kEmbarkedState);
    if (auto end = CombatVis::PostCombatVisEnd())
        FillRecord(*end, false);
    for (auto& side : m_Sides)
    {
        if (!side)
            continue;
        // Restore runs while the sim unit still exists. Only spawned proxies are destroyed; a
        // combatant's own unit is left in place.
        side->Restore();
        if (side->ShowsProxy())
            Sim::DestroyUnit(worker, ToUnitKey(side->m_SimUnit));
    }
    // Pairs with the hold in Accept and comes last, after the sides are restored and the proxies
    // gone. Clearing the number keeps a second End from releasing the event twice.
    if (m_nEventSeq != 0)
    {
        Events::ReleaseGameCoreEvent(m_nEventSeq);
        m_nEventSeq = 0;
    }
}
} // namespace Simulation
