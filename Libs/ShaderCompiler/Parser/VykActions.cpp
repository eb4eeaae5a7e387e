/*
 * Turns grammar reductions into parse tree nodes. RunRuleAction takes a rule number, finds its row
 * in kRules, lifts the nodes its right-hand side pushed off the node stack, hands them to the
 * row's action and pushes the result, then may switch the lexer's mode. Terminals push nothing, so
 * actions for names and literals read the lexer's current token instead. Code block bodies and
 * identifier lists bypass the stack: their tokens gather in a shared capture until an enclosing
 * rule takes them. ResetActions must run before the first reduction, since the arena, stack and
 * tree pointers it stores are used unchecked.
 */
#include "ShaderCompiler/Parser/VykActions.h"

#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Parser/LalrTables.h"
#include "ShaderCompiler/Parser/VykLexer.h"
#include "ShaderCompiler/Parser/VykParser.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace VYK
{
namespace
{

// One instance serves the whole program, so two parses cannot overlap. It only borrows the arena,
// the stack and the tree pointer, which must outlive the parse.
constinit ActionState s_actions;

// Callers use the result without a null check because a failed allocation ends the process here.
// The kind must be the one that belongs to T, since As later casts on the strength of the kind
// alone.
template <typename T> T* NewNode(int32_t kind)
{
    T* node = s_actions.arena->New<T>();
    if (!node)
        std::abort(); // the arena is initialised by the parser and nodes are far below a block
    node->kind = kind;
    return node;
}

// The copy gets its own terminator, so begin may point into the middle of a larger buffer. A
// length of 0 still allocates one byte and yields a valid empty string.
const char* CopyText(const char* begin, size_t length)
{
    char* copy = static_cast<char*>(s_actions.arena->Allocate(length + 1));
    if (!copy)
        std::abort();
    std::memcpy(copy, begin, length);
    copy[length] = '\0';
    return copy;
}

const char* CopyText(const char* text)
{
    return CopyText(text, std::strlen(text));
}

// The lexer's current token as a leaf; literals lose their quotes.
ParseLeaf* CurrentLeaf()
{
    ParseLeaf* leaf = NewNode<ParseLeaf>(NODE_LEAF);
    const CPreprocessor::Token* token = Lexer().current;
    leaf->token = token;
    // Without a current token the leaf gets an empty text and a null token, so text is a valid
    // string either way.
    if (!token)
    {
        leaf->text = CopyText("");
        return leaf;
    }
    const bool literal = token->m_eKind == CPreprocessor::TokenKind::StringLiteral ||
                         token->m_eKind == CPreprocessor::TokenKind::CharLiteral;
    if (literal)
    {
        char body[kMaxTokenBytes];
        const size_t length = token->CopyLiteralBody(body, sizeof(body) - 1);
        leaf->text = CopyText(body, length);
    }
    else
        leaf->text = CopyText(token->m_pBegin, token->Length());
    return leaf;
}

// A single element is already a complete list: last points to itself, which lets Append treat one
// element and a long chain alike. The name pointer is stored as it is, so it has to outlive the
// tree; the names passed in this file are string literals.
ParseList* Element(const char* name, ParseNode* child)
{
    ParseList* element = NewNode<ParseList>(NODE_LIST);
    element->name = name;
    element->child = child;
    element->last = element;
    return element;
}

// Joins two lists without walking them, through the last pointer kept in the head. Both arguments
// must be null or the head of a list, as the casts do not check the kind. Joining a, b with c, d
// sets b's next to c and a's last to d; b's own last is then out of date and must not be relied
// on. A null side yields the other one, so null serves as the empty list.
ParseNode* Append(ParseNode* first, ParseNode* chain)
{
    auto* list = static_cast<ParseList*>(first);
    auto* rest = static_cast<ParseList*>(chain);
    if (!list)
        return rest;
    if (!rest)
        return list;
    list->last->next = rest;
    list->last = rest->last;
    return list;
}

// first holds rows or components and second holds columns, the reverse of their order in
// ParseType. The text is whatever the lexer holds when the rule is reduced.
ParseType* NewType(int32_t base, int32_t first, int32_t second, uint32_t flags)
{
    ParseType* type = NewNode<ParseType>(NODE_TYPE);
    type->base = base;
    type->first = first;
    type->second = second;
    type->flags = flags;
    type->text = CopyText(Lexer().text);
    return type;
}

// A null node or one of another kind gives null. Absent optional children and nodes missing from a
// short stack therefore end up as null fields, and the node builders below need no checks of their
// own.
template <typename T> T* As(ParseNode* node, int32_t kind)
{
    return node && node->kind == kind ? static_cast<T*>(node) : nullptr;
}

ParseLeaf* Leaf(ParseNode* node)
{
    return As<ParseLeaf>(node, NODE_LEAF);
}
ParseList* List(ParseNode* node)
{
    return As<ParseList>(node, NODE_LIST);
}
ParseType* Type(ParseNode* node)
{
    return As<ParseType>(node, NODE_TYPE);
}
ParseAccess* Access(ParseNode* node)
{
    return As<ParseAccess>(node, NODE_ACCESS);
}

// The target is set up on the capture's own token pool before the tokens move across, so
// ResetActions must already have given the capture that pool.
void TakeCapture(CPreprocessor::TokenList& target)
{
    target.Init(s_actions.capture.m_pPool);
    s_actions.capture.MoveInto(target);
}

struct Rule;
using Action = ParseNode* (*)(ParseNode** kids, const Rule& rule);

// A rule's effect has to agree with kSilentNonterminals. RulePopCounts decides by the child's name
// in that list, not by its effect, so a mismatch would make the rules that use the nonterminal pop
// too many or too few nodes.
enum Effect : uint8_t
{
    PUSH,      // pops the children's nodes, pushes one result
    SIDE_ONLY, // pops and pushes nothing
    // Fits a rule whose single child node already is the result, as with Number, and a rule whose
    // children left no node, as with CodeBlockTokens.
    NO_ACTION, // leaves the stack as it is
};

// value and name are parameters for a shared action, so one function can serve many rows.
// Depending on the action, value is a node kind, a packed type, a usage bit, a stage number, a
// language or a set of flags for optional parts. lhs plays no part in running a rule;
// ActionRuleLhs hands it out.
struct Rule
{
    const char* lhs;
    Effect effect;
    Action action;
    int32_t value;
    const char* name;
    int8_t mode; // lexer mode afterwards, -1 unchanged
};

// Shapes shared by many rules.
ParseNode* Pass(ParseNode** kids, const Rule&)
{
    return kids[0];
}
// In a PUSH row the null still takes a slot on the stack. That is why VertexFormatNode, for one,
// finds its name at kids[1]: kids[0] is the null left by the begin rule. Turning such a row into
// SIDE_ONLY would shift the indexes of the enclosing action.
ParseNode* Null(ParseNode**, const Rule&)
{
    return nullptr;
}
ParseNode* AppendSecond(ParseNode** kids, const Rule&)
{
    return Append(kids[0], kids[1]);
}
// Here kids[0] is the list so far and kids[1] a bare node, which needs an element around it
// because Append works on lists only. AppendSecond is for items that arrive already wrapped.
ParseNode* AppendWrapped(ParseNode** kids, const Rule& rule)
{
    return Append(kids[0], Element(rule.name, kids[1]));
}
ParseNode* Wrap(ParseNode** kids, const Rule& rule)
{
    return Element(rule.name, kids[0]);
}
// Takes the token from the lexer, not from kids. This relies on the rule being reduced before a
// further token is read, which the tables make possible in a state whose action row is empty; a
// grammar change that needs a lookahead here would make the leaf hold the following token.
ParseNode* LeafAction(ParseNode**, const Rule&)
{
    return CurrentLeaf();
}
ParseNode* WrapCurrentLeaf(ParseNode**, const Rule& rule)
{
    return Element(rule.name, CurrentLeaf());
}
ParseNode* AccessNode(ParseNode**, const Rule& rule)
{
    ParseAccess* access = NewNode<ParseAccess>(NODE_ACCESS);
    access->serialized = rule.value;
    return access;
}
ParseNode* UsageNode(ParseNode**, const Rule& rule)
{
    ParseUsage* usage = NewNode<ParseUsage>(NODE_USAGE);
    // Going through uint32_t keeps bit 31 from being spread into the upper half of the 64-bit
    // value.
    usage->value = static_cast<uint32_t>(rule.value);
    return usage;
}
// value: base | rows << 8 | columns << 16 | flags << 24 (flags shifted down by 1 for color)
ParseNode* TypeNode(ParseNode**, const Rule& rule)
{
    const int32_t v = rule.value;
    const uint32_t flags = static_cast<uint32_t>(v >> 24) & 0x3;
    // TypeValue(0, 4, 4, 2) packs to 0x02040400 and unpacks to base 0, first 4, second 4 and flag
    // 2, which is TYPE_FLAG_COLUMN_MAJOR. TYPE_FLAG_COLOR is 0x200 and does not fit the top byte,
    // so it travels as kColorBit and is put back here; such a type carries no layout flag.
    return NewType(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, (v >> 24) & 0x4 ? TYPE_FLAG_COLOR : flags);
}
constexpr int32_t TypeValue(int32_t base, int32_t rows, int32_t columns, int32_t flags = 0)
{
    // base, rows and columns must each fit in 8 bits or they spill into the next field, and flags
    // must stay below 0x80 for the packed value to remain positive.
    return base | rows << 8 | columns << 16 | flags << 24;
}
constexpr int32_t kColorBit = 0x4;

ParseNode* ComplexTypeNode(ParseNode**, const Rule&)
{
    // These starting values are what the type gets wherever ParseTypeName leaves an output
    // untouched. Mind the order: ParseTypeName takes second before first, while NewType takes
    // first before second.
    int32_t base = 14, second = 0, first = 0, layout = 0;
    ParseTypeName(Lexer().text, &base, &second, &first, &layout);
    return NewType(base, first, second, static_cast<uint32_t>(layout));
}
ParseNode* KeywordFormat(ParseNode**, const Rule&)
{
    // The five keyword rows produce the same codes, so only the text that NewType copies from the
    // lexer can tell their results apart. The sizes of 0 also set them off from StringType, which
    // uses base 13 with 1 and 1.
    return NewType(13, 0, 0, 0);
}
ParseNode* RebaseType(ParseNode** kids, const Rule& rule)
{
    // "unsigned" turns int into uint; "snorm" and "unorm" turn float into their own bases.
    ParseType* type = Type(kids[0]);
    // Value 3 applies only to base 1, and values 4 and 5 only to base 0. Any other combination
    // passes through unchanged. The node is edited in place, so its sizes, flags and text stay as
    // the inner type set them.
    if (type && type->base == (rule.value == 3 ? 1 : 0))
        type->base = rule.value;
    return kids[0];
}
ParseNode* StringType(ParseNode**, const Rule&)
{
    return NewType(13, 1, 1, 0);
}

ParseNode* VykRoot(ParseNode** kids, const Rule&)
{
    // The finished tree reaches the caller through the tree pointer given to ResetActions; the
    // copy pushed on the stack is the same node.
    ParseRoot* root = NewNode<ParseRoot>(NODE_ROOT);
    root->decls = List(kids[0]);
    *s_actions.tree = root;
    return root;
}
// A file without declarations gives a warning and a null tree, so a null tree alone does not tell
// a caller that the syntax was wrong.
ParseNode* EmptyFile(ParseNode**, const Rule&)
{
    PrintWarning(Lexer().file, 0, "VYK file contains no code");
    *s_actions.tree = nullptr;
    return nullptr;
}
ParseNode* OptionNode(ParseNode** kids, const Rule&)
{
    ParseOption* option = NewNode<ParseOption>(NODE_OPTION);
    option->name = Leaf(kids[1]);
    return option;
}
ParseNode* VertexFormatNode(ParseNode** kids, const Rule&)
{
    ParseVertexFormat* format = NewNode<ParseVertexFormat>(NODE_VERTEX_FORMAT);
    format->name = Leaf(kids[1]);
    format->attributes = List(kids[2]);
    return format;
}
// The attribute is returned inside a list element because AppendSecond later joins it to the
// attributes before it.
ParseNode* VertexAttributeNode(ParseNode** kids, const Rule& rule)
{
    ParseVertexAttribute* attribute = NewNode<ParseVertexAttribute>(NODE_VERTEX_ATTRIBUTE);
    attribute->format = Type(kids[0]);
    attribute->name = Leaf(kids[1]);
    attribute->semantic = Leaf(kids[2]);
    return Element(rule.name, attribute);
}
// StateBlockName switches the lexer to mode 2 and this rule's own row brings it back to 0, so no
// null markers from begin or end rules sit among the children.
ParseNode* StateBlockNode(ParseNode** kids, const Rule&)
{
    ParseStateBlock* block = NewNode<ParseStateBlock>(NODE_STATE_BLOCK);
    block->keyword = Leaf(kids[0]);
    block->name = Leaf(kids[1]);
    block->entries = List(kids[2]);
    return block;
}
ParseNode* StateEntryNode(ParseNode** kids, const Rule& rule)
{
    // The row's value is the node kind itself, 14, 15 or 16, because the three kinds share one
    // struct. The element around the entry has an empty name, so a reader has to tell entries
    // apart by kind.
    ParseStateEntry* entry = NewNode<ParseStateEntry>(rule.value);
    entry->key = Leaf(kids[0]);
    entry->value = Leaf(kids[1]);
    return Element("", entry);
}
ParseNode* StateNumbersNode(ParseNode** kids, const Rule&)
{
    ParseStateNumbers* entry = NewNode<ParseStateNumbers>(NODE_STATE_FOUR_NUMBERS);
    entry->key = Leaf(kids[0]);
    // kids[0] is the key, which puts the four numbers at kids[1] to kids[4] in source order.
    for (int i = 0; i < 4; ++i)
        entry->numbers[i] = Leaf(kids[1 + i]);
    return Element("", entry);
}
ParseNode* StateListNode(ParseNode** kids, const Rule&)
{
    ParseStateList* entry = NewNode<ParseStateList>(NODE_STATE_LIST);
    entry->key = Leaf(kids[0]);
    entry->items = List(kids[1]);
    return Element("", entry);
}
// For a rule where the new item stands before the list: kids[0] becomes the new head and the list
// in kids[1] hangs behind it. Append also moves the new head's last to the end of that list.
ParseNode* WrapThenAppend(ParseNode** kids, const Rule& rule)
{
    return Append(Element(rule.name, kids[0]), kids[1]);
}
// Only the annotations arrive over the stack. The body, the name token and the language were left
// in s_actions by silent rules reduced earlier, so they have to be collected before another
// CodeBlockBegin overwrites them.
ParseNode* CodeBlockNode(ParseNode** kids, const Rule&)
{
    ParseCodeBlock* block = NewNode<ParseCodeBlock>(NODE_CODE_BLOCK);
    TakeCapture(block->tokens);
    block->nameToken = s_actions.nameToken;
    block->annotations = List(kids[0]);
    block->language = s_actions.language;
    return block;
}
// CodeblockBegin is a silent nonterminal, so what it learns is kept in s_actions instead of being
// pushed. The name is the lexer's current token at this very reduction.
ParseNode* CodeBlockBegin(ParseNode**, const Rule& rule)
{
    s_actions.language = rule.value;
    s_actions.nameToken = Lexer().current;
    return nullptr;
}
// Code bodies and identifier lists fill the same capture, so the tokens of one must be taken with
// TakeCapture before the other begins. The returned null is dropped, since the rows that use this
// are SIDE_ONLY.
ParseNode* CaptureToken(ParseNode**, const Rule&)
{
    if (Lexer().current)
        s_actions.capture.Push(*Lexer().current);
    return nullptr;
}
ParseNode* StartCodeBlock(ParseNode**, const Rule&)
{
    // RunRuleAction changes the mode only after the action, so the brace count is already 0 when
    // the lexer enters mode 3 for the body.
    Lexer().braceDepth = 0;
    return nullptr;
}
ParseNode* ConstantSetNode(ParseNode** kids, const Rule&)
{
    ParseConstantSet* set = NewNode<ParseConstantSet>(NODE_CONSTANT_SET);
    set->access = Access(kids[0]);
    if (ParseUsage* usage = As<ParseUsage>(kids[1], NODE_USAGE))
    {
        // The 64-bit usage is split into two words. The constant set usages in kRules go up to
        // 0x800, so they land in the low word and leave usageHigh at 0.
        set->usage = static_cast<uint32_t>(usage->value);
        set->usageHigh = static_cast<uint32_t>(usage->value >> 32);
    }
    set->name = Leaf(kids[3]);
    set->consts = List(kids[4]);
    // The position is taken from the name, because this rule is reduced only after the
    // declarations and the lexer has moved on by then. The lexer's position is the fallback when
    // there is no name token.
    const CPreprocessor::Token* nameToken = set->name ? set->name->token : nullptr;
    set->file = nameToken && nameToken->m_pFile ? nameToken->m_pFile : Lexer().file;
    set->line = nameToken ? nameToken->m_nLine : Lexer().line;
    return set;
}
// Sampler, texture and UAV sets share this action and differ only in the node kind held in
// rule.value. kids[1] is skipped because it is the null of the begin rule.
ParseNode* ResourceSetNode(ParseNode** kids, const Rule& rule)
{
    ParseResourceSet* set = NewNode<ParseResourceSet>(rule.value);
    set->access = Access(kids[0]);
    set->name = Leaf(kids[2]);
    set->variables = List(kids[3]);
    return set;
}
// kids[3] and kids[4] are optional parts. Their empty rules push a null instead of nothing, which
// keeps the shader sets at kids[5] whether or not the parts were written.
ParseNode* ShaderPackageNode(ParseNode** kids, const Rule&)
{
    ParseShaderPackage* package = NewNode<ParseShaderPackage>(NODE_SHADER_PACKAGE);
    package->access = Access(kids[0]);
    package->name = Leaf(kids[2]);
    package->explicitRefs = List(kids[3]);
    package->stages = List(kids[4]);
    package->shaderSets = List(kids[5]);
    return package;
}
// The reference kind and the element name come from the same row and must stay paired: 1, for
// example, goes with "explicitrefs_TEXTURESET".
ParseNode* ExplicitRefNode(ParseNode** kids, const Rule& rule)
{
    ParseExplicitRef* reference = NewNode<ParseExplicitRef>(NODE_EXPLICIT_REF);
    reference->referenceKind = rule.value;
    reference->names = List(kids[0]);
    return Element(rule.name, reference);
}
ParseNode* ShaderSetNode(ParseNode** kids, const Rule& rule)
{
    ParseShaderSet* set = NewNode<ParseShaderSet>(NODE_SHADER_SET);
    set->name = Leaf(kids[0]);
    const bool withTarget = rule.value != 0;
    set->minTarget = withTarget ? Leaf(kids[1]) : nullptr;
    // The optional target pushes the entries back by one place: they are kids[1] without it and
    // kids[2] with it.
    set->entries = List(kids[withTarget ? 2 : 1]);
    return Element("shadersets", set);
}
ParseNode* StageBindingNode(ParseNode** kids, const Rule& rule)
{
    ParseStageBinding* binding = NewNode<ParseStageBinding>(NODE_STAGE_BINDING);
    binding->stage = rule.value;
    binding->shader = Leaf(kids[0]);
    // Shader set bindings are wrapped so that they can be chained into a list. The compute row has
    // no name and gets the bare node, because ComputeSetNode checks the child for
    // NODE_STAGE_BINDING and would turn a list element into null.
    if (rule.name)
        return Element(rule.name, binding);
    return binding;
}
// The identifiers came in through IDToken, whose nonterminal is silent, so kids has nothing to
// offer and the whole content is taken from the capture.
ParseNode* TokenListNode(ParseNode**, const Rule& rule)
{
    ParseTokenListNode* node = NewNode<ParseTokenListNode>(rule.value);
    TakeCapture(node->tokens);
    return Element(rule.name, node);
}
ParseNode* ComputePackageNode(ParseNode** kids, const Rule&)
{
    ParseComputePackage* package = NewNode<ParseComputePackage>(NODE_COMPUTE_PACKAGE);
    package->access = Access(kids[0]);
    package->name = Leaf(kids[2]);
    package->computeSets = List(kids[3]);
    return package;
}
ParseNode* ComputeSetNode(ParseNode** kids, const Rule& rule)
{
    ParseComputeSet* set = NewNode<ParseComputeSet>(NODE_COMPUTE_SET);
    set->name = Leaf(kids[0]);
    const bool withTarget = rule.value != 0;
    set->minTarget = withTarget ? Leaf(kids[1]) : nullptr;
    set->binding = As<ParseStageBinding>(kids[withTarget ? 2 : 1], NODE_STAGE_BINDING);
    return Element("computesets", set);
}
// A struct without members gets a null list, as the empty StructMembers rule pushes null.
ParseNode* StructNode(ParseNode** kids, const Rule&)
{
    ParseStruct* node = NewNode<ParseStruct>(NODE_STRUCT);
    node->name = Leaf(kids[1]);
    node->members = List(kids[2]);
    return node;
}
// value: 1 with a semantic, 2 with an array size, 3 with both
ParseNode* StructMemberNode(ParseNode** kids, const Rule& rule)
{
    ParseStructMember* member = NewNode<ParseStructMember>(NODE_STRUCT_MEMBER);
    member->qualifiers = List(kids[0]);
    member->type = Type(kids[1]);
    member->name = Leaf(kids[2]);
    // The optional parts follow the name, size before semantic. Value 3 reads the size from
    // kids[3] and the semantic from kids[4]; value 1 has no size, so the semantic is at kids[3].
    int next = 3;
    if (rule.value & 2)
        member->arraySize = Leaf(kids[next++]);
    if (rule.value & 1)
        member->semantic = Leaf(kids[next]);
    return Element("struct members", member);
}
// The type stands before the variables and is known only here, so it is filled in after the
// variables were built. Variables declared together share one ParseType node, and a change made
// through one of them shows in the others.
ParseNode* VariableDeclNode(ParseNode** kids, const Rule&)
{
    ParseType* type = Type(kids[0]);
    for (ParseList* element = List(kids[1]); element; element = element->next)
        if (ParseVariable* variable = As<ParseVariable>(element->child, NODE_VARIABLE))
            variable->type = type;
    return kids[1];
}
ParseNode* VariableNode(ParseNode** kids, const Rule&)
{
    ParseVariable* variable = NewNode<ParseVariable>(NODE_VARIABLE);
    // The position is the lexer's at the time of the reduction. The type field is not set here;
    // VariableDeclNode does that once the whole declaration has been read.
    variable->line = Lexer().line;
    variable->file = Lexer().file;
    variable->dimensions = List(kids[0]);
    variable->semantics = List(kids[1]);
    variable->annotations = List(kids[2]);
    return variable;
}
ParseNode* UnsizedDimension(ParseNode** kids, const Rule&)
{
    // An array of unspecified size keeps the dimension list on the stack, marked as
    // unsized, so the enclosing variable still finds its own children.
    ParseLeaf* size = NewNode<ParseLeaf>(NODE_LEAF);
    // The size reads as 0, so the element name "unsized" is what tells this apart from an array
    // whose size was written as 0.
    size->text = CopyText("0");
    return Append(kids[0], Element("unsized", size));
}
ParseNode* ArrayDimension(ParseNode** kids, const Rule&)
{
    return Append(kids[0], Element("variablearray", kids[1]));
}
ParseNode* UsagesOnType(ParseNode** kids, const Rule&)
{
    ParseUsage* usage = As<ParseUsage>(kids[0], NODE_USAGE);
    if (ParseType* type = Type(kids[1]))
        type->flags = usage ? static_cast<uint32_t>(usage->value) : 0;
    return kids[1];
}
// The outer type stays the result and the inner one hangs off it as elementType. ElementNameNode
// does the same with a name, for an element type given by identifier.
ParseNode* ElementTypeNode(ParseNode** kids, const Rule&)
{
    if (ParseType* type = Type(kids[0]))
        type->elementType = Type(kids[1]);
    return kids[0];
}
ParseNode* ElementNameNode(ParseNode** kids, const Rule&)
{
    if (ParseType* type = Type(kids[0]))
        type->elementName = Leaf(kids[1]);
    return kids[0];
}
// The bits are merged into the first node, which stays the result, so usages 4 and 8 give 12.
// Naming the same usage twice changes nothing.
ParseNode* OrUsages(ParseNode** kids, const Rule&)
{
    ParseUsage* first = As<ParseUsage>(kids[0], NODE_USAGE);
    ParseUsage* second = As<ParseUsage>(kids[1], NODE_USAGE);
    if (first && second)
        first->value |= second->value;
    return first ? kids[0] : kids[1];
}
ParseNode* FurtherAnnotation(ParseNode** kids, const Rule&)
{
    // Each further annotation goes in front of the list.
    ParseList* list = List(kids[0]);
    ParseList* element = Element("variabledim", kids[1]);
    if (list)
    {
        // Annotations a, b and c end up in the order c, b, a. The old head's last is still
        // correct, since nothing behind it changed, and copying it keeps the new head fit for
        // Append.
        element->next = list;
        element->last = list->last;
    }
    return element;
}
ParseNode* AnnotationNode(ParseNode** kids, const Rule&)
{
    ParseAnnotation* annotation = NewNode<ParseAnnotation>(NODE_ANNOTATION);
    annotation->type = Type(kids[0]);
    annotation->name = Leaf(kids[1]);
    annotation->value = Leaf(kids[2]);
    return annotation;
}
ParseNode* NegativeNumber(ParseNode**, const Rule&)
{
    char text[kMaxTokenBytes];
    text[0] = '-';
    size_t length = std::strlen(Lexer().text);
    // The sign has a rule of its own, so it is put back in front of the number here. The limit
    // leaves room for it: the text is at most kMaxTokenBytes - 1 bytes long, and a longer number
    // is cut.
    if (length > kMaxTokenBytes - 2)
        length = kMaxTokenBytes - 2;
    std::memcpy(text + 1, Lexer().text, length);
    ParseLeaf* leaf = NewNode<ParseLeaf>(NODE_LEAF);
    leaf->text = CopyText(text, length + 1);
    return leaf;
}

// Must stay different from the modes the rows set, which run from 0 to 3.
constexpr int8_t kKeep = -1;

// One row per rule, in the grammar's order (rule 1 first).
constexpr Rule kRules[] = {
    {"VYK", PUSH, EmptyFile, 0, nullptr, kKeep},
    {"VYK", PUSH, VykRoot, 0, nullptr, kKeep},
    {"Decls", PUSH, Pass, 0, nullptr, kKeep},
    {"Decls", PUSH, AppendSecond, 0, nullptr, kKeep},
#define DECL_ROW                                                                                                       \
    {                                                                                                                  \
        "Decl", PUSH, Wrap, 0, "decl", kKeep                                                                           \
    }
    DECL_ROW,
    DECL_ROW,
    DECL_ROW,
    DECL_ROW,
    DECL_ROW,
    DECL_ROW,
    DECL_ROW,
    DECL_ROW,
    DECL_ROW,
    DECL_ROW,
    DECL_ROW,
    DECL_ROW,
#undef DECL_ROW
    {"Access", PUSH, AccessNode, 0, nullptr, kKeep},
    {"Access", PUSH, AccessNode, 1, nullptr, kKeep},
    {"OptionFlag", PUSH, OptionNode, 0, nullptr, kKeep},
    {"OptionBegin", PUSH, Null, 0, nullptr, 1},
    {"OptionEnd", PUSH, Null, 0, nullptr, 0},
    {"VertexFormat", PUSH, VertexFormatNode, 0, nullptr, kKeep},
    {"VertexFormatBegin", PUSH, Null, 0, nullptr, 1},
    {"VertexFormatEnd", PUSH, Null, 0, nullptr, 0},
    {"VertexAttributeList", PUSH, Pass, 0, nullptr, kKeep},
    {"VertexAttributeList", PUSH, AppendSecond, 0, nullptr, kKeep},
    {"VertexAttribute", PUSH, VertexAttributeNode, 0, "vertexattributes", kKeep},
    {"VertexAttributeFormat", PUSH, Pass, 0, nullptr, kKeep},
    {"VertexAttributeFormat", PUSH, KeywordFormat, 0, nullptr, kKeep},
    {"VertexAttributeFormat", PUSH, KeywordFormat, 0, nullptr, kKeep},
    {"VertexAttributeFormat", PUSH, KeywordFormat, 0, nullptr, kKeep},
    {"VertexAttributeFormat", PUSH, KeywordFormat, 0, nullptr, kKeep},
    {"VertexAttributeFormat", PUSH, KeywordFormat, 0, nullptr, kKeep},
    {"VertexAttributeType", PUSH, Pass, 0, nullptr, kKeep},
    {"StateBlock", PUSH, StateBlockNode, 0, nullptr, 0},
    {"StateBlockName", PUSH, LeafAction, 0, nullptr, 2},
    {"StateBlockDecls", PUSH, Pass, 0, nullptr, kKeep},
    {"StateBlockDecls", PUSH, AppendSecond, 0, nullptr, kKeep},
    {"StateBlockDecl", PUSH, StateEntryNode, NODE_STATE_NAME, nullptr, kKeep},
    {"StateBlockDecl", PUSH, StateEntryNode, NODE_STATE_FLOAT, nullptr, kKeep},
    {"StateBlockDecl", PUSH, StateEntryNode, NODE_STATE_UINT, nullptr, kKeep},
    {"StateBlockDecl", PUSH, StateNumbersNode, 0, nullptr, kKeep},
    {"StateBlockDecl", PUSH, StateListNode, 0, nullptr, kKeep},
    {"ListAttDecls", PUSH, Wrap, 0, "", kKeep},
    {"ListAttDecls", PUSH, WrapThenAppend, 0, "", kKeep},
    {"ListAtt", PUSH, Pass, 0, nullptr, kKeep},
    {"ListAtt", PUSH, Pass, 0, nullptr, kKeep},
    {"CodeBlock", PUSH, CodeBlockNode, 0, nullptr, 0},
    {"CodeblockBegin", SIDE_ONLY, CodeBlockBegin, 1, nullptr, 1},
    {"CodeblockBegin", SIDE_ONLY, CodeBlockBegin, 2, nullptr, 1},
    {"CodeblockBegin", SIDE_ONLY, CodeBlockBegin, 4, nullptr, 1},
    {"CodeBlockParseBegin", SIDE_ONLY, StartCodeBlock, 0, nullptr, 3},
    {"CodeBlockTokens", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"CodeBlockTokens", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"CodeBlockToken", SIDE_ONLY, CaptureToken, 0, nullptr, kKeep},
    {"CodeBlockParseEnd", SIDE_ONLY, Null, 0, nullptr, 1},
    {"ConstantSet", PUSH, ConstantSetNode, 0, nullptr, kKeep},
    {"ConstantSetBegin", PUSH, Null, 0, nullptr, 1},
    {"ConstantSetEnd", PUSH, Null, 0, nullptr, 0},
    {"ConstSetDecls", PUSH, Pass, 0, nullptr, kKeep},
    {"ConstSetDecls", PUSH, AppendSecond, 0, nullptr, kKeep},
    {"ConstSetDecl", PUSH, Wrap, 0, "consts", kKeep},
    {"ConstSetUsage", PUSH, UsageNode, 0x10, nullptr, kKeep},
    {"ConstSetUsage", PUSH, UsageNode, 0x40, nullptr, kKeep},
    {"ConstSetUsage", PUSH, UsageNode, 0x80, nullptr, kKeep},
    {"ConstSetUsage", PUSH, UsageNode, 0x100, nullptr, kKeep},
    {"ConstSetUsage", PUSH, UsageNode, 0x800, nullptr, kKeep},
    {"SamplerSet", PUSH, ResourceSetNode, NODE_SAMPLER_SET, nullptr, kKeep},
    {"SamplerSetBegin", PUSH, Null, 0, nullptr, 1},
    {"SamplerSetEnd", PUSH, Null, 0, nullptr, 0},
    {"TextureSet", PUSH, ResourceSetNode, NODE_TEXTURE_SET, nullptr, kKeep},
    {"TextureSetBegin", PUSH, Null, 0, nullptr, 1},
    {"TextureSetEnd", PUSH, Null, 0, nullptr, 0},
    {"UAVSet", PUSH, ResourceSetNode, NODE_UAV_SET, nullptr, kKeep},
    {"UAVSetBegin", PUSH, Null, 0, nullptr, 1},
    {"UAVSetEnd", PUSH, Null, 0, nullptr, 0},
    {"ShaderPackage", PUSH, ShaderPackageNode, 0, nullptr, kKeep},
    {"ShaderPackageBegin", PUSH, Null, 0, nullptr, 1},
    {"ShaderPackageEnd", PUSH, Null, 0, nullptr, 0},
    {"ExplicitRefs", PUSH, Null, 0, nullptr, kKeep},
    {"ExplicitRefs", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"ExplicitRefList", PUSH, Pass, 0, nullptr, kKeep},
    {"ExplicitRefList", PUSH, AppendSecond, 0, nullptr, kKeep},
    {"ExplicitRef", PUSH, ExplicitRefNode, 0, "explicitrefs_CONSTANTSET", kKeep},
    {"ExplicitRef", PUSH, ExplicitRefNode, 1, "explicitrefs_TEXTURESET", kKeep},
    {"ExplicitRef", PUSH, ExplicitRefNode, 2, "explicitrefs_SAMPLERSET", kKeep},
    {"ExplicitRefNames", PUSH, Wrap, 0, "explicitrefnames", kKeep},
    {"ExplicitRefNames", PUSH, AppendWrapped, 0, "explicitrefnames", kKeep},
    {"GlobalShaderVars", PUSH, Null, 0, nullptr, kKeep},
    {"GlobalShaderVars", PUSH, Pass, 0, nullptr, kKeep},
    {"ShaderSetDecls", PUSH, Pass, 0, nullptr, kKeep},
    {"ShaderSetDecls", PUSH, AppendSecond, 0, nullptr, kKeep},
    {"ShaderSetDecl", PUSH, ShaderSetNode, 0, nullptr, kKeep},
    {"ShaderSetDecl", PUSH, ShaderSetNode, 1, nullptr, kKeep},
    {"Shaders", PUSH, Pass, 0, nullptr, kKeep},
    {"Shaders", PUSH, AppendSecond, 0, nullptr, kKeep},
    {"ShaderDecl", PUSH, StageBindingNode, 0, "VertexShader", kKeep},
    {"ShaderDecl", PUSH, StageBindingNode, 1, "PixelShader", kKeep},
    {"ShaderDecl", PUSH, StageBindingNode, 2, "GeometryShader", kKeep},
    {"ShaderDecl", PUSH, StageBindingNode, 3, "HullShader", kKeep},
    {"ShaderDecl", PUSH, StageBindingNode, 4, "DomainShader", kKeep},
    {"ShaderDecl", PUSH, TokenListNode, NODE_LABELS, "MethodLabels", kKeep},
    {"ShaderDecl", PUSH, TokenListNode, NODE_TOPOLOGIES, "Topologies", kKeep},
    {"ShaderDecl", PUSH, TokenListNode, NODE_VERTEX_FORMATS, "VertexFormats", kKeep},
    {"IDList", SIDE_ONLY, Null, 0, nullptr, kKeep},
    {"IDListContents", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"IDListContents", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"IDTokenList", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"IDTokenList", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"IDToken", SIDE_ONLY, CaptureToken, 0, nullptr, kKeep},
    {"ComputePackage", PUSH, ComputePackageNode, 0, nullptr, kKeep},
    {"ComputePackageBegin", PUSH, Null, 0, nullptr, 1},
    {"ComputePackageEnd", PUSH, Null, 0, nullptr, 0},
    {"ComputeSetDecls", PUSH, Pass, 0, nullptr, kKeep},
    {"ComputeSetDecls", PUSH, AppendSecond, 0, nullptr, kKeep},
    {"ComputeSetDecl", PUSH, ComputeSetNode, 0, nullptr, kKeep},
    {"ComputeSetDecl", PUSH, ComputeSetNode, 1, nullptr, kKeep},
    {"ComputeShader", PUSH, StageBindingNode, 5, nullptr, kKeep},
    {"StructDefinition", PUSH, StructNode, 0, nullptr, kKeep},
    {"StructBegin", PUSH, Null, 0, nullptr, 1},
    {"StructEnd", PUSH, Null, 0, nullptr, 0},
    {"StructMembers", PUSH, Null, 0, nullptr, kKeep},
    {"StructMembers", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"StructMemberList", PUSH, Pass, 0, nullptr, kKeep},
    {"StructMemberList", PUSH, AppendSecond, 0, nullptr, kKeep},
    {"StructMember", PUSH, StructMemberNode, 0, nullptr, kKeep},
    {"StructMember", PUSH, StructMemberNode, 1, nullptr, kKeep},
    {"StructMember", PUSH, StructMemberNode, 2, nullptr, kKeep},
    {"StructMember", PUSH, StructMemberNode, 3, nullptr, kKeep},
    {"MemberType", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"MemberType", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"StructQualifiers", PUSH, Null, 0, nullptr, kKeep},
    {"StructQualifiers", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"StructQualifierList", PUSH, Pass, 0, nullptr, kKeep},
    {"StructQualifierList", PUSH, AppendSecond, 0, nullptr, kKeep},
#define QUALIFIER_ROW                                                                                                  \
    {                                                                                                                  \
        "StructQualifier", PUSH, WrapCurrentLeaf, 0, "qualifiers", kKeep                                               \
    }
    QUALIFIER_ROW,
    QUALIFIER_ROW,
    QUALIFIER_ROW,
    QUALIFIER_ROW,
    QUALIFIER_ROW,
#undef QUALIFIER_ROW
    {"VarDecls", PUSH, Pass, 0, nullptr, kKeep},
    {"VarDecls", PUSH, AppendSecond, 0, nullptr, kKeep},
    {"Semantic", PUSH, Wrap, 0, "semantics", kKeep},
    {"Semantic", PUSH, Wrap, 0, "texturetype", kKeep},
    {"Semantics", PUSH, Pass, 0, nullptr, kKeep},
    {"Semantics", PUSH, AppendSecond, 0, nullptr, kKeep},
    {"SemanticsOpt", PUSH, Null, 0, nullptr, kKeep},
    {"SemanticsOpt", PUSH, Pass, 0, nullptr, kKeep},
    {"VariableDecl", PUSH, VariableDeclNode, 0, nullptr, kKeep},
    {"Variables", PUSH, Wrap, 0, "variables", kKeep},
    {"Variables", PUSH, AppendWrapped, 0, "variables", kKeep},
    {"Variable", PUSH, VariableNode, 0, nullptr, kKeep},
    {"VariableDim", PUSH, Wrap, 0, "variabledim", kKeep},
    {"VariableDim", PUSH, UnsizedDimension, 0, nullptr, kKeep},
    {"VariableDim", PUSH, ArrayDimension, 0, nullptr, kKeep},
    {"UsageType", PUSH, Pass, 0, nullptr, kKeep},
    {"UsageType", PUSH, UsagesOnType, 0, nullptr, kKeep},
    {"UsageType", PUSH, ElementTypeNode, 0, nullptr, kKeep},
    {"UsageType", PUSH, ElementNameNode, 0, nullptr, kKeep},
    {"Usages", PUSH, Pass, 0, nullptr, kKeep},
    {"Usages", PUSH, OrUsages, 0, nullptr, kKeep},
    {"Usage", PUSH, UsageNode, 4, nullptr, kKeep},
    {"Usage", PUSH, UsageNode, 8, nullptr, kKeep},
    {"Usage", PUSH, UsageNode, 1, nullptr, kKeep},
    {"Usage", PUSH, UsageNode, 2, nullptr, kKeep},
    {"Type", PUSH, Pass, 0, nullptr, kKeep},
    {"Type", PUSH, Pass, 0, nullptr, kKeep},
    {"Type", PUSH, Pass, 0, nullptr, kKeep},
    {"Type", PUSH, Pass, 0, nullptr, kKeep},
    {"Type", PUSH, RebaseType, 3, nullptr, kKeep},
    {"Type", PUSH, RebaseType, 4, nullptr, kKeep},
    {"Type", PUSH, RebaseType, 5, nullptr, kKeep},
    {"Type", PUSH, StringType, 0, nullptr, kKeep},
    {"BaseType", PUSH, Pass, 0, nullptr, kKeep},
    {"BaseType", PUSH, Pass, 0, nullptr, kKeep},
    {"BaseType", PUSH, Pass, 0, nullptr, kKeep},
    {"ScalarType", PUSH, TypeNode, TypeValue(0, 1, 1), nullptr, kKeep},
    {"ScalarType", PUSH, TypeNode, TypeValue(20, 1, 1), nullptr, kKeep},
    {"ScalarType", PUSH, TypeNode, TypeValue(1, 1, 1), nullptr, kKeep},
    {"ScalarType", PUSH, TypeNode, TypeValue(2, 1, 1), nullptr, kKeep},
    {"ScalarType", PUSH, TypeNode, TypeValue(3, 1, 1), nullptr, kKeep},
    {"ScalarType", PUSH, TypeNode, TypeValue(3, 1, 1), nullptr, kKeep},
    {"ScalarType", PUSH, TypeNode, TypeValue(4, 1, 1), nullptr, kKeep},
    {"ScalarType", PUSH, TypeNode, TypeValue(5, 1, 1), nullptr, kKeep},
    {"VectorType", PUSH, TypeNode, TypeValue(0, 4, 1), nullptr, kKeep},
    {"VectorType", PUSH, TypeNode, TypeValue(0, 2, 1), nullptr, kKeep},
    {"VectorType", PUSH, TypeNode, TypeValue(0, 3, 1), nullptr, kKeep},
    {"VectorType", PUSH, TypeNode, TypeValue(0, 4, 1), nullptr, kKeep},
    {"VectorType", PUSH, TypeNode, TypeValue(0, 4, 1, kColorBit), nullptr, kKeep},
    {"MatrixType", PUSH, TypeNode, TypeValue(0, 4, 4, 0), nullptr, kKeep},
    {"MatrixType", PUSH, TypeNode, TypeValue(0, 4, 4, 1), nullptr, kKeep},
    {"MatrixType", PUSH, TypeNode, TypeValue(0, 4, 4, 2), nullptr, kKeep},
    {"SamplerType", PUSH, TypeNode, TypeValue(15, 0, 0), nullptr, kKeep},
    {"SamplerType", PUSH, TypeNode, TypeValue(16, 0, 0), nullptr, kKeep},
    {"TextureType", PUSH, TypeNode, TypeValue(6, 0, 0), nullptr, kKeep},
    {"TextureType", PUSH, TypeNode, TypeValue(9, 0, 0), nullptr, kKeep},
    {"TextureType", PUSH, TypeNode, TypeValue(7, 0, 0), nullptr, kKeep},
    {"TextureType", PUSH, TypeNode, TypeValue(8, 0, 0), nullptr, kKeep},
    {"TextureType", PUSH, TypeNode, TypeValue(10, 0, 0), nullptr, kKeep},
    {"TextureType", PUSH, TypeNode, TypeValue(17, 0, 0), nullptr, kKeep},
    {"TextureType", PUSH, TypeNode, TypeValue(18, 0, 0), nullptr, kKeep},
    {"TextureType", PUSH, TypeNode, TypeValue(19, 0, 0), nullptr, kKeep},
    {"TextureType", PUSH, TypeNode, TypeValue(11, 0, 0), nullptr, kKeep},
    {"TextureType", PUSH, TypeNode, TypeValue(12, 0, 0), nullptr, kKeep},
    {"AnnotationDecl", PUSH, Null, 0, nullptr, kKeep},
    {"AnnotationDecl", PUSH, Pass, 0, nullptr, kKeep},
    {"AnnotationDecl", PUSH, Pass, 0, nullptr, kKeep},
    {"AnnotationList", PUSH, Wrap, 0, "annotations", kKeep},
    {"AnnotationList", PUSH, FurtherAnnotation, 0, nullptr, kKeep},
    {"Annotation", PUSH, AnnotationNode, 0, nullptr, kKeep},
    {"Token", PUSH, LeafAction, 0, nullptr, kKeep},
    {"String", PUSH, LeafAction, 0, nullptr, kKeep},
    {"Id", PUSH, LeafAction, 0, nullptr, kKeep},
    {"NegativeSign", PUSH, LeafAction, 0, nullptr, kKeep},
    {"Uint", PUSH, LeafAction, 0, nullptr, kKeep},
    {"Uint", PUSH, NegativeNumber, 0, nullptr, kKeep},
    {"Float", PUSH, LeafAction, 0, nullptr, kKeep},
    {"Float", PUSH, NegativeNumber, 0, nullptr, kKeep},
    {"ComplexType", PUSH, ComplexTypeNode, 0, nullptr, kKeep},
    {"Number", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"Number", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"LiteralValue", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"LiteralValue", NO_ACTION, nullptr, 0, nullptr, kKeep},
    {"LiteralValue", NO_ACTION, nullptr, 0, nullptr, kKeep},
};

// Nonterminals whose rules leave nothing on the node stack.
constexpr const char* kSilentNonterminals[] = {
    "CodeblockBegin", "CodeBlockParseBegin", "CodeBlockTokens", "CodeBlockToken", "CodeBlockParseEnd",
    "IDList",         "IDListContents",      "IDTokenList",     "IDToken",
};

// Compares the characters, as the names in the generated tables are not the same pointers as the
// literals above. The linear search runs only while RulePopCounts builds its table, not at each
// reduction.
bool IsSilent(const char* name)
{
    for (const char* silent : kSilentNonterminals)
        if (std::strcmp(silent, name) == 0)
            return true;
    return false;
}

// Upper limit for the nodes one rule may pop. RunRuleAction copies them into an array of this size
// without a check, so a grammar rule with more node-leaving children needs a larger value.
constexpr uint32_t kMaxChildren = 12;

// Nodes the children of each rule pushed: its nonterminals that leave one.
struct PopCounts
{
    // Indexed by rule number, so entry 0 belongs to the augmented start and stays 0.
    uint8_t counts[std::size(kRules) + 1];
};

// The counts are worked out once, on first use, from the generated grammar tables. Adding a
// nonterminal to a rule therefore changes its count by itself, but the indexes used in that rule's
// action must be adjusted by hand.
const PopCounts& RulePopCounts()
{
    static const PopCounts table = [] {
        PopCounts counts{};
        const LalrTables& tables = kVykTables;
        // The loop ends with the shorter of the two tables, so neither is read past its end if
        // their lengths differ.
        for (uint32_t rule = 1; rule < tables.ruleCount && rule <= std::size(kRules); ++rule)
        {
            uint8_t count = 0;
            for (uint32_t i = tables.ruleRhsStart[rule]; i < tables.ruleRhsStart[rule + 1]; ++i)
            {
                const uint32_t symbol = tables.ruleRhs[i];
                // Symbols below terminalCount are terminals and push nothing. A right-hand side
                // made of one terminal, one Id and one CodeBlockToken thus counts 1.
                if (symbol >= tables.terminalCount && !IsSilent(tables.symbolNames[symbol]))
                    ++count;
            }
            counts.counts[rule] = count;
        }
        return counts;
    }();
    return table;
}

} // namespace

ActionState& Actions()
{
    return s_actions;
}

// Call this before each parse. It drops the language and name token of an earlier run but does not
// write to *tree, which keeps the caller's value until one of the two VYK rules is reduced.
void ResetActions(ParseNode** tree, resizable_array<ParseNode*>& stack, chunked_allocator& arena,
                  CPreprocessor::TokenPool* capturePool)
{
    s_actions.arena = &arena;
    s_actions.stack = &stack;
    s_actions.tree = tree;
    s_actions.capture.Init(capturePool);
    s_actions.language = 0;
    s_actions.nameToken = nullptr;
}

void RunRuleAction(uint32_t rule)
{
    // Rule 0 is the augmented start and has no row. Numbers beyond the table are ignored too,
    // leaving stack and mode alone.
    if (rule == 0 || rule > std::size(kRules))
        return;
    const Rule& row = kRules[rule - 1];
    if (row.effect != NO_ACTION)
    {
        resizable_array<ParseNode*>& stack = *s_actions.stack;
        // Only PUSH rows pop. A SIDE_ONLY action gets an array of nulls and must take what it
        // needs from the lexer or the shared state.
        const uint32_t count = row.effect == PUSH ? RulePopCounts().counts[rule] : 0;
        ParseNode* kids[kMaxChildren] = {};
        // Missing nodes, when the stack is shorter, count as null.
        const uint32_t available = count < stack.Count() ? count : stack.Count();
        // The nodes present are aligned to the right: with a count of 3 and 2 nodes on the stack,
        // kids[0] is null and the two nodes become kids[1] and kids[2]. The most recent node thus
        // keeps its usual index.
        const uint32_t missing = count - available;
        for (uint32_t i = 0; i < available; ++i)
            kids[missing + i] = stack[stack.Count() - available + i];
        // The children come off before the result goes on, so a PUSH rule always replaces its
        // children with exactly one entry, even if that is null.
        stack.Truncate(stack.Count() - available);
        ParseNode* result = row.action(kids, row);
        if (row.effect == PUSH)
            stack.Append(result);
    }
    // This applies to NO_ACTION rows as well and affects only tokens read from here on. A code
    // block, for example, goes through mode 1 at its start, 3 for the body, 1 after it and 0 once
    // the whole block is reduced.
    if (row.mode != kKeep)
        Lexer().mode = row.mode;
}

// The extra one stands for rule 0, so the result can be compared directly with ruleCount in the
// grammar tables.
uint32_t ActionRuleCount()
{
    return static_cast<uint32_t>(std::size(kRules)) + 1;
}

// Together with ruleLhs and symbolNames this lets a caller check that the rows still follow the
// grammar's order. A number past the table gives null.
const char* ActionRuleLhs(uint32_t rule)
{
    return rule == 0 ? "$accept" : rule <= std::size(kRules) ? kRules[rule - 1].lhs : nullptr;
}

} // namespace VYK
