#pragma once
// The preview cameras, configured from the "PreviewCams" collection of the art consumer
// "UIPreview": each slot picks the camera named like its unit's camera, then "Default",
// then the built-in one.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ArtDefTree
{
struct Definition;
}

namespace Graphics
{
struct PreviewCamera
{
    float eye[3] = {50.0f, -50.0f, 50.0f};
    float at[3] = {0.0f, 0.0f, 0.0f};
    float fieldOfView = 45.0f; // vertical, degrees
    uint32_t nameHash = 0;     // Platform::HashString of the element's name
};

class UnitPreviewCameras
{
public:
    // Replaces the list with the definition's "PreviewCams" elements ("Eye", "At", "FOV",
    // each falling back to the default camera's value); empty without the collection.
    void Configure(const ArtDefTree::Definition* definition);
    void Clear() { m_Cameras.clear(); }
    // The camera of that name hash, else the one named "Default", else the built-in default.
    const PreviewCamera& Select(uint32_t nameHash) const;
    size_t GetCount() const { return m_Cameras.size(); }

private:
    std::vector<PreviewCamera> m_Cameras;
};
} // namespace Graphics
