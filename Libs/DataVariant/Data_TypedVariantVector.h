#pragma once
// A list of typed variants in insertion order (for example the values of an unnamed array).
#include <vector>

#include "DataVariant/Data_VariantContainer.h"

namespace Data
{
class TypedVariantVector : public VariantContainer
{
public:
    TypedVariantVector();
    explicit TypedVariantVector(TypedVariantManager* manager);
    ~TypedVariantVector() override;

    VariantContainerKind GetKind() const override { return vck_TypedVariantVector; }

    uint32_t GetCount() const { return uint32_t(m_Elements.size()); }
    const std::vector<TypedVariant>& GetElements() const { return m_Elements; }

    // Moves the value to the end; returns the stored element.
    TypedVariant* Append(TypedVariant& value);
    TypedVariant* AppendInt(int32_t value);
    TypedVariant* AppendString(const char* text);
    TypedVariant* AppendData(uint16_t type, const void* data, uint32_t elementSize, uint32_t count);
    // Below the count: a deep copy at index; otherwise the value is appended (moved).
    TypedVariant* Insert(uint32_t index, TypedVariant& value);
    TypedVariant* GetAt(uint32_t index);
    const TypedVariant* GetAt(uint32_t index) const;
    bool RemoveAt(uint32_t index);
    bool Remove(const TypedVariant* element);
    void Clear();
    void CopyFrom(const TypedVariantVector& source);
    // Without append: releases everything and takes the other's storage; with append: moves
    // the other's elements to the end (they stay there as None).
    void TakeFrom(TypedVariantVector& other, bool append);

    String::BasicT<char> ToString() const;

    bool Write(Serialization::OutputStream& stream) const;
    bool Read(Serialization::InputStream& stream, uint32_t depth = 0);

    static int ToJSON(const TypedVariantVector& vector, rapidjson::Value& json,
                      rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>& allocator);
    static int FromJSON(const rapidjson::Value& json, TypedVariantVector& vector);

private:
    std::vector<TypedVariant> m_Elements;
};
} // namespace Data
