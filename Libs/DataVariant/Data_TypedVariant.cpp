/*
 * Moves, deep-copies, releases and serializes a single variant cell made of a type code, a flag
 * word and a value. The cell does not remember which manager made its payload, so release, copy
 * and read take that manager as an argument. Copying and reading first release the old value and
 * set the type code only once the new value is complete, which leaves None after a failure. Nested
 * containers are reached through the checked casts, which test both the type code and the object
 * flag in the value.
 */
#include "DataVariant/Data_TypedVariant.h"

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "DataVariant/Data_TypedVariantVectorMap.h"
#include "DataVariant/Data_VariantInternal.h"
#include "Platform/Memory.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"
#include "Types/String/BasicT.h"

namespace Data
{
TypedVariant::TypedVariant(TypedVariant&& other) noexcept
    : m_eType(other.m_eType), m_uiFlags(other.m_uiFlags), m_Value(std::move(other.m_Value))
{
    other.m_eType = dvt_None;
    other.m_uiFlags = 0;
}

TypedVariant& TypedVariant::operator=(TypedVariant&& other) noexcept
{
    // Without this test a self-move would reach the resets below and turn the value into None.
    if (this != &other)
    {
        m_eType = other.m_eType;
        m_uiFlags = other.m_uiFlags;
        m_Value = std::move(other.m_Value);
        other.m_eType = dvt_None;
        other.m_uiFlags = 0;
    }
    return *this;
}

void TypedVariant::Release(TypedVariantManager* manager)
{
    m_Value.Release(manager);
    m_eType = dvt_None;
    m_uiFlags = 0;
}

namespace
{
template <typename T>
void CopyContainer(TypedVariant& dest, const T* source, uint16_t type, uint32_t flag, TypedVariantManager* manager)
{
    // A null source still yields a container: a cell can carry the container type with no object
    // behind it, and its copy then holds an empty one.
    T* copy = new T(manager);
    if (source)
        copy->CopyFrom(*source);
    dest.m_eType = type;
    dest.m_Value.m_Payload.m_pData = Detail::ContainerToPayload(copy);
    dest.m_Value.m_uiElementSize = 0;
    dest.m_Value.m_uiCountAndFlags = flag | VF_Owned;
}
} // namespace

void TypedVariant::CopyFrom(const TypedVariant& source, TypedVariantManager* manager)
{
    if (&source == this)
        return;
    // This frees everything the cell owns before source is read, so source must not live inside a
    // container owned by this cell.
    Release(manager);
    switch (source.m_eType)
    {
    case dvt_VariantMap:
    case dvt_VariantVector:
        // Untyped containers are not copied: the copy is None.
        return;
    case dvt_TypedVariantMap:
        CopyContainer(*this, source.AsTypedVariantMap(), dvt_TypedVariantMap, VF_TypedMapObject, manager);
        return;
    case dvt_TypedVariantVector:
        CopyContainer(*this, source.AsTypedVariantVector(), dvt_TypedVariantVector, VF_TypedVectorObject, manager);
        return;
    case dvt_TypedVariantVectorMap:
        CopyContainer(*this, source.AsTypedVariantVectorMap(), dvt_TypedVariantVectorMap, VF_TypedVectorMapObject,
                      manager);
        return;
    default:
        break;
    }
    const Variant& from = source.m_Value;
    if (from.IsArray())
    {
        if (from.m_Payload.m_pData && manager && manager->Allocate(from.m_uiElementSize, from.GetCount(), m_Value))
        {
            Platform::memcpy(m_Value.m_Payload.m_pData, from.m_Payload.m_pData, size_t(from.GetArrayBytes()));
            // Set only after the bytes are in place, so a null manager or a failed allocation
            // leaves the copy as None.
            m_eType = source.m_eType;
        }
        return;
    }
    m_eType = source.m_eType;
    m_Value.m_Payload = from.m_Payload;
    // Only the wide bit is carried over, so a scalar copy never claims ownership of memory.
    m_Value.m_uiCountAndFlags = from.m_uiCountAndFlags & VF_Wide;
}

TypedVariantMap* TypedVariant::AsTypedVariantMap() const
{
    // The type code alone is not enough: TypedVariantMap::SetMap with a null map stores the type
    // without the object flag, and this then returns null. The cell keeps ownership of the
    // returned container.
    if (m_eType != dvt_TypedVariantMap || !(m_Value.m_uiCountAndFlags & VF_TypedMapObject))
        return nullptr;
    return static_cast<TypedVariantMap*>(Detail::PayloadToContainer(m_Value.m_Payload.m_pData));
}

TypedVariantVector* TypedVariant::AsTypedVariantVector() const
{
    if (m_eType != dvt_TypedVariantVector || !(m_Value.m_uiCountAndFlags & VF_TypedVectorObject))
        return nullptr;
    return static_cast<TypedVariantVector*>(Detail::PayloadToContainer(m_Value.m_Payload.m_pData));
}

TypedVariantVectorMap* TypedVariant::AsTypedVariantVectorMap() const
{
    if (m_eType != dvt_TypedVariantVectorMap || !(m_Value.m_uiCountAndFlags & VF_TypedVectorMapObject))
        return nullptr;
    return static_cast<TypedVariantVectorMap*>(Detail::PayloadToContainer(m_Value.m_Payload.m_pData));
}

String::BasicT<char> TypedVariant::ToString() const
{
    return m_Value.ToString(m_eType);
}

bool TypedVariant::Write(Serialization::OutputStream& stream) const
{
    return stream.WriteU16(m_eType) && stream.WriteU16(m_uiFlags) && Detail::WriteVariantBody(stream, m_Value);
}

bool TypedVariant::Read(Serialization::InputStream& stream, TypedVariantManager* manager, uint32_t depth)
{
    Release(manager);
    uint16_t head[2];
    if (!stream.ReadExact(head, sizeof(head)))
        return false;
    // The body decoder needs the type, but the member stays None until decoding succeeds, so the
    // code is passed from the header just read.
    if (!Detail::ReadVariantBody(stream, m_Value, head[0], manager, depth))
        return false;
    m_eType = head[0];
    m_uiFlags = head[1];
    return true;
}
} // namespace Data
