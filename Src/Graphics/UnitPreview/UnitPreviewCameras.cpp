#include "Graphics/UnitPreview/UnitPreviewCameras.h"

#include "Graphics/ArtDefTree.h"
#include "Platform/TextHash.h"

namespace Graphics
{
void UnitPreviewCameras::Configure(const ArtDefTree::Definition* definition)
{
    m_Cameras.clear();
    const ArtDefTree::Collection* cameras = definition ? definition->FindCollection("PreviewCams") : nullptr;
    if (!cameras)
        return;
    m_Cameras.resize(cameras->elements.size());
    for (size_t i = 0; i < cameras->elements.size(); ++i)
    {
        const ArtDefTree::Element& element = *cameras->elements[i];
        PreviewCamera& camera = m_Cameras[i];
        if (const ArtDefTree::Value* eye = element.FindValue("Eye", ArtDefTree::ValueKind::Coord3D))
            for (int axis = 0; axis < 3; ++axis)
                camera.eye[axis] = eye->coord[axis];
        if (const ArtDefTree::Value* at = element.FindValue("At", ArtDefTree::ValueKind::Coord3D))
            for (int axis = 0; axis < 3; ++axis)
                camera.at[axis] = at->coord[axis];
        if (const ArtDefTree::Value* fov = element.FindValue("FOV", ArtDefTree::ValueKind::Float))
            camera.fieldOfView = fov->floatValue;
        camera.nameHash = Platform::HashString(element.name.c_str());
    }
}

const PreviewCamera& UnitPreviewCameras::Select(uint32_t nameHash) const
{
    for (const PreviewCamera& camera : m_Cameras)
        if (camera.nameHash == nameHash)
            return camera;
    static const uint32_t defaultHash = Platform::HashString("Default");
    for (const PreviewCamera& camera : m_Cameras)
        if (camera.nameHash == defaultHash)
            return camera;
    static const PreviewCamera builtIn;
    return builtIn;
}
} // namespace Graphics
