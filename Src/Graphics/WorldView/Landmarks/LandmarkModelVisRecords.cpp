/*
 * Builds the two record kinds inside storage that the model-vis system supplies. Each Create goes
 * through CreateWith, which asks CreateVis for the record's size plus the extra bytes and hands it
 * ConstructRecord as the callback. That callback leads to the kind's own Construct, which fills
 * the storage from the payload. No state is kept here between calls.
 */
#include "Graphics/WorldView/Landmarks/LandmarkModelVisRecords.h"

#include <cstring>
#include <new>

namespace
{
// The model-vis system's construction callback: the record kind's Construct on its storage.
template <class Record> void ConstructRecord(void*, uint32_t, void* storage, const void* payload, uint32_t)
{
    Record::Construct(storage, payload);
}

// One sum covers the record and the room behind it: a parameter record of 36 bytes with 64 extra
// bytes asks for 100.
template <class Record>
Graphics::VisHandle* CreateWith(Graphics::ModelVisSystem& models, uint32_t worker, const void* payload,
                                const Graphics::ModelVisDefinition* definition, uint32_t extraBytes)
{
    // The record size is a 32-bit word: room that would wrap it is refused.
    if (extraBytes > UINT32_MAX - sizeof(Record))
        return nullptr;
    return models.CreateVis(worker, static_cast<uint32_t>(sizeof(Record)) + extraBytes, payload,
                            {nullptr, &ConstructRecord<Record>}, definition);
}
} // namespace

LandmarkParamVisRecord* LandmarkParamVisRecord::Construct(void* storage, const void* payload)
{
    if (!storage)
        return nullptr;
    // The empty parentheses zero the record, so a null payload leaves all nine values 0. The extra
    // bytes behind the record are not written here.
    auto* record = new (storage) LandmarkParamVisRecord();
    if (payload)
        std::memcpy(record->params, payload, sizeof record->params);
    return record;
}

Graphics::VisHandle* LandmarkParamVisRecord::Create(Graphics::ModelVisSystem& models, uint32_t worker,
                                                    const uint32_t params[9],
                                                    const Graphics::ModelVisDefinition* definition, uint32_t extraBytes)
{
    return CreateWith<LandmarkParamVisRecord>(models, worker, params, definition, extraBytes);
}

LandmarkTransformVisRecord* LandmarkTransformVisRecord::Construct(void* storage, const void* payload)
{
    if (!storage)
        return nullptr;
    auto* record = new (storage) LandmarkTransformVisRecord();
    if (payload)
    {
        // Going through a local copy means the payload pointer needs no particular alignment, but
        // sizeof(Payload) bytes must be readable there.
        Payload given;
        std::memcpy(&given, payload, sizeof given);
        std::memcpy(record->transform, given.transform, sizeof record->transform);
        record->value = given.value;
        std::memcpy(record->params, given.params, sizeof record->params);
    }
    return record;
}

Graphics::VisHandle* LandmarkTransformVisRecord::Create(Graphics::ModelVisSystem& models, uint32_t worker,
                                                        const Payload& payload,
                                                        const Graphics::ModelVisDefinition* definition,
                                                        uint32_t extraBytes)
{
    return CreateWith<LandmarkTransformVisRecord>(models, worker, &payload, definition, extraBytes);
}
