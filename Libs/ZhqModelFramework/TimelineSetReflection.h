/*
 * Describes the timeline set to the package and XML serializers, field by field, and hooks in
 * custom steps where a plain field list is not enough. A trigger's kind is not among its fields:
 * the XML steps of its payload step back from the payload to the kind, then read or write the
 * payload through the view for that kind. Triggers is listed before Timelines, because the
 * timeline readers step back to the enclosing set and check each run against the triggers already
 * read. Moving or reordering these fields therefore affects the custom steps as well.
 */
#pragma once
// Descriptors of the timeline set, its payload views and its kind enumeration: include where
// they are built or inspected.
#include "Serialization/Reflect.h"
#include "Serialization/Package/LinearAlloc.h"
#include "Serialization/Package/PackageString.h"
#include "ZhqModelFramework/TimelineSet.h"

namespace ZhqModelFramework::TimelineSetSteps
{
// Timeline runs are checked against the triggers once both vectors are in (package and XML).
void ReadTimelinesPackage(void* field, Serialization::PackageFieldContext context);
// Returns false if the vector cannot grow or if a run leaves the triggers. In the second case the
// timelines stay loaded with the bad runs emptied. The package reader above has no result and
// records the failure on its reader instead.
bool ReadTimelinesXml(void* field, XML::Element& element, Serialization::HandlerContext context);
} // namespace ZhqModelFramework::TimelineSetSteps

// These names are the text of the "Type" attribute in XML, so renaming one changes what existing
// XML files mean. The numbers must match the enum, since packages store them raw. Count has a name
// too but no payload view.
AUREVANT_REFLECT_ENUM(TimelineSet::TriggerType, {0, "Unknown"}, {1, "AssetVFX"}, {2, "Sound"}, {3, "Transfer"},
                      {4, "Action"}, {5, "ArtDefVFX"}, {6, "Light"}, {7, "Count"})

AUREVANT_REFLECT_NAMED(TimelineSet::Trigger::TriggerData::AssetVFXData,
                       "TimelineSet::Trigger::TriggerData::AssetVFXData", void, AUREVANT_FIELD(FXNameHash))
AUREVANT_REFLECT_NAMED(TimelineSet::Trigger::TriggerData::SoundData, "TimelineSet::Trigger::TriggerData::SoundData",
                       void, AUREVANT_FIELD(FXNameHash))
AUREVANT_REFLECT_NAMED(TimelineSet::Trigger::TriggerData::TransferData,
                       "TimelineSet::Trigger::TriggerData::TransferData", void, AUREVANT_FIELD(RefTriggerIndex))
AUREVANT_REFLECT_NAMED(TimelineSet::Trigger::TriggerData::ActionData, "TimelineSet::Trigger::TriggerData::ActionData",
                       void, AUREVANT_FIELD(FXNameHash))
AUREVANT_REFLECT_NAMED(TimelineSet::Trigger::TriggerData::ArtDefVFXData,
                       "TimelineSet::Trigger::TriggerData::ArtDefVFXData", void,
                       AUREVANT_FIELD(FXNameHash) AUREVANT_FIELD(CollectionNameHash))
AUREVANT_REFLECT_NAMED(TimelineSet::Trigger::TriggerData::LightData, "TimelineSet::Trigger::TriggerData::LightData",
                       void, AUREVANT_FIELD(FXNameHash))
AUREVANT_REFLECT_NAMED(TimelineSet::Trigger::TriggerData, "TimelineSet::Trigger::TriggerData", void,
                       AUREVANT_FIELD(DataValues))

// The kind lives outside the described fields: Data's own XML steps carry it.
AUREVANT_REFLECT_NAMED(TimelineSet::Trigger, "TimelineSet::Trigger", void,
                       AUREVANT_FIELD(StartTime) AUREVANT_FIELD(Duration) AUREVANT_FIELD(SpecialBoneIndex)
                           AUREVANT_FIELD(AttachmentPointNameHash)
                               AUREVANT_FIELD(Data, Reflection::Attr::XmlWriter(&TimelineSet::Trigger::WriteDataXml),
                                              Reflection::Attr::XmlReader(&TimelineSet::Trigger::ReadDataXml)))
AUREVANT_REFLECT_NAMED(TimelineSet::Timeline, "TimelineSet::Timeline", void,
                       AUREVANT_FIELD(TimelineID) AUREVANT_FIELD(TriggerStart) AUREVANT_FIELD(TriggerCount)
                           AUREVANT_FIELD(Duration))
AUREVANT_REFLECT_NAMED(TimelineSet, "TimelineSet", void,
                       AUREVANT_FIELD(Triggers) AUREVANT_FIELD(
                           Timelines,
                           Reflection::Attr::PackageReader(&ZhqModelFramework::TimelineSetSteps::ReadTimelinesPackage),
                           Reflection::Attr::XmlReader(&ZhqModelFramework::TimelineSetSteps::ReadTimelinesXml))
                           AUREVANT_FIELD(Name))
