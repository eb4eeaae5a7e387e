#pragma once
// The state semantic analysis shares between its passes, and its messages. The passes over
// declarations, statements and expressions come with their own files.
#include "ShaderCompiler/Cisl/Scope.h"

#include <cstdarg>
#include <cstdint>

namespace CISL
{

class Arena;
class MessageSink;
class TypeTable;
struct ParseNode;
enum class Stage : int32_t;

// Where a message points: a parse-tree node's or an AST node's file and line.
struct MessageLocation
{
    const char* file;
    int32_t line;

    static MessageLocation Of(const ParseNode* node);
    static MessageLocation Of(const TreeLink& link) { return {link.file, link.line}; }
};

class SemanticAnalyzer
{
public:
    SemanticAnalyzer(Arena& arena, TypeTable& types, MessageSink& sink, Stage stage);

    // The text is formatted into the arena and handed to the sink with the location.
    void Error(const MessageLocation& at, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void InternalError(const MessageLocation& at, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Warning(const MessageLocation& at, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // One internal error at the node: "Parse tree follows:\n" and the subtree in pre-order,
    // a line per node, each line after the first indented by the nodes still waiting on the
    // walk's stack.
    void DumpParseTree(const ParseNode* node);

    Arena& arena;
    TypeTable& types;
    Scope root; // located at "Root", line 0
    CandidateList candidates;
    MessageSink& sink;
    Stage stage;

private:
    const char* Format(const char* format, va_list arguments);
};

} // namespace CISL
