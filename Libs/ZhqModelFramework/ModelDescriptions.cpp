// Releasing container and behaviour descriptions: nothing that lies in package memory is
// freed, everything else is.
#include "BLP/ExtensibleCollection/ExtensibleCollection.h"
#include "ZhqModelFramework/BehaviorDesc.h"
#include "ZhqModelFramework/ContainerDesc.h"

namespace ZhqModel
{
namespace
{
template <class E> void ReleaseElements(BLP::BLPVector<E>& elements)
{
    for (E& element : elements)
        BLP::ExtensibleCollection::Destroy(element.m_UserData);
    elements.Release();
}
} // namespace

void ContainerDesc::Release()
{
    ReleaseElements(m_Materials);
    ReleaseElements(m_Meshes);
    ReleaseElements(m_Models);
    ReleaseElements(m_PrimGroups);
    BLP::ExtensibleCollection::Destroy(m_UserData);
    m_AssetStates.Release();
    BLP::ReleasePackageString(m_AssetClassName);
}
} // namespace ZhqModel

namespace ZhqModelFramework
{
BehaviorDesc::~BehaviorDesc()
{
    BLP::ReleasePackageString(m_Timelines.Name);
    m_Timelines.Triggers.Release();
    m_Timelines.Timelines.Release();
    m_Animations.Release();
    m_SpecialBoneIDs.Release();
    m_SpecialBoneOffsets.Release();
    m_MeshBindingBoneIDs.Release();
    m_BoneLabels.Release();
    m_MeshBindings.Release();
    m_SlotBindings.Release();
    m_ModelInfo.Release();
    m_GrannyModels.Release();
}
} // namespace ZhqModelFramework
