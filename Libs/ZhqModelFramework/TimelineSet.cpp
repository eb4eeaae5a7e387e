// The timeline set's kind table and its run check.
#include "ZhqModelFramework/TimelineSet.h"

#include "ZhqModelFramework/TimelineSetReflection.h"

// Callers take null as "no payload to show": Unknown, Count and the -1 of an unmatched name all
// end there.
const Reflection::TypeInfo* TimelineSet::TriggerKindRecord(int32_t kind)
{
    using D = Trigger::TriggerData;
    switch (kind)
    {
    case AssetVFX:
        return Serialization::GetTypeInfo<D::AssetVFXData>();
    case Sound:
        return Serialization::GetTypeInfo<D::SoundData>();
    case Transfer:
        return Serialization::GetTypeInfo<D::TransferData>();
    case Action:
        return Serialization::GetTypeInfo<D::ActionData>();
    case ArtDefVFX:
        return Serialization::GetTypeInfo<D::ArtDefVFXData>();
    case Light:
        return Serialization::GetTypeInfo<D::LightData>();
    default:
        return nullptr;
    }
}

void TimelineSet::Release()
{
    // The strings go first, because the timeline IDs lie inside the block that Timelines.Release
    // gives up.
    BLP::ReleasePackageString(Name);
    for (Timeline& timeline : Timelines)
        BLP::ReleasePackageString(timeline.TimelineID);
    Timelines.Release();
    Triggers.Release();
}

int32_t TimelineSet::FindBadTimelineRun() const
{
    const uint64_t triggers = Triggers.Size();
    for (uint32_t i = 0; i < Timelines.Size(); ++i)
    {
        const Timeline& timeline = Timelines[i];
        // Added in 64 bits so the sum cannot wrap: start 0xFFFFFFFF with count 2 would come to 1
        // in 32 bits and pass. An empty run that starts right at the end is accepted.
        if (uint64_t(timeline.TriggerStart) + timeline.TriggerCount > triggers)
            return int32_t(i);
    }
    return -1;
}
