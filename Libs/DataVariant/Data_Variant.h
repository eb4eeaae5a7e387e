#pragma once
// The untyped value cell of the engine's loose value type. The type code lives beside it
// (in Data::TypedVariant or in a container's key table). Events and the gameplay library
// carry these cells, so the layout is fixed.
#include <cstddef>
#include <cstdint>

namespace Serialization
{
class InputStream;
class OutputStream;
} // namespace Serialization

namespace String
{
template <typename CharT> class BasicT;
} // namespace String

namespace Data
{
class TypedVariantManager;
class VariantContainer;
class VariantMap;
class VariantVector;
class TypedVariantMap;
class TypedVariantVector;
class TypedVariantVectorMap;

enum VariantType : uint16_t
{
    dvt_None = 0,
    dvt_Bool = 1,
    dvt_Int32 = 2,
    dvt_UInt32 = 3,
    dvt_Float = 4,
    dvt_char8 = 5,
    dvt_char16 = 6,
    dvt_GUID = 7,
    dvt_VariantMap = 8,
    dvt_VariantVector = 9,
    dvt_TypedVariantMap = 10,
    dvt_TypedVariantVector = 11,
    dvt_Coord2DInt16 = 12,
    dvt_Coord2DInt32 = 13,
    dvt_Coord2DFloat = 14,
    dvt_Coord3DInt16 = 15,
    dvt_Coord3DInt32 = 16,
    dvt_Coord3DFloat = 17,
    dvt_PairInt16 = 18,
    dvt_PairInt32 = 19,
    dvt_Int64 = 20,
    dvt_UInt64 = 21,
    dvt_TypedVariantVectorMap = 22,
    dvt_Count = 23,
};

// High byte of the count-and-flags word; the low 24 bits are the array element count.
enum VariantFlags : uint32_t
{
    VF_Owned = 0x01000000u,
    VF_VariantMapObject = 0x02000000u,
    VF_TypedMapObject = 0x04000000u,
    VF_VariantVectorObject = 0x08000000u,
    VF_TypedVectorObject = 0x10000000u,
    VF_Array = 0x20000000u,
    VF_TypedVectorMapObject = 0x40000000u,
    VF_Wide = 0x80000000u,

    VF_CountMask = 0x00FFFFFFu,
    VF_FlagMask = 0xFF000000u,
    VF_ContainerMask = VF_VariantMapObject | VF_TypedMapObject | VF_VariantVectorObject | VF_TypedVectorObject |
                       VF_TypedVectorMapObject,
};

// Largest array element count a cell can describe.
inline constexpr uint32_t kMaxVariantCount = VF_CountMask;

class Variant
{
public:
    union Payload
    {
        void* m_pData;
        const char* m_pText;
        bool m_bValue;
        char m_cValue;
        int32_t m_iValue;
        uint32_t m_uiValue;
        float m_fValue;
        int64_t m_i64Value;
        uint64_t m_ui64Value;
        uint8_t m_aBytes[8];
    };

    Payload m_Payload;
    uint32_t m_uiElementSize;
    uint32_t m_uiCountAndFlags;

    Variant() : m_Payload{nullptr}, m_uiElementSize(0), m_uiCountAndFlags(0) {}
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    // Bitwise transfer; the source becomes empty. Assignment does not release the
    // destination's previous value: callers release it first.
    Variant(Variant&& other) noexcept;
    Variant& operator=(Variant&& other) noexcept;

    uint32_t GetCount() const { return m_uiCountAndFlags & VF_CountMask; }
    uint32_t GetFlags() const { return m_uiCountAndFlags & VF_FlagMask; }
    bool HasFlag(uint32_t flag) const { return (m_uiCountAndFlags & flag) != 0; }
    bool IsArray() const { return HasFlag(VF_Array); }
    bool IsOwned() const { return HasFlag(VF_Owned); }
    // Byte size of the array the cell describes (64-bit, never overflows).
    uint64_t GetArrayBytes() const { return uint64_t(m_uiElementSize) * GetCount(); }
    VariantContainer* GetContainer() const;

    void Reset();
    // Releases what the cell owns (containers deleted, arrays freed through the manager,
    // or the platform heap when none) and empties it.
    void Release(TypedVariantManager* manager);

    static const char* GetTypeName(uint16_t code);

    // Binary form without the code and flag word. Write returns true on success.
    bool Write(Serialization::OutputStream& stream) const;
    // Fails on a short or inconsistent stream; the cell is then empty.
    bool Read(Serialization::InputStream& stream, TypedVariantManager* manager);

    // Text form for logs: "Int(5)", "Char{Rome}", "UInt{123}".
    String::BasicT<char> ToString(uint16_t code) const;

    // Binary form: depth counts the containers around this cell (reads refuse deep nesting).
    bool Read(Serialization::InputStream& stream, TypedVariantManager* manager, uint32_t depth);
};

static_assert(sizeof(Variant) == 16, "Data::Variant is a 16-byte cell");
static_assert(offsetof(Variant, m_Payload) == 0, "payload at 0");
static_assert(offsetof(Variant, m_uiElementSize) == 8, "element size at 8");
static_assert(offsetof(Variant, m_uiCountAndFlags) == 12, "count and flags at 12");
} // namespace Data
