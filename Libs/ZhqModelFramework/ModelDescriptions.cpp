// Releasing, copying, moving and growing arrays of container and behaviour descriptions:
// nothing that lies in package memory is freed, everything else is.
#include <cstring>
#include <new>
#include <vector>

#include "BLP/ExtensibleCollection/ExtensibleCollection.h"
#include "ZhqModelFramework/BehaviorDesc.h"
#include "ZhqModelFramework/ContainerDesc.h"
#include "ZhqModelFramework/PackagedKitRecords.h"
#include "Serialization/Package/LinearAlloc.h"

namespace
{
using Policy = Serialization::StaticPackageVectorPolicy;

// An exact heap copy of a vector of plain elements; empty for an empty source or when the
// block cannot be had.
template <class V> void CopyPlain(V& destination, const V& source)
{
    std::memset(static_cast<void*>(&destination), 0, sizeof(destination));
    const uint32_t count = source.Size();
    if (count == 0 || !destination.Reserve(count, true))
        return;
    std::memcpy(static_cast<void*>(destination.Data()), static_cast<const void*>(source.Data()),
                size_t(count) * sizeof(*source.Data()));
    destination.m_nCurrSize = count;
}

// Takes over the block, capacity and count of `source`, which becomes empty.
template <class E> void TakeVector(BLP::BLPVector<E>& destination, BLP::BLPVector<E>& source)
{
    std::memcpy(static_cast<void*>(&destination), static_cast<const void*>(&source), sizeof(destination));
    std::memset(static_cast<void*>(&source), 0, sizeof(source));
}

// The growth of the description arrays: capacity `count` when exact or when doubling is not
// enough; `place` builds each new element from the old one, `retire` then ends the old one.
template <class T, class Place, class Retire>
bool ReserveDescriptions(BLP::BLPVector<T>& vector, uint32_t count, bool exact, Place place, Retire retire)
{
    const uint32_t capacity = vector.Capacity();
    if (capacity >= count)
        return true;
    const uint64_t doubled = uint64_t(capacity) * 2;
    const uint64_t target = (exact || doubled < count) ? count : doubled;
    if (target > UINT32_MAX / sizeof(T))
        return false;
    auto* array = static_cast<T*>(Policy::Allocate(size_t(target) * sizeof(T), 16));
    if (array == nullptr)
        return false;
    T* old = vector.Data();
    const uint32_t size = vector.Size();
    for (uint32_t i = 0; i < size; ++i)
        place(array + i, old[i]);
    for (uint32_t i = 0; i < size; ++i)
        retire(old[i]);
    Policy::Free(old); // a block in package memory stays where it is
    vector.m_kBlock.pBlock = array;
    vector.m_kBlock.nElements = uint32_t(target);
    return true;
}
} // namespace

namespace ZhqModel
{
namespace
{
template <class E> void ListUserData(BLP::BLPVector<E>& elements, std::vector<UserDataCollection*>& out)
{
    for (E& element : elements)
        out.push_back(&element.m_UserData);
}
} // namespace

void ContainerDesc::Release()
{
    // All collections at once: a damaged package may point two of them at one object.
    std::vector<UserDataCollection*> collections{&m_UserData};
    ListUserData(m_Materials, collections);
    ListUserData(m_Meshes, collections);
    ListUserData(m_Models, collections);
    ListUserData(m_PrimGroups, collections);
    BLP::ExtensibleCollection::DestroyAll(collections);
    m_Materials.Release();
    m_Meshes.Release();
    m_Models.Release();
    m_PrimGroups.Release();
    m_AssetStates.Release();
    BLP::ReleasePackageString(m_AssetClassName);
}

ContainerDesc::ContainerDesc(ContainerDesc&& other) noexcept
    : m_AssetClassName(static_cast<BLP::PackageString&&>(other.m_AssetClassName))
{
    if (this == &other)
        return;
    TakeVector(m_AssetStates, other.m_AssetStates);
    TakeVector(m_Models, other.m_Models);
    TakeVector(m_Meshes, other.m_Meshes);
    TakeVector(m_PrimGroups, other.m_PrimGroups);
    TakeVector(m_Materials, other.m_Materials);
    BLP::ExtensibleCollection::Copy(m_UserData, other.m_UserData);
}

bool ReserveContainerDescs(BLP::BLPVector<ContainerDesc>& containers, uint32_t count, bool exact)
{
    return ReserveDescriptions(
        containers, count, exact,
        [](ContainerDesc* at, ContainerDesc& old) {
            ::new (static_cast<void*>(at)) ContainerDesc(static_cast<ContainerDesc&&>(old));
        },
        [](ContainerDesc& old) { old.Release(); });
}
} // namespace ZhqModel

