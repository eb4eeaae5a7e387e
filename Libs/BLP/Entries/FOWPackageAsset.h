#pragma once
// The fog-of-war asset a model entry points at: a run of batches of its package's fog-of-war
// data, and a run-time slot for the batches made from them.
//
// Stands in for the record of the fog-of-war package work, which adds the package data and
// its readers; the 24-byte layout and field order are final.
#include <cstdint>

#include "BLP/Records/RuntimePtrVoid.h"

namespace FOWMeshVisSystem
{
struct PackageAsset
{
    uint32_t nFirstBatch = 0;
    uint32_t nBatchCount = 0;
    BLP::RuntimePtrVoid pRuntimeBatches;
    uint32_t nRuntimeBatches = 0;
    uint32_t m_Padding20 = 0;
};
static_assert(sizeof(PackageAsset) == 24 && offsetof(PackageAsset, pRuntimeBatches) == 8 &&
                  offsetof(PackageAsset, nRuntimeBatches) == 16,
              "fog-of-war asset layout");
} // namespace FOWMeshVisSystem
