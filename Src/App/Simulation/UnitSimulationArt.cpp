/*
 * Turns the operation and improvement art into two hash tables and uses them to pick the activity
 * a unit plays. Configure fills both tables; ResolveActivity then looks up the operation, takes
 * its default, and lets an entry of the target improvement override that.
 */
#include "App/Simulation/UnitSimulationArt.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "GameCore/GameCore_Hash.h"

namespace AppSimulation
{
namespace
{
// Absent or empty strings give the fallback.
uint32_t StringHash(const AssetObjects::ValueSet& values, const char* name, uint32_t fallback)
{
    const char* text = values.GetString(name, nullptr);
    return text != nullptr && *text != '\0' ? GameCore::MakeHash(text) : fallback;
}
} // namespace

UnitSimulationArt& UnitSimulationArt::Get()
{
    static UnitSimulationArt art;
    return art;
}

void UnitSimulationArt::Configure(AssetObjects::ArtDefSet& set)
{
    m_Operations.clear();
    if (const AssetObjects::ArtDefCollection* operations = set.FindCollection("UnitOperations", "UnitOperation"))
        operations->ForEachElement([this](const AssetObjects::ArtDefElement& element) {
            const char* activity = element.m_Fields.GetString("Activity", nullptr);
            // An operation without an activity gets no entry, so ResolveActivity leaves the
            // event's activity alone for it.
            if (activity == nullptr)
                return;
            UnitOperationArt art;
            art.ActivityHash = GameCore::MakeHash(activity);
            art.TargetTypeHash = StringHash(element.m_Fields, "TargetType", 0);
            // The fallback is kNoDefaultActivity, which ResolveActivity tests for, while a missing
            // target type is 0.
            art.DefaultTargetActivityHash =
                StringHash(element.m_Fields, "DefaultTargetActivity", UnitOperationArt::kNoDefaultActivity);
            m_Operations[GameCore::MakeHash(element.m_Name.c_str())] = art;
        });

    m_ImprovementActivities.clear();
    if (const AssetObjects::ArtDefCollection* improvements = set.FindCollection("Improvements", "Improvement"))
        improvements->ForEachElement([this](const AssetObjects::ArtDefElement& improvement) {
            const AssetObjects::ArtDefCollection* activities = improvement.FindChildCollection("Activity");
            if (activities == nullptr)
                return;
            std::vector<ImprovementActivityArt> entries;
            activities->ForEachElement([&entries](const AssetObjects::ArtDefElement& activity) {
                const char* xref = activity.m_Fields.GetString("XRef", nullptr);
                if (xref != nullptr)
                    entries.push_back({GameCore::MakeHash(activity.m_Name.c_str()), GameCore::MakeHash(xref)});
            });
            // Improvements without a usable entry get no key, so a list found later has at least
            // one element.
            if (!entries.empty())
                m_ImprovementActivities[GameCore::MakeHash(improvement.m_Name.c_str())] = std::move(entries);
        });
}

const UnitOperationArt* UnitSimulationArt::FindOperation(uint32_t operationHash) const
{
    auto found = m_Operations.find(operationHash);
    // The pointer leads into the map itself and is good until the next Configure clears it.
    return found != m_Operations.end() ? &found->second : nullptr;
}

const std::vector<ImprovementActivityArt>* UnitSimulationArt::FindImprovementActivities(uint32_t improvementHash) const
{
    auto found = m_ImprovementActivities.find(improvementHash);
    return found != m_ImprovementActivities.end() ? &found->second : nullptr;
}

bool UnitSimulationArt::FindXRef(const std::vector<ImprovementActivityArt>& entries, uint32_t activityHash,
                                 uint32_t& xref)
{
    for (const ImprovementActivityArt& entry : entries)
        if (entry.ActivityHash == activityHash)
        {
            xref = entry.XRefHash;
            return true;
        }
    return false;
}

// The improvement's replacement beats the operation's default, which beats the event's activity.
// Example: an operation has activity A and default D, and the target lists A with replacement X.
// The result is X; if the target has no entry for A it is D, and without a default the event's
// activity comes back.
uint32_t UnitSimulationArt::ResolveActivity(uint32_t eventActivity, uint32_t operationHash,
                                            uint32_t targetTypeHash) const
{
    if (eventActivity != kOperationActivity)
        return eventActivity;
    const UnitOperationArt* operation = FindOperation(operationHash);
    if (operation == nullptr)
        return eventActivity;
    uint32_t result = eventActivity;
    if (operation->DefaultTargetActivityHash != UnitOperationArt::kNoDefaultActivity)
        result = operation->DefaultTargetActivityHash;
    // The operation's target type only has to be set; the lookup itself uses the target passed in.
    // FindXRef leaves result untouched on a miss, so its return value can be ignored.
    if (operation->TargetTypeHash != 0 && targetTypeHash != 0)
        if (const std::vector<ImprovementActivityArt>* entries = FindImprovementActivities(targetTypeHash))
            FindXRef(*entries, operation->ActivityHash, result);
    return result;
}
} // namespace AppSimulation
