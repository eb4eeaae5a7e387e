#pragma once
// The timeline set of a behaviour: named timelines, each a run of triggers that fire events at
// special bones. Stored in packages as it lies in memory.
//
// Stands in for the timeline-set format work ("Timeline set format, model accessors and
// binding remap"), which replaces it: the 56-byte layout and the descriptor name "TimelineSet"
// are final; the trigger payload views, the XML form and the timeline string type are not here.
#include <cstdint>

#include "BLP/Package/AssetEntry.h"
#include "Serialization/Package/LinearAlloc.h"
#include "Serialization/Package/Vector.h"

template <class T> using BehaviorVector = Types::Vector<T, LinearAlloc::DefaultPackage>;

struct TimelineSet
{
    struct Trigger
    {
        uint32_t Type = 0; // stored raw, not described
        float StartTime = 0.0f;
        float Duration = 0.0f;
        uint32_t SpecialBoneIndex = UINT32_MAX;
        uint32_t AttachmentPointNameHash = 0;
        uint32_t Data[2] = {0, 0};
    };
    struct Timeline
    {
        BLP::PackageString TimelineID;
        uint32_t TriggerStart = 0;
        uint32_t TriggerCount = 0;
        float Duration = 0.0f;
        uint32_t m_Padding20 = 0;
    };

    BLP::PackageString Name;
    BehaviorVector<Trigger> Triggers;
    BehaviorVector<Timeline> Timelines;
};

static_assert(sizeof(TimelineSet) == 56 && offsetof(TimelineSet, Triggers) == 8 &&
                  offsetof(TimelineSet, Timelines) == 32,
              "timeline set layout");
static_assert(sizeof(TimelineSet::Trigger) == 28 && offsetof(TimelineSet::Trigger, Data) == 20,
              "trigger layout");
static_assert(sizeof(TimelineSet::Timeline) == 24 && offsetof(TimelineSet::Timeline, Duration) == 16,
              "timeline layout");
