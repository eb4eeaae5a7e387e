// combat_replay: plays a melee, a ranged, an air and a naval combat of fixed units with a fixed start time and
// writes, as JSON, each side's phase at every scene step and every event record the scenes
// post. The same build writes the same bytes every run; the tests compare two runs and check
// the output against a golden file.
//
// Usage: combat_replay <output.json>
#include "App/Simulation/CombatPhases.h"
#include "App/Simulation/CombatTuning.h"
#include "App/Simulation/Simulation_CombatSystem.h"
#include "App/Simulation/Tests/CombatStage.h"
#include "App/Simulation/UnitCombatArt.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Events/Systems/GameCorePayloads.h"
#include "Platform/TextHash.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace CombatTest;
using namespace Simulation::CombatResultKeys;

// Collects the JSON text of each event in the order of delivery. The listeners receive nothing but
// the payload, so they share it at file scope; main empties it before every fight.
std::vector<std::string> g_Records;

std::string Ref(const GameCoreObjectRef& ref)
{
    // Even three full 32-bit values fit: 11 + 10 + 11 characters, 6 of punctuation and the
    // terminator make 39 of the 48.
    char text[48];
    std::snprintf(text, sizeof text, "[%d, %u, %d]", ref.m_sKey, ref.m_usClass, ref.m_iID);
    return text;
}

void OnVis(const char* name, const void* payload)
{
    // The payload arrives untyped, so the cast holds only while this function is reached from the
    // CombatVisBegin and CombatVisEnd listeners. Note that resultValue is written from
    // m_iDefenseType.
    const auto& data = *static_cast<const SerialEvent::CombatVisData*>(payload);
    std::ostringstream out;
    out << "{\"event\": \"" << name << "\", \"combatants\": [" << Ref(data.m_aCombatants[0]) << ", "
        << Ref(data.m_aCombatants[1]) << ", " << Ref(data.m_aCombatants[2]) << ", " << Ref(data.m_aCombatants[3])
        << "], \"combatType\": " << static_cast<uint32_t>(data.m_iCombatType)
        << ", \"resultValue\": " << data.m_iDefenseType << ", \"wmdType\": " << data.m_iWmdType << ", \"plot\": ["
        << data.m_iX << ", " << data.m_iY << "], \"flags\": [" << int(data.m_bAttackerAdvances) << ", "
        << int(data.m_bDefenderRetaliates) << ", " << int(data.m_bDefenderCaptured) << ", "
        << int(data.m_bLocationPillaged) << ", " << int(data.m_bQuickCombat)
        << "], \"revealed\": " << CombatVis::GetRevealFlags(&data) << "}";
    g_Records.push_back(out.str());
}

void OnBegin(const void* payload)
{
    OnVis("CombatVisBegin", payload);
}

void OnEnd(const void* payload)
{
    OnVis("CombatVisEnd", payload);
}

void OnVisibility(const void* payload)
{
    const auto& data = *static_cast<const SerialEvent::CombatVisibiltyChanged::Data*>(payload);
    char text[128];
    std::snprintf(text, sizeof text, "{\"event\": \"CombatVisibiltyChanged\", \"plot\": [%d, %d], \"value\": %.3f}",
                  data.m_iX, data.m_iY, static_cast<double>(data.m_fVisibility));
    g_Records.push_back(text);
}

// Filled by position in main, so a new field belongs at the end with a default, like the last two;
// elsewhere it would shift the values of the existing rows.
struct Fight
{
    const char* name;
    uint32_t combatType;
    size_t attackerMembers;
    size_t defenderMembers;
    // Each of the two goes to SideDamage as its second argument, with 0 as the first; the melee
    // row passes 30 for the attacker and 100 for the defender.
    int32_t attackerAfter;
    int32_t defenderAfter;
    // Above 0: the attacker's members are aircraft flying at that height.
    float attackerFlightHeight = 0.0f;
    // Set: every member of both sides is of this member type (the ships of kShipArt).
    const char* memberType = nullptr;
};

