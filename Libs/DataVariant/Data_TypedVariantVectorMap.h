#pragma once
// Keyed entries kept in insertion order and searched linearly, for small keyed sets where
// order matters. The first entry with a key wins.
#include <vector>

#include "DataVariant/Data_VariantContainer.h"

namespace Data
{
class TypedVariantMap;

class TypedVariantVectorMap : public VariantContainer
{
public:
    struct Entry
    {
        uint32_t m_uiKey;
        TypedVariant m_Value;
    };

    TypedVariantVectorMap();
    explicit TypedVariantVectorMap(TypedVariantManager* manager);
    ~TypedVariantVectorMap() override;

    VariantContainerKind GetKind() const override { return vck_TypedVariantVectorMap; }
    virtual TypedVariant* Find(uint32_t key);
    virtual const TypedVariant* Find(uint32_t key) const;
    virtual const TypedVariant& FindOrNone(uint32_t key) const;

    uint32_t GetCount() const { return uint32_t(m_Entries.size()); }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    std::vector<Entry>& GetEntries() { return m_Entries; }

    TypedVariant* SetBool(uint32_t key, bool value);
    TypedVariant* SetInt(uint32_t key, int32_t value);
    TypedVariant* SetUInt(uint32_t key, uint32_t value);
    TypedVariant* SetFloat(uint32_t key, float value);
    TypedVariant* SetString(uint32_t key, const char* text);
    TypedVariant* SetData(uint32_t key, uint16_t type, const void* data, uint32_t elementSize, uint32_t count,
                          uint32_t flags);
    // Moves the value in; replaces the first entry with the key or appends.
    TypedVariant* Set(uint32_t key, TypedVariant& value);

    void Remove(uint32_t key);
    void Clear(const KeyList* keys = nullptr);
    // Deep copies appended.
    void CopyFrom(const TypedVariantVectorMap& source, const KeyList* keys = nullptr, bool keep = false);
    // Moves the source values and appends them as new entries (keys are not checked).
    void AppendFrom(TypedVariantVectorMap& source, const KeyList* keys = nullptr, bool keep = false);
    void AppendFrom(TypedVariantMap& source, const KeyList* keys = nullptr, bool keep = false);

    String::BasicT<char> ToString() const;

    bool Write(Serialization::OutputStream& stream) const;
    bool Read(Serialization::InputStream& stream, uint32_t depth = 0);

private:
    template <typename Store> TypedVariant* SetScalar(uint32_t key, uint16_t type, Store store);
    void ReleaseAll();

    std::vector<Entry> m_Entries;
};
} // namespace Data
