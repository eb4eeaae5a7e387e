#include "OmbrelLive/Core/Hash.h"

#include "Platform/Hash/FNV1a64.h"
#include "Platform/TextHash.h"

namespace OmbrelLive
{
Hash32::Hash32(const char* text, bool fold)
    : m_value(!text  ? Platform::kFnv1aBasis
              : fold ? Platform::HashStringNoCase(text)
                     : Platform::HashString(text))
{
}

Hash64::Hash64() : m_value(Hash::FNV1a64::kOffsetBasis)
{
}

Hash64::Hash64(const std::string& text, bool fold) : Hash64(text.c_str(), fold)
{
}

Hash64::Hash64(const char* text, bool fold) : m_value(Hash::FNV1a64(text, fold).GetHash())
{
}

Hash64::Hash64(const std::vector<uint8_t>& bytes) : Hash64(FromData(bytes.data(), bytes.size()))
{
}

Hash64 Hash64::FromData(const void* data, size_t length)
{
    Hash64 hash;
    hash.Update(data, length);
    return hash;
}

uint64_t Hash64::Update(const void* data, size_t length)
{
    m_value = Platform::HashBytesFNV1a64(data, length, m_value);
    return m_value;
}

uint64_t Hash64::UpdateString(const char* text)
{
    m_value = Hash::FNV1a64::AddText(m_value, text, false);
    return m_value;
}

void Hash64::Reset()
{
    m_value = Hash::FNV1a64::kOffsetBasis;
}
} // namespace OmbrelLive