// The ships' combat art: a naval member that fires broadsides, by its member type.
const char* const kShipArt = R"(<?xml version="1.0" encoding="UTF-8"?>
<AssetObjects::ArtDefSet><m_TemplateName text="Units"/><m_RootCollections>
<Element><m_CollectionName text="CombatAttack"/>
<Element><m_ChildCollections></m_ChildCollections><m_Name text="ATTACK_BROADSIDE"/><m_Fields><m_Values>
<Element class="AssetObjects::FloatValue"><m_fValue>300</m_fValue><m_ParamName text="ProjectileSpeed"/></Element>
<Element class="AssetObjects::FloatValue"><m_fValue>60</m_fValue><m_ParamName text="Range"/></Element>
<Element class="AssetObjects::BoolValue"><m_bValue>true</m_bValue><m_ParamName text="IsBroadside"/></Element>
</m_Values></m_Fields></Element>
</Element>
<Element><m_CollectionName text="MemberCombat"/>
<Element><m_ChildCollections></m_ChildCollections><m_Name text="MEMBER_FRIGATE"/><m_Fields><m_Values>
<Element class="AssetObjects::FloatValue"><m_fValue>12</m_fValue><m_ParamName text="Speed"/></Element>
<Element class="AssetObjects::FloatValue"><m_fValue>3</m_fValue><m_ParamName text="Radius"/></Element>
<Element class="AssetObjects::IntValue"><m_nValue>60</m_nValue><m_ParamName text="TurnRate"/></Element>
<Element class="AssetObjects::BoolValue"><m_bValue>true</m_bValue><m_ParamName text="IsNaval"/></Element>
<Element class="AssetObjects::ArtDefReferenceValue"><m_ElementName text="ATTACK_BROADSIDE"/><m_RootCollectionName text="CombatAttack"/><m_ParamName text="CombatAttack"/></Element>
</m_Values></m_Fields></Element>
</Element>
<Element><m_CollectionName text="UnitMemberTypes"/>
<Element><m_ChildCollections></m_ChildCollections><m_Name text="MEMBER_TYPE_FRIGATE"/><m_Fields><m_Values>
<Element class="AssetObjects::ArtDefReferenceValue"><m_ElementName text="MEMBER_FRIGATE"/><m_RootCollectionName text="MemberCombat"/><m_ParamName text="Combat"/></Element>
</m_Values></m_Fields></Element>
</Element>
</m_RootCollections></AssetObjects::ArtDefSet>
)";

// The combat art of one art document; false when it cannot be read.
bool ConfigureCombatArt(const char* text)
{
    // Parse is given a writable buffer, so the text is copied together with its terminating zero.
    // Declared first, the copy also outlives the document and the root element.
    std::vector<char> buffer(text, text + std::strlen(text) + 1);
    XMLSerialization::Document document;
    XML::Element root;
    XMLSerialization::ReadContext context;
    AssetObjects::ArtDefSet read;
    // A failure at any stage returns before Configure, which leaves the art configured earlier as
    // it was.
    if (!document.Parse(buffer.data()) || !document.GetRootElement(root) ||
        !AssetObjects::ReadArtDefSet(read, root, context))
        return false;
    // Merged into a set of its own, as the art manager does: that names the art by its template.
    AssetObjects::AssignIds(read, &AssetObjects::HashName);
    AssetObjects::ArtDefSet set;
    AssetObjects::MergeInto(read, set);
    // The elements point at each other by name: MEMBER_TYPE_FRIGATE at MEMBER_FRIGATE, and that at
    // ATTACK_BROADSIDE. The merged set gets its own ids, then its references are resolved, and
    // only then is it handed to Configure.
    AssetObjects::AssignIds(set, &AssetObjects::HashName);
    AssetObjects::ResolveReferences(set);
    AppSimulation::UnitCombatArt::Get().Configure(set);
    return true;
}

// The kinds of the participants, side by side: "foot", "naval", "vehicle" or "air".
std::string KindsOf(const Simulation::PhasedCombatScene& scene)
{
    // Indexed by the numeric value of GetKind, so the order has to follow that enumeration; the
    // mask with 3 keeps the index within the four names. A side with two foot members prints as
    // ["foot", "foot"], a missing side as [].
    static const char* const kNames[] = {"foot", "naval", "vehicle", "air"};
    std::string text = "[";
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        text += slot ? ", [" : "[";
        if (const Simulation::CombatSide* side = scene.FindSide(slot))
            for (size_t i = 0; i < side->m_Participants.size(); ++i)
                text += std::string(i ? ", " : "") + "\"" +
                        kNames[static_cast<size_t>(side->m_Participants[i]->GetKind()) & 3u] + "\"";
        text += "]";
    }
    return text + "]";
}

