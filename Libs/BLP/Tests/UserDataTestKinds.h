#pragma once
// User-data kinds of the collection tests: a base kind naming a texture, a kind derived from
// it that also names a vertex buffer, an unrelated kind; a record holding two collections,
// written as a package and loaded back in place.
#include <cstdint>
#include <cstring>
#include <vector>

#include "BLP/ExtensibleCollection/ExtensibleCollection.h"
#include "BLP/ExtensibleCollection/UserDataReflection.h"
#include "Platform/MemoryBuffer.h"

namespace UserDataTest
{
class BaseKind : public ZhqModel::IUserData
{
public:
    ZHQ_USER_DATA_NAMING
    void CollectBigDataDependencies(ZhqModel::BigDataDependencyList& list) const override;
    void CopyTo(ZhqModel::IUserData& other) const override;

    uint32_t m_nTexture = UINT32_MAX;
    float m_fWeight = 0.0f;
};

class DerivedKind : public BaseKind
{
public:
    ZHQ_USER_DATA_NAMING
    void CollectBigDataDependencies(ZhqModel::BigDataDependencyList& list) const override;
    void CopyTo(ZhqModel::IUserData& other) const override;

    uint32_t m_nVertexBuffer = UINT32_MAX;
    uint32_t m_Padding20 = 0;
};

class OtherKind : public ZhqModel::IUserData
{
public:
    ZHQ_USER_DATA_NAMING
    void CollectBigDataDependencies(ZhqModel::BigDataDependencyList&) const override {}
    void CopyTo(ZhqModel::IUserData& other) const override;

    uint64_t m_nWord = 0;
};

// A user-data object that reports the descriptor of another class T and holds the bytes of a
// default T after its own virtual-table word, so the writer stores it as a T.
template <class T> class Impostor : public ZhqModel::IUserData
{
public:
    Impostor()
    {
        T shown;
        std::memcpy(m_Bytes, reinterpret_cast<const unsigned char*>(&shown) + 8, sizeof(m_Bytes));
    }
    const Reflection::TypeInfo* GetTypeInfo() const override { return Serialization::GetTypeInfo<T>(); }
    String::Global& GetTypeName(String::Global& out) const override
    {
        out = GetTypeInfo()->name;
        return out;
    }
    void CollectBigDataDependencies(ZhqModel::BigDataDependencyList&) const override {}
    void CopyTo(ZhqModel::IUserData&) const override {}

    alignas(8) unsigned char m_Bytes[sizeof(T) - 8];
};

// Stored as the abstract interface itself, which no package may recreate.
class InterfaceImpostor : public ZhqModel::IUserData
{
public:
    const Reflection::TypeInfo* GetTypeInfo() const override
    {
        return Serialization::GetTypeInfo<ZhqModel::IUserData>();
    }
    String::Global& GetTypeName(String::Global& out) const override
    {
        out = GetTypeInfo()->name;
        return out;
    }
    void CollectBigDataDependencies(ZhqModel::BigDataDependencyList&) const override {}
    void CopyTo(ZhqModel::IUserData&) const override {}
};

BaseKind* MakeBase(uint32_t texture, float weight);
DerivedKind* MakeDerived(uint32_t texture, float weight, uint32_t vertexBuffer);
OtherKind* MakeOther(uint64_t word);

struct Holder
{
    ZhqModel::UserDataCollection m_First;
    ZhqModel::UserDataCollection m_Second;
};

std::vector<uint8_t> Write(const Holder& holder);

// A holder loaded from a package; the package block is registered package memory. The
// test destroys the collections it loaded; the load frees the root and the block.
class LoadedHolder
{
public:
    LoadedHolder();
    ~LoadedHolder();
    LoadedHolder(const LoadedHolder&) = delete;
    LoadedHolder& operator=(const LoadedHolder&) = delete;

    bool Load(const std::vector<uint8_t>& bytes);
    Holder* Get() const { return m_pHolder; }

private:
    Holder* m_pHolder = nullptr;
    Platform::MemoryBuffer m_block;
};
} // namespace UserDataTest

AUREVANT_REFLECT(UserDataTest::BaseKind, ZhqModel::IUserData, AUREVANT_FIELD(m_nTexture) AUREVANT_FIELD(m_fWeight))
AUREVANT_REFLECT(UserDataTest::DerivedKind, UserDataTest::BaseKind, AUREVANT_FIELD(m_nVertexBuffer))
AUREVANT_REFLECT(UserDataTest::OtherKind, ZhqModel::IUserData, AUREVANT_FIELD(m_nWord))
AUREVANT_REFLECT(UserDataTest::Holder, void, AUREVANT_FIELD(m_First) AUREVANT_FIELD(m_Second))
AUREVANT_PACKAGE_VTABLE(UserDataTest::BaseKind)
AUREVANT_PACKAGE_VTABLE(UserDataTest::DerivedKind)
AUREVANT_PACKAGE_VTABLE(UserDataTest::OtherKind)
