/*
 * Provides the D3DCompile and D3DCreateBlob entry points on top of this compiler. D3DCompile
 * checks its arguments, looks the target up in a fixed profile table and runs CompileText, which
 * passes one Program and one Reflection through scanning, declarations, signature and register
 * assignment before the blob is written. The first step that fails fills the CompileError, and its
 * text becomes the error blob. The compile counter is the only state shared between calls, and it
 * is atomic.
 */
#include "HlslCompiler/Program.h"

#include <array>
#include <atomic>
#include <cstring>
#include <new>

namespace HlslCompiler
{
namespace
{
std::atomic<uint64_t> g_compileCount{0};

// Owns its bytes. Their number is fixed from construction on, so the buffer pointer stays valid as
// long as the blob lives.
class Blob final : public ID3DBlob
{
public:
    explicit Blob(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    void* GetBufferPointer() override { return m_bytes.data(); }
    size_t GetBufferSize() override { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

ID3DBlob* MakeBlob(const std::string& text)
{
    // Error texts end in a terminator, as the library's do.
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // The terminator counts in GetBufferSize: a text of 10 characters makes a blob of 11 bytes.
    bytes.push_back(0);
    return new Blob(std::move(bytes));
}

struct Profile
{
    const char* name;
    uint32_t stage;
    uint32_t model;
};

// The stage numbers are 0 vertex, 1 pixel, 2 geometry, 3 hull, 4 domain and 5 compute; the rest of
// the compiler branches on them. The model holds major and minor in one hex digit each, so vs_4_1
// is 0x41, and the level_9_1 profiles count as plain 0x40.
constexpr std::array<Profile, 29> kProfiles{{
    {"vs_1_1", 0, 0x11},           {"vs_1_4", 0, 0x14}, {"vs_2_0", 0, 0x20},           {"vs_2_a", 0, 0x2A},
    {"vs_2_b", 0, 0x2B},           {"vs_3_0", 0, 0x30}, {"vs_4_0", 0, 0x40},           {"vs_4_1", 0, 0x41},
    {"vs_5_0", 0, 0x50},           {"ps_1_1", 1, 0x11}, {"ps_1_4", 1, 0x14},           {"ps_2_0", 1, 0x20},
    {"ps_2_a", 1, 0x2A},           {"ps_2_b", 1, 0x2B}, {"ps_3_0", 1, 0x30},           {"ps_4_0", 1, 0x40},
    {"ps_4_1", 1, 0x41},           {"ps_5_0", 1, 0x50}, {"gs_4_0", 2, 0x40},           {"gs_4_1", 2, 0x41},
    {"gs_5_0", 2, 0x50},           {"hs_5_0", 3, 0x50}, {"ds_5_0", 4, 0x50},           {"cs_4_0", 5, 0x40},
    {"cs_4_1", 5, 0x41},           {"cs_5_0", 5, 0x50}, {"gs_4_0_level_9_1", 2, 0x40}, {"vs_4_0_level_9_1", 0, 0x40},
    {"ps_4_0_level_9_1", 1, 0x40},
}};

// The match is exact and case matters: "PS_4_0" finds nothing.
const Profile* FindProfile(const char* name)
{
    if (!name)
        return nullptr;
    for (const Profile& profile : kProfiles)
        if (std::strcmp(profile.name, name) == 0)
            return &profile;
    return nullptr;
}

bool CompileText(const char* text, size_t size, const Profile& profile, uint32_t flags1, uint32_t flags2,
                 std::vector<uint8_t>& code, CompileError& error)
{
    Program program;
    Reflection reflection;
    reflection.model = profile.model;
    reflection.flags1 = flags1;
    reflection.flags2 = flags2;
    // Each step reads what the one before it left in program or reflection, so the order is fixed,
    // and || stops at the first failure with its error intact.
    if (!ScanText(text, size, program.tokens, error) || !ReadDeclarations(program, error) ||
        !ReadSignature(program, profile.stage, reflection, error) || !AssignRegisters(program, reflection, error))
        return false;
    int behaviour = kNoNamedBehaviour;
    if (!FindNamedBehaviour(program, behaviour, error))
        return false;
    code = WriteShaderBlob(reflection, text, size, behaviour);
    // An empty blob is the writer's only sign of failure, so it is turned into an error here.
    if (code.empty())
    {
        error.Set(1, 1, 4505, "too many stage inputs");
        return false;
    }
    return true;
}
} // namespace

ID3DBlob* NewBlob(std::vector<uint8_t> bytes)
{
    return new Blob(std::move(bytes));
}

uint64_t CompileCount()
{
    return g_compileCount.load();
}
} // namespace HlslCompiler

HRESULT D3DCompile(const void* source, size_t size, const char* sourceName, const D3D_SHADER_MACRO* defines,
                   ID3DInclude* include, const char* entryPoint, const char* target, uint32_t flags1, uint32_t flags2,
                   ID3DBlob** code, ID3DBlob** errors)
{
    using namespace HlslCompiler;
    (void)sourceName;
    (void)include;
    // Counted before any check, so refused calls are included.
    g_compileCount.fetch_add(1);
    // Both results are cleared first, so a caller never sees an old pointer after a failure.
    if (code)
        *code = nullptr;
    if (errors)
        *errors = nullptr;
    // A null source is accepted when size is 0.
    if (!code || (!source && size != 0))
        return E_INVALIDARG;
    CompileError error;
    std::vector<uint8_t> bytes;
    const Profile* profile = FindProfile(target);
    // Only the first reason is reported. A define list whose first Name is null is the empty list
    // and passes.
    if (!profile)
        error.text = std::string("error X3501: invalid profile '") + (target ? target : "") + "'\n";
    else if (defines && defines->Name)
        error.Set(1, 1, 1507, "defines are not supported: the text arrives preprocessed");
    else if (!entryPoint || std::strcmp(entryPoint, "main") != 0)
        error.Set(1, 1, 3501,
                  std::string("'") + (entryPoint ? entryPoint : "") + "': only the entry point 'main' is supported");
    else if (CompileText(static_cast<const char*>(source), size, *profile, flags1, flags2, bytes, error))
    {
        *code = new Blob(std::move(bytes));
        return S_OK;
    }
    // The error blob is optional; without it the caller just gets E_FAIL.
    if (errors)
        *errors = MakeBlob(error.text);
    return E_FAIL;
}

HRESULT D3DCreateBlob(size_t size, ID3DBlob** blob)
{
    if (!blob)
        return E_POINTER;
    *blob = nullptr;
    // Checked before allocating: a vector asked for more than its max_size throws length_error,
    // which the catch below does not take.
    if (size > HlslCompiler::kMaxBlobBytes)
        return E_OUTOFMEMORY;
    try
    {
        *blob = HlslCompiler::NewBlob(std::vector<uint8_t>(size, 0));
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
