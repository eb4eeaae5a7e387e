/*
 * Keeps the preview cameras read from art definitions and finds one by the hash of its name.
 * Configure replaces the whole list, and a mutex guards it against lookups from other threads.
 */
#include "Graphics/UnitPreview/UnitPreviewCameras.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Platform/TextHash.h"

namespace Graphics
{
void UnitPreviewCameras::Configure(AssetObjects::ArtDefSet& set)
{
    // Built outside the lock, so readers wait only for the swap. A set without the collection
    // leaves this empty and so clears the cameras.
    std::vector<PreviewCamera> cameras;
    if (const AssetObjects::ArtDefCollection* list = FindRootCollection(set, "PreviewCams"))
    {
        list->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
            PreviewCamera& camera = cameras.emplace_back();
            ZhqVector3 value{};
            // The camera's initial values serve as fallbacks for the fields read here.
            element.m_Fields.GetCoord3D(value, "Eye", ZhqVector3{camera.eye[0], camera.eye[1], camera.eye[2]});
            camera.eye[0] = value.x, camera.eye[1] = value.y, camera.eye[2] = value.z;
            element.m_Fields.GetCoord3D(value, "At", ZhqVector3{camera.at[0], camera.at[1], camera.at[2]});
            camera.at[0] = value.x, camera.at[1] = value.y, camera.at[2] = value.z;
            camera.fieldOfView = element.m_Fields.GetFloat("FOV", camera.fieldOfView);
            camera.nameHash = Platform::HashString(element.m_Name.c_str() ? element.m_Name.c_str() : "");
        });
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Cameras.swap(cameras);
}

void UnitPreviewCameras::Clear()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Cameras.clear();
}

size_t UnitPreviewCameras::GetCount() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Cameras.size();
}

// Tries the requested name, then "Default", then falls back to a default-constructed camera. Among
// equal hashes the first wins. It returns a copy because a later Configure may destroy the stored
// one.
PreviewCamera UnitPreviewCameras::Select(uint32_t nameHash) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    for (const PreviewCamera& camera : m_Cameras)
        if (camera.nameHash == nameHash)
            return camera;
    static const uint32_t defaultHash = Platform::HashString("Default");
    for (const PreviewCamera& camera : m_Cameras)
        if (camera.nameHash == defaultHash)
            return camera;
    return PreviewCamera{};
}
} // namespace Graphics
