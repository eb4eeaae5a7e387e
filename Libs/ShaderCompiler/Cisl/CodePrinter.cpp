/*
 * Collects generated text in one line buffer and hands it on by two routes: FlushLine appends it
 * to the sink, while EndItem copies it into the arena as a pending item. Printing the items
 * formats them back into the line buffer, so they too reach the sink only with a later flush. The
 * level changes nothing by itself; Write applies it after each newline it meets.
 */
#include "ShaderCompiler/Cisl/CodePrinter.h"

#include "Platform/Memory.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace CISL
{

CodePrinter::CodePrinter(CPreprocessor::TextOutput& sink, Platform::Allocator* allocator)
    : m_pSink(&sink), m_pAllocator(allocator)
{
    m_line.Init(this);
}

CodePrinter::~CodePrinter()
{
    // The buffer returns its memory through this object's Free, so it is released while the
    // printer is still whole.
    m_line.Release();
    m_itemArena.Destroy();
}

void* CodePrinter::Allocate(size_t size, size_t alignment)
{
    return m_pAllocator ? m_pAllocator->Allocate(size, alignment) : Platform::AllocateAligned(size, alignment);
}

void CodePrinter::Free(void* pointer)
{
    if (m_pAllocator)
        m_pAllocator->Free(pointer);
    else
        Platform::Free(pointer);
}

void CodePrinter::Write(const char* text)
{
    static constexpr char kSpaces[] = "                                                                ";
    if (!text)
        return;
    const char* at = text;
    while (const char* newline = std::strchr(at, '\n'))
    {
        m_line.AppendRange(at, newline + 1);
        // The indentation lands at the start of the next line, whatever comes there.
        for (uint64_t level = m_nLevel; level > 0;)
        {
            // The blank string covers 16 levels, so deeper indentation is appended in pieces:
            // level 20 takes 64 spaces and then 16.
            const uint64_t step = level < 16 ? level : 16;
            m_line.AppendRange(kSpaces, kSpaces + step * 4);
            level -= step;
        }
        at = newline + 1;
    }
    m_line.Append(at);
}

void CodePrinter::Printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list counting;
    // Measuring uses up an argument list, so it works on a copy and leaves the original for the
    // real formatting.
    va_copy(counting, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    if (length < 0)
    {
        va_end(arguments);
        return;
    }
    char local[kLocalFormatBuffer];
    char* buffer = local;
    const size_t needed = static_cast<size_t>(length) + 1;
    // A text of 4095 characters still fits the local buffer with its terminator; a longer one
    // needs an allocation, and if that fails nothing is written.
    if (needed > sizeof local && !(buffer = static_cast<char*>(Allocate(needed, 16))))
    {
        va_end(arguments);
        return;
    }
    std::vsnprintf(buffer, needed, format, arguments);
    va_end(arguments);
    Write(buffer);
    if (buffer != local)
        Free(buffer);
}

// A length of 15 takes 16 bytes and a length of 16 takes 32.
const char* CodePrinter::EndItem()
{
    // Rounded down from length + 16: always room for the terminator.
    const uint64_t bytes = (uint64_t{m_line.m_nLength} + 16) & ~uint64_t{15};
    char* item = static_cast<char*>(m_itemArena.Allocate(bytes));
    m_line.CopyTo(item);
    m_items.Push(item, m_itemArena);
    return item;
}

void CodePrinter::ClearItems()
{
    // The list's chunks live in the item arena, so its free chain goes with the arena.
    m_items = PointerList();
    m_itemArena.Reset();
}

void CodePrinter::FlushLine()
{
    m_pSink->AppendOutput(m_line);
    m_line.Reset();
}

void CodePrinter::PrintParameterList()
{
    uint32_t left = m_items.Count();
    for (void* item : m_items)
    {
        Printf("    %s", static_cast<const char*>(item));
        if (--left != 0)
            Write(",\n");
    }
    ClearItems();
    Write("\n)\n");
}

void CodePrinter::PrintStructBody()
{
    for (void* item : m_items)
        Printf("\n%s;", static_cast<const char*>(item));
    ClearItems();
    // Lowered before the newline is written, so the closing brace is indented like the line that
    // opened the struct.
    --m_nLevel;
    Write("\n};\n\n");
}

void CodePrinter::OpenBlock()
{
    ++m_nLevel;
    Write("{\n");
}

void CodePrinter::CloseBlock()
{
    --m_nLevel;
    Write("\n}\n");
}

} // namespace CISL
