#pragma once
// The text toolkit of the generated C++: a text builder with printf-style appending, a row
// table that lines up tab-separated columns, and the printers of enums, structs, banners and
// the FNV-1a name lookups the renderer calls at run time. Only the C++ writers include this.
#include "ShaderCompiler/Diagnostics/Messages.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace VYK
{
struct CompileParameters;
struct CppOutputContext;
struct DefinitionSet;

// The printf text of the arguments.
std::string FormatText(const char* format, va_list args);

// 32-bit FNV-1a of the text's bytes, the renderer's hash of a name.
uint32_t HashName(std::string_view text);

struct CppEnumEntry
{
    std::string shortName;
    int32_t ordinal = 0;
    std::string fullName; // the hashed text
};

struct CppEnum
{
    CppEnum(std::string enumName, std::string enumPrefix, const char* enumScope = nullptr, bool withAutoCount = true);

    void Add(std::string shortName, int32_t ordinal, std::string fullName);

    std::string name;
    std::string scope; // empty: none
    std::string prefix;
    int32_t base = 0;
    bool consecutive = true;
    bool autoCount = true;
    std::vector<CppEnumEntry> entries;

    // "Scope::", or empty.
    std::string Qualifier() const;
};

struct CppStructMember
{
    std::string type;
    std::string declarator;
    std::string constructorStatement;
};

struct CppStruct
{
    std::string name;
    bool constructor = false;
    std::vector<CppStructMember> members;
};

// The slot and method enums of one shader package; each may be absent.
struct PackageSlotEnums
{
    std::string packageName;
    bool hasSamplerSlots = false;
    bool hasTextureSlots = false;
    bool hasShaderMethods = false;
    CppEnum samplerSlots{"SAMPLER_SLOT", "", nullptr, false};
    CppEnum textureSlots{"TEXTURE_SLOT", "", nullptr, false};
    CppEnum shaderMethods{"SHADER_METHOD", "", nullptr, false};
};

class CppPrinter
{
public:
    explicit CppPrinter(uint32_t capacity = 1024) { m_text.reserve(capacity); }

    // Appends formatted text; returns the characters added.
    int Print(const char* format, ...) VYK_PRINTF_LIKE(2, 3);
    int PrintV(const char* format, va_list args);
    void AppendText(std::string_view text);
    // Appends the same formatted text to both printers (no length limit).
    static void PrintBoth(CppPrinter& first, CppPrinter& second, const char* format, ...) VYK_PRINTF_LIKE(3, 4);
    // Appends to destination the last n characters source received.
    static void CopyTail(const CppPrinter& source, CppPrinter& destination, uint32_t n);

    int PrintBanner(const char* title);
    int PrintEnum(const CppEnum& e, int indent);
    void PrintEnumPrototypes(const CppEnum& e);
    void PrintEnumLookups(const CppEnum& e);
    int PrintStruct(const CppStruct& s);
    void PrintPackageSlotLookups(const std::vector<PackageSlotEnums>& packages);

    // Characters plus one terminator once anything was printed; 0 when empty.
    uint32_t Length() const { return m_started ? uint32_t(m_text.size() + 1) : 0; }
    const std::string& Text() const { return m_text; }
    std::string TakeText() { return std::move(m_text); }
    // Writes the text without its terminator, beside the file first and renamed over it, so a
    // reader never sees half a file; false when the file cannot be written whole.
    bool WriteToFile(const std::string& path) const;

    // "<output>.cpp", package variant (DX11, DX12, Mantle, forced binary GL) or embedded variant
    // (GL); a write failure is reported on standard output and the compile still succeeds.
    static void WritePackageSource(const CompileParameters& params, const char* packageFileName,
                                   CppOutputContext& context, const DefinitionSet& definitions);
    static void WriteEmbeddedSource(const CompileParameters& params, CppOutputContext& context,
                                    const DefinitionSet& definitions);

private:
    std::string m_text;
    bool m_started = false;
};

// Rows of text whose tabs become padding so that the text after the n-th tab of every row
// starts in one column. Rows grow to their length: a long name is never cut.
class TextRows
{
public:
    explicit TextRows(size_t count) : m_rows(count) {}

    void Print(size_t row, const char* format, ...) VYK_PRINTF_LIKE(3, 4);
    void AlignColumns(char tab = '\t', char pad = ' ');
    void AppendTo(CppPrinter& printer) const;
    const std::string& Row(size_t row) const { return m_rows[row]; }

private:
    std::vector<std::string> m_rows;
};

// The first pair of entries of the enum whose names hash alike (they would give equal case
// labels), or false.
bool FindHashCollision(const CppEnum& e, std::string& first, std::string& second);

} // namespace VYK