namespace ZhqModelFramework
{
namespace
{
void CopyTimelines(TimelineSet& destination, const TimelineSet& source)
{
    destination.Name.Assign(source.Name.c_str(), source.Name.Length());
    CopyPlain(destination.Triggers, source.Triggers);
    CopyPlain(destination.Timelines, source.Timelines);
    // The plain copy shares the identifiers: give each copy its own.
    for (uint32_t i = 0; i < destination.Timelines.Size(); ++i)
    {
        const BLP::PackageString& id = source.Timelines[i].TimelineID;
        ::new (static_cast<void*>(&destination.Timelines[i].TimelineID)) BLP::PackageString(id.c_str(), id.Length());
    }
}

void ReleaseTimelines(TimelineSet& timelines)
{
    BLP::ReleasePackageString(timelines.Name);
    timelines.Triggers.m_nCurrSize = 0;
    for (TimelineSet::Timeline& timeline : timelines.Timelines)
        BLP::ReleasePackageString(timeline.TimelineID);
    timelines.Timelines.m_nCurrSize = 0;
    timelines.Timelines.Release();
    timelines.Triggers.Release();
}
} // namespace

BehaviorDesc::BehaviorDesc(const BehaviorDesc& other)
    : m_pDSG(other.m_pDSG), m_nSlotCount(other.m_nSlotCount), m_nSlotBindingCount(other.m_nSlotBindingCount),
      m_nReserved(other.m_nReserved)
{
    CopyTimelines(m_Timelines, other.m_Timelines);
    CopyPlain(m_Animations, other.m_Animations);
    CopyPlain(m_SpecialBoneIDs, other.m_SpecialBoneIDs);
    CopyPlain(m_SpecialBoneOffsets, other.m_SpecialBoneOffsets);
    CopyPlain(m_MeshBindingBoneIDs, other.m_MeshBindingBoneIDs);
    CopyPlain(m_BoneLabels, other.m_BoneLabels);
    CopyPlain(m_MeshBindings, other.m_MeshBindings);
    CopyPlain(m_SlotBindings, other.m_SlotBindings);
    CopyPlain(m_ModelInfo, other.m_ModelInfo);
    CopyPlain(m_GrannyModels, other.m_GrannyModels);
}

bool ReserveBehaviorDescs(BLP::BLPVector<BehaviorDesc>& behaviors, uint32_t count, bool exact)
{
    return ReserveDescriptions(
        behaviors, count, exact,
        [](BehaviorDesc* at, const BehaviorDesc& old) { ::new (static_cast<void*>(at)) BehaviorDesc(old); },
        [](BehaviorDesc& old) { old.~BehaviorDesc(); });
}

BehaviorDesc::~BehaviorDesc()
{
    m_pDSG.m_p = nullptr;
    ReleaseTimelines(m_Timelines);
    m_nSlotCount = 0;
    m_nSlotBindingCount = 0;
    // The kit models of a loaded package are its records, whose bones the load copied out.
    for (PackagePtr64<Granny::PackageModel>& model : m_GrannyModels)
        if (Granny::PackageModel* record = model.Get(); record && Serialization::IsPackageMemory(record))
            Granny::ReleaseLoadedModel(*record);
    m_GrannyModels.Release();
    m_ModelInfo.Release();
    m_SlotBindings.Release();
    m_MeshBindings.Release();
    m_BoneLabels.Release();
    m_MeshBindingBoneIDs.Release();
    m_SpecialBoneOffsets.Release();
    m_SpecialBoneIDs.Release();
    m_Animations.Release();
}
} // namespace ZhqModelFramework
