#pragma once
// Named parameter sets (each a typed variant map) for automation and benchmark runs: parsed
// from the "-autoparams" text, changed from scripts, stored in saved games.
#include <list>

#include "DataVariant/Data_TypedVariant.h"
#include "Types/String/Buffer.h"

namespace Data
{
class TypedVariantMap;
class TypedVariantVector;

// Values given without a name are appended to a vector stored under the key of
// "[unnamed_array]".
inline constexpr uint32_t kUnnamedArrayKey = 0x22CE766Eu;
inline constexpr const char* kUnnamedArrayName = "[unnamed_array]";

class VariantParameters
{
public:
    static constexpr uint32_t kBinaryVersion = 1;
    // Names longer than this are refused by Read.
    static constexpr uint32_t kMaxStoredNameLength = 65536;

    struct Set
    {
        String::Buffer<256, 0> m_Name;
        TypedVariant m_Value; // code 10, owning the set's map
    };

    VariantParameters();
    ~VariantParameters();
    VariantParameters(const VariantParameters&) = delete;
    VariantParameters& operator=(const VariantParameters&) = delete;

    // Null restores the default manager.
    void SetManager(TypedVariantManager* manager);
    TypedVariantManager* GetManager() const { return m_pManager; }

    Set* GetOrCreateSet(const char* name);
    Set* FindSet(const char* name);
    static TypedVariantMap* GetSetMap(Set* set);
    const std::list<Set>& GetSets() const { return m_Sets; }

    void ClearSet(const char* name);
    void RemoveSet(const char* name);
    void Clear();

    // The key name is hashed with the set map's manager, not registered.
    const TypedVariant* GetValue(const char* setName, const char* keyName);
    TypedVariant* SetString(const char* setName, const char* keyName, const char* value);
    TypedVariant* SetInt(const char* setName, const char* keyName, int32_t value);
    TypedVariant* SetFloat(const char* setName, const char* keyName, float value);
    TypedVariant* SetBool(const char* setName, const char* keyName, bool value);

    TypedVariantMap* AddChildMap(Set* set, uint32_t key);
    TypedVariantMap* AddChildMap(Set* set, const char* keyName);
    // Appends a new map to the map's unnamed array (created when missing) and returns it.
    static TypedVariantMap* AppendToUnnamedArray(TypedVariantMap& map);
    // The vector under the unnamed-array key of a map or vector map value, or null.
    static TypedVariantVector* FindUnnamedArray(const TypedVariant& value);

    // Parses the "-autoparams" text into the named set: items "Name=value" or "value"
    // separated by ',' or ';', braced values become maps. Never fails.
    void Parse(const char* setName, const char* text, bool merge);

    bool Write(Serialization::OutputStream& stream) const;
    // Fails on another version or a short or inconsistent stream; the object is then empty.
    bool Read(Serialization::InputStream& stream);

private:
    struct Parser;
    Set* CreateSet(const char* name);
    void ReleaseSet(Set& set);
    void Apply(const char* setName, const char* name, TypedVariant& value, bool merge);

    std::list<Set> m_Sets;
    TypedVariantManager* m_pManager;
};
} // namespace Data
