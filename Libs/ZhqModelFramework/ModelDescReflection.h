#pragma once
// Descriptors of the container and behaviour descriptions: include where they are built or
// inspected.
#include "BLP/ExtensibleCollection/UserDataReflection.h"
#include "BLP/Records/RuntimePtrVoid.h"
#include "Serialization/Package/ValueTypes.h"
#include "ZhqModelFramework/BehaviorDesc.h"
#include "ZhqModelFramework/ContainerDesc.h"

AUREVANT_REFLECT(ZhqModel::ContainerDesc::Material, void, AUREVANT_FIELD(m_UserData))
AUREVANT_REFLECT(ZhqModel::ContainerDesc::Mesh, void,
                 AUREVANT_FIELD(m_UserData) AUREVANT_FIELD(m_nGroupStart) AUREVANT_FIELD(m_nGroupCount)
                 AUREVANT_FIELD(m_nBoundBones))
AUREVANT_REFLECT(ZhqModel::ContainerDesc::Model, void,
                 AUREVANT_FIELD(m_UserData) AUREVANT_FIELD(m_nMeshStart) AUREVANT_FIELD(m_nMeshCount))
AUREVANT_REFLECT(ZhqModel::ContainerDesc::PrimGroup, void,
                 AUREVANT_FIELD(m_nStateMask) AUREVANT_FIELD(m_nMaterialID) AUREVANT_FIELD(m_UserData))
AUREVANT_REFLECT(ZhqModel::ContainerDesc, void,
                 AUREVANT_FIELD(m_AssetClassName) AUREVANT_FIELD(m_AssetStates) AUREVANT_FIELD(m_Models)
                 AUREVANT_FIELD(m_Meshes) AUREVANT_FIELD(m_PrimGroups) AUREVANT_FIELD(m_Materials)
                 AUREVANT_FIELD(m_UserData))

AUREVANT_REFLECT(ZhqModelFramework::BehaviorDesc::Trigger, void, AUREVANT_FIELD(m_Words))
AUREVANT_REFLECT(ZhqModelFramework::BehaviorDesc::Pair, void, AUREVANT_FIELD(m_Words))
AUREVANT_REFLECT(ZhqModelFramework::BehaviorDesc::Quad, void, AUREVANT_FIELD(m_Words))
AUREVANT_REFLECT(ZhqModelFramework::BehaviorDesc::MeshBinding, void, AUREVANT_FIELD(m_Words))
AUREVANT_REFLECT_NAMED(ZhqModelFramework::BehaviorDesc::TimelineSet, "TimelineSet", void,
                       AUREVANT_FIELD(Name) AUREVANT_FIELD(Triggers) AUREVANT_FIELD(Timelines))
AUREVANT_REFLECT(ZhqModelFramework::BehaviorDesc, void,
                 AUREVANT_FIELD(m_pDSG)
                 AUREVANT_FIELD(m_Timelines)
                 AUREVANT_FIELD(m_Animations)
                 AUREVANT_FIELD(m_SpecialBoneIDs)
                 AUREVANT_FIELD(m_SpecialBoneOffsets)
                 AUREVANT_FIELD(m_MeshBindingBoneIDs)
                 AUREVANT_FIELD(m_BoneLabels)
                 AUREVANT_FIELD(m_MeshBindings)
                 AUREVANT_FIELD(m_SlotBindings)
                 AUREVANT_FIELD(m_ModelInfo)
                 AUREVANT_FIELD(m_GrannyModels))
