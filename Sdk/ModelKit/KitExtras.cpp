// Named bone records and curve tracks: the lookups and the curve evaluation.
#include <cstring>

#include "ModelKit/ModelKit.h"

namespace ModelKit
{
namespace
{
// Only its address matters: it marks ExtendedData that holds ExtendedRecords.
constexpr DataType kExtendedRecordsType = {"ExtendedRecords"};

bool SameName(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}
} // namespace

void* ExtendedRecordsType()
{
    return const_cast<DataType*>(&kExtendedRecordsType);
}

const ExtendedRecord* FindExtendedRecord(const ExtendedData& data, const char* name)
{
    if (data.Type != ExtendedRecordsType() || data.Object == nullptr)
        return nullptr;
    const auto& records = *static_cast<const ExtendedRecords*>(data.Object);
    for (int32_t i = 0; i < records.RecordCount && records.Records != nullptr; ++i)
        if (SameName(records.Records[i].Name, name))
            return &records.Records[i];
    return nullptr;
}

bool GetExtendedFloat(const ExtendedRecord& record, const char* member, float* out)
{
    for (int32_t i = 0; i < record.MemberCount && record.Members != nullptr; ++i)
        if (SameName(record.Members[i].Name, member))
        {
            *out = record.Members[i].Value;
            return true;
        }
    return false;
}

const CurveTrack* FindCurveTrack(const TrackGroup* group, const char* boneName, const char* name)
{
    if (group == nullptr || group->CurveTracks == nullptr)
        return nullptr;
    for (int32_t i = 0; i < group->CurveTrackCount; ++i)
    {
        const CurveTrack& track = group->CurveTracks[i];
        if (SameName(track.Name, name) && (boneName == nullptr || SameName(track.BoneName, boneName)))
            return &track;
    }
    return nullptr;
}

float EvaluateCurveTrack(const CurveTrack& track, float time, float fallback)
{
    if (track.KeyCount <= 0 || track.Keys == nullptr)
        return fallback;
    const CurveKey* keys = track.Keys;
    const int32_t last = track.KeyCount - 1;
    if (!(time > keys[0].Time))
        return keys[0].Value;
    if (time >= keys[last].Time)
        return keys[last].Value;
    int32_t i = 1;
    while (i < last && keys[i].Time <= time)
        ++i;
    const CurveKey& a = keys[i - 1];
    const CurveKey& b = keys[i];
    const float span = b.Time - a.Time;
    return span > 0.0f ? a.Value + (b.Value - a.Value) * ((time - a.Time) / span) : b.Value;
}
} // namespace ModelKit