// One fight from its announcement to its end: the phase of every side at each step.
std::string Play(const Fight& fight, Host& host, Visuals& visuals, int32_t idBase)
{
    // idBase keeps the fights apart: 10 gives ids 11 and 12, the next fight 21 and 22, so no two
    // fights share a unit id. The plots (3, 2) and (4, 2) must match those put in the result
    // below.
    const ComponentRef attacker = AddStagedUnit(visuals, 0, idBase + 1, 3, 2, fight.attackerMembers, true);
    const ComponentRef defender = AddStagedUnit(visuals, 1, idBase + 2, 4, 2, fight.defenderMembers, false);
    if (fight.attackerFlightHeight > 0.0f)
        visuals.flightHeight[Key(attacker)] = fight.attackerFlightHeight;
    // The member type has to be in place before the combat is announced. It is stored as a hash of
    // the name, which for the ships is the UnitMemberTypes entry in kShipArt.
    if (fight.memberType)
        for (const ComponentRef& unit : {attacker, defender})
            for (AppSimulation::SimMemberState& member : visuals.members[Key(unit)])
                member.MemberTypeHash = Platform::HashString(fight.memberType);
    Result result;
    result.UInt(kCombatType, fight.combatType)
        .Bool(kVisualize, true)
        .Plot(kDefenderPlot, 4, 2)
        .Plot(kAttackerPlot, 3, 2)
        .Side(kAttackerSide, SideDamage(0, fight.attackerAfter))
        .Side(kDefenderSide, SideDamage(0, fight.defenderAfter));
    // Stored under 1, the number the record below carries as m_uSharedID, and before OnCombat
    // announces the fight. Each fight replaces the result of the one before.
    host.results[1] = result.Take();
    GameCoreEvent::CombatPayload record;
    record.m_uSequence = 3;
    record.m_aCombatants[0] = {attacker.playerId, static_cast<uint16_t>(attacker.type), attacker.id};
    record.m_aCombatants[1] = {defender.playerId, static_cast<uint16_t>(defender.type), defender.id};
    record.m_uSharedID = 1;
    CombatVis::OnCombat(&record);
    std::ostringstream timeline;
    std::string kinds;
    std::string toTake; // what each side's participants have to take, whole members unless at range
    timeline << "[";
    // Time is counted from 1000 in steps of 0.05 instead of being read from a clock, so every run
    // sees the same times.
    double now = 1000.0;
    bool first = true;
    int32_t lastStep = -1;
    // The loop normally ends when the scene is gone. The limit of 2000 ticks, 100 seconds of scene
    // time, stops it for a fight that does not finish.
    for (int32_t tick = 0; tick < 2000 && !CombatVis::Scenes().empty(); ++tick)
    {
        CombatVis::Update({now, 0.05f});
        now += 0.05;
        EventSystem_Serial::Publish();
        // The update may have removed the last scene, and Scenes()[0] below needs one.
        if (CombatVis::Scenes().empty())
            break;
        const auto* scene = static_cast<const Simulation::PhasedCombatScene*>(CombatVis::Scenes()[0].get());
        // A step can last for several ticks; a row is written only when its number changes.
        // lastStep begins at -1, so a step 0 gets its row too.
        if (static_cast<int32_t>(scene->m_nStep) == lastStep)
            continue;
        lastStep = static_cast<int32_t>(scene->m_nStep);
        // Taken once, at the first step written, so later changes to the sides do not alter these
        // values.
        if (kinds.empty())
        {
            kinds = KindsOf(*scene);
            for (int32_t slot = 0; slot < 2; ++slot)
            {
                const Simulation::CombatSide* side = scene->FindSide(slot);
                toTake += (slot ? ", " : "") + std::to_string(side ? side->m_nDamageToTake : 0u);
            }
        }
        timeline << (first ? "" : ",") << "\n      {\"step\": " << scene->m_nStep << ", \"clock\": ";
        char clock[32];
        std::snprintf(clock, sizeof clock, "%.3f", static_cast<double>(scene->m_fElapsed));
        timeline << clock << ", \"sides\": [";
        // Phases are listed for all kSideSlots slots, with null for a side that is absent or has
        // no current phase; the damage list after it covers only slots 0 and 1.
        for (int32_t slot = 0; slot < Simulation::kSideSlots; ++slot)
        {
            const Simulation::CombatSide* side = scene->FindSide(slot);
            const char* phase = nullptr;
            if (side && side->CurrentPhase())
                phase = Simulation::PhaseName(side->CurrentPhase()->GetType());
            timeline << (slot ? ", " : "") << (phase ? "\"" + std::string(phase) + "\"" : std::string("null"));
        }
        timeline << "], \"damage\": [";
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            const Simulation::CombatSide* side = scene->FindSide(slot);
            timeline << (slot ? ", " : "") << (side ? side->TotalDamage() : 0u);
        }
        timeline << "]}";
        first = false;
    }
    // Delivers what is still queued, so that late events land in this fight's records and not in
    // those of the next one.
    EventSystem_Serial::Publish();
    // No step was ever written; without this the kinds value would be blank and the JSON invalid.
    if (kinds.empty())
        kinds = "[]";
    timeline << "\n    ]";
    std::ostringstream out;
    out << "    {\"fight\": \"" << fight.name << "\", \"kinds\": " << kinds << ", \"toTake\": [" << toTake
        << "], \"timeline\": " << timeline.str() << ",\n     \"damage\": {";
    bool firstDamage = true;
    // Each entry is named by the unit key in hex and the member number, joined by a colon.
    for (const auto& [unit, members] : visuals.damage)
        for (const auto& [member, damage] : members)
        {
            char text[64];
            std::snprintf(text, sizeof text, "%s\"%" PRIx64 ":%d\": %d", firstDamage ? "" : ", ", unit, member, damage);
            out << text;
            firstDamage = false;
        }
    out << "}}";
    // visuals is shared by all fights; without this the next one would report this damage again.
    visuals.damage.clear();
    return out.str();
}
} // namespace

