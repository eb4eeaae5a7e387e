#pragma once
// The preview cameras, configured from the "PreviewCams" collection of the art consumer
// "UIPreview": each slot picks the camera named like its unit's camera, then "Default",
// then the built-in one. Configure runs on a load job while the renderer selects.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Graphics/ArtDefs/ArtDefInterfaces.h"

namespace Graphics
{
struct PreviewCamera
{
    float eye[3] = {50.0f, -50.0f, 50.0f};
    float at[3] = {0.0f, 0.0f, 0.0f};
    float fieldOfView = 45.0f; // vertical, degrees
    uint32_t nameHash = 0;     // Platform::HashString of the element's name
};

class UnitPreviewCameras final : public IArtDefConsumer
{
public:
    // Replaces the list with the set's "PreviewCams" elements ("Eye", "At", "FOV", each
    // falling back to the default camera's value); empty without the collection.
    void Configure(AssetObjects::ArtDefSet& set) override;
    void Clear();
    // The camera of that name hash, else the one named "Default", else the built-in default.
    PreviewCamera Select(uint32_t nameHash) const;
    size_t GetCount() const;

private:
    mutable std::mutex m_Lock;
    std::vector<PreviewCamera> m_Cameras;
};
} // namespace Graphics
