#include "ShaderCompiler/Cisl/Swizzle.h"

#include "ShaderCompiler/Cisl/Types.h"

#include <cstring>

namespace CISL
{

namespace
{
// The index of a component letter, -1 for a character outside both alphabets.
int ComponentOf(char c)
{
    constexpr const char* kLetters = "xyzwXYZWrgbaRGBA";
    const char* at = c ? std::strchr(kLetters, c) : nullptr;
    return at ? static_cast<int>(at - kLetters) % 4 : -1;
}

int64_t ComponentCount(const Type* type)
{
    if (type->IsScalar())
        return 1;
    if (type->IsVector())
        return static_cast<const VectorType*>(type)->m_nCount;
    return 0;
}
} // namespace

bool IsValidSwizzle(const char* text, const Type* type)
{
    if (!text || !type)
        return false;
    const int64_t components = ComponentCount(type);
    int length = 0;
    for (const char* c = text; *c; ++c)
    {
        const int index = ComponentOf(*c);
        if (index < 0 || index >= components || ++length > 4)
            return false;
    }
    return length > 0;
}

Swizzle ParseSwizzle(const char* text)
{
    Swizzle swizzle{0, {0, 0, 0, 0}};
    for (const char* c = text; *c && swizzle.m_nCount < 4; ++c)
    {
        const int index = ComponentOf(*c);
        swizzle.m_aComponents[swizzle.m_nCount++] = static_cast<uint8_t>(index < 0 ? 0 : index);
    }
    return swizzle;
}

void PrintSwizzle(const Swizzle& swizzle, const char* alphabet, char* buffer)
{
    uint8_t i = 0;
    for (; i < swizzle.m_nCount && i < 4; ++i)
        buffer[i] = alphabet[swizzle.m_aComponents[i] & 3];
    buffer[i] = '\0';
}

Swizzle MakeSwizzle(uint8_t count, uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return Swizzle{count, {a, b, c, d}};
}

} // namespace CISL
