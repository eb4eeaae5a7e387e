#pragma once
// A variant cell with its type code: the value of every keyed container, of the game
// configuration and of the automation parameters.
#include "DataVariant/Data_Variant.h"

#include "rapidjson/fwd.h"

namespace Data
{
class TypedVariant
{
public:
    uint16_t m_eType;   // a Data::VariantType
    uint16_t m_uiFlags; // carried through the binary form and the key registry
    Variant m_Value;

    TypedVariant() : m_eType(dvt_None), m_uiFlags(0) {}
    TypedVariant(const TypedVariant&) = delete;
    TypedVariant& operator=(const TypedVariant&) = delete;
    // Bitwise transfer; the source becomes None. Assignment does not release the
    // destination's previous value: callers release it first.
    TypedVariant(TypedVariant&& other) noexcept;
    TypedVariant& operator=(TypedVariant&& other) noexcept;

    VariantType GetType() const { return VariantType(m_eType); }
    bool IsNone() const { return m_eType == dvt_None; }

    // Releases what the value owns through the manager that made it (null: platform heap)
    // and resets it to None.
    void Release(TypedVariantManager* manager);
    // Releases this value, then makes it a deep copy of source. Arrays need a manager;
    // containers are made with it. The flag word is 0 afterwards.
    void CopyFrom(const TypedVariant& source, TypedVariantManager* manager);

    TypedVariantMap* AsTypedVariantMap() const;
    TypedVariantVector* AsTypedVariantVector() const;
    TypedVariantVectorMap* AsTypedVariantVectorMap() const;

    // Text form for logs: "Int(5)", "Char{Rome}", "TypedVariantMap(GAME_SPEED=Int(3))".
    String::BasicT<char> ToString() const;

    bool Write(Serialization::OutputStream& stream) const;
    // Fails on a short or inconsistent stream; the value is then None.
    bool Read(Serialization::InputStream& stream, TypedVariantManager* manager, uint32_t depth = 0);

    // JSON form: {"type": enumerator name, "value": ...}. Results: 0 success, 1 partial,
    // 2 failure (nothing produced).
    static int ToJSON(const TypedVariant& value, rapidjson::Value& json,
                      rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>& allocator);
    static int FromJSON(const rapidjson::Value& json, TypedVariant& value);
};

static_assert(sizeof(TypedVariant) == 24, "Data::TypedVariant is a 24-byte record");
static_assert(offsetof(TypedVariant, m_eType) == 0, "type code at 0");
static_assert(offsetof(TypedVariant, m_uiFlags) == 2, "flag word at 2");
static_assert(offsetof(TypedVariant, m_Value) == 8, "variant at 8");
} // namespace Data
