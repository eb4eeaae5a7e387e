// The virtual operations of the value classes and their string remapping.
#include "BLP/Values/ValueReflection.h"

#include <new>

#include "Platform/Memory.h"

namespace BLP
{
#define X(CLASS)                                                                                                       \
    const Reflection::TypeInfo* CLASS::GetTypeInfo() const                                                             \
    {                                                                                                                  \
        return Serialization::GetTypeInfo<CLASS>();                                                                    \
    }                                                                                                                  \
    String::Global& CLASS::GetTypeName(String::Global& out) const                                                      \
    {                                                                                                                  \
        out = Serialization::GetTypeInfo<CLASS>()->name;                                                               \
        return out;                                                                                                    \
    }
#include "BLP/Values/ValueKinds.def"
#undef X

void* Value::operator new(size_t size)
{
    if (void* block = Platform::Allocate(size))
        return block;
    throw std::bad_alloc();
}

void Value::operator delete(void* block)
{
    Platform::Free(block);
}

void Value::RemapStrings(const StringRemapDelegate& remap)
{
    m_pParamName = remap(m_pParamName);
}

void StringValue::RemapStrings(const StringRemapDelegate& remap)
{
    m_pParamName = remap(m_pParamName);
    m_pValue = remap(m_pValue);
}

void ArtDefReferenceValue::RemapStrings(const StringRemapDelegate& remap)
{
    m_pParamName = remap(m_pParamName);
    m_pElementName = remap(m_pElementName);
    m_pRootCollectionName = remap(m_pRootCollectionName);
}

void BLPEntryValue::RemapStrings(const StringRemapDelegate& remap)
{
    m_pParamName = remap(m_pParamName);
    m_pLibraryName = remap(m_pLibraryName);
    m_pXLPClass = remap(m_pXLPClass);
    m_pEntryName = remap(m_pEntryName);
    m_pBLPPackage = remap(m_pBLPPackage);
}
} // namespace BLP
