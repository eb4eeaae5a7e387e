/*
 * Hashes narrow and char16_t strings with CRC-32 through one shared lookup table, both starting
 * from 0xFFFFFFFF, which is also the answer for null.
 */
#include "GameCore/GameCore_Hash.h"

#include "Platform/Hash/CRC32.h"

#include <bit>

namespace GameCore
{
namespace
{
const Hash::CRC32::Table& Table()
{
    // Filled on the first call, thread-safely, so hashing also works during static initialisation
    // elsewhere.
    static const Hash::CRC32::Table table = [] {
        Hash::CRC32::Table t;
        Hash::CRC32::Init(t, 0xEDB88320u);
        return t;
    }();
    return table;
}
} // namespace

static_assert(MakeHashConstexpr("") == 0xFFFFFFFFu);
static_assert(MakeHashConstexpr("TURNTIMER_NONE") == 0xA5196DABu);
static_assert(MakeHashConstexpr("TURNTIMER_DYNAMIC") == 0x29A4DC64u);

uint32_t MakeHash(const char* text)
{
    if (!text)
        return 0xFFFFFFFFu;
    return Hash::CRC32::UpdateString(Table(), text, 0xFFFFFFFFu);
}

uint32_t MakeHashWide(const char16_t* text)
{
    // The units are hashed as they lie in memory, which is little-endian here.
    static_assert(std::endian::native == std::endian::little);
    if (!text)
        return 0xFFFFFFFFu;
    size_t length = 0;
    while (text[length])
        ++length;
    // The size is in bytes without the terminator: u"AB" passes 4 (41 00 42 00), so wide and
    // narrow hashes generally differ.
    return Hash::CRC32::Update(Table(), text, length * sizeof(char16_t), 0xFFFFFFFFu);
}
} // namespace GameCore
