/*
 * Maps semantic numbers to names and back from two constant tables, and folds the semantics of a
 * vertex format into a bit mask.
 */
#include "Graphics/Vocabulary/VertexElements.h"

#include <cstring>

namespace Graphics::Internal
{
namespace
{
struct SemanticEntry
{
    const char* name;
    uint8_t index;
};
// Runs parallel to kSemanticNames, so both must keep the same order: entry 3 is TEXCOORD with
// index 1 here and "TEXCOORD1" there.
constexpr SemanticEntry kSemantics[kSemanticCount] = {
    {"POSITION", 0},     {"NORMAL", 0},       {"TEXCOORD", 0}, {"TEXCOORD", 1},    {"TEXCOORD", 2},
    {"TEXCOORD", 3},     {"COLOR", 0},        {"COLOR", 1},    {"BLENDWEIGHT", 0}, {"BLENDWEIGHT", 1},
    {"BLENDINDICES", 0}, {"BLENDINDICES", 1}, {"TANGENT", 0},  {"BINORMAL", 0},
};
// The names the compiler prints: semantic text with its index folded in.
constexpr const char* kSemanticNames[kSemanticCount] = {
    "POSITION", "NORMAL",       "TEXCOORD0",    "TEXCOORD1",     "TEXCOORD2",     "TEXCOORD3", "COLOR0",
    "COLOR1",   "BLENDWEIGHT0", "BLENDWEIGHT1", "BLENDINDICES0", "BLENDINDICES1", "TANGENT",   "BINORMAL",
};
} // namespace

const char* GetSemanticName(uint32_t semantic)
{
    return semantic < kSemanticCount ? kSemanticNames[semantic] : nullptr;
}

uint32_t GetSemanticIndex(uint32_t semantic)
{
    return semantic < kSemanticCount ? kSemantics[semantic].index : 0;
}

const char* GetSemanticBaseName(uint32_t semantic)
{
    return semantic < kSemanticCount ? kSemantics[semantic].name : nullptr;
}

uint32_t FindSemantic(const char* name)
{
    for (uint32_t i = 0; name && i < kSemanticCount; ++i)
    {
        if (std::strcmp(kSemanticNames[i], name) == 0)
            return i;
    }
    return kSemanticCount;
}

uint32_t GetSemanticMask(const VertexElement* elements, uint32_t count)
{
    uint32_t mask = 0;
    // POSITION, NORMAL and TEXCOORD0 (0, 1 and 2) give mask 7. A repeated semantic sets the same
    // bit again, and a null array gives 0. The & 31 keeps the shift below the width of the mask,
    // so 32 would share bit 0.
    for (uint32_t i = 0; elements && i < count; ++i)
        mask |= 1u << (elements[i].semantic & 31);
    return mask;
}
} // namespace Graphics::Internal
