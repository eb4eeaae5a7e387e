#include "Platform/Hash/FNV1a64.h"

namespace Hash {

FNV1a64::FNV1a64(const char* text, bool fold) : m_uiHash(kOffsetBasis) {
    if (text == nullptr)
        return;
    for (; *text != '\0'; ++text) {
        signed char c = static_cast<signed char>(*text);
        if (fold && c >= 'A' && c <= 'Z')
            c = static_cast<signed char>(c - 'A' + 'a');
        // Sign extension on purpose: keeps the values the rest of the system has stored.
        m_uiHash = (m_uiHash ^ static_cast<uint64_t>(static_cast<int64_t>(c))) * kPrime;
    }
}

FNV1a64::~FNV1a64() = default;

uint64_t FNV1a64::Add(uint64_t value) {
    m_uiHash = (m_uiHash ^ value) * kPrime;
    return m_uiHash;
}

} // namespace Hash
