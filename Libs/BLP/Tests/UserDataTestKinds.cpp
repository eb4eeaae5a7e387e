/*
 * Builds the user-data objects the collection tests work on and takes a Holder through package
 * bytes and back. Write turns a Holder into bytes, and LoadedHolder rebuilds one from them, with
 * the root on the default allocator and the package block in m_block. A failed write gives an
 * empty vector and a failed load gives false.
 */
#include "UserDataTestKinds.h"

#include <cstdio>
#include <new>
#include <string>

#include "PackageTool/PackageAssembler.h"
#include "Platform/Allocator.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Streams/PackageMemoryStream.h"
#include "Serialization/Package/ValueTypes.h"

namespace UserDataTest
{
ZHQ_USER_DATA_NAMING_DEFINE(BaseKind)
ZHQ_USER_DATA_NAMING_DEFINE(DerivedKind)
ZHQ_USER_DATA_NAMING_DEFINE(OtherKind)

void BaseKind::CollectBigDataDependencies(ZhqModel::BigDataDependencyList& list) const
{
    ZhqModel::AddBigDataDependency(list, {BLP::BigDataType::TEXTURE, m_nTexture});
}

void BaseKind::CopyTo(ZhqModel::IUserData& other) const
{
    // Unchecked cast: the target must be a BaseKind or a class derived from it.
    auto& target = static_cast<BaseKind&>(other);
    target.m_nTexture = m_nTexture;
    target.m_fWeight = m_fWeight;
}

void DerivedKind::CollectBigDataDependencies(ZhqModel::BigDataDependencyList& list) const
{
    ZhqModel::AddBigDataDependency(list, {BLP::BigDataType::VB, m_nVertexBuffer});
    BaseKind::CollectBigDataDependencies(list);
}

void DerivedKind::CopyTo(ZhqModel::IUserData& other) const
{
    BaseKind::CopyTo(other);
    static_cast<DerivedKind&>(other).m_nVertexBuffer = m_nVertexBuffer;
}

void OtherKind::CopyTo(ZhqModel::IUserData& other) const
{
    static_cast<OtherKind&>(other).m_nWord = m_nWord;
}

BaseKind* MakeBase(uint32_t texture, float weight)
{
    auto* object = new BaseKind();
    object->m_nTexture = texture;
    object->m_fWeight = weight;
    return object;
}

DerivedKind* MakeDerived(uint32_t texture, float weight, uint32_t vertexBuffer)
{
    auto* object = new DerivedKind();
    object->m_nTexture = texture;
    object->m_fWeight = weight;
    object->m_nVertexBuffer = vertexBuffer;
    return object;
}

OtherKind* MakeOther(uint64_t word)
{
    auto* object = new OtherKind();
    object->m_nWord = word;
    return object;
}

std::vector<uint8_t> Write(const Holder& holder)
{
    BLP::ExtensibleCollection::RegisterDescriptors();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!PackageTool::AssemblePackage(bytes, &holder, Serialization::GetTypeInfo<Holder>(), {}, &error))
    {
        std::fprintf(stderr, "writing the user-data package failed: %s\n", error.c_str());
        // Drops partial output, so an empty vector means failure.
        bytes.clear();
    }
    return bytes;
}

LoadedHolder::LoadedHolder()
{
    // The results are dropped because the calls matter for their effect: asking for a descriptor
    // registers its name, and a package names its classes by text.
    Serialization::GetTypeInfo<Holder>();
    Serialization::GetTypeInfo<DerivedKind>();
    Serialization::GetTypeInfo<OtherKind>();
    Serialization::CreatePackageMemoryBuffer(&m_block, Platform::GetDefaultAllocator());
}

LoadedHolder::~LoadedHolder()
{
    // Free runs no Holder destructor, so both collections must already have been destroyed here.
    if (m_pHolder != nullptr)
        Platform::GetDefaultAllocator()->Free(m_pHolder);
    Serialization::DestroyPackageMemoryBuffer(&m_block);
    ::new (&m_block) Platform::MemoryBuffer(); // the member's own destructor runs next
}

bool LoadedHolder::Load(const std::vector<uint8_t>& bytes)
{
    Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
    Serialization::LoadResult result;
    Serialization::LoadPackageOwned(result, Platform::GetDefaultAllocator(), &stream, &m_block, nullptr);
    // The static_cast below is valid only for a Holder root. Another root is freed at once and
    // m_pHolder is left alone, so the destructor does not free it again.
    if (result.object != nullptr && result.type != Serialization::GetTypeInfo<Holder>())
    {
        Platform::GetDefaultAllocator()->Free(result.object);
        return false;
    }
    // Call Load once per object, since this overwrites the pointer the destructor frees.
    m_pHolder = static_cast<Holder*>(result.object);
    return m_pHolder != nullptr;
}
} // namespace UserDataTest
