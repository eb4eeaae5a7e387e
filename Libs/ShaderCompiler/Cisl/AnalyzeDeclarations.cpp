// The program's declarations: globals and their qualifiers, constant buffers, structs,
// functions with their parameters and attributes, and array dimensions.
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/IR.h"
#include "ShaderCompiler/Cisl/RegisterIntrinsics.h"
#include "ShaderCompiler/Cisl/ParseTreeWalk.h"
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"
#include "ShaderCompiler/Cisl/TypeTable.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace CISL
{
namespace
{

// Maps a qualifier as written in the source to its flag. No entry may have flag 0, because
// ParseQualifiers takes 0 to mean an unknown word.
struct QualifierWord
{
    const char* word;
    int32_t flag;
};

constexpr QualifierWord kQualifierWords[] = {
    {"in", QUALIFIER_IN},
    {"out", QUALIFIER_OUT},
    {"inout", QUALIFIER_INOUT},
    {"const", QUALIFIER_CONST},
    {"static", QUALIFIER_STATIC},
    {"uniform", QUALIFIER_UNIFORM},
    {"extern", QUALIFIER_EXTERN},
    {"nointerpolation", QUALIFIER_NOINTERPOLATION},
    {"precise", QUALIFIER_PRECISE},
    {"shared", QUALIFIER_SHARED},
    {"groupshared", QUALIFIER_GROUPSHARED},
    {"volatile", QUALIFIER_VOLATILE},
    {"row_major", QUALIFIER_ROW_MAJOR},
    {"column_major", QUALIFIER_COLUMN_MAJOR},
    {"linear", QUALIFIER_LINEAR},
    {"centroid", QUALIFIER_CENTROID},
    {"noperspective", QUALIFIER_NOPERSPECTIVE},
    {"sample", QUALIFIER_SAMPLE},
};

// Used when a declaration has no qualifier list at all. ParseQualifiers fills in the missing
// groups itself when there is a list.
constexpr int32_t kVariableDefaults = QUALIFIER_COLUMN_MAJOR | QUALIFIER_LINEAR;
constexpr int32_t kParameterDefaults = kVariableDefaults | QUALIFIER_IN;
// Limits each dimension of numthreads and also their product.
constexpr int32_t kMaxThreads = 1024;

template <class Node> Node* MakeAt(Arena& arena, const ParseNode* at)
{
    Node* node = arena.New<Node>();
    node->link.file = at ? at->file : nullptr;
    node->link.line = at ? at->line : 0;
    return node;
}

} // namespace

// Reports both positions, the new one first, and returns true if there was an earlier declaration.
// It must be called before the new symbol is added to the scope, or the lookup would find the
// symbol itself.
bool SemanticAnalyzer::Redefined(const Declaration* declaration, const Declaration* previous)
{
    if (!previous)
        return false;
    Error(MessageLocation::Of(declaration->link), "Redefinition of symbol '%s'", declaration->name);
    Error(MessageLocation::Of(previous->link), "   previous definition of '%s'.", declaration->name);
    return true;
}

int32_t SemanticAnalyzer::ParseQualifiers(const ParseNode* list, bool parameter)
{
    // The parameter argument matters only here, where there is no list to read.
    if (!list)
        return parameter ? kParameterDefaults : kVariableDefaults;
    int32_t flags = 0;
    for (uint32_t i = 0; i < list->childCount; ++i)
    {
        const ParseNode* word = list->children[i];
        // Some lists wrap each word in a parameter_qualifier node; the word itself is then its
        // first child.
        if (Matches(word, "parameter_qualifier"))
            word = Child(word, 0);
        int32_t flag = 0;
        for (const QualifierWord& entry : kQualifierWords)
            if (word && std::strcmp(word->text, entry.word) == 0)
                flag = entry.flag;
        if (!flag)
        {
            InternalError(MessageLocation::Of(word ? word : list), "Unknown qualifier spotted: '%s'",
                          word ? word->text : "");
            return 0;
        }
        flags |= flag;
    }
    // Each group gets its default only if no word from that group was given. The single word 'out'
    // ends as out, column_major and linear, without in; 'row_major nointerpolation' only gains in.
    if (!(flags & (QUALIFIER_IN | QUALIFIER_OUT | QUALIFIER_INOUT)))
        flags |= QUALIFIER_IN;
    if (!(flags & (QUALIFIER_ROW_MAJOR | QUALIFIER_COLUMN_MAJOR)))
        flags |= QUALIFIER_COLUMN_MAJOR;
    if (!(flags & (QUALIFIER_LINEAR | QUALIFIER_NOINTERPOLATION)))
        flags |= QUALIFIER_LINEAR;
    return flags;
}

// Wraps the element type in one array type per dimension and returns null after reporting a
// problem. Sizes have to be literal once analysed.
const Type* SemanticAnalyzer::ResolveArrayType(const ParseNode* ranks, const Type* element, Scope* scope)
{
    if (!ranks || ranks->childCount == 0)
    {
        InternalError(MessageLocation::Of(ranks), "Malformed rank specifier list!");
        DumpParseTree(ranks);
        return nullptr;
    }
    // The first dimension is the outermost array: build from the last one inwards.
    std::vector<uint64_t> sizes;
    for (uint32_t i = 0; i < ranks->childCount; ++i)
    {
        const ParseNode* rank = ranks->children[i];
        // A dimension may be a rank_specifier node holding the size or the size expression itself.
        // A rank_specifier without a child is an empty pair of brackets.
        const ParseNode* size = Matches(rank, "rank_specifier") ? Child(rank, 0) : rank;
        if (!size)
        {
            Error(MessageLocation::Of(rank), "Unspecified array sizes not implemented");
            return nullptr;
        }
        Expression* value = AnalyzeExpression(size, scope);
        if (!value)
            return nullptr;
        // This test is what makes the cast to LiteralExpression below valid.
        if (!value->IsLiteral())
        {
            Error(MessageLocation::Of(rank), "Array dimensions must be literals for now");
            return nullptr;
        }
        sizes.push_back(static_cast<uint64_t>(static_cast<LiteralExpression*>(value)->value.AsInteger()));
    }
    const Type* type = element;
    // For float a[2][3] the sizes are 2 and 3. The first pass makes an array of 3 floats and the
    // second an array of 2 of those, so the first index picks the outer element.
    for (size_t i = sizes.size(); i > 0; --i)
        type = types.GetArrayType(type, sizes[i - 1]);
    return type;
}

// Builds one variable from a declarator, shared by globals, struct fields and constant buffer
// members. It neither looks for duplicates nor adds the variable to a scope; the callers do that,
// each by its own rules. Null means the problem has been reported.
VariableDecl* SemanticAnalyzer::AnalyzeDeclarator(const ParseNode* declarator, const Type* type, Scope* scope,
                                                  int32_t qualifiers, Declaration* parent)
{
    // The name can sit at either of two depths in the tree, so the second path is tried when the
    // first finds nothing.
    const ParseNode* nameNode =
        Find(declarator, "variable_declarator_base:indexable_identifier_declarator:identifier:");
    if (!nameNode)
        nameNode = Find(declarator, "variable_declarator_base:indexable_identifier_declarator");
    if (!nameNode || !FirstChildText(nameNode))
    {
        InternalError(MessageLocation::Of(declarator), "Malformed parse tree in variable declarator");
        DumpParseTree(declarator);
        return nullptr;
    }
    const char* name = FirstChildText(nameNode);
    if (name[0] == '_')
    {
        Error(MessageLocation::Of(nameNode), "Identifiers beginning with '_' are reserved for use by the translator");
        return nullptr;
    }
    const char* semantic = FirstChildText(
        Find(declarator, "variable_declarator_base:variable_declarator_qualifier_post_hlsl:semantic:identifier:"));
    if (const ParseNode* ranks =
            Find(declarator, "variable_declarator_base:indexable_identifier_declarator:rank_specifier_empty_list"))
    {
        // Only the local copy of type changes, so in 'float a[2], b' the dimension applies to a
        // and b stays a plain float. The initializer below is then checked against the array type.
        type = ResolveArrayType(ranks, type, scope);
        if (!type)
            return nullptr;
    }
    auto* variable = MakeAt<VariableDecl>(arena, nameNode);
    variable->name = name;
    variable->type = type;
    variable->qualifiers = qualifiers;
    variable->semantic = semantic;
    variable->parent = parent;
    if (const ParseNode* initializer = Find(declarator, "initializer"))
    {
        Expression* value = AnalyzeInitializer(initializer, scope, type, name);
        if (!value)
            return nullptr;
        // Attached before the two checks below, because they ask the variable for its initializer.
        variable->link.AppendChild(&value->link);
    }
    const MessageLocation at = MessageLocation::Of(variable->link);
    // Together with the next check this rules out a variable that is both groupshared and const:
    // with an initializer it fails here, without one it fails there.
    if ((qualifiers & QUALIFIER_GROUPSHARED) && variable->Initializer())
    {
        Error(at, "shared memory variables may not have initializers\n");
        return nullptr;
    }
    if ((qualifiers & QUALIFIER_CONST) && !variable->Initializer())
    {
        Error(at, "const variables must be initialized\n");
        return nullptr;
    }
    return variable;
}

// Parameters have their own tree shape, so they do not pass through AnalyzeDeclarator. The caller
// checks for duplicate names and adds the result to the function's scope.
VariableDecl* SemanticAnalyzer::AnalyzeParameter(const ParseNode* parameter, Scope* scope)
{
    const int32_t qualifiers = ParseQualifiers(Find(parameter, "parameter_qualifier_list"), true);
    const ParseNode* typeNode = Find(parameter, "parameter_type");
    const ParseNode* identifier = Find(parameter, "indexable_identifier:identifier:");
    if (!typeNode || !identifier || !FirstChildText(identifier))
    {
        InternalError(MessageLocation::Of(parameter), "Malformed parse tree");
        DumpParseTree(parameter);
        return nullptr;
    }
    const Type* type = ResolveType(typeNode);
    if (!type)
        return nullptr;
    if (const ParseNode* ranks = Find(parameter, "indexable_identifier:rank_specifier_list"))
    {
        type = ResolveArrayType(ranks, type, scope);
        if (!type)
            return nullptr;
    }
    auto* variable = MakeAt<VariableDecl>(arena, identifier);
    variable->name = FirstChildText(identifier);
    variable->type = type;
    variable->qualifiers = qualifiers;
    variable->semantic = FirstChildText(Find(parameter, "parameter_qualifier_post:semantic_list:semantic:identifier:"));
    return variable;
}

// Builds the function in a fixed order: return type, parameters, body, attributes, and last its
// entry in the enclosing scope. Any failure returns null before that entry is made, so a broken
// function is never added.
FunctionDecl* SemanticAnalyzer::AnalyzeFunction(const ParseNode* definition, Scope* scope)
{
    const ParseNode* typeNode = Find(definition, "method_declaration_base:declaration_specifiers:type");
    const ParseNode* identifier = Find(definition, "method_declaration_base:method_declarator:identifier");
    if (!typeNode || !identifier || !FirstChildText(identifier))
    {
        InternalError(MessageLocation::Of(definition), "Required AST node missing");
        return nullptr;
    }
    const ParseNode* parameters = Find(definition, "method_declaration_base:method_declarator:parameter_list");
    const ParseNode* body = Find(definition, "block_statement_list");
    const char* returnSemantic = FirstChildText(
        Find(definition, "method_declaration_base:method_qualifier_post:semantic_list:semantic:identifier"));

    const Type* returnType = ResolveType(typeNode);
    if (!returnType)
        return nullptr;
    // The function gets a scope of its own below the enclosing one, so parameter names stay out of
    // the global scope.
    auto* functionScope = MakeAt<Scope>(arena, definition);
    functionScope->parent = scope;
    auto* function = MakeAt<FunctionDecl>(arena, definition);
    function->name = FirstChildText(identifier);
    function->returnSemantic = returnSemantic;
    function->returnType = returnType;
    function->scope = functionScope;

    for (uint32_t i = 0; parameters && i < parameters->childCount; ++i)
    {
        VariableDecl* parameter = AnalyzeParameter(parameters->children[i], functionScope);
        if (!parameter)
            return nullptr;
        // At this stage the function's children are its parameters only, which is what allows the
        // cast to VariableDecl. Anything else linked to the function before this loop ends would
        // break it.
        for (TreeLink* earlier = function->link.firstChild; earlier; earlier = earlier->next)
            if (std::strcmp(NodeOf<VariableDecl>(earlier)->name, parameter->name) == 0)
            {
                Error(MessageLocation::Of(parameter->link), "Redefinition of parameter: '%s'", parameter->name);
                return nullptr;
            }
        // Marks a struct parameter of a vertex shader whose semantic the host knows as a streaming
        // set. The host is optional and is tested before it is asked.
        if (parameter->semantic && parameter->type->IsStruct() && stage == Stage::Vertex && host &&
            host->IsStreamingSet(parameter->semantic))
            parameter->constantSet = 1;
        functionScope->AddSymbol(parameter, arena);
        function->link.AppendChild(&parameter->link);
    }

    // Runs after the parameters are in the scope so that statements can refer to them. The return
    // type is passed along with each statement.
    for (uint32_t i = 0; body && i < body->childCount; ++i)
        if (!AnalyzeStatement(body->children[i], functionScope, returnType))
            return nullptr;

    const ParseNode* attributes = Find(definition, "method_declaration_base:attribute_qualifier_pre:attribute_list");
    for (uint32_t i = 0; attributes && i < attributes->childCount; ++i)
    {
        const ParseNode* attribute = attributes->children[i];
        if (Matches(attribute, "attribute_modifier:identifier:earlydepthstencil"))
        {
            function->flags |= FunctionDecl::kFlagEarlyDepthStencil;
            continue;
        }
        // Attributes other than earlydepthstencil and numthreads are ignored without a message.
        if (!Matches(attribute, "attribute_modifier:identifier:numthreads"))
            continue;
        const MessageLocation at = MessageLocation::Of(attribute);
        const ParseNode* literals = Find(attribute, "literal_list");
        if (!literals)
        {
            InternalError(at, "Missing literal list for numthreads");
            return nullptr;
        }
        if (literals->childCount < 1 || literals->childCount > 3)
        {
            InternalError(at, "Too many dimensions in 'numthreads'");
            return nullptr;
        }
        // Zero marks a dimension that was not written. A written one cannot be zero, as the range
        // check below refuses values under 1.
        int32_t size[3] = {0, 0, 0};
        for (uint32_t d = 0; d < literals->childCount; ++d)
        {
            const ParseNode* literal = literals->children[d];
            if (!Matches(literal, "literal") || !FirstChildText(literal))
            {
                InternalError(at, "Unexpected syntax for literal list");
                return nullptr;
            }
            // strtol stops at the first character that is not a digit, so a literal such as 8u
            // reads as 8.
            const long value = std::strtol(FirstChildText(literal), nullptr, 10);
            if (value < 1 || value > kMaxThreads)
            {
                InternalError(at, "Number of threads must be between 0 and 1024");
                return nullptr;
            }
            size[d] = static_cast<int32_t>(value);
        }
        // Missing dimensions count as 1 in the product. numthreads(8, 8) gives 64, while
        // numthreads(32, 32, 2) gives 2048 and is refused although each dimension is in range.
        const int64_t total = int64_t{size[0]} * (size[1] ? size[1] : 1) * (size[2] ? size[2] : 1);
        if (total > kMaxThreads)
        {
            InternalError(at, "Total number of threads cannot exceed 1024.  %u is too many",
                          static_cast<unsigned>(total));
            return nullptr;
        }
        // Dimensions left out are stored as 0 and not as 1, so a reader of threadGroupSize has to
        // allow for that.
        std::copy(size, size + 3, function->threadGroupSize);
    }

    // Added only after the body has been analysed, so the function is not yet in the scope while
    // its own statements are processed. Functions that come later in the source can find it.
    scope->AddFunction(function, arena);
    return function;
}

// Builds the declaration node and, beside it, the member layout for the type table. Both receive
// the fields in the same order.
StructDecl* SemanticAnalyzer::AnalyzeStruct(const ParseNode* node, Scope* scope)
{
    const ParseNode* nameNode = Child(node, 0);
    const ParseNode* members = Child(node, 1);
    if (!nameNode || !members)
    {
        InternalError(MessageLocation::Of(node), "Required AST node missing");
        return nullptr;
    }
    // The name is checked against the whole type table, so a struct cannot reuse the name of any
    // type already registered there.
    if (types.FindType(nameNode->text))
    {
        Error(MessageLocation::Of(nameNode), "Redefinition of type: '%s'", nameNode->text);
        return nullptr;
    }
    auto* structure = MakeAt<StructDecl>(arena, node);
    structure->name = nameNode->text;
    std::vector<StructMemberDecl> layout;
    for (uint32_t i = 0; i < members->childCount; ++i)
    {
        const ParseNode* member = members->children[i];
        if (!Matches(member, "variable_declaration"))
            continue;
        const ParseNode* typeNode = Find(member, "variable_declaration_base:declaration_specifiers:type");
        const ParseNode* declarators = Find(member, "variable_declaration_base:variable_declarator_list");
        if (!typeNode || !declarators)
        {
            InternalError(MessageLocation::Of(member), "Malformed parse tree!");
            return nullptr;
        }
        const int32_t qualifiers = ParseQualifiers(
            Find(member, "variable_declaration_base:declaration_specifiers:storage_qualifier_list"), false);
        const Type* type = ResolveType(typeNode);
        if (!type)
            return nullptr;
        // One member line can declare several fields, which share the type and qualifiers resolved
        // above.
        for (uint32_t d = 0; d < declarators->childCount; ++d)
        {
            VariableDecl* field = AnalyzeDeclarator(declarators->children[d], type, scope, qualifiers, nullptr);
            if (!field)
                return nullptr;
            // Has to come before AppendChild, or the search would find the field just added.
            if (structure->FindMember(field->name))
            {
                Error(MessageLocation::Of(field->link), "Redefinition of struct member: '%s'", field->name);
                return nullptr;
            }
            structure->link.AppendChild(&field->link);
            layout.push_back({field->name, field->semantic, field->type, field->qualifiers});
        }
    }
    // The type is registered once all fields are resolved, so the struct is missing from the table
    // while its own members are analysed.
    types.AddStructType(structure->name, layout.data(), static_cast<int64_t>(layout.size()));
    return structure;
}

// Members become children of the buffer and are created with it as their parent. This method
// leaves the scope alone: Analyze adds the members to the root once the whole buffer has
// succeeded.
ConstantBufferDecl* SemanticAnalyzer::AnalyzeConstantBuffer(const ParseNode* node, Scope* scope)
{
    const ParseNode* identifier = Find(node, "identifier");
    const ParseNode* declarations = Find(node, "declaration_list");
    if (!identifier || !declarations || !FirstChildText(identifier))
    {
        InternalError(MessageLocation::Of(node), "Required parse tree node node missing");
        DumpParseTree(node);
        return nullptr;
    }
    auto* buffer = MakeAt<ConstantBufferDecl>(arena, node);
    buffer->name = FirstChildText(identifier);
    for (uint32_t i = 0; i < declarations->childCount; ++i)
    {
        const ParseNode* declaration = declarations->children[i];
        // Entries that are not declarations are skipped without a message.
        if (!Matches(declaration, "declaration"))
            continue;
        const ParseNode* typeNode =
            Find(declaration, "variable_declaration:variable_declaration_base:declaration_specifiers:type");
        const ParseNode* declarators =
            Find(declaration, "variable_declaration:variable_declaration_base:variable_declarator_list");
        if (!typeNode || !declarators)
        {
            InternalError(MessageLocation::Of(declaration), "Malformed parse tree!");
            DumpParseTree(declaration);
            return nullptr;
        }
        const int32_t qualifiers = ParseQualifiers(
            Find(declaration,
                 "variable_declaration:variable_declaration_base:declaration_specifiers:storage_qualifier_list"),
            false);
        const Type* type = ResolveType(typeNode);
        if (!type)
            return nullptr;
        for (uint32_t d = 0; d < declarators->childCount; ++d)
        {
            VariableDecl* member = AnalyzeDeclarator(declarators->children[d], type, scope, qualifiers, buffer);
            if (!member)
                return nullptr;
            // Covers duplicates within this buffer only. Analyze checks for clashes with globals
            // and with members of other buffers.
            for (TreeLink* earlier = buffer->link.firstChild; earlier; earlier = earlier->next)
                if (std::strcmp(NodeOf<VariableDecl>(earlier)->name, member->name) == 0)
                {
                    Error(MessageLocation::Of(member->link), "Redefinition of CB member: '%s'", member->name);
                    return nullptr;
                }
            buffer->link.AppendChild(&member->link);
        }
    }
    return buffer;
}

// Walks the top-level declarations in source order and sends each to the method for its kind. It
// stops at the first error and returns false; the root then keeps the declarations accepted so
// far. Since symbols are added as the walk proceeds, a declaration sees only what was added before
// it.
bool SemanticAnalyzer::Analyze(const ParseNode* tree)
{
    // Both tables are emptied before the intrinsics are registered; a reset afterwards would wipe
    // them out again.
    root.Reset();
    types.Reset();
    RegisterIntrinsics(root.functions, arena, types);

    const ParseNode* declarations = Find(tree, "toplevel_declaration_list");
    if (!declarations)
    {
        Error(MessageLocation::Of(tree), "malformed parse tree");
        return false;
    }
    for (uint32_t i = 0; i < declarations->childCount; ++i)
    {
        const ParseNode* node = declarations->children[i];
        const MessageLocation at = MessageLocation::Of(node);
        if (Matches(node, "empty_statement"))
            continue;
        // A prototype only causes a warning and adds nothing, so a function has to be defined
        // before the code that calls it.
        if (Matches(node, "scope_declaration:method_declaration"))
        {
            Warning(at, "Forward declarations are not supported.  They will be ignored");
            continue;
        }
        if (const ParseNode* definition = Find(node, "method_definition"))
        {
            FunctionDecl* function = AnalyzeFunction(definition, &root);
            if (!function)
                return false;
            root.AddChild(function);
            continue;
        }
        if (const ParseNode* structure = Find(node, "declaration:struct_declaration:"))
        {
            StructDecl* declaration = AnalyzeStruct(structure, &root);
            if (!declaration)
                return false;
            root.AddChild(declaration);
            continue;
        }
        if (const ParseNode* base = Find(node, "declaration:variable_declaration:variable_declaration_base"))
        {
            const ParseNode* typeNode = Find(base, "declaration_specifiers:type");
            const ParseNode* declarators = Find(base, "variable_declarator_list");
            if (!typeNode || !declarators)
            {
                InternalError(at, "Malformed AST structure in toplevel declaration");
                return false;
            }
            const Type* type = ResolveType(typeNode);
            if (!type)
                return false;
            const int32_t qualifiers =
                ParseQualifiers(Find(base, "declaration_specifiers:storage_qualifier_list"), false);
            for (uint32_t d = 0; d < declarators->childCount; ++d)
            {
                VariableDecl* variable = AnalyzeDeclarator(declarators->children[d], type, &root, qualifiers, nullptr);
                // AnalyzeDeclarator has already reported a null variable, and the test for it
                // comes first because the lookup needs the name.
                if (!variable || Redefined(variable, root.FindSymbol(variable->name)))
                    return false;
                const Type* declared = variable->type;
                // A plain global is accepted only as const, groupshared, a sampler or a resource.
                // 'const float x = 1' passes and 'static float x' is refused, because static alone
                // does not exempt it.
                if (!(qualifiers & (QUALIFIER_CONST | QUALIFIER_GROUPSHARED)) && !declared->IsSampler() &&
                    !declared->IsReadOnlyResource() && !declared->IsReadWriteResource())
                {
                    Error(MessageLocation::Of(variable->link),
                          "Non-const global variables are required to be in constant buffers");
                    return false;
                }
                root.AddSymbol(variable, arena);
                root.AddChild(variable);
            }
            continue;
        }
        if (const ParseNode* resource = Find(node, "declaration:constant_buffer_resource"))
        {
            ConstantBufferDecl* buffer = AnalyzeConstantBuffer(resource, &root);
            if (!buffer)
                return false;
            // Buffer members also become root symbols, so shader code can name them without the
            // buffer. The lookup therefore finds clashes with globals and with members of earlier
            // buffers.
            for (TreeLink* child = buffer->link.firstChild; child; child = child->next)
            {
                auto* member = NodeOf<VariableDecl>(child);
                if (root.FindSymbol(member->name))
                {
                    Error(MessageLocation::Of(member->link),
                          "CB member: '%s' conflicts with a previously defined variable", member->name);
                    return false;
                }
                root.AddSymbol(member, arena);
            }
            // Only the buffer becomes a child of the root; its members stay linked beneath it.
            root.AddChild(buffer);
            continue;
        }
        // Reached when none of the known shapes matched. The tree is dumped to show what the
        // parser produced.
        InternalError(at, "Unexpected toplevel declaration");
        DumpParseTree(node);
        return false;
    }
    return true;
}

} // namespace CISL
