/*
 * Keeps typed variants in a std::vector and makes, copies and releases their memory through the
 * container's manager. The typed append helpers build a local element and hand it to Append, which
 * moves it into the vector, so a failed build leaves the list unchanged. Pointers returned by
 * Append, Insert and GetAt point into that vector and hold only until elements are added or
 * removed. Write stores a count followed by the elements; Read rebuilds the list from that layout
 * or leaves it empty.
 */
#include "DataVariant/Data_TypedVariantVector.h"

#include <cstring>

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_VariantInternal.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"
#include "Types/String/BasicT.h"

namespace Data
{
TypedVariantVector::TypedVariantVector() : VariantContainer(TypedVariantManager::GetDefault())
{
}

TypedVariantVector::TypedVariantVector(TypedVariantManager* manager) : VariantContainer(manager)
{
}

TypedVariantVector::~TypedVariantVector()
{
    Clear();
}

// Values are released before clear() because an element's destructor is given no manager to hand
// its memory back to.
void TypedVariantVector::Clear()
{
    for (TypedVariant& element : m_Elements)
        element.Release(m_pManager);
    m_Elements.clear();
}

TypedVariant* TypedVariantVector::Append(TypedVariant& value)
{
    // Taking the value into a local first keeps it intact when value is itself an element of this
    // vector and push_back reallocates.
    TypedVariant incoming(std::move(value));
    m_Elements.push_back(std::move(incoming));
    return &m_Elements.back();
}

TypedVariant* TypedVariantVector::AppendInt(int32_t value)
{
    TypedVariant element;
    element.m_eType = dvt_Int32;
    element.m_Value.m_Payload.m_iValue = value;
    return Append(element);
}

TypedVariant* TypedVariantVector::AppendString(const char* text)
{
    TypedVariant element;
    // Null and empty text both end up with count 0; otherwise the terminator is counted, so "abc"
    // is stored with count 4.
    const size_t length = text ? std::strlen(text) : 0;
    if (length + 1 > kMaxVariantCount)
        return nullptr;
    if (!m_pManager->MakeData(element, dvt_char8, text, 1, length ? uint32_t(length + 1) : 0, VF_Owned))
        return nullptr;
    return Append(element);
}

TypedVariant* TypedVariantVector::AppendData(uint16_t type, const void* data, uint32_t elementSize, uint32_t count)
{
    TypedVariant element;
    if (!m_pManager->MakeData(element, type, data, elementSize, count, VF_Owned))
        return nullptr;
    return Append(element);
}

TypedVariant* TypedVariantVector::Insert(uint32_t index, TypedVariant& value)
{
    if (index >= m_Elements.size())
        return Append(value);
    TypedVariant copy;
    // The copy is complete before insert shifts anything, so value may be an element of this
    // vector. The caller keeps its own value here, unlike on the append path above.
    copy.CopyFrom(value, m_pManager);
    auto position = m_Elements.insert(m_Elements.begin() + index, std::move(copy));
    return &*position;
}

TypedVariant* TypedVariantVector::GetAt(uint32_t index)
{
    return index < m_Elements.size() ? &m_Elements[index] : nullptr;
}

const TypedVariant* TypedVariantVector::GetAt(uint32_t index) const
{
    return index < m_Elements.size() ? &m_Elements[index] : nullptr;
}

bool TypedVariantVector::RemoveAt(uint32_t index)
{
    if (index >= m_Elements.size())
        return false;
    m_Elements[index].Release(m_pManager);
    m_Elements.erase(m_Elements.begin() + index);
    return true;
}

bool TypedVariantVector::Remove(const TypedVariant* element)
{
    // Matches by address, not by content: data() + 2 in a list of three gives index 2, while a
    // pointer to an equal value elsewhere is refused.
    if (m_Elements.empty() || element < m_Elements.data() || element >= m_Elements.data() + m_Elements.size())
        return false;
    return RemoveAt(uint32_t(element - m_Elements.data()));
}

void TypedVariantVector::CopyFrom(const TypedVariantVector& source)
{
    // On a self-copy, Clear would destroy the source before it is read.
    if (&source == this)
        return;
    Clear();
    m_Elements.reserve(source.m_Elements.size());
    for (const TypedVariant& element : source.m_Elements)
    {
        m_Elements.emplace_back();
        m_Elements.back().CopyFrom(element, m_pManager);
    }
}

void TypedVariantVector::TakeFrom(TypedVariantVector& other, bool append)
{
    if (&other == this)
        return;
    if (!append)
    {
        Clear();
        // This vector is empty after Clear, so the swap also leaves the other one empty.
        m_Elements.swap(other.m_Elements);
        return;
    }
    m_Elements.reserve(m_Elements.size() + other.m_Elements.size());
    for (TypedVariant& element : other.m_Elements)
        m_Elements.push_back(std::move(element));
}

String::BasicT<char> TypedVariantVector::ToString() const
{
    std::string text;
    Detail::AppendVectorText(text, *this);
    return Detail::MakeEngineString(text);
}

bool TypedVariantVector::Write(Serialization::OutputStream& stream) const
{
    if (!stream.WriteU32(uint32_t(m_Elements.size())))
        return false;
    for (const TypedVariant& element : m_Elements)
        if (!element.Write(stream))
            return false;
    return true;
}

bool TypedVariantVector::Read(Serialization::InputStream& stream, uint32_t depth)
{
    Clear();
    uint32_t count = 0;
    // A count that the remaining bytes cannot hold is refused before any element is read.
    if (!stream.ReadExact(&count, 4) || !Detail::CountFits(stream, count, Detail::kMinTypedVariantBytes))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        TypedVariant element;
        if (!element.Read(stream, m_pManager, depth))
        {
            Clear();
            return false;
        }
        m_Elements.push_back(std::move(element));
    }
    return true;
}
} // namespace Data
