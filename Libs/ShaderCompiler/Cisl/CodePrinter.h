#pragma once
// The text printer of the CISL back ends: text is built line by line in a buffer of its own,
// each new line indented by the open levels, and reaches the caller's output only when a
// line is flushed. Declaration items (parameters, struct members) are collected one by one
// and printed together as a parameter list or a struct body.
#include "CPreprocessor/TextOutput.h"
#include "Platform/Allocator.h"
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/Lists.h"

#include <cstdint>

namespace CISL
{

class CodePrinter final : public Platform::Allocator
{
public:
    // Finished text goes to sink, which the printer does not own. The line buffer and long
    // formatted texts take their memory from allocator (null: the platform's aligned heap).
    explicit CodePrinter(CPreprocessor::TextOutput& sink, Platform::Allocator* allocator = nullptr);
    ~CodePrinter();
    CodePrinter(const CodePrinter&) = delete;
    CodePrinter& operator=(const CodePrinter&) = delete;

    // Appends text; after every newline in it, four spaces per open level.
    void Write(const char* text);
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The line buffer becomes a pending item (the buffer is emptied); the stored item.
    const char* EndItem();
    // Drops every pending item; their memory is reused by later items.
    void ClearItems();
    // The whole line buffer goes to the sink.
    void FlushLine();
    // "    item" per pending item, ",\n" between them, then "\n)\n".
    void PrintParameterList();
    // "\nitem;" per pending item, then closes one level and writes "\n};\n\n".
    void PrintStructBody();

    // One more level, then "{\n"; one level less, then "\n}\n".
    void OpenBlock();
    void CloseBlock();
    void Indent() { ++m_nLevel; }
    void Outdent() { --m_nLevel; }

    uint64_t Level() const { return m_nLevel; }
    uint32_t PendingItemCount() const { return m_items.Count(); }
    const PointerList& PendingItems() const { return m_items; }

    // The line buffer's allocator.
    void* Allocate(size_t size, size_t alignment) override;
    void Free(void* pointer) override;

private:
    static constexpr uint32_t kLocalFormatBuffer = 4096;

    Arena m_itemArena;
    CPreprocessor::TextOutput* m_pSink;
    CPreprocessor::TextOutput m_line;
    PointerList m_items;
    uint64_t m_nLevel = 0;
    Platform::Allocator* m_pAllocator;
};

} // namespace CISL
