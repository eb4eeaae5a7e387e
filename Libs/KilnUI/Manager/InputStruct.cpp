/*
 * Builds input records and packs their 16-bit and float values into shared words by byte copy,
 * which the getters undo with the same layout. What a word means depends on the record kind, so a
 * setter for one kind overwrites another kind's data. The getters reach Lua through one method
 * list, expanded once into rows and once into type entries.
 */
#include "KilnUI/Manager/InputStruct.h"

#include "KilnUI/Lua/Binding.h"

namespace KilnUI
{
namespace
{
using UIntConst = uint32_t (InputStruct::*)() const;
using IntConst = int32_t (InputStruct::*)() const;
using BoolConst = bool (InputStruct::*)() const;
#define INPUT_METHOD(luaName, kind) KILN_TYPE_ROW(InputStruct, luaName, luaName, kind, Const)
#include "KilnUI/Lua/InputStruct.methods.def"
#undef INPUT_METHOD
} // namespace

InputStruct InputStruct::Key(uint8_t type, uint32_t key, uint8_t flags)
{
    InputStruct input;
    input.m_uWord0 = key;
    input.m_uMessageType = type;
    input.m_uFlags = flags;
    return input;
}

InputStruct InputStruct::Pointer(uint8_t type, int16_t x, int16_t y, uint8_t flags)
{
    InputStruct input;
    // The getters widen each half with its sign, so an x of -1 is stored as 0xFFFF and read back
    // as -1.
    const int16_t halves[2] = {x, y};
    std::memcpy(&input.m_uWord0, halves, sizeof halves);
    input.m_uMessageType = type;
    input.m_uFlags = flags;
    return input;
}

static_assert(sizeof(InputStruct) == 32, "records are copied into 32-byte event payloads");

void InputStruct::SetAnalog(float first, float second)
{
    std::memcpy(&m_uWord1, &first, sizeof first);
    // The second float straddles two fields: on a little-endian machine 1.0f (0x3F800000) leaves 0
    // in m_iDY and 0x3F80 in m_uAfterDY.
    uint16_t halves[2];
    std::memcpy(halves, &second, sizeof second);
    std::memcpy(&m_iDY, &halves[0], sizeof halves[0]);
    m_uAfterDY = halves[1];
}

float InputStruct::GetAnalogFirst() const
{
    float value;
    std::memcpy(&value, &m_uWord1, sizeof value);
    return value;
}

float InputStruct::GetAnalogSecond() const
{
    const uint16_t halves[2] = {static_cast<uint16_t>(m_iDY), m_uAfterDY};
    float value;
    std::memcpy(&value, halves, sizeof value);
    return value;
}

void InputStruct::SetWheel(int16_t wheel, int16_t dx)
{
    // This word also holds the touch identifier, so a record carries one or the other.
    const int16_t halves[2] = {wheel, dx};
    std::memcpy(&m_uWord1, halves, sizeof halves);
}

void RegisterInputStructLuaType()
{
    using Exposed = TypeExposures::ExposedClass<InputStruct>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // Entries already present mean an earlier call did the work; going on would append each getter
    // a second time.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("InputStruct");
#define INPUT_METHOD(luaName, kind) TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#include "KilnUI/Lua/InputStruct.methods.def"
#undef INPUT_METHOD
}
} // namespace KilnUI
