#pragma once
// One camera configuration of the "Camera" art definition ("Cameras" collection), and the
// store that holds a whole set of them with their names and curve points.
#include "Graphics/Scene/Camera/ValueCurve.h"
#include "Types/ChunkAllocator.h"

#include <cstdint>

struct CameraSettings
{
    uint32_t nameHash = 0;
    float defaultZoom = 0.0f; // percent
    float bloomWidth = 0.0f;
    float bloomStrength = 0.0f;
    float bloomThreshold = 0.0f;
    float extraExposureRange = 0.0f;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    float minHexesVisible = 0.0f;
    float maxHexesVisible = 0.0f;
    const char* name = "";
    // By zoom in percent.
    ValueCurve fov;    // degrees, vertical
    ValueCurve tilt;   // degrees from straight down
    ValueCurve height; // world units
    ValueCurve fogDensity;
    ValueCurve fogStart;
    ValueCurve fogRadialWeight;
};

// A set of configurations in one arena, built by one load of the art.
struct CameraSettingsStore
{
    Types::ChunkAllocator arena;
    CameraSettings* records = nullptr;
    uint32_t count = 0;

    const CameraSettings* FindByHash(uint32_t hash) const;
};
