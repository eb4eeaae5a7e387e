// Messages of semantic analysis and the parse-tree dump that follows every report of an
// unexpected tree shape.
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"

#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/ParseNode.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace CISL
{

MessageLocation MessageLocation::Of(const ParseNode* node)
{
    // FileOf later turns the null file into "no_file".
    return node ? MessageLocation{node->file, node->line} : MessageLocation{nullptr, 0};
}

SemanticAnalyzer::SemanticAnalyzer(Arena& arenaIn, TypeTable& typesIn, MessageSink& sinkIn, Stage stageIn)
    : arena(arenaIn), types(typesIn), sink(sinkIn), stage(stageIn)
{
    root.link.file = "Root";
    root.link.line = 0;
}

const char* SemanticAnalyzer::Format(const char* format, va_list arguments)
{
    va_list measure;
    // The measuring pass uses up the list it reads, so it gets a copy and the second pass can
    // start from the first argument.
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // If formatting fails, the message is the raw format with its placeholders unfilled.
    if (length < 0)
        return format;
    // One byte more for the terminator, then rounded up to a multiple of 16: a length of 20 needs
    // 21 and allocates 32.
    auto* text = static_cast<char*>(arena.Allocate((static_cast<uint64_t>(length) + 1 + 15) & ~uint64_t{15}));
    std::vsnprintf(text, static_cast<size_t>(length) + 1, format, arguments);
    return text;
}

namespace
{
const char* FileOf(const MessageLocation& at)
{
    return at.file ? at.file : "no_file";
}
} // namespace

void SemanticAnalyzer::Error(const MessageLocation& at, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const char* text = Format(format, arguments);
    va_end(arguments);
    sink.Error(FileOf(at), at.line, text);
}

void SemanticAnalyzer::InternalError(const MessageLocation& at, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const char* text = Format(format, arguments);
    va_end(arguments);
    sink.InternalError(FileOf(at), at.line, text);
}

void SemanticAnalyzer::Warning(const MessageLocation& at, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const char* text = Format(format, arguments);
    va_end(arguments);
    sink.Warning(FileOf(at), at.line, text);
}

void SemanticAnalyzer::DumpParseTree(const ParseNode* node)
{
    if (!node)
        return;
    std::string text = "Parse tree follows:\n";
    // An explicit stack: trees are as deep as the parser allowed, and the walk needs no more.
    std::vector<const ParseNode*> stack{node};
    bool first = true;
    while (!stack.empty())
    {
        // The size is taken before the pop, so it includes the node about to be printed. Under a
        // root with two leaves, the first is indented by 2 and the second by 1.
        if (!first)
            text.append(stack.size(), ' ');
        first = false;
        const ParseNode* current = stack.back();
        stack.pop_back();
        text += current->text;
        text += "\n";
        // Pushed from last to first, so that the first child is popped next and the output is in
        // pre-order.
        for (uint32_t i = current->childCount; i > 0; --i)
            stack.push_back(current->children[i - 1]);
    }
    // The tree goes in as an argument, not as the format, since source text in it may contain
    // percent signs.
    InternalError(MessageLocation::Of(node), "%s", text.c_str());
}

} // namespace CISL
