// The back ends' text printer: indentation after newlines, formatted text in a local buffer
// or on the heap, items printed as parameter lists and struct bodies, and text reaching the
// output only when a line is flushed.
#include "CPreprocessor/TextOutput.h"
#include "Platform/Allocator.h"
#include "Platform/Memory.h"
#include "ShaderCompiler/Cisl/CodePrinter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace CislCodePrinterTests
{

std::string TextOf(CPreprocessor::TextOutput& output)
{
    std::string text(output.m_nLength + 1, '\0');
    output.CopyToKeep(text.data());
    text.pop_back();
    return text;
}

// The sink and the printer of one case; Flushed() flushes and reads what arrived.
struct Printed
{
    Printed() { sink.Init(nullptr); }
    ~Printed() { sink.Release(); }
    std::string Flushed()
    {
        printer.FlushLine();
        return TextOf(sink);
    }

    CPreprocessor::TextOutput sink;
    CISL::CodePrinter printer{sink};
};

// Counts the blocks it hands out, with their sizes.
class CountingAllocator final : public Platform::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        sizes.push_back(size);
        return Platform::AllocateAligned(size, alignment);
    }
    void Free(void* pointer) override { Platform::Free(pointer); }

    std::vector<size_t> sizes;
};

TEST(CislCodePrinter, EachNewlineIsFollowedByTheIndentationOfTheOpenLevels)
{
    Printed printed;
    printed.printer.Indent();
    printed.printer.Indent();
    printed.printer.Write("a\nb");
    EXPECT_EQ(printed.Flushed(), "a\n        b");

    Printed blocks;
    blocks.printer.Write("f()\n");
    blocks.printer.OpenBlock();
    blocks.printer.Write("x;\ny;");
    blocks.printer.CloseBlock();
    blocks.printer.Write("z");
    // The closing brace lands at the outer level because the level drops before it.
    EXPECT_EQ(blocks.Flushed(), "f()\n{\n    x;\n    y;\n}\nz");
    EXPECT_EQ(blocks.printer.Level(), 0u);
}

TEST(CislCodePrinter, TextReachesTheOutputOnlyWhenFlushed)
{
    Printed printed;
    printed.printer.Printf("%s %d;\n", "int", 3);
    EXPECT_EQ(printed.sink.m_nLength, 0u);
    printed.printer.FlushLine();
    printed.printer.Write("next");
    EXPECT_EQ(TextOf(printed.sink), "int 3;\n");
    EXPECT_EQ(printed.Flushed(), "int 3;\nnext");
}

TEST(CislCodePrinter, LongFormattedTextsUseTheHeapAndShortOnesTheLocalBuffer)
{
    CountingAllocator allocator;
    CPreprocessor::TextOutput sink;
    sink.Init(nullptr);
    {
        CISL::CodePrinter printer(sink, &allocator);
        // Once warmed, the line buffer reuses its chunks, so every later allocation is the
        // formatting buffer's.
        const std::string warm(10000, 'w');
        printer.Write(warm.c_str());
        printer.FlushLine();
        for (const size_t length : {size_t{4095}, size_t{4096}, size_t{9000}})
        {
            SCOPED_TRACE(length);
            allocator.sizes.clear();
            const std::string text(length, 'x');
            printer.Printf("%s", text.c_str());
            if (length < 4096)
                EXPECT_TRUE(allocator.sizes.empty());
            else
                EXPECT_EQ(allocator.sizes, std::vector<size_t>{length + 1});
            printer.FlushLine();
        }
    }
    EXPECT_EQ(sink.m_nLength, 10000u + 4095u + 4096u + 9000u);
    sink.Release();
}

TEST(CislCodePrinter, ParameterListsSeparateItemsWithCommas)
{
    struct Row
    {
        std::vector<const char*> items;
        const char* text;
    } rows[] = {
        {{}, "(\n\n)\n"},
        {{"float4 a"}, "(\n    float4 a\n)\n"},
        {{"float4 a", "uint b [[id]]"}, "(\n    float4 a,\n    uint b [[id]]\n)\n"},
    };
    for (const Row& row : rows)
    {
        Printed printed;
        printed.printer.Write("(\n");
        printed.printer.FlushLine();
        for (const char* item : row.items)
        {
            printed.printer.Write(item);
            EXPECT_STREQ(printed.printer.EndItem(), item);
        }
        printed.printer.PrintParameterList();
        EXPECT_EQ(printed.printer.PendingItemCount(), 0u);
        EXPECT_EQ(printed.Flushed(), row.text);
    }
}

TEST(CislCodePrinter, StructBodiesCloseOneLevel)
{
    Printed empty;
    empty.printer.Write("struct S\n{");
    empty.printer.Indent();
    empty.printer.PrintStructBody();
    EXPECT_EQ(empty.printer.Level(), 0u);
    EXPECT_EQ(empty.Flushed(), "struct S\n{\n};\n\n");

    Printed members;
    members.printer.Write("struct S\n{");
    members.printer.Indent();
    members.printer.FlushLine();
    members.printer.Write("float a");
    members.printer.EndItem();
    members.printer.Write("int b[2]");
    members.printer.EndItem();
    members.printer.PrintStructBody();
    EXPECT_EQ(members.Flushed(), "struct S\n{\n    float a;\n    int b[2];\n};\n\n");
}

TEST(CislCodePrinter, ClearedItemsReuseTheirMemory)
{
    Printed printed;
    const std::string long_item(300, 'm');
    std::vector<const char*> first;
    for (int i = 0; i < 9; ++i)
    {
        printed.printer.Write(long_item.c_str());
        first.push_back(printed.printer.EndItem());
    }
    EXPECT_EQ(printed.printer.PendingItemCount(), 9u);
    printed.printer.ClearItems();
    EXPECT_EQ(printed.printer.PendingItemCount(), 0u);
    // After a clear the arena starts again from its first chunk.
    printed.printer.Write("again");
    const char* again = printed.printer.EndItem();
    EXPECT_EQ(again, first[0]);
    EXPECT_STREQ(again, "again");
    EXPECT_EQ(printed.printer.PendingItemCount(), 1u);
    printed.printer.PrintParameterList();
    EXPECT_EQ(printed.Flushed(), "    again\n)\n");
}

} // namespace CislCodePrinterTests
