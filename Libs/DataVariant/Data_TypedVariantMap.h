#pragma once
// The keyed workhorse of the game configuration: an ordered map from a 32-bit key (the hash
// of a key name) to a typed variant.
#include <map>

#include "DataVariant/Data_VariantContainer.h"

namespace Data
{
class TypedVariantVectorMap;

class TypedVariantMap : public VariantContainer
{
public:
    using Entries = std::map<uint32_t, TypedVariant>;

    TypedVariantMap();
    explicit TypedVariantMap(TypedVariantManager* manager);
    // Deep copy; the copy uses the source's manager.
    TypedVariantMap(const TypedVariantMap& other);
    ~TypedVariantMap() override;

    VariantContainerKind GetKind() const override { return vck_TypedVariantMap; }
    virtual TypedVariant* Find(uint32_t key);
    virtual const TypedVariant* Find(uint32_t key) const;
    virtual const TypedVariant& FindOrNone(uint32_t key) const;

    const Entries& GetEntries() const { return m_Entries; }
    uint32_t GetCount() const { return uint32_t(m_Entries.size()); }

    // The existing value, or a new value of the code (flag word 1 when flag is 1). No
    // notification.
    TypedVariant& GetOrAdd(uint32_t key, uint16_t type, uint16_t flag);
    // Moves the value in (the argument becomes None).
    TypedVariant* Set(uint32_t key, TypedVariant& value);
    TypedVariant* SetCopy(uint32_t key, const TypedVariant& value);
    TypedVariant* SetOrRemove(uint32_t key, const TypedVariant* value);
    TypedVariant* SetBool(uint32_t key, bool value);
    TypedVariant* SetInt(uint32_t key, int32_t value);
    TypedVariant* SetUInt(uint32_t key, uint32_t value);
    TypedVariant* SetFloat(uint32_t key, float value);
    TypedVariant* SetInt64(uint32_t key, int64_t value);
    TypedVariant* SetUInt64(uint32_t key, uint64_t value);
    // Null or empty text stores an empty array.
    TypedVariant* SetString(uint32_t key, const char* text);
    TypedVariant* SetString16(uint32_t key, const char16_t* text);
    // Takes ownership of the container (null stores an empty value of the code).
    TypedVariant* SetMap(uint32_t key, TypedVariantMap* map);
    TypedVariant* SetVector(uint32_t key, TypedVariantVector* vector);
    // Null when the memory cannot be allocated (the entry is then unchanged).
    TypedVariant* SetData(uint32_t key, uint16_t type, const void* data, uint32_t elementSize, uint32_t count,
                          uint32_t flags);

    void Remove(uint32_t key);
    void Clear(const KeyList* keys = nullptr);
    void CopyFrom(const TypedVariantMap& source, const KeyList* keys = nullptr, bool keep = false);
    // Moves the values out of the source (its entries stay, as None).
    void MergeFrom(TypedVariantMap& source, const KeyList* keys = nullptr, bool keep = false);
    void MergeFrom(TypedVariantVectorMap& source, const KeyList* keys = nullptr, bool keep = false);

    // "NAME=Int(3), Unknown Variant Key(7)=Int(1)"
    String::BasicT<char> ToString() const;
    // Writes the text form; returns size minus the characters written.
    int FormatInto(char* buffer, int size) const;

    bool Write(Serialization::OutputStream& stream) const;
    // Fails on a short or inconsistent stream; the map is then empty.
    bool Read(Serialization::InputStream& stream, uint32_t depth = 0);

    static int ToJSON(const TypedVariantMap& map, rapidjson::Value& json,
                      rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>& allocator);
    static int FromJSON(const rapidjson::Value& json, TypedVariantMap& map);

private:
    template <typename Store> TypedVariant* SetScalar(uint32_t key, uint16_t type, Store store);
    void ReleaseAll();

    Entries m_Entries;
};

// Registers each name with the map's manager and sets the value under its key.
class TypedVariantMapWriter
{
public:
    explicit TypedVariantMapWriter(TypedVariantMap& map) : m_Map(map) {}

    TypedVariant* SetString(const char* name, const char* value);
    TypedVariant* SetString16(const char* name, const char16_t* value);
    TypedVariant* SetInt(const char* name, int32_t value);
    TypedVariant* SetUInt(const char* name, uint32_t value);
    TypedVariant* SetBool(const char* name, bool value);

private:
    uint32_t Key(const char* name);

    TypedVariantMap& m_Map;
};
} // namespace Data
