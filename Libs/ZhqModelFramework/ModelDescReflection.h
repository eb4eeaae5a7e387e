/*
 * Describes the fields of the container and behaviour descriptions to the reflection macros, one
 * entry a type, with each nested record entered ahead of the description that holds it. An entry
 * names members, not offsets, and its list follows the stored order, which for MeshBinding differs
 * from the order in memory. BoneLabel goes under an explicit type name instead of its own.
 * BehaviorDesc leaves out m_nSlotCount, m_nSlotBindingCount and m_nReserved, which its copy
 * constructor carries over by hand.
 */
#pragma once
// Descriptors of the container and behaviour descriptions: include where they are built or
// inspected.
#include "BLP/ExtensibleCollection/UserDataReflection.h"
#include "BLP/Records/RuntimePtrVoid.h"
#include "Serialization/Package/ValueTypes.h"
#include "ZhqModelFramework/BehaviorDesc.h"
#include "ZhqModelFramework/ContainerDesc.h"
#include "ZhqModelFramework/PackagedKitRecords.h"
#include "ZhqModelFramework/TimelineSetReflection.h"

// The container's records refer to each other by index, not by pointer: a model covers a run of
// m_Meshes, a mesh a run of m_PrimGroups, and a group names one entry of m_Materials. A mesh with
// m_nGroupStart 4 and m_nGroupCount 3 covers groups 4, 5 and 6, so m_PrimGroups must hold at least
// 7. ModelDrawBuilder::Validate checks these ranges before a compile and refuses a group reached
// twice. The four record types and the container each have an m_UserData, and
// ContainerDesc::Release destroys them all in one call.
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

AUREVANT_REFLECT_NAMED(ZhqModelFramework::BehaviorDesc::BoneLabel, "Types::pair<uint32,uint32>", void,
                       AUREVANT_FIELD(first) AUREVANT_FIELD(second))
AUREVANT_REFLECT(ZhqModelFramework::BehaviorDesc::AnimationDesc, void,
                 AUREVANT_FIELD(nSourceType) AUREVANT_FIELD(nSourceIndex))
// The stored field order, not the offset order.
AUREVANT_REFLECT(ZhqModelFramework::BehaviorDesc::MeshBinding, void,
                 AUREVANT_FIELD(nFromSkeleton) AUREVANT_FIELD(nToSkeleton) AUREVANT_FIELD(nToStart)
                     AUREVANT_FIELD(nFromStart) AUREVANT_FIELD(nFromCount) AUREVANT_FIELD(nToCount)
                         AUREVANT_FIELD(nTransformElementsPerBone) AUREVANT_FIELD(nStateMask) AUREVANT_FIELD(_PAD))
AUREVANT_REFLECT(ZhqModelFramework::BehaviorDesc::ModelInfo, void,
                 AUREVANT_FIELD(nBoneLabelCount) AUREVANT_FIELD(nBoneLabelStart) AUREVANT_FIELD(nSpecialBoneStart)
                     AUREVANT_FIELD(nSpecialBoneCount) AUREVANT_FIELD(nMeshBindingStart)
                         AUREVANT_FIELD(nMeshBindingCount) AUREVANT_FIELD(nStateMask))
AUREVANT_REFLECT(ZhqModelFramework::BehaviorDesc::SlotBinding, void,
                 AUREVANT_FIELD(nSlotIndex) AUREVANT_FIELD(nItemIndex))
// The three words from 280 on are not described; they travel with the record.
AUREVANT_REFLECT(ZhqModelFramework::BehaviorDesc, void,
                 AUREVANT_FIELD(m_pDSG) AUREVANT_FIELD(m_Timelines) AUREVANT_FIELD(m_Animations)
                     AUREVANT_FIELD(m_SpecialBoneIDs) AUREVANT_FIELD(m_SpecialBoneOffsets)
                         AUREVANT_FIELD(m_MeshBindingBoneIDs) AUREVANT_FIELD(m_BoneLabels)
                             AUREVANT_FIELD(m_MeshBindings) AUREVANT_FIELD(m_SlotBindings) AUREVANT_FIELD(m_ModelInfo)
                                 AUREVANT_FIELD(m_GrannyModels))
