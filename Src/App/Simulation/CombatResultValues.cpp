/*
 * Reads single combat results out of a variant map by key, converting from whichever stored kind
 * fits. Each reader first goes through one lookup that treats a null map, an absent key and an
 * empty value alike. After that, unsuitable values give 0, false or null, or leave the caller's
 * output untouched, so defaults should be set beforehand.
 */
#include "App/Simulation/CombatResultValues.h"

#include "DataVariant/Data_TypedVariantMap.h"
#include "Platform/NumberConversion.h"

#include <cstring>

namespace Simulation
{
namespace
{
// The gameplay library's component reference: 8 bytes out of line.
constexpr uint16_t kReferenceKind = 1024;
// The variant's word for a value that is not there.
constexpr uint32_t kMissingFlag = 0x20000000u;

// Accepts a null map, so the result of ReadResultMap can be passed straight into another reader.
const Data::TypedVariant* FindValue(const Data::TypedVariantMap* map, uint32_t key)
{
    if (!map)
        return nullptr;
    const Data::TypedVariant* value = map->Find(key);
    if (!value || value->IsNone())
        return nullptr;
    return value;
}

// A value can have a numeric kind and still carry this flag, which the None test in FindValue does
// not look at.
bool IsScalarMissing(const Data::TypedVariant& value)
{
    return value.m_Value.HasFlag(kMissingFlag);
}

// Every numeric kind as a 64-bit integer; false for the others.
bool ReadNumber(const Data::TypedVariant& value, int64_t& out)
{
    if (IsScalarMissing(value))
        return false;
    const Data::Variant::Payload& p = value.m_Value.m_Payload;
    switch (value.GetType())
    {
    case Data::dvt_Bool:
    case Data::dvt_char8:
        out = p.m_aBytes[0];
        return true;
    case Data::dvt_Int32:
        out = p.m_iValue;
        return true;
    case Data::dvt_UInt32:
        out = p.m_uiValue;
        return true;
    case Data::dvt_Float:
        // Floats are limited to the 32-bit range, unlike the 64-bit integers below.
        out = Platform::ClampToInt32(static_cast<double>(p.m_fValue));
        return true;
    case Data::dvt_Int64:
        out = p.m_i64Value;
        return true;
    case Data::dvt_UInt64:
        // Keeps the bits, so values above the signed maximum come out negative.
        out = static_cast<int64_t>(p.m_ui64Value);
        return true;
    default:
        return false;
    }
}
} // namespace

// The return value tells whether a flag was present, and out holds its state. That lets the caller
// tell a stored false from no entry, which ReadResultBool cannot. Floats are not accepted here.
bool ReadShowFlag(const Data::TypedVariantMap& map, uint32_t key, bool& out)
{
    const Data::TypedVariant* value = FindValue(&map, key);
    if (!value || IsScalarMissing(*value))
        return false;
    const Data::Variant::Payload& p = value->m_Value.m_Payload;
    switch (value->GetType())
    {
    case Data::dvt_Bool:
    case Data::dvt_char8:
        out = p.m_aBytes[0] != 0;
        return true;
    case Data::dvt_Int32:
    case Data::dvt_UInt32:
        out = p.m_uiValue != 0;
        return true;
    case Data::dvt_Int64:
    case Data::dvt_UInt64:
        out = p.m_ui64Value != 0;
        return true;
    default:
        return false;
    }
}

int32_t ReadResultInt(const Data::TypedVariantMap* map, uint32_t key)
{
    const Data::TypedVariant* value = FindValue(map, key);
    int64_t number = 0;
    if (!value || !ReadNumber(*value, number))
        return 0;
    // Unsigned hashes keep their 32-bit pattern.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(number)));
}

bool ReadResultBool(const Data::TypedVariantMap* map, uint32_t key)
{
    const Data::TypedVariant* value = FindValue(map, key);
    int64_t number = 0;
    // Tests the full 64 bits, so 0x100000000 is true here although ReadResultInt returns 0 for it.
    return value && ReadNumber(*value, number) && number != 0;
}

void ReadResultPlot(const Data::TypedVariantMap* map, uint32_t key, CombatPlot& out)
{
    const Data::TypedVariant* value = FindValue(map, key);
    if (!value)
        return;
    const uint8_t* bytes = value->m_Value.m_Payload.m_aBytes;
    switch (value->GetType())
    {
    case Data::dvt_PairInt32:
    case Data::dvt_Coord2DInt32:
    {
        int32_t xy[2];
        // Copied rather than cast, because the payload is seen here as raw bytes.
        std::memcpy(xy, bytes, sizeof xy);
        out.x = xy[0];
        out.y = xy[1];
        return;
    }
    case Data::dvt_PairInt16:
    case Data::dvt_Coord2DInt16:
    {
        int16_t xy[2];
        std::memcpy(xy, bytes, sizeof xy);
        // The 16-bit pair is widened with its sign, so -1 stays -1.
        out.x = xy[0];
        out.y = xy[1];
        return;
    }
    default:
        return;
    }
}

void ReadResultComponent(const Data::TypedVariantMap* map, uint32_t key, GameCore::ComponentRef& out)
{
    const Data::TypedVariant* value = FindValue(map, key);
    if (!value)
        return;
    const Data::Variant& cell = value->m_Value;
    if (value->m_eType == kReferenceKind)
    {
        // The pointer, element size and count are all checked before copying, because the
        // reference lies outside the variant and a shorter block would be read past its end.
        if (cell.m_Payload.m_pData && cell.m_uiElementSize == sizeof out && cell.GetCount() >= 1)
            std::memcpy(&out, cell.m_Payload.m_pData, sizeof out);
        return;
    }
    // A reference may also be stored as a packed 64-bit unit key, signed or unsigned with the same
    // bits. Other kinds leave out as it was.
    if (value->GetType() == Data::dvt_UInt64 || value->GetType() == Data::dvt_Int64)
        out = FromUnitKey(cell.m_Payload.m_ui64Value);
}

const Data::TypedVariantMap* ReadResultMap(const Data::TypedVariantMap* map, uint32_t key)
{
    const Data::TypedVariant* value = FindValue(map, key);
    if (!value || value->GetType() != Data::dvt_TypedVariantMap)
        return nullptr;
    return value->AsTypedVariantMap();
}
} // namespace Simulation
