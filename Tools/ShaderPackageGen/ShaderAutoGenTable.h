/*
 * Holds constant rows that are tied together by number: a vertex format is its position in the
 * table, while packages and constant-set types are referred to by index. ShaderAutoGenWriter
 * checks the vertex rows, named sets and texture runs, then prints the values as literals.
 * Sampler, method, texture-slot and format hashes become case labels in generated lookups, so a
 * key repeated within one switch does not compile there.
 */
#pragma once
// The registry's tables, the one place they are written: ShaderAutoGenWriter turns them into
// ShaderAutoGen.cpp (plain arrays and switch statements) that the Graphics library compiles.
// Included by the writer only.
#include "ShaderPackageTable.h"

#include <array>
#include <cstdint>

namespace ShaderPackageGen::AutoGen
{
// The writer prints these four constants into a static_assert against the registry header, so both
// have to change together. Too few rows for this count leaves empty formats at the end, which
// CheckTable refuses; too many do not compile.
inline constexpr uint32_t kVertexFormatCount = 38;
inline constexpr uint32_t kShaderPackageCount = 78;
inline constexpr uint32_t kMutableSetTypeCount = 8;
inline constexpr uint32_t kNoMutableSet = 8;

// Semantics, in the package's order.
enum : uint8_t
{
    // Values follow from the order and are printed as plain numbers, COLOR0 as 6 for instance; a
    // new name in the middle would renumber those after it.
    POSITION,
    NORMAL,
    TEXCOORD0,
    TEXCOORD1,
    TEXCOORD2,
    TEXCOORD3,
    COLOR0,
    COLOR1,
    BLENDWEIGHT0,
    BLENDWEIGHT1,
    BLENDINDICES0,
    BLENDINDICES1,
    TANGENT,
    BINORMAL,
    // Zero is POSITION, so the empty marker needs a value of its own; ElementCount stops at it.
    kNoSemantic = 0xFF, // past a row's last element
};

// Element formats used by the table (their index in the element-format list).
enum : uint8_t
{
    FLOAT2 = 1,
    FLOAT3 = 2,
    FLOAT4 = 3,
    UINT1 = 4,
    UINT2 = 5,
    HALF2 = 13,
    HALF4 = 14,
    SHORT2_SINT = 25,
    SHORT4_UINT = 23,
    BYTE4_UNORM = 29,
    BYTE4_SNORM = 32,
    BYTE2_UINT = 34,
    BYTE4_UINT = 35,
};

// Format 17 uses all ten places; such a row has no end marker, and ElementCount stops at this
// bound instead.
inline constexpr uint32_t kMaxFormatElements = 10;

struct Element
{
    uint8_t semantic = kNoSemantic;
    uint8_t format = 0;
    // Bytes from the start of the vertex, packed: after a FLOAT3 at 0 comes 12, after a
    // BYTE4_UNORM at 12 comes 16. CheckTable only asks that offsets rise.
    uint16_t offset = 0;
};
using FormatRow = std::array<Element, kMaxFormatElements>;

// Shared by formats 0, 19 and 30, so an edit changes all three; kPos2Tex2 serves 16, 18, 21 and
// 34.
inline constexpr FormatRow kPosTex{{{POSITION, FLOAT3, 0}, {TEXCOORD0, FLOAT2, 12}}};
inline constexpr FormatRow kPos2Tex2{{{POSITION, FLOAT2, 0}, {TEXCOORD0, FLOAT2, 8}}};

// A row's position is its format number, so equal rows such as 13 and 31 stay separate. The writer
// flattens the rows into one element list with a start and count for each: format 0 takes elements
// 0 and 1, format 1 element 2, format 2 elements 3 to 5. Elements stand in offset order, not
// semantic order; format 36 has TEXCOORD1 last.
inline constexpr FormatRow kVertexFormats[kVertexFormatCount] = {
    kPosTex,
    {{{POSITION, BYTE4_UINT, 0}}},
    {{{POSITION, FLOAT3, 0}, {NORMAL, FLOAT3, 12}, {TEXCOORD0, FLOAT2, 24}}},
    {{{POSITION, HALF4, 0}, {NORMAL, HALF4, 8}, {TEXCOORD0, HALF2, 16}}},
    {{{POSITION, FLOAT3, 0},
      {BLENDWEIGHT0, BYTE4_UNORM, 12},
      {BLENDINDICES0, BYTE4_UINT, 16},
      {NORMAL, FLOAT3, 20},
      {TEXCOORD0, FLOAT2, 32}}},
    {{{POSITION, HALF4, 0},
      {BLENDWEIGHT0, BYTE4_UNORM, 8},
      {BLENDINDICES0, BYTE4_UINT, 12},
      {NORMAL, HALF4, 16},
      {TEXCOORD0, HALF2, 24}}},
    {{{POSITION, FLOAT3, 0},
      {NORMAL, FLOAT3, 12},
      {COLOR0, BYTE4_UNORM, 24},
      {COLOR1, BYTE4_UNORM, 28},
      {TEXCOORD0, FLOAT2, 32}}},
    {{{POSITION, FLOAT3, 0},
      {COLOR0, BYTE4_UNORM, 12},
      {COLOR1, BYTE4_UNORM, 16},
      {TEXCOORD0, FLOAT2, 20},
      {TANGENT, FLOAT4, 28},
      {BINORMAL, FLOAT3, 44},
      {NORMAL, FLOAT3, 56}}},
    {{{POSITION, FLOAT3, 0},
      {COLOR0, BYTE4_UNORM, 12},
      {COLOR1, BYTE4_UNORM, 16},
      {TEXCOORD0, FLOAT2, 20},
      {TANGENT, FLOAT4, 28},
      {BINORMAL, FLOAT3, 44},
      {NORMAL, FLOAT3, 56},
      {BLENDWEIGHT0, BYTE4_UNORM, 68},
      {BLENDINDICES0, BYTE4_UINT, 72}}},
    {{{POSITION, FLOAT3, 0},
      {NORMAL, FLOAT3, 12},
      {COLOR0, BYTE4_UNORM, 24},
      {COLOR1, BYTE4_UNORM, 28},
      {TEXCOORD0, FLOAT2, 32},
      {TEXCOORD1, FLOAT2, 40},
      {TEXCOORD2, FLOAT2, 48},
      {TEXCOORD3, FLOAT2, 56}}},
    // 10
    {{{POSITION, FLOAT3, 0}, {TEXCOORD0, FLOAT2, 12}, {TEXCOORD1, FLOAT2, 20}, {COLOR0, BYTE4_UNORM, 28}}},
    {{{POSITION, FLOAT3, 0},
      {TEXCOORD0, FLOAT2, 12},
      {COLOR0, BYTE4_UNORM, 20},
      {BLENDINDICES0, BYTE4_UINT, 24}}},
    {{{POSITION, FLOAT3, 0}}},
    {{{POSITION, FLOAT2, 0}}},
    {{{POSITION, FLOAT4, 0}}},
    {{{POSITION, HALF2, 0}, {TEXCOORD0, HALF2, 4}}},
    kPos2Tex2,
    {{{TEXCOORD0, FLOAT4, 0},
      {TEXCOORD1, FLOAT4, 16},
      {TEXCOORD2, FLOAT2, 32},
      {COLOR0, BYTE4_UNORM, 40},
      {COLOR1, BYTE4_UNORM, 44},
      {POSITION, FLOAT4, 48},
      {TEXCOORD3, FLOAT3, 64},
      {TANGENT, FLOAT3, 76},
      {BINORMAL, FLOAT3, 88},
      {NORMAL, FLOAT3, 100}}},
    kPos2Tex2,
    kPosTex,
    // 20
    {{{POSITION, FLOAT3, 0},
      {NORMAL, FLOAT3, 12},
      {TANGENT, FLOAT3, 24},
      {BINORMAL, FLOAT3, 36},
      {TEXCOORD0, FLOAT2, 48},
      {BLENDINDICES0, SHORT4_UINT, 56},
      {BLENDINDICES1, SHORT4_UINT, 64},
      {BLENDWEIGHT0, BYTE4_UNORM, 72},
      {BLENDWEIGHT1, BYTE4_UNORM, 76}}},
    kPos2Tex2,
    {{{POSITION, FLOAT3, 0}}},
    {{{POSITION, SHORT2_SINT, 0}, {TEXCOORD0, UINT1, 4}}},
    {{{POSITION, UINT2, 0},
      {TEXCOORD0, HALF2, 8},
      {TANGENT, BYTE4_SNORM, 12},
      {TEXCOORD1, HALF2, 16},
      {TEXCOORD2, HALF2, 20}}},
    {{{POSITION, UINT2, 0},
      {TEXCOORD0, HALF2, 8},
      {BLENDINDICES0, BYTE4_UINT, 12},
      {BLENDWEIGHT0, BYTE4_UNORM, 16},
      {TANGENT, BYTE4_SNORM, 20},
      {TEXCOORD1, HALF2, 24},
      {TEXCOORD2, HALF2, 28}}},
    {{{POSITION, FLOAT2, 0}, {TEXCOORD0, HALF4, 8}, {COLOR0, HALF4, 16}}},
    {{{POSITION, FLOAT2, 0}, {TEXCOORD0, HALF2, 8}}},
    {{{POSITION, FLOAT4, 0},
      {TEXCOORD0, FLOAT4, 16},
      {TEXCOORD1, FLOAT4, 32},
      {TEXCOORD2, FLOAT4, 48},
      {TEXCOORD3, FLOAT4, 64},
      {COLOR0, FLOAT4, 80},
      {COLOR1, FLOAT4, 96}}},
    {{{POSITION, FLOAT2, 0}, {TEXCOORD0, FLOAT4, 8}, {TEXCOORD1, UINT1, 24}}},
    // 30
    kPosTex,
    {{{POSITION, FLOAT2, 0}}},
    {{{POSITION, FLOAT2, 0}, {COLOR0, BYTE4_UNORM, 8}}},
    {{{POSITION, FLOAT2, 0}, {TEXCOORD0, FLOAT2, 8}, {TEXCOORD1, FLOAT2, 16}}},
    kPos2Tex2,
    {{{POSITION, FLOAT3, 0}, {TEXCOORD0, FLOAT3, 12}, {TEXCOORD1, FLOAT3, 24}, {TEXCOORD2, FLOAT3, 36}}},
    {{{POSITION, FLOAT3, 0},
      {COLOR0, BYTE4_UNORM, 12},
      {COLOR1, BYTE4_UNORM, 16},
      {TEXCOORD0, FLOAT2, 20},
      {TEXCOORD2, FLOAT2, 28},
      {TEXCOORD3, FLOAT2, 36},
      {TEXCOORD1, FLOAT2, 44}}},
    {{{POSITION, SHORT2_SINT, 0}, {TEXCOORD0, BYTE2_UINT, 4}, {TEXCOORD1, BYTE2_UINT, 6}}},
};

// Byte size of each mutable constant-set type.
inline constexpr uint32_t kMutableSetBytes[kMutableSetTypeCount] = {128, 16, 16, 16, 16, 16, 48, 48};

// Shader sets application code constructs by name.
struct NamedSet
{
    const char* name;
    uint32_t package;
    // An index into kMutableSetBytes, or kNoMutableSet; the writer refuses other values.
    // Vlq6ForkGlowShader, with package 3 and type 1, makes package row 3 list type 1 and three
    // empty places.
    uint32_t mutableSet;
    // Compute rows are left out when a package's mutable sets are collected, so LeaderCompute with
    // number 2 adds nothing to package row 2.
    bool compute;
};
inline constexpr NamedSet kNamedSets[] = {
    {"Vlq6ForkDefaultShader", 2, kNoMutableSet, false},
    {"Vlq6ForkGlowShader", 3, 1, false},
    {"Vlq6ForkBrightnessShader", 4, 4, false},
    {"Vlq6ForkMaskShader", 5, 5, false},
    {"Vlq6ForkFakeVolumeShader", 6, kNoMutableSet, false},
    {"LeaderTest", 14, kNoMutableSet, false},
    {"MinimapShader", 17, kNoMutableSet, false},
    {"FontShader", kFontPackage, kNoMutableSet, false},
    {"GridShader", 72, kNoMutableSet, false},
    {"MenuShader", kMenuPackage, kNoMutableSet, false},
    {"UILineShader", kLinePackage, kNoMutableSet, false},
    {"TerrainDecalShader", 77, kNoMutableSet, false},
    {"LeaderCompute", 2, kNoMutableSet, true},
};

// Named sampler slots (the hash of the exact name); only the layered packages have them.
struct SamplerSlot
{
    uint32_t package;
    uint32_t nameHash;
    int32_t slot;
};
inline constexpr SamplerSlot kSamplerSlots[] = {
    {22, 0x6723384du /* sLayer0 */, 0}, {22, 0x662336bau /* sLayer1 */, 1}, {22, 0xc385e872u, 2},
    {23, 0x6723384du /* sLayer0 */, 0}, {23, 0x662336bau /* sLayer1 */, 1}, {23, 0xc385e872u, 2},
};

// Names the compiled packages give their methods, texture slots and vertex formats. The staged
// package names none yet, so these are empty and every hash is unknown.
struct NamedMethod
{
    uint32_t package;
    uint32_t nameHash;
    uint32_t method;
};
// The size in the type is written by hand and has to grow with the rows; while it is 0, the
// generated lookup returns kUnknownMethod.
inline constexpr std::array<NamedMethod, 0> kNamedMethods{};
struct NamedTextureSlot
{
    uint32_t package;
    uint32_t nameHash;
    int32_t slot;
};
inline constexpr std::array<NamedTextureSlot, 0> kNamedTextureSlots{};
struct NamedVertexFormat
{
    // No package goes with it, so a hash has to be unique in the whole table. An unknown one
    // yields 0.
    uint32_t nameHash;
    uint32_t format;
};
inline constexpr std::array<NamedVertexFormat, 0> kNamedVertexFormats{};
// Texture name hashes a package reads, in slot order.
struct TextureHash
{
    uint32_t package;
    uint32_t nameHash;
};
// Rows of one package must be adjacent, since the lookup returns a pointer and a count: packages
// 5, 5, 7 give start 0 and count 2 for 5, then 2 and 1 for 7, while 5, 7, 5 is refused. With no
// rows the writer still prints a single zero, as a plain array cannot be empty.
inline constexpr std::array<TextureHash, 0> kTextureHashes{};
} // namespace ShaderPackageGen::AutoGen