// Returns 2 for wrong usage, 1 when the ship art cannot be read or the output file cannot be
// opened, and 0 after a normal run.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: combat_replay <output.json>\n");
        return 2;
    }
    SerialEventSystem::RegisterEvents();
    GameCoreEventSystem::RegisterEvents();
    Events::Subscribe<SerialEvent::CombatVisBegin>(Events::ListenerDelegate(&OnBegin));
    Events::Subscribe<SerialEvent::CombatVisEnd>(Events::ListenerDelegate(&OnEnd));
    Events::Subscribe<SerialEvent::CombatVisibiltyChanged>(Events::ListenerDelegate(&OnVisibility));
    Host host;
    Visuals visuals;
    // The host and the handler set are registered by address and live on this stack frame, so both
    // are withdrawn again before main returns.
    AppSimulation::SetSimulationHost(&host);
    Sim::AddHandlers(&visuals.h);
    Sim::SetMapLayout(StageLayout());

    const Fight fights[] = {
        {"melee", Simulation::CombatTypes::kMelee, 4, 3, 30, 100},
        {"ranged", Simulation::CombatTypes::kRanged, 3, 5, 0, 45},
        {"air", Simulation::CombatTypes::kAir, 2, 3, 0, 60, 96.0f},
        {"naval", Simulation::CombatTypes::kRanged, 2, 2, 0, 70, 0.0f, "MEMBER_TYPE_FRIGATE"},
    };
    std::ostringstream out;
    out << "{\n  \"fights\": [\n";
    int32_t idBase = 10;
    for (const Fight& fight : fights)
    {
        // The ship art is loaded just before the naval fight and stays until the end, so the three
        // fights before it run without it; a fight added after it would run with the art in place.
        if (fight.memberType && !ConfigureCombatArt(kShipArt))
        {
            std::fprintf(stderr, "combat_replay: the ships' combat art cannot be read\n");
            return 1;
        }
        g_Records.clear();
        // idBase is still 10 only for the first fight, which therefore gets no comma in front.
        // Each fight adds two objects to the same array: its timeline, then its records.
        out << (idBase == 10 ? "" : ",\n") << Play(fight, host, visuals, idBase);
        out << ",\n    {\"records\": [";
        for (size_t i = 0; i < g_Records.size(); ++i)
            out << (i ? ",\n      " : "\n      ") << g_Records[i];
        out << "\n    ]}";
        idBase += 10;
    }
    out << "\n  ]\n}\n";

    AppSimulation::UnitCombatArt::Get().Clear();
    CombatVis::Shutdown();
    // Shutdown empties the unit table but does not unregister handlers, so the set is removed
    // separately.
    Sim::Shutdown();
    Sim::RemoveHandlers(&visuals.h);
    AppSimulation::SetSimulationHost(nullptr);
    EventSystem_Serial::Discard();
    Events::DestroySystems();

    // Written in one go after all fights, so a run that stops early on unreadable art leaves the
    // output file untouched. Binary mode keeps each line end a single newline character.
    std::ofstream file(argv[1], std::ios::binary);
    file << out.str();
    return file ? 0 : 1;
}
