#pragma once
// The two record kinds landmark, district and route models keep in their model vises: the
// model-vis system makes the record in its own storage (CreateVis's caller record) and calls
// Construct with the creator's payload; the record goes with its vis. Their values are the
// creator's and its vis definition's: copied verbatim, never read here.
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"

#include <cstdint>

// A parameter block only: a district's city blocks (bounds and tint), route doodads.
struct LandmarkParamVisRecord
{
    uint32_t params[9];

    // Null for null storage (nothing is touched); payload: the nine values.
    static LandmarkParamVisRecord* Construct(void* storage, const void* payload);
    // A vis holding this record with room behind it for extraBytes of the creator's entries.
    static Graphics::VisHandle* Create(Graphics::ModelVisSystem& models, uint32_t worker, const uint32_t params[9],
                                       const Graphics::ModelVisDefinition* definition, uint32_t extraBytes = 0);
};

// A landmark, building or district model: its set transform, a 64-bit value (the terrain
// height sampler) and the parameter block (bounds and tint).
struct LandmarkTransformVisRecord
{
    float transform[16];
    uint64_t value;
    uint32_t params[9];

    // The payload as Construct reads it, in this order.
    struct Payload
    {
        float transform[16];
        uint64_t value;
        uint32_t params[9];
    };
    static LandmarkTransformVisRecord* Construct(void* storage, const void* payload);
    static Graphics::VisHandle* Create(Graphics::ModelVisSystem& models, uint32_t worker, const Payload& payload,
                                       const Graphics::ModelVisDefinition* definition, uint32_t extraBytes = 0);
};
