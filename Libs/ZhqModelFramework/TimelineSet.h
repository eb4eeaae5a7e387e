#pragma once
// The timeline set of a behaviour: a flat list of triggers that fire events at special bones,
// and named timelines, each a run of consecutive triggers. Stored in packages as it lies in
// memory; in XML each trigger's 8-byte payload is shown through the view of its kind.
#include <cstdint>

#include "BLP/Package/AssetEntry.h"
#include "Serialization/Handler.h"
#include "Serialization/Package/LinearAlloc.h"
#include "Serialization/Package/Vector.h"

namespace Reflection
{
struct TypeInfo;
}

template <class T> using BehaviorVector = Types::Vector<T, LinearAlloc::DefaultPackage>;

struct TimelineSet
{
    // Stored as a 32-bit integer; -1 marks an XML kind name that matched no constant.
    enum TriggerType : int32_t
    {
        Unknown = 0,
        AssetVFX = 1,
        Sound = 2,
        Transfer = 3,
        Action = 4,
        ArtDefVFX = 5,
        Light = 6,
        Count = 7,
    };

    struct Trigger
    {
        // The payload: always two raw words in packages, read through the kind's view in XML.
        struct TriggerData
        {
            struct AssetVFXData
            {
                uint32_t FXNameHash;
            };
            struct SoundData
            {
                uint32_t FXNameHash;
            };
            struct TransferData
            {
                int32_t RefTriggerIndex; // within the same timeline
            };
            struct ActionData
            {
                uint32_t FXNameHash;
            };
            struct ArtDefVFXData
            {
                uint32_t FXNameHash;
                uint32_t CollectionNameHash;
            };
            struct LightData
            {
                uint32_t FXNameHash;
            };

            uint32_t& operator[](uint32_t i) { return DataValues[i]; }
            uint32_t operator[](uint32_t i) const { return DataValues[i]; }

            uint32_t DataValues[2] = {0, 0};
        };

        int32_t Type = Unknown; // not described: raw in packages, the "Type" attribute in XML
        float StartTime = 0.0f;
        float Duration = 0.0f;
        uint32_t SpecialBoneIndex = UINT32_MAX;
        uint32_t AttachmentPointNameHash = 0;
        TriggerData Data;

        // The custom XML steps of Data: `field` is the address of Data inside its trigger.
        static bool WriteDataXml(void* field, XML::Element& element, Serialization::HandlerContext context);
        static bool ReadDataXml(void* field, XML::Element& element, Serialization::HandlerContext context);
    };
    struct Timeline
    {
        BLP::PackageString TimelineID;
        uint32_t TriggerStart = 0; // first trigger in the set's Triggers
        uint32_t TriggerCount = 0;
        float Duration = 0.0f;
        uint32_t m_Padding20 = 0;
    };

    BLP::PackageString Name;
    BehaviorVector<Trigger> Triggers;
    BehaviorVector<Timeline> Timelines;

    // The view record of a kind (1 to 6), null for every other value.
    static const Reflection::TypeInfo* TriggerKindRecord(int32_t kind);
    // Frees the strings and vector blocks of a set built in memory; package bytes stay.
    void Release();
    // The index of the first timeline whose run of triggers leaves Triggers, or -1.
    int32_t FindBadTimelineRun() const;
};

static_assert(sizeof(TimelineSet) == 56 && offsetof(TimelineSet, Triggers) == 8 &&
                  offsetof(TimelineSet, Timelines) == 32,
              "timeline set layout");
static_assert(sizeof(TimelineSet::Trigger) == 28 && offsetof(TimelineSet::Trigger, Data) == 20, "trigger layout");
static_assert(sizeof(TimelineSet::Trigger::TriggerData) == 8, "trigger payload layout");
static_assert(sizeof(TimelineSet::Timeline) == 24 && offsetof(TimelineSet::Timeline, Duration) == 16,
              "timeline layout");
