#pragma once
// A fixed list of names interned once into global strings, for readers that compare interned
// names by identity: made on first use (a function-local static of the caller), so no global
// string is built before the palette exists.
#include "Types/String/Global.h"

#include <array>
#include <cstddef>

namespace String
{
template <size_t N> class GlobalNameTable
{
public:
    explicit GlobalNameTable(const char* const (&literals)[N])
    {
        for (size_t i = 0; i < N; ++i)
            m_Names[i].Set(literals[i]);
    }

    // The empty global string past the end.
    const Global& At(size_t index) const
    {
        static const Global s_empty;
        return index < N ? m_Names[index] : s_empty;
    }

private:
    std::array<Global, N> m_Names;
};
} // namespace String
